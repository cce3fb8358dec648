// The pane against a stock QTextEdit holding the same document: the same keys, clicks and
// input-method commits on both, then the same checks. Each behaviour is a table of cases.
#include "tests/support/pane_fixture.h"
#include "textview/rich_text_view.h"
#include "textview/rich_text_view_accessible.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both editors' texts hold a paragraph break as this character, and QTextCursor::selectedText
// returns it unchanged.
constexpr QChar Break = QChar::ParagraphSeparator;

// A stock editor whose mime conversions the tests can call, as a drag calls them.
class StockEdit : public QTextEdit {
public:
    using QTextEdit::createMimeDataFromSelection;
    using QTextEdit::insertFromMimeData;
};

// The report block a Compute appends, with its sizes: headings 11 pt, the rest 10 pt.
QList<test_support::Insertion> ReportBlock()
{
    // The pieces add up to 173 characters, a line feed counting as one break. The clipboard rows
    // below use offsets into this text, so a change here shifts their numbers.
    return {
        {QStringLiteral("Start of Fibonacci Sequence.\n"), 11},
        {QStringLiteral("1st Number : 1\n2nd Number : 2\n\n"), 10},
        {QStringLiteral("Condition for the Sequence.\n"), 11},
        {QStringLiteral("Sequence Length : 4\nStandard Sequence\n\n"), 10},
        {QStringLiteral("Sequence generated result : \n"), 11},
        {QStringLiteral("1, 2, 3, 5, 8."), 10},
        {QStringLiteral("\n\n\n"), 10},
    };
}

// The pane and a stock QTextEdit side by side, each with its own copy of one document.
struct Twin {
    // The pane's text, built as the stock editor's is (before the window: the pane, its
    // child, is gone before its text).
    std::unique_ptr<layout::TextDocument> contents;
    QWidget window;
    textview::RichTextView* pane;
    StockEdit* edit;
    // Hold what each editor last copied, from one key step to the next. They start empty, so
    // whatever an earlier case left on the system clipboard cannot be pasted.
    std::unique_ptr<QMimeData> paneClipboard {new QMimeData};
    std::unique_ptr<QMimeData> editClipboard {new QMimeData};

    explicit Twin(const QList<test_support::Insertion>& insertions, int width = 434)
        : contents(test_support::BuildPaneContents(insertions))
    {
        auto* box = new QHBoxLayout(&window);
        pane = new textview::RichTextView(contents.get(), &window);
        // Made without a parent; adding it to the window's layout below gives it one.
        edit = new StockEdit;
        // QTextEdit does not take over a document that it is given, so the clone gets the editor
        // as its parent and lives as long as it does.
        edit->setDocument(test_support::BuildPane(insertions)->clone(edit));
        for (QWidget* widget : {static_cast<QWidget*>(pane), static_cast<QWidget*>(edit)}) {
            // Font and size must be the same on both sides, because End, Up and Down depend on
            // where the lines wrap.
            widget->setFont(QFont(test_support::PaneFamily, test_support::PanePoints));
            widget->setFixedSize(width, 300);
            box->addWidget(widget);
        }
        {
            // Made for its effect on the pane's history and ended at once by the braces, to match
            // the call on the stock editor below. Undo in a test must start from the built text
            // and not take the building back.
            const layout::TextDocument::UndoPause emptiesHistory(*contents);
        }
        edit->document()->clearUndoRedoStacks();
        window.show();
        // A QVERIFY would leave only this constructor and let the test go on with a window that is
        // not there, hence qFatal.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        SetSelection(0, 0);
    }

    // Both hold text alone, with no undo history.
    void Reset(const QString& text)
    {
        {
            // Alive through the replacement, so that putting in the new text is not itself a step
            // that Ctrl+Z could undo.
            const layout::TextDocument::UndoPause pause(*contents);
            contents->Replace({.from = 0,
                .to = contents->Length(),
                .text = text,
                .format = contents->CharFormatAt(contents->Length())});
        }
        edit->setPlainText(text);
        edit->document()->clearUndoRedoStacks();
        SetSelection(0, 0);
    }

