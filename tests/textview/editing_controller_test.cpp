// The editing controller and the text document without a widget: key sequences typed into a
// controller over a document and its layout, with the text, caret and anchor they leave,
// undo and redo included.

#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"
#include "textview/editing_controller.h"
#include "textview/text_moves.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <utility>

using textview::EditingController;

namespace {

// The document's text holds a paragraph break as this character, so the expected texts are built
// with it and not with a line feed.
constexpr QChar Break = QChar::ParagraphSeparator;

// A document, its layout and a controller, as the pane has them, with no view.
struct Editor {
    // Declared first so that it is destroyed last: the layout is made over the document, and the
    // controller over both.
    layout::TextDocument document;
    std::unique_ptr<layout::DocumentLayout> layout;
    std::unique_ptr<EditingController> controller;

    explicit Editor(const QString& text)
    {
        // Font and text are set before the layout is made, so it starts from the final content and
        // no edit reaches the controller before the test begins.
        document.SetDefaultFont(test_support::PaneFont());
        document.SetPlainText(text);
        layout = std::make_unique<layout::DocumentLayout>(document, 300);
        controller = std::make_unique<EditingController>(document, *layout);
        // There is no view here to supply a height, so the test gives one before a key runs.
        controller->SetPageHeight(100);
    }

    QString Text() const { return document.Text(0, document.Length()); }
};

// Makes an event to hand straight to the controller, so neither a widget nor keyboard focus is
// needed.
QKeyEvent KeyEvent(QKeyCombination combination, const QString& text = QString())
{
    return QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
}

// "=text" types text a character at a time, "clip:text" puts plain text on the clipboard;
// anything else is a key such as "Ctrl+Shift+Left".
void Press(EditingController& controller, const QString& step)
{
    // Fills the clipboard without touching the controller; a later Ctrl+V step does the pasting.
    if (step.startsWith(QLatin1String("clip:"))) {
        QGuiApplication::clipboard()->setText(step.mid(5));
        return;
    }
    if (step.startsWith(QLatin1Char('='))) {
        for (const QChar c : step.mid(1)) {
            // Qt's letter keys have the code of the upper-case letter, so "c" is sent as Key_C
            // with the text "c".
            const QKeyEvent event = KeyEvent(QKeyCombination(Qt::Key(c.toUpper().unicode())), QString(c));
            QVERIFY(controller.HandleKey(event));
        }
        return;
    }
    const QKeySequence sequence = QKeySequence::fromString(step, QKeySequence::PortableText);
    // Checked before sequence[0] is read, since an empty sequence has no first key.
    QVERIFY2(!sequence.isEmpty(), qPrintable(step));
    // Only the first key combination is used, so a step names one.
    const QKeyEvent event = KeyEvent(sequence[0]);
    QVERIFY2(controller.HandleKey(event), qPrintable(step));
}

} // namespace

// The slots share no members, but they do share the clipboard: a case whose result depends on a
// paste must fill it first.
class TestEditingController : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void everyBindingIsHandledAndOverridesShortcuts();
    void caretFollowsEditsMadeElsewhere();
    void copyAndPasteKeepSizes();
    void movesPastAnIntsCount();
};

