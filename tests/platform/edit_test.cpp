// TEdit alone: what its handler judges, and what the field does with the rest.
#include "platform/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include <limits>

namespace {

// A field whose handler lets digits and backspace through, and "-" only at the start of
// the selection, and records every character it was shown.
struct Field {
    TEdit edit;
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

    // No limit of its own: a paste far beyond QLineEdit's default of 32767 stays whole.
    void noLengthLimit()
    {
        TEdit edit;
        QCOMPARE(edit.maxLength(), std::numeric_limits<int>::max());
        const QString longText(100000, u'7');
        QApplication::clipboard()->setText(longText);
        edit.paste();
        QCOMPARE(edit.text().size(), longText.size());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