    // The first setPosition brings both ends to the anchor and the second moves only the caret, so
    // a position before the anchor makes a backwards selection. textCursor returns a copy, which
    // takes effect once it is set back.
    void SetSelection(int anchor, int position)
    {
        pane->SetSelection(anchor, position);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }

    QString PaneText() const { return pane->Text(0, pane->TextLength()); }
    QString EditText() const
    {
        // Uses a cursor of its own, so the editor's selection is left alone. toPlainText would not
        // do here: it turns paragraph breaks into line feeds and no-break spaces into blanks.
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }

    // One step on both: "=text" types, "im:text" commits text from an input method,
    // "paste:text" inserts plain text as a paste does,
    // "drag-to-end" carries the selection's mime data to the end as a drop does, anything
    // else is a key sequence such as "Ctrl+Shift+Right".
    void Do(const QString& step)
    {
        if (step.startsWith(QLatin1Char('='))) {
            QTest::keyClicks(pane, step.mid(1));
            QTest::keyClicks(edit, step.mid(1));
        } else if (step.startsWith(QLatin1String("im:"))) {
            for (QWidget* widget : {static_cast<QWidget*>(pane), static_cast<QWidget*>(edit)}) {
                // A new event for each widget, so nothing that the first does to it reaches the
                // second.
                QInputMethodEvent commit;
                commit.setCommitString(step.mid(3));
                QApplication::sendEvent(widget, &commit);
            }
        } else if (step.startsWith(QLatin1String("paste:"))) {
            // Both editors read the same object, which stays owned here and goes at the end of the
            // step.
            QMimeData data;
            data.setText(step.mid(6));
            pane->InsertFromMimeData(&data);
            edit->insertFromMimeData(&data);
        } else if (step == QLatin1String("drag-to-end")) {
            // The data must be made while the selection stands, since going to the end drops it.
            // The source text stays in place, so this is a drop that copies.
            std::unique_ptr<QMimeData> paneData(pane->CreateMimeDataFromSelection());
            pane->SetPosition(pane->TextLength());
            pane->InsertFromMimeData(paneData.get());
            std::unique_ptr<QMimeData> editData(edit->createMimeDataFromSelection());
            edit->moveCursor(QTextCursor::End);
            edit->insertFromMimeData(editData.get());
        } else {
            // A step that names no key is a mistake in a table, so it stops the whole run.
            const QKeySequence sequence = QKeySequence::fromString(step, QKeySequence::PortableText);
            if (sequence.isEmpty())
                qFatal("bad key step %s", qPrintable(step));
            const QKeyCombination combination = sequence[0];
            // Each has a clipboard of its own, so that one's copy never feeds the other's paste.
            for (auto [widget, clipboard] : {std::pair {static_cast<QWidget*>(pane), &paneClipboard},
                     std::pair {static_cast<QWidget*>(edit), &editClipboard}}) {
                // The system clipboard takes over the object it is given, so it gets a copy and
                // the editor's own stays usable.
                QGuiApplication::clipboard()->setMimeData(Copy(clipboard->get()));
                QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
                // The data still belongs to the system clipboard and goes when the other editor's
                // turn replaces it, so it is copied out first.
                clipboard->reset(Copy(QGuiApplication::clipboard()->mimeData()));
            }
        }
    }

    // Copies each format's bytes as they are. A null source gives an empty object, so the caller
    // has one to own in either case.
    static QMimeData* Copy(const QMimeData* source)
    {
        auto* copy = new QMimeData;
        if (source != nullptr) {
            for (const QString& format : source->formats())
                copy->setData(format, source->data(format));
        }
        return copy;
    }