// A row gives the text and the caret's place, then the steps, then the text, anchor and caret they
// must leave. Equal anchor and position mean that nothing is selected.
void TestEditingController::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");

    const QString abc = QStringLiteral("abcd");
    // Undo merging, as the stock editor's document merges.
    QTest::newRow("typing is one undo step") << QString() << 0 << QStringList {"=abc", "Ctrl+Z"} << QString() << 0 << 0;
    // Left puts the caret at 1, so the text becomes "acb". One undo takes the c alone and leaves
    // the caret where it was typed.
    QTest::newRow("typing after a caret move starts a new step")
        << QString() << 0 << QStringList {"=ab", "Left", "=c", "Ctrl+Z"} << QStringLiteral("ab") << 1 << 1;
    // Three backspaces leave "a"; one undo brings back "bcd" with the caret at 4, where the first
    // backspace began.
    QTest::newRow("backspaces are one step")
        << abc << 4 << QStringList {"Backspace", "Backspace", "Backspace", "Ctrl+Z"} << abc << 4 << 4;
    // Del takes the c and Backspace the b. The undo leaves the caret at 3, after the restored
    // "bc", and not at 2, where the deleting started.
    QTest::newRow("delete then backspace beside it is one step")
        << abc << 2 << QStringList {"Del", "Backspace", "Ctrl+Z"} << abc << 3 << 3;
    // The x replaces the selected text and the y goes on from it. Undoing both gives back "abcd"
    // with the caret at its end and no selection.
    QTest::newRow("typing over a selection and on is one step")
        << abc << 0 << QStringList {"Ctrl+A", "=xy", "Ctrl+Z"} << abc << 4 << 4;
    // The text becomes "a", break, "cb". The undo takes the c and keeps the break, which leaves
    // the caret at 2, just after it.
    QTest::newRow("a paragraph break is a step of its own")
        << QStringLiteral("ab") << 1 << QStringList {"Return", "=c", "Ctrl+Z"} << (QStringLiteral("a") + Break + "b")
        << 2 << 2;
    // There are three steps: "ab", the break and "c". Two undos leave "ab"; Ctrl+Y then returns
    // the break and Ctrl+Shift+Z the c.
    QTest::newRow("redo on both keys") << QString() << 0
                                       << QStringList {"=ab", "Return", "=c", "Ctrl+Z", "Ctrl+Z", "Ctrl+Y",
                                              "Ctrl+Shift+Z"}
                                       << (QStringLiteral("ab") + Break + "c") << 4 << 4;
    // The paste leaves "xab", break, "cd", and the a is typed after the d. One undo removes it
    // together with the paste.
    QTest::newRow("typing after pasting lines joins the paste")
        << QStringLiteral("x") << 1 << QStringList {"clip:ab\ncd", "Ctrl+V", "=a", "Ctrl+Z"} << QStringLiteral("x") << 1
        << 1;
    // Here the pasted text ends in a break, so the a opens a new paragraph and is undone alone.
    // Position 4 comes after x, a, b and the break.
    QTest::newRow("typing after pasting a paragraph's end does not")
        << QStringLiteral("x") << 1 << QStringList {"clip:ab\n", "Ctrl+V", "=a", "Ctrl+Z"}
        << (QStringLiteral("xab") + Break) << 4 << 4;
    // The second undo has nothing to take back, yet the controller must still accept the key,
    // because Press fails on one that it refuses.
    QTest::newRow("undo after undo of everything does nothing")
        << QString() << 0 << QStringList {"=a", "Ctrl+Z", "Ctrl+Z"} << QString() << 0 << 0;
    // Moves and selections.
    QTest::newRow("word moves") << QStringLiteral("one two three") << 0 << QStringList {"Ctrl+Right", "Ctrl+Right"}
                                << QStringLiteral("one two three") << 8 << 8;
    // The selection runs from 4 to 13, and one Backspace removes all of it but leaves the blank
    // before it.
    QTest::newRow("select to the line's end and delete it")
        << QStringLiteral("one two three") << 4 << QStringList {"Shift+End", "Backspace"} << QStringLiteral("one ") << 4
        << 4;
    // The selection runs from 1 to 3. Left drops it and goes to its start, not to 2, one step from
    // the caret.
    QTest::newRow("left ends a selection at its start")
        << QStringLiteral("one two") << 1 << QStringList {"Shift+Right", "Shift+Right", "Left"}
        << QStringLiteral("one two") << 1 << 1;
    // The caret starts at column 5. The second paragraph runs from 7 to 9 and is too short, so the
    // caret waits at its end; the third starts at 10, where column 5 is position 15.
    QTest::newRow("up and down keep the column through a short line")
        << (QStringLiteral("abcdef") + Break + "ab" + Break + "abcdef") << 5 << QStringList {"Down", "Down"}
        << (QStringLiteral("abcdef") + Break + "ab" + Break + "abcdef") << 15 << 15;
    // With no line below, the caret goes to 6, the end of the text, while the anchor stays at 2.
    QTest::newRow("shift down on the last line selects to the end")
        << QStringLiteral("abcdef") << 2 << QStringList {"Shift+Down"} << QStringLiteral("abcdef") << 2 << 6;
    // Ctrl+End brings both ends to 5, then Shift+Ctrl+Home moves only the caret, which leaves a
    // selection that runs backwards.
    QTest::newRow("home and end of the document")
        << (QStringLiteral("ab") + Break + "cd") << 1 << QStringList {"Ctrl+End", "Shift+Ctrl+Home"}
        << (QStringLiteral("ab") + Break + "cd") << 5 << 0;
    // Deleting by words and by paragraphs.
    QTest::newRow("ctrl backspace deletes the word before")
        << QStringLiteral("one two") << 7 << QStringList {"Ctrl+Backspace"} << QStringLiteral("one ") << 4 << 4;
    // The blank after the word goes too, whereas Ctrl+Backspace in the row above keeps the blank
    // before it.
    QTest::newRow("ctrl delete deletes the word after")
        << QStringLiteral("one two") << 0 << QStringList {"Ctrl+Del"} << QStringLiteral("two") << 0 << 0;
    // Position 3 comes just after the break at 2. The break counts as one character, so the caret
    // ends at 2.
    QTest::newRow("backspace at a paragraph's start joins it to the one before")
        << (QStringLiteral("ab") + Break + "cd") << 3 << QStringList {"Backspace"} << QStringLiteral("abcd") << 2 << 2;
    QTest::newRow("shift backspace deletes too")
        << abc << 4 << QStringList {"Shift+Backspace"} << QStringLiteral("abc") << 3 << 3;
    // The text has three QChars but two characters, so the caret must go from 3 to 1 and not stop
    // between the halves.
    QTest::newRow("a surrogate pair goes in one backspace")
        << (QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00)) << 3 << QStringList {"Backspace"}
        << QStringLiteral("a") << 1 << 1;
}

