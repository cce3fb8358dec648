// TForm alone: Enter presses the focused push button, and only that.
#include "platform/edit.h"
#include "platform/form.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void enterPressesTheFocusedButtonOnly_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
        // The keypad's Enter arrives with the keypad modifier set, which must not count as a
        // modifier held by the user.
        QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    // Sends the key to each kind of control in turn. The click counters are never reset, so each
    // later check also covers the steps before it.
    void enterPressesTheFocusedButtonOnly()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        platform::TForm form;
        auto* edit = new platform::TEdit(&form);
        auto* first = new QPushButton(QStringLiteral("First"), &form);
        auto* second = new QPushButton(QStringLiteral("Second"), &form);
        auto* radio = new QRadioButton(QStringLiteral("Option"), &form);
        // Spread out so the controls do not cover each other; the field stays at the top.
        first->move(0, 30);
        second->move(0, 60);
        radio->move(0, 90);
        int firstClicks = 0;
        int secondClicks = 0;
        int radioClicks = 0;
        connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
        connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
        connect(radio, &QRadioButton::clicked, [&] { ++radioClicks; });
        form.show();
        // The focus changes below need a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        second->setFocus();
        QTest::keyClick(second, key, modifiers);
        QCOMPARE(secondClicks, 1);
        QCOMPARE(firstClicks, 0);

        // In a field or on a radio button, Enter presses nothing: there is no default button.
        edit->setFocus();
        QTest::keyClick(edit, key, modifiers);
        radio->setFocus();
        QTest::keyClick(radio, key, modifiers);
        // With a modifier it is another key.
        first->setFocus();
        QTest::keyClick(first, key, modifiers | Qt::ControlModifier);
        // The sum is still the 1 click from the second button, so the field, the radio button and
        // Ctrl with Enter added none.
        QCOMPARE(firstClicks + secondClicks + radioClicks, 1);
        QVERIFY(!radio->isChecked());

        // Space presses it too, as ever.
        QTest::keyClick(first, Qt::Key_Space);
        // Still 0 before the space, so this one click is the space's own.
        QCOMPARE(firstClicks, 1);
    }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