    // Text, caret and anchor agree; the step names where they parted.
    bool Agrees(const QString& step, QString* why) const
    {
        const QString paneText = PaneText();
        const QString editText = EditText();
        const QTextCursor cursor = edit->textCursor();
        // Anchor and caret are compared one by one, so a selection of the same text in the other
        // direction does not agree.
        if (paneText == editText && pane->Position() == cursor.position() && pane->Anchor() == cursor.anchor())
            return true;
        *why = QStringLiteral("after %1: pane %2 (anchor %3, caret %4), QTextEdit %5 (anchor %6, caret %7)")
                   .arg(step, Visible(paneText))
                   .arg(pane->Anchor())
                   .arg(pane->Position())
                   .arg(Visible(editText))
                   .arg(cursor.anchor())
                   .arg(cursor.position());
        return false;
    }

    static QString Visible(QString text)
    {
        text.replace(Break, QStringLiteral("¶"));
        text.replace(QChar::LineSeparator, QStringLiteral("⏎"));
        // Only the message is cut to 200 characters; the comparison uses the whole texts.
        return text.size() > 200 ? text.left(200) + QStringLiteral("…") : text;
    }
};

// Runs steps on both, comparing after each one.
#define TWIN_STEPS(twin, steps)                                                                                        \
    do {                                                                                                               \
        for (const QString& step_ : steps) {                                                                           \
            (twin).Do(step_);                                                                                          \
            QString why_;                                                                                              \
            QVERIFY2((twin).Agrees(step_, &why_), qPrintable(why_));                                                   \
        }                                                                                                              \
    } while (false)

} // namespace

// A slot with a _data partner runs once for each row of its table. The slots that compare the
// editors build their own Twin, so no undo history or copied text passes from one case to the
// next.
class TestRichTextViewParity : public QObject {
    Q_OBJECT

private slots:
    // The application object installs the view's accessibility; these tests have none.
    void initTestCase() { textview::InstallRichTextViewAccessibleFactory(); }
    void ClipboardCarriesEveryParagraphBreak_data();
    void ClipboardCarriesEveryParagraphBreak();
    void WordsAsQTextEdit_data();
    void WordsAsQTextEdit();
    void WordKeysAfterTyping();
    void UndoStepsAsQTextEdit_data();
    void UndoStepsAsQTextEdit();
    void SizeOfTextThatReplacesASelection_data();
    void SizeOfTextThatReplacesASelection();
    void AccessibleTextAsQTextEdit();
};

void TestRichTextViewParity::ClipboardCarriesEveryParagraphBreak_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("steps");

    // "1st Number : 1" runs from 29 to 43; its break is 43, the next paragraph starts at 44.
    QTest::newRow("copy a paragraph with its break, paste at the start")
        << 29 << 29 << QStringList {"Shift+Down", "Ctrl+C", "Ctrl+Home", "Ctrl+V"};
    // The selection is the paragraph and its break, with the caret already in the next paragraph,
    // so what is copied must end in a break.
    QTest::newRow("copy up to a paragraph's start, paste at the end")
        << 29 << 44 << QStringList {"Ctrl+C", "Ctrl+End", "Ctrl+V"};
    QTest::newRow("cut up to a paragraph's start, paste at the start")
        << 29 << 44 << QStringList {"Ctrl+X", "Ctrl+Home", "Ctrl+V"};
    // The anchor at 59 and the caret at 29 take in both number lines with their breaks. End then
    // puts the caret before the heading's break, so the paste goes in the middle of a line's end
    // and not at a paragraph's start.
    QTest::newRow("cut two paragraphs backwards, paste after the heading")
        << 59 << 29 << QStringList {"Ctrl+X", "Ctrl+Home", "End", "Ctrl+V"};
    // The selection is still there when Ctrl+V comes, so the text is pasted over itself.
    QTest::newRow("select all, copy, paste") << 0 << 0 << QStringList {"Ctrl+A", "Ctrl+C", "Ctrl+V"};
    // Unlike the row above, the paste goes into a document that the cut has emptied.
    QTest::newRow("select all, cut, paste") << 0 << 0 << QStringList {"Ctrl+A", "Ctrl+X", "Ctrl+V"};
    // Positions 170 to 173 hold the three closing breaks and no other text. The first paste
    // replaces them and the second adds to them.
    QTest::newRow("select the closing breaks, copy, paste twice")
        << 173 << 170 << QStringList {"Ctrl+C", "Ctrl+V", "Ctrl+V"};
    QTest::newRow("drag a paragraph with its break to the end") << 29 << 44 << QStringList {"drag-to-end"};
    QTest::newRow("drag everything to the end") << 0 << 173 << QStringList {"drag-to-end"};
}