void TestEditingController::keys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QStringList, steps);
    Editor editor(text);
    editor.controller->SetSelection(start, start);
    for (const QString& step : steps) {
        Press(*editor.controller, step);
        // A check that fails inside Press returns from Press alone, so the loop has to ask before
        // it runs further steps.
        if (QTest::currentTestFailed())
            return;
    }
    // QTEST fetches the "expected" column itself and compares with it.
    QTEST(editor.Text(), "expected");
    QFETCH(int, anchor);
    QFETCH(int, position);
    QCOMPARE(editor.controller->Anchor(), anchor);
    QCOMPARE(editor.controller->Position(), position);
}

void TestEditingController::everyBindingIsHandledAndOverridesShortcuts()
{
    // One table answers both questions: a key the controller runs is never left to a
    // shortcut first, and every binding's keys run its command (or an earlier row's).
    for (const textview::KeyBinding& binding : textview::KeyBindings()) {
        QList<QKeySequence> keys;
        // A row has either a combination of its own or a standard key, for which the platform may
        // have several sequences or none.
        if (binding.combination != QKeyCombination())
            keys = {QKeySequence(binding.combination)};
        else
            keys = QKeySequence::keyBindings(binding.standard);
        for (const QKeySequence& key : keys) {
            const QKeyEvent event = KeyEvent(key[0]);
            // A row for one of a standard key's keys applies where the platform binds that key.
            if ((binding.needsXSelection && !QGuiApplication::clipboard()->supportsSelection())
                || (binding.standard != QKeySequence::UnknownKey && !event.matches(binding.standard)))
                continue;
            const std::optional<textview::Command> command = textview::CommandForKey(event);
            QVERIFY2(command.has_value(), qPrintable(key.toString()));
            QVERIFY2(EditingController::HandlesShortcut(event), qPrintable(key.toString()));
            // A fresh editor for each key, so that one command's edits or selection cannot change
            // what the next one finds.
            Editor editor(QStringLiteral("one two"));
            QVERIFY2(editor.controller->HandleKey(event), qPrintable(key.toString()));
        }
    }
    // Plain text is typed, control keys that are not the text's are left alone.
    QVERIFY(EditingController::HandlesShortcut(KeyEvent(QKeyCombination(Qt::Key_A), QStringLiteral("a"))));
    QVERIFY(!EditingController::HandlesShortcut(KeyEvent(QKeyCombination(Qt::ControlModifier, Qt::Key_Q))));
    Editor editor {QString()};
    QVERIFY(!editor.controller->HandleKey(KeyEvent(QKeyCombination(Qt::Key_F5))));
    QCOMPARE(editor.Text(), QString());
}

