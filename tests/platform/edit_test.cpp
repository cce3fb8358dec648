// TEdit alone: what its handler judges, and what the field does with the rest.
#include "platform/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <limits>

namespace {

// A field whose handler lets digits and backspace through, and "-" only at the start of
// the selection, and records every character it was shown.
struct Field {
    platform::TEdit edit;
    QString judged;

    explicit Field(const QString& text)
    {
        edit.setText(text);
        edit.OnKeyPress = [this](QObject*, char16_t& key) {
            judged += QChar(key);
            const bool digit = key >= u'0' && key <= u'9';
            const bool leadingMinus = key == u'-' && edit.SelStart() == 0;
            if (!digit && key != u'\b' && !leadingMinus)
                key = 0;
        };
    }

    // A key event as X11 delivers it: with the text the key carries.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&edit, &event);
    }

    void Commit(const QString& commit, const QString& preedit = {}, int replaceFrom = 0, int replaceLength = 0)
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit, replaceFrom, replaceLength);
        QApplication::sendEvent(&edit, &event);
    }
};

} // namespace

class EditTest : public QObject {
    Q_OBJECT

private slots:
    // Keys whose text is a control code other than backspace keep their ordinary effect
    // and never reach the handler; backspace and printable characters do.
    void controlCodesAreKeysNotCharacters()
    {
        {
            Field field(QStringLiteral("123"));
            field.edit.setCursorPosition(0);
            field.Press(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
            QCOMPARE(field.edit.text(), QStringLiteral("23"));
            QCOMPARE(field.judged, QString());
        }
        {
            Field field(QStringLiteral("123"));
            field.edit.selectAll();
            field.Press(Qt::Key_Delete, Qt::ShiftModifier, QStringLiteral("\x7f")); // cut
            QCOMPARE(field.edit.text(), QString());
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
            QCOMPARE(field.judged, QString());
        }
        {
            QApplication::clipboard()->setText(QStringLiteral("x9"));
            Field field(QStringLiteral("1"));
            field.edit.end(false);
            field.Press(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); // paste, unfiltered
            QCOMPARE(field.edit.text(), QStringLiteral("1x9"));
            field.Press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")); // select all
            QCOMPARE(field.edit.selectedText(), QStringLiteral("1x9"));
            QCOMPARE(field.judged, QString());
        }
        {
            Field field(QStringLiteral("12"));
            field.edit.end(false);
            field.Press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            field.Press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            field.Press(Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
            QCOMPARE(field.edit.text(), QStringLiteral("13"));
            QCOMPARE(field.judged, QStringLiteral("\ba3"));
        }
    }

    // A commit is taken as its characters typed one after another: each is judged against
    // the field as the ones before left it, and swallowed ones are dropped.
    void inputMethodCommitIsJudgedPerCharacter_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("judged");
        QTest::newRow("dead acute and e") << "1" << QStringLiteral("\u00e9") << "1" << QStringLiteral("\u00e9");
        QTest::newRow("digits pass") << "1"
                                     << "23"
                                     << "123"
                                     << "23";
        QTest::newRow("minus only first") << ""
                                          << "-5-6"
                                          << "-56"
                                          << "-5-6";
        QTest::newRow("letters dropped") << ""
                                         << "4a2"
                                         << "42"
                                         << "4a2";
        QTest::newRow("pair judged as one")
            << "7" << QStringLiteral("\U0001F600") << "7" << QStringLiteral("\U0001F600");
    }
    void inputMethodCommitIsJudgedPerCharacter()
    {
        QFETCH(QString, before);
        QFETCH(QString, commit);
        QFETCH(QString, after);
        QFETCH(QString, judged);
        Field field(before);
        field.edit.end(false);
        field.Commit(commit);
        QCOMPARE(field.edit.text(), after);
        QCOMPARE(field.judged, judged);
    }

    // A commit that was to replace text replaces it only when something goes in; the
    // preedit text of the next composition is passed on.
    void inputMethodReplacementAndPreedit()
    {
        {
            Field field(QStringLiteral("12"));
            field.edit.end(false);
            field.Commit(QStringLiteral("x"), {}, -1, 1);
            QCOMPARE(field.edit.text(), QStringLiteral("12"));
            field.Commit(QStringLiteral("x5"), {}, -1, 1);
            QCOMPARE(field.edit.text(), QStringLiteral("15"));
        }
        {
            Field field(QStringLiteral("1"));
            field.edit.end(false);
            field.Commit({}, QStringLiteral("\u00b4"));
            QCOMPARE(field.edit.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("1"));
            QVERIFY(field.judged.isEmpty()); // composing is not typing
            field.Commit(QStringLiteral("2"), QStringLiteral("\u00b4"));
            QCOMPARE(field.edit.text(), QStringLiteral("12"));
            QVERIFY(field.edit.hasAcceptableInput());
        }
    }

    // No limit of its own: a paste far beyond QLineEdit's default of 32767 stays whole.
    void noLengthLimit()
    {
        platform::TEdit edit;
        QCOMPARE(edit.maxLength(), std::numeric_limits<int>::max());
        const QString longText(100000, u'7');
        QApplication::clipboard()->setText(longText);
        edit.paste();
        QCOMPARE(edit.text().size(), longText.size());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