void TestRichTextViewParity::ClipboardCarriesEveryParagraphBreak()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, steps);
    Twin twin(ReportBlock());
    // The offsets in the rows hold for this length alone; a changed report block fails here first,
    // before its steps give puzzling differences.
    QCOMPARE(twin.pane->TextLength(), 173);
    twin.SetSelection(anchor, position);
    TWIN_STEPS(twin, steps);
}

void TestRichTextViewParity::WordsAsQTextEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("currency sign") << QStringLiteral("39088\u20ac169, x");
    // The emoji takes two QChars, so the b after it is at 3 and not at 2.
    QTest::newRow("emoji pair") << QStringLiteral("a\U0001F600b c");
    QTest::newRow("zero-width space") << QStringLiteral("x\u200By z");
    QTest::newRow("mark after an emoji") << QStringLiteral("\U0001F600\u0301 ab");
    QTest::newRow("underscore") << QStringLiteral("foo_bar baz");
    QTest::newRow("punctuation runs") << QStringLiteral("a.b,,c  d!?");
    QTest::newRow("slashes and brackets") << QStringLiteral("a\\b/c (x) [y]");
    QTest::newRow("dashes outside ASCII") << QStringLiteral("a\u2013b \u2014 c-d");
    QTest::newRow("other blanks") << QStringLiteral("a\u00a0b\tc\u3000d");
    QTest::newRow("line separator") << QStringLiteral("ab\u2028cd ef");
    QTest::newRow("accents and CJK") << QStringLiteral("\u00e9t\u00e9 \u6f22\u5b57 x");
    // The only row with a paragraph break: its word moves have to cross from one paragraph to the
    // next, with a blank on either side of the break.
    QTest::newRow("two paragraphs") << QStringLiteral("ab, ") + Break + QStringLiteral(" cd");
}