void TestEditingController::caretFollowsEditsMadeElsewhere()
{
    // The controller hears of every change through the layout, whoever made it.
    Editor editor(QStringLiteral("one two"));
    editor.controller->SetSelection(4, 7);
    int notices = 0;
    int followed = 0;
    // Counts only the changes that carry an edit, so a change of layout alone would not add to the
    // tally.
    QObject::connect(editor.controller.get(), &EditingController::LayoutChanged,
        [&](const layout::LayoutChange& change) { notices += change.edit ? 1 : 0; });
    QObject::connect(editor.controller.get(), &EditingController::CaretFollowedEdit, [&] { ++followed; });
    // Puts five characters before the selection, so its ends go from 4 and 7 to 9 and 12.
    editor.document.Replace({.from = 0, .to = 0, .text = QStringLiteral("zero "), .format = {}});
    QCOMPARE(editor.controller->Anchor(), 9);
    QCOMPARE(editor.controller->Position(), 12);
    QCOMPARE(notices, 1);
    QCOMPARE(followed, 1);
    // An edit inside the selection: the end after it moves by the length it added.
    editor.document.Replace({.from = 10, .to = 11, .text = QStringLiteral("WW"), .format = {}});
    // The range 10 to 11 held the w of "two". The anchor at 9 lies before it and stays; the caret
    // goes from 12 to 13, since one character became two.
    QCOMPARE(editor.Text(), QStringLiteral("zero one tWWo"));
    QCOMPARE(editor.controller->Anchor(), 9);
    QCOMPARE(editor.controller->Position(), 13);
    // Everything replaced: the caret stays within the text.
    editor.document.SetPlainText(QStringLiteral("x"));
    // The text is now one character long, so both ends come back to 1 from 9 and 13.
    QCOMPARE(editor.controller->Position(), 1);
    QCOMPARE(editor.controller->Anchor(), 1);
}

void TestEditingController::copyAndPasteKeepSizes()
{
    Editor editor {QString()};
    QTextCharFormat big;
    big.setFontPointSize(20);
    editor.controller->InsertText(QStringLiteral("ab"), big);
    QTextCharFormat small;
    small.setFontPointSize(9);
    editor.controller->InsertText(QStringLiteral("cd"), small);
    // Ctrl+End drops the selection before the paste; otherwise Ctrl+V would replace the text with
    // itself and leave "abcd".
    for (const char* step : {"Ctrl+A", "Ctrl+C", "Ctrl+End", "Ctrl+V"})
        Press(*editor.controller, QString::fromLatin1(step));
    QCOMPARE(editor.Text(), QStringLiteral("abcdabcd"));
    // The format at a position is that of the character before it: the pasted "abcd" fills 4 to 8,
    // so 5 and 6 read its a and b, 7 and 8 its c and d.
    for (const auto& [position, points] : {std::pair {5, 20}, std::pair {6, 20}, std::pair {7, 9}, std::pair {8, 9}})
        QCOMPARE(editor.document.CharFormatAt(position).fontPointSize(), points);
    QCOMPARE(editor.controller->Position(), 8);
}

// Caret moves and words in a line longer than an int counts, past 2^31 (moves of the
// document alone: laying the whole line out would take seconds).
void TestEditingController::movesPastAnIntsCount()
{
    const auto document = test_support::HugeLineDocument();
    const layout::Position period = test_support::HugeLinePeriod;
    // A word's first character, past 2^31: "12345678 " over and over.
    const layout::Position word = ((layout::Position(1) << 31) / period + 1) * period;
    QCOMPARE(test_support::HugeLineText(word, word + period), QStringLiteral("12345678 "));
    QCOMPARE(textview::NextCursorPosition(*document, word + 3), word + 4);
    QCOMPARE(textview::PreviousCursorPosition(*document, word + 3), word + 2);
    // From the middle of a word, the next word starts one whole period after this word's start,
    // with the blank stepped over.
    QCOMPARE(textview::NextWordPosition(*document, word + 3), word + period);
    QCOMPARE(textview::PreviousWordPosition(*document, word + 3), word);
    // From a word's own first character the move goes to the word before it, a full period back.
    QCOMPARE(textview::PreviousWordPosition(*document, word), word - period);
    // The word ends before its blank, so it is one shorter than the period.
    QCOMPARE(textview::WordAt(*document, word + 5), std::pair(word, word + period - 1));
    // Over the line's end and the break into the paragraph after it.
    const layout::Position end = test_support::HugeLineLength;
    // The break takes one position, so end + 1 is the start of the next paragraph.
    QCOMPARE(textview::NextCursorPosition(*document, end), end + 1);
    QCOMPARE(textview::NextWordPosition(*document, end), end + 1);
    QCOMPARE(textview::PreviousWordPosition(*document, end + 1), end);
    // The second paragraph opens with a word of four characters, from end + 1 to end + 5.
    QCOMPARE(textview::WordAt(*document, end + 2), std::pair(end + 1, end + 5));
}

// A QGuiApplication is enough: the tests use fonts and the clipboard but no widgets.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    TestEditingController test;
    return QTest::qExec(&test, argc, argv);
}

#include "editing_controller_test.moc"