// Every word key at every position, double-click and the accessible word at every offset.
void TestRichTextViewParity::WordsAsQTextEdit()
{
    QFETCH(QString, text);
    // One pair of editors serves the whole text; it starts empty, and Reset fills it before each
    // check.
    Twin twin({});
    // Relies on initTestCase having installed the pane's accessible factory.
    QAccessibleTextInterface* paneWords = QAccessible::queryAccessibleInterface(twin.pane)->textInterface();
    QAccessibleTextInterface* editWords = QAccessible::queryAccessibleInterface(twin.edit)->textInterface();
    const int length = int(text.size());
    int doubleClicks = 0;
    for (int position = 0; position <= length; ++position) {
        if (position > 0 && text.at(position).isLowSurrogate())
            continue;
        for (const char* key :
            {"Ctrl+Right", "Ctrl+Left", "Ctrl+Shift+Right", "Ctrl+Shift+Left", "Ctrl+Backspace", "Ctrl+Del"}) {
            // Two of the keys delete and others leave a selection, so each key starts from the
            // full text and a bare caret.
            twin.Reset(text);
            twin.SetSelection(position, position);
            const QString step = QStringLiteral("%1 at %2").arg(QLatin1String(key)).arg(position);
            twin.Do(QLatin1String(key));
            QString why;
            QVERIFY2(twin.Agrees(step, &why), qPrintable(why));
        }
        // The last key may have deleted a word; the offsets asked for below are those of the full
        // text.
        twin.Reset(text);
        int paneStart = -1;
        int paneEnd = -1;
        int editStart = -1;
        int editEnd = -1;
        const QString paneWord = paneWords->textAtOffset(position, QAccessible::WordBoundary, &paneStart, &paneEnd);
        const QString editWord = editWords->textAtOffset(position, QAccessible::WordBoundary, &editStart, &editEnd);
        QVERIFY2(paneStart == editStart && paneEnd == editEnd && paneWord == editWord,
            qPrintable(QStringLiteral("word at %1: pane %2..%3 %4, QTextEdit %5..%6 %7")
                           .arg(position)
                           .arg(paneStart)
                           .arg(paneEnd)
                           .arg(paneWord)
                           .arg(editStart)
                           .arg(editEnd)
                           .arg(editWord)));
        // A double-click just inside the character's left edge, where it is wide enough to aim at.
        const QRectF box = twin.pane->CharacterRect(position);
        // There is no character to click at the end of the text, and in a box under 4 pixels wide
        // the click could land on a neighbour.
        if (position == length || box.width() < 4)
            continue;
        // One pixel inside the left edge hits this character and not the one before it. The click
        // goes to the viewport, which is where a scroll area gets its mouse events and whose
        // coordinates the point uses.
        QTest::mouseDClick(
            twin.pane->viewport(), Qt::LeftButton, {}, QPoint(int(box.left()) + 1, int(box.center().y())));
        // The stock editor gives no box for a character, so the caret's rectangle at the same
        // position stands in for its left edge.
        QTextCursor at(twin.edit->document());
        at.setPosition(position);
        const QRect caret = twin.edit->cursorRect(at);
        QTest::mouseDClick(twin.edit->viewport(), Qt::LeftButton, {}, QPoint(caret.left() + 1, caret.center().y()));
        QString why;
        QVERIFY2(twin.Agrees(QStringLiteral("double-click at %1").arg(position), &why), qPrintable(why));
        ++doubleClicks;
    }
    // Narrow characters are passed over, so without this a font that made them all narrow would
    // let the test pass with no click made.
    QVERIFY(doubleClicks > 0);
}

// Typed into a number: "39088|169", a currency sign, Ctrl+Backspace takes the whole word.
void TestRichTextViewParity::WordKeysAfterTyping()
{
    Twin twin({{QStringLiteral("39088169")}});
    twin.SetSelection(5, 5);
    // The sign goes in at 5, between "39088" and "169". Ctrl+Z returns what Ctrl+Backspace took,
    // Ctrl+Left goes back over the word, Ctrl+Shift+Right selects it and Ctrl+Del removes the
    // selection.
    TWIN_STEPS(
        twin, (QStringList {"im:\u20ac", "Ctrl+Backspace", "Ctrl+Z", "Ctrl+Left", "Ctrl+Shift+Right", "Ctrl+Del"}));
    // Agreement alone would not show that the sign belongs to the word. The empty text does: were
    // the sign a boundary, some digits would be left.
    QCOMPARE(twin.PaneText(), QString());
}

void TestRichTextViewParity::UndoStepsAsQTextEdit_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QStringList>("steps");

    // The caret starts in "Sequence Len|gth : 4"; undo and redo go back and forth twice.
    const auto row = [](const char* name, int anchor, QStringList steps) {
        // Adds three undos, three redos and two more undos to the row's own steps. Both sides are
        // compared after each, so edits merged differently show at the first key that takes one
        // editor further. Keys beyond the end of the history are compared as well.
        steps << "Ctrl+Z"
              << "Ctrl+Z"
              << "Ctrl+Z"
              << "Ctrl+Y"
              << "Ctrl+Y"
              << "Ctrl+Y"
              << "Ctrl+Z"
              << "Ctrl+Z";
        QTest::newRow(name) << anchor << steps;
    };
    // Left and Right bring the caret back to 13, just where the a ended, so its place alone cannot
    // tell this from typing on.
    row("a caret key away and back", 12, {"=a", "Left", "Right", "=Z"});
    row("a caret key away", 12, {"=a", "Left", "=Z"});
    row("typing elsewhere", 12, {"=a", "End", "=b", "Home", "=c"});
    // There is nothing to redo, and the c still lands directly after "ab"; the row shows whether
    // the idle key parts the two.
    row("an empty redo", 12, {"=ab", "Ctrl+Y", "=c"});
    row("undone and redone, then typing", 12, {"=ab", "Ctrl+Z", "Ctrl+Y", "=c"});
    row("two input-method commits", 12, {"im:ab", "im:cd"});
    row("typing after an input-method commit", 12, {"im:ab", "=c"});
    row("an input-method commit after typing", 12, {"=c", "im:ab"});
    // The backspaces take c and b, typed just before, and the d then follows the a that is left.
    row("backspaces after typing", 12, {"=abc", "Backspace", "Backspace", "=d"});
    // From 12, the two deletes take g and t, and the two backspaces take n and e.
    row("deletes and backspaces", 12, {"Del", "Del", "Backspace", "Backspace"});
    row("word deletions", 12, {"Ctrl+Backspace", "Ctrl+Del", "Ctrl+Del"});
    row("line separator between typing", 12, {"=ab", "Shift+Return", "=cd"});
    row("paragraph break between typing", 12, {"=ab", "Return", "=cd"});
    row("typing over a selection", 9, {"=XY", "=Z"});
    // The anchor at 15 and the caret at 12 select "gth" backwards; Shift+Left takes the caret on
    // to 11, so the n goes too.
    row("typing over a selection made backwards", 15, {"Shift+Left", "=XY"});
    // After "ab", the break and "c" the caret is at 16. Left puts it at 15, so the first Backspace
    // takes the break and the next two take b and a.
    row("backspaces over a paragraph break", 12,
        {"=ab", "Return", "=c", "Left", "Backspace", "Backspace", "Backspace"});
    // The caret goes from 14 back to 12, so the deletes take the typed X and Y first and then the
    // g that was there before.
    row("deletes through typed into stored text", 12, {"=XY", "Left", "Left", "Del", "Del", "Del"});
    // Right passes the g, so the first Backspace takes old text and the next two the typed Y and
    // X.
    row("backspaces through stored into typed text", 12, {"=XY", "Right", "Backspace", "Backspace", "Backspace"});
    // Shift+Left selects the n to copy, and Right drops the selection at 12. The pasted n goes in
    // there, with the x after it.
    row("typing after a paste", 12, {"Shift+Left", "Ctrl+C", "Right", "Ctrl+V", "=x"});
}

void TestRichTextViewParity::UndoStepsAsQTextEdit()
{
    QFETCH(int, anchor);
    QFETCH(QStringList, steps);
    Twin twin({{QStringLiteral("Sequence Length : 4"), 10}});
    // The caret is at 12 in every row, so the row's anchor decides the selection: none at 12,
    // "Len" from 9, "gth" from 15.
    twin.SetSelection(anchor, 12);
    TWIN_STEPS(twin, steps);
}

void TestRichTextViewParity::SizeOfTextThatReplacesASelection_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("step");

    // "Head" at 11 pt, then "body text" at 10 pt, then a paragraph "more" at 10 pt.
    QTest::newRow("typed, caret at the end") << 2 << 6 << "=x";
    // Positions 2 to 6 hold "ad" at 11 pt and "bo" at 10 pt, so the new text could take either
    // size. This row has the same range as the one above with its ends swapped, to show whether
    // the caret's side matters.
    QTest::newRow("typed, caret at the start") << 6 << 2 << "=x";
    // With the selection starting at 0, no character stands before it to give a size.
    QTest::newRow("typed from the paragraph's start, caret at the end") << 0 << 6 << "=x";
    QTest::newRow("typed from the paragraph's start, caret there") << 6 << 0 << "=x";
    // From 8 to 16 the selection holds " text", the break at 13 and "mo", so the x also joins the
    // two paragraphs.
    QTest::newRow("typed over a paragraph break") << 8 << 16 << "=x";
    QTest::newRow("line separator, caret at the end") << 2 << 6 << "Shift+Return";
    QTest::newRow("paragraph break, caret at the end") << 2 << 6 << "Return";
    QTest::newRow("input method, caret at the end") << 0 << 6 << "im:x";
    QTest::newRow("input method, caret at the start") << 6 << 0 << "im:x";
    QTest::newRow("input method inside") << 2 << 6 << "im:x";
    // The pasted data is plain text with no size of its own, so the editor has to choose one.
    QTest::newRow("plain paste, caret at the end") << 0 << 6 << "paste:x";
    QTest::newRow("plain paste, caret at the start") << 6 << 0 << "paste:x";
}

void TestRichTextViewParity::SizeOfTextThatReplacesASelection()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, step);
    Twin twin({{QStringLiteral("Head"), 11}, {QStringLiteral("body text\nmore"), 10}});
    twin.SetSelection(anchor, position);
    // The y shows which size the caret keeps for the next character; after Return it is the first
    // one in the new paragraph.
    TWIN_STEPS(twin, (QStringList {step, "=y"}));
    // The steps compare only text, caret and anchor, so the sizes need a check of their own, here
    // with those of the paragraph marks included.
    QCOMPARE(test_support::CharacterSizes(*twin.contents, test_support::ParagraphMarks::Counted),
        test_support::CharacterSizes(*twin.edit->document(), test_support::ParagraphMarks::Counted));
}

// Screen readers read paragraph breaks as line feeds and line separators as they are, in every
// range and unit, at the document's own offsets.
void TestRichTextViewParity::AccessibleTextAsQTextEdit()
{
    // Has a line separator, a no-break space, an empty paragraph and a last paragraph with no
    // break after it, the places where offsets or replaced characters could go wrong.
    Twin twin({{QStringLiteral("ab cd\nef\u2028gh\u00a0i\n\nj"), 10}});
    QAccessibleInterface* paneAccessible = QAccessible::queryAccessibleInterface(twin.pane);
    QAccessibleInterface* editAccessible = QAccessible::queryAccessibleInterface(twin.edit);
    QAccessibleTextInterface* pane = paneAccessible->textInterface();
    QAccessibleTextInterface* edit = editAccessible->textInterface();
    const int count = pane->characterCount();
    QCOMPARE(count, edit->characterCount());
    QCOMPARE(paneAccessible->text(QAccessible::Value), editAccessible->text(QAccessible::Value));
    for (int from = 0; from <= count; ++from) {
        // Starts at from itself, so empty ranges are compared too, the one at the very end among
        // them.
        for (int to = from; to <= count; ++to)
            QCOMPARE(pane->text(from, to), edit->text(from, to));
        int paneStart = -1;
        int paneEnd = -1;
        int editStart = -1;
        int editEnd = -1;
        QCOMPARE(pane->textAtOffset(from, QAccessible::CharBoundary, &paneStart, &paneEnd),
            edit->textAtOffset(from, QAccessible::CharBoundary, &editStart, &editEnd));
        QCOMPARE(paneStart, editStart);
        QCOMPARE(paneEnd, editEnd);
        // Lines and paragraphs keep their ends (with the break); their text reads as the range does.
        for (const auto type : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            // The range comes from the pane alone, and the stock editor is then asked for the text
            // of that same range; its own idea of the unit's ends is not compared.
            const QString unit = pane->textAtOffset(from, type, &paneStart, &paneEnd);
            // The offset must lie inside its unit. At the end of the text no character follows, so
            // a unit that ends at count is accepted there.
            QVERIFY(paneStart <= from && (from < paneEnd || paneEnd == count));
            QCOMPARE(unit, edit->text(paneStart, paneEnd));
            QVERIFY(!unit.contains(Break));
        }
    }
    // Three breaks read as line feeds give four pieces. A line separator turned into a line feed
    // would make a fifth.
    QCOMPARE(pane->text(0, count).split(QLatin1Char('\n')).size(), 4);
}

// Creates the QApplication that the widgets need before the slots run.
QTEST_MAIN(TestRichTextViewParity)
#include "rich_text_view_parity_test.moc"
