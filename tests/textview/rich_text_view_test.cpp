/*
 * Drives the rich text view as a user, an input method or a screen reader would, then checks its
 * text, caret, selection, scrolling and painting. A test builds a Window, which shows and focuses
 * a real view, sends it Qt events through Press or QTest, and reads the result back through the
 * view, its layout or its accessible interface. Tests with a data function run once per row, in
 * the plain and the shaped font, since the two are measured in different ways. The windows share
 * nothing, but the clipboard and the accessible window's threshold belong to the whole process and
 * carry over from one test to the next. The accessible tests need the factory that initTestCase
 * installs before the first of them runs.
 */
#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "tests/support/pane_fixture.h"
#include "textview/rich_text_view.h"
#include "textview/rich_text_view_accessible.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A paragraph break is one character and takes one position: in "ab" + Break + "cd" the break is
// at 2 and the c at 3. The expected positions below count it that way.
constexpr QChar Break = QChar::ParagraphSeparator;

// The view's tests run in the program's pane font, whose plain text the layout measures from
// cached advances, and in the same font with shaping, which goes through QTextLayout.
QFont TestFont(bool shaped)
{
    QFont font = test_support::PaneFont();
    // This replaces the whole style strategy, so whatever the pane font sets there to avoid
    // shaping is dropped; family and size stay as they are.
    if (shaped)
        font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

// The font column of the tests that run in both fonts.
void AddFontColumn()
{
    QTest::addColumn<bool>("shaped");
}

const char* FontName(bool shaped)
{
    return shaped ? "shaped" : "no shaping";
}

// A shown, focused view in a window with a line edit after it in the focus chain.
struct Window {
    // The window is held by value and is the parent of the view and the line edit, so both raw
    // pointers below stay valid as long as this object and are deleted with it.
    QWidget window;
    textview::RichTextView* view;
    QLineEdit* next;

    // Builds the window, fills in the text, and only then shows and focuses it, so the test starts
    // with a laid out view and the caret at 0. The view's size is fixed, which makes wrapping,
    // paging and the scroll range depend on the given size and not on the box layout.
    explicit Window(const QString& text = QString(), QSize size = QSize(300, 200), bool shaped = false)
    {
        auto* box = new QVBoxLayout(&window);
        view = new textview::RichTextView(&window);
        view->setFont(TestFont(shaped));
        view->setFixedSize(size);
        next = new QLineEdit(&window);
        box->addWidget(view);
        box->addWidget(next);
        if (!text.isEmpty()) {
            // The pause lasts to the end of this block and covers the insertion, so the starting
            // text is no undo step. UndoRedoKeys relies on it: its last Ctrl+Z must leave "start "
            // in place.
            const layout::TextDocument::UndoPause pause(view->Contents());
            view->Contents().Replace({.from = 0, .to = 0, .text = text, .format = view->CharFormatAt(0)});
        }
        // Puts the caret at the start whatever the insertion did to it; tests that need another
        // place set it themselves.
        view->SetPosition(0);
        window.show();
        // A failed QVERIFY would only return from this constructor and let the test go on with a
        // hidden window, so the whole run is ended here instead.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        window.activateWindow();
        view->setFocus();
        // Runs the event loop once, so that the activation, focus and paint events posted above
        // are handled before the test sends its own.
        QTest::qWait(1);
    }

    QString Text() const { return view->Text(0, view->TextLength()); }
    // The middle of a character, in the viewport's coordinates, for hits that must land on that
    // character.
    QPoint PointOf(int position) const { return view->CharacterRect(position).center().toPoint(); }
    // A point one pixel inside the character's left edge. A click there is nearer to the left side
    // than to the right, so the caret lands before the character: PointBefore(6) gives position 6,
    // where the middle could round to 7.
    QPoint PointBefore(int position) const
    {
        const QRectF box = view->CharacterRect(position);
        return QPoint(int(box.left()) + 1, int(box.center().y()));
    }
};

// Presses one step: "=text" types text, anything else is a key sequence such as "Ctrl+Shift+Right".
void Press(QWidget* widget, const QString& step)
{
    // Only the first "=" is the mark and is cut off, so "==" types one equals sign.
    if (step.startsWith(QLatin1Char('='))) {
        QTest::keyClicks(widget, step.mid(1));
        return;
    }
    // The portable format reads names such as "Ctrl", "Del" and "PgDown" the same in every locale
    // and on every platform.
    const QKeySequence sequence = QKeySequence::fromString(step, QKeySequence::PortableText);
    // A step that yields no key would press nothing, and a row that expects no change would then
    // pass for the wrong reason, so the run ends.
    if (sequence.isEmpty())
        qFatal("bad key step %s", qPrintable(step));
    // Only the first combination is pressed. A step holds one chord; several chords are several
    // steps.
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

// Counts exact matches only: pixels blended at the edges of glyphs have other colours and are left
// out. The callers therefore compare with a loose lower bound, or with zero.
int CountPixels(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestRichTextView : public QObject {
    Q_OBJECT

    static void FontRows()
    {
        // The column has to exist before a row is added, and tests using these rows fetch it by
        // the name "shaped".
        AddFontColumn();
        for (const bool shaped : {false, true})
            QTest::newRow(FontName(shaped)) << shaped;
    }

private slots:
    // The application object installs the view's accessibility; these tests have none.
    void initTestCase() { textview::InstallRichTextViewAccessibleFactory(); }
    void Keys_data();
    void Keys();
    void WrappedLineHomeEndAndVertical_data() { FontRows(); }
    void WrappedLineHomeEndAndVertical();
    void Mouse_data() { FontRows(); }
    void Mouse();
    void DragBelowTheViewScrollsAndExtends();
    void ClipboardRoundTripKeepsSizes();
    void UndoRedoKeys();
    void TabLeavesAndSelectionShowsOnlyWithFocus();
    void ScrollBarExactlyWhileTaller();
    void ContextMenu();
    void InputMethod();
    void Accessibility();
    void AccessibleAttributesFollowFormatRuns();
    void AccessibleCaretMovesIntoView();
    void AccessibleWindowFollowsTheCaret();
    void HugeParagraphEditsAndShows();
    void EditsRepaintWhatTheyChanged_data();
    void EditsRepaintWhatTheyChanged();
    void DropInsertsAtThePointWithSizes();
    void WheelScrolls();
    void ClearedDocumentStaysEditable();
};

// Each row gives a text, a selection as anchor and caret, the steps to press, and the text, anchor
// and caret expected afterwards. Values are streamed in the order the columns are added, with the
// font first. Equal anchor and caret mean no selection; an anchor above the caret is a selection
// made backwards.
void TestRichTextView::Keys_data()
{
    AddFontColumn();
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedPosition");

    // Positions for the word rows: "one" is 0 to 3, "two" 4 to 7, the comma is at 7, and "three"
    // is 9 to 14, the end.
    const QString words = QStringLiteral("one two, three");
    // Three lines that start at 0, 7 and 10 and end at 6, 9 and 16. The short middle line is what
    // the rows on keeping the column need.
    const QString three = QStringLiteral("abcdef") + Break + QStringLiteral("ab") + Break + QStringLiteral("abcdef");
    // The emoji is two UTF-16 units, at 1 and 2, so b is at 3 and position 2 lies inside the pair,
    // where the caret must not stop.
    const QString emoji = QStringLiteral("a\U0001F600b");

    // The font's name leads each row's name, so a failure tells which of the two ways of measuring
    // it came from.
    for (const bool shaped : {false, true}) {
        QTest::addRow("%s: typing", FontName(shaped))
            << shaped << QString() << 0 << 0 << QStringList {"=abc"} << "abc" << 3 << 3;
        // The selection 1 to 4 is "ell"; one X takes its place, and the caret ends after it at 2
        // with nothing selected.
        QTest::addRow("%s: typing replaces the selection", FontName(shaped))
            << shaped << "hello" << 1 << 4 << QStringList {"=X"} << "hXo" << 2 << 2;
        QTest::addRow("%s: backspace", FontName(shaped))
            << shaped << "abc" << 3 << 3 << QStringList {"Backspace"} << "ab" << 2 << 2;
        QTest::addRow("%s: backspace at start", FontName(shaped))
            << shaped << "abc" << 0 << 0 << QStringList {"Backspace"} << "abc" << 0 << 0;
        QTest::addRow("%s: backspace removes selection", FontName(shaped))
            << shaped << "abcd" << 1 << 3 << QStringList {"Backspace"} << "ad" << 1 << 1;
        QTest::addRow("%s: delete", FontName(shaped))
            << shaped << "abc" << 0 << 0 << QStringList {"Del"} << "bc" << 0 << 0;
        QTest::addRow("%s: delete at end", FontName(shaped))
            << shaped << "abc" << 3 << 3 << QStringList {"Del"} << "abc" << 3 << 3;
        // At the end of a paragraph Del removes the break itself, so the next paragraph joins this
        // one and the caret stays at 2.
        QTest::addRow("%s: delete joins paragraphs", FontName(shaped))
            << shaped << (QStringLiteral("ab") + Break + "cd") << 2 << 2 << QStringList {"Del"} << "abcd" << 2 << 2;
        QTest::addRow("%s: enter", FontName(shaped))
            << shaped << "abcd" << 2 << 2 << QStringList {"Return"} << (QStringLiteral("ab") + Break + "cd") << 3 << 3;
        QTest::addRow("%s: right, shift+right", FontName(shaped))
            << shaped << "abc" << 1 << 1 << QStringList {"Right", "Shift+Right"} << "abc" << 2 << 3;
        QTest::addRow("%s: left collapses a selection to its start", FontName(shaped))
            << shaped << "abcd" << 1 << 3 << QStringList {"Left"} << "abcd" << 1 << 1;
        // The selection was made backwards, with its anchor at 3 and caret at 1. Right must go to
        // the greater of the two, not one step on from the caret.
        QTest::addRow("%s: right collapses a selection to its end", FontName(shaped))
            << shaped << "abcd" << 3 << 1 << QStringList {"Right"} << "abcd" << 3 << 3;
        QTest::addRow("%s: right crosses a paragraph end", FontName(shaped))
            << shaped << (QStringLiteral("ab") + Break + "cd") << 2 << 2 << QStringList {"Right"}
            << (QStringLiteral("ab") + Break + "cd") << 3 << 3;
        QTest::addRow("%s: left over a surrogate pair", FontName(shaped))
            << shaped << emoji << 3 << 3 << QStringList {"Left"} << emoji << 1 << 1;
        QTest::addRow("%s: right over a surrogate pair", FontName(shaped))
            << shaped << emoji << 1 << 1 << QStringList {"Right"} << emoji << 3 << 3;
        // Both units of the pair go at one press; removing one would leave half a character in the
        // text.
        QTest::addRow("%s: backspace after a surrogate pair", FontName(shaped))
            << shaped << emoji << 3 << 3 << QStringList {"Backspace"} << "ab" << 1 << 1;
        // The first press goes from 0 to 4, past the blank to the next word's start. The second
        // stops at 7, because the comma after "two" begins a new stop.
        QTest::addRow("%s: ctrl+right twice", FontName(shaped))
            << shaped << words << 0 << 0 << QStringList {"Ctrl+Right", "Ctrl+Right"} << words << 7 << 7;
        // From the comma the jump takes in the blank behind it as well and ends at the t of
        // "three".
        QTest::addRow("%s: ctrl+right over punctuation", FontName(shaped))
            << shaped << words << 7 << 7 << QStringList {"Ctrl+Right"} << words << 9 << 9;
        // The comma is a stop on the way back too: if the first press went from 9 straight to 4,
        // the second would end at 0.
        QTest::addRow("%s: ctrl+left", FontName(shaped))
            << shaped << words << 9 << 9 << QStringList {"Ctrl+Left", "Ctrl+Left"} << words << 4 << 4;
        QTest::addRow("%s: ctrl+shift+right", FontName(shaped))
            << shaped << words << 0 << 0 << QStringList {"Ctrl+Shift+Right"} << words << 0 << 4;
        QTest::addRow("%s: ctrl+shift+left", FontName(shaped))
            << shaped << words << 14 << 14 << QStringList {"Ctrl+Shift+Left"} << words << 14 << 9;
        // Deletes back to the word's start, 4 to 7, and leaves the blank before it, so two
        // separators remain in "one , three".
        QTest::addRow("%s: ctrl+backspace", FontName(shaped))
            << shaped << words << 7 << 7 << QStringList {"Ctrl+Backspace"} << "one , three" << 4 << 4;
        QTest::addRow("%s: home, end", FontName(shaped))
            << shaped << three << 9 << 9 << QStringList {"Home"} << three << 7 << 7;
        QTest::addRow("%s: end", FontName(shaped))
            << shaped << three << 7 << 7 << QStringList {"End"} << three << 9 << 9;
        QTest::addRow("%s: shift+home", FontName(shaped))
            << shaped << three << 9 << 9 << QStringList {"Shift+Home"} << three << 9 << 7;
        QTest::addRow("%s: shift+end", FontName(shaped))
            << shaped << three << 0 << 0 << QStringList {"Shift+End"} << three << 0 << 6;
        // Column 5 lies beyond the two letters of the middle line, so the caret stops at that
        // line's end, 9.
        QTest::addRow("%s: down keeps the column", FontName(shaped))
            << shaped << three << 5 << 5 << QStringList {"Down"} << three << 9 << 9;
        // The column aimed at is remembered across the short line: 5, then 9, then 10 + 5 = 15.
        // Taking it anew from 9 would give 12.
        QTest::addRow("%s: down, down returns to the column", FontName(shaped))
            << shaped << three << 5 << 5 << QStringList {"Down", "Down"} << three << 15 << 15;
        QTest::addRow("%s: up", FontName(shaped))
            << shaped << three << 15 << 15 << QStringList {"Up"} << three << 9 << 9;
        QTest::addRow("%s: up on the first line stays", FontName(shaped))
            << shaped << three << 2 << 2 << QStringList {"Up"} << three << 2 << 2;
        QTest::addRow("%s: shift+down", FontName(shaped))
            << shaped << three << 1 << 1 << QStringList {"Shift+Down"} << three << 1 << 8;
        // Column 1 of the third line, 11, goes to column 1 of the second, 7 + 1 = 8, while the
        // anchor stays at 11.
        QTest::addRow("%s: shift+up", FontName(shaped))
            << shaped << three << 11 << 11 << QStringList {"Shift+Up"} << three << 11 << 8;
        // The three lines are shorter than a page, so the move ends on the last line and keeps
        // column 1: 10 + 1 = 11.
        QTest::addRow("%s: page down to the last line", FontName(shaped))
            << shaped << three << 1 << 1 << QStringList {"PgDown"} << three << 11 << 11;
        QTest::addRow("%s: page up to the first line", FontName(shaped))
            << shaped << three << 11 << 11 << QStringList {"PgUp"} << three << 1 << 1;
        QTest::addRow("%s: shift+page down", FontName(shaped))
            << shaped << three << 1 << 1 << QStringList {"Shift+PgDown"} << three << 1 << 11;
        QTest::addRow("%s: ctrl+end, ctrl+home", FontName(shaped))
            << shaped << three << 4 << 4 << QStringList {"Ctrl+End"} << three << 16 << 16;
        QTest::addRow("%s: ctrl+home", FontName(shaped))
            << shaped << three << 12 << 12 << QStringList {"Ctrl+Home"} << three << 0 << 0;
        QTest::addRow("%s: ctrl+shift+end", FontName(shaped))
            << shaped << three << 4 << 4 << QStringList {"Ctrl+Shift+End"} << three << 4 << 16;
        QTest::addRow("%s: ctrl+shift+home", FontName(shaped))
            << shaped << three << 12 << 12 << QStringList {"Ctrl+Shift+Home"} << three << 12 << 0;
        // The anchor goes to the start and the caret to the end, 16, whatever the caret's place
        // was before.
        QTest::addRow("%s: ctrl+a", FontName(shaped))
            << shaped << three << 3 << 3 << QStringList {"Ctrl+A"} << three << 0 << 16;
        QTest::addRow("%s: ctrl+a, type", FontName(shaped))
            << shaped << three << 3 << 3 << QStringList {"Ctrl+A", "=z"} << "z" << 1 << 1;
        QTest::addRow("%s: ctrl+x", FontName(shaped))
            << shaped << "abcd" << 1 << 3 << QStringList {"Ctrl+X"} << "ad" << 1 << 1;
        // Copies "bc", then End drops the selection and moves to 4. Without that step the paste
        // would replace the selected letters; with it the text grows to six characters and the
        // caret ends at 6.
        QTest::addRow("%s: ctrl+c, end, ctrl+v", FontName(shaped))
            << shaped << "abcd" << 1 << 3 << QStringList {"Ctrl+C", "End", "Ctrl+V"} << "abcdbc" << 6 << 6;
        // Tab belongs to the focus chain, so neither the text nor the caret may change.
        QTest::addRow("%s: tab is not typed", FontName(shaped))
            << shaped << "ab" << 1 << 1 << QStringList {"Tab"} << "ab" << 1 << 1;
    }
}

// Plays one row: sets the selection, presses the steps in order and compares the text and both
// ends of the selection. Every row has its own window, so no undo step or remembered column
// carries over.
void TestRichTextView::Keys()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, steps);
    QFETCH(bool, shaped);
    Window w(text, QSize(300, 200), shaped);
    w.view->SetSelection(anchor, position);
    for (const QString& step : steps)
        Press(w.view, step);
    QTEST(w.Text(), "expectedText");
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedPosition);
    QCOMPARE(w.view->Anchor(), expectedAnchor);
    QCOMPARE(w.view->Position(), expectedPosition);
}

void TestRichTextView::WrappedLineHomeEndAndVertical()
{
    // Many short words in a narrow view: the paragraph wraps into several lines.
    QString text;
    // Each word is six characters with its blank, so the text offers a place to break at every
    // sixth position.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("word%1 ").arg(i % 10);
    QFETCH(bool, shaped);
    // The narrow width makes the single paragraph wrap; the height leaves room for several lines.
    Window w(text, QSize(120, 300), shaped);
    const layout::DocumentLayout& layout = w.view->Layout();
    // Makes sure that the second and third lines exist and that the second ends at a wrap, not at
    // the end of the text.
    QVERIFY(layout.LineCount() > 3);
    const layout::DocumentLayout::Line second = layout.LineAt(1);
    const layout::DocumentLayout::Line third = layout.LineAt(2);

    // Starts inside the line, so that End and then Home both have to move the caret.
    w.view->SetPosition(second.position + 2);
    Press(w.view, "End");
    // Before the blank the line broke at, still on the second line.
    QCOMPARE(w.view->Position(), second.position + second.length - 1);
    // One position further on would be the third line's first, and the caret would count as on
    // that line. Stopping before the blank keeps it on this one.
    QCOMPARE(layout.LineIndexForPosition(w.view->Position()), 1);
    Press(w.view, "Home");
    QCOMPARE(w.view->Position(), second.position);
    Press(w.view, "Down");
    // Home made the left edge the column to keep, so Down lands on the next line's first position
    // and Up comes back to this one's.
    QCOMPARE(w.view->Position(), third.position);
    Press(w.view, "Up");
    QCOMPARE(w.view->Position(), second.position);
}

// Clicks, drags, shift-clicks and double-clicks on "alpha beta gamma delta", where the words start
// at 0, 6, 11 and 17 and the text ends at 22. The events go to the viewport, which is the widget a
// scroll area takes mouse input on.
void TestRichTextView::Mouse()
{
    QFETCH(bool, shaped);
    Window w(QStringLiteral("alpha beta gamma delta"), QSize(300, 200), shaped);
    QWidget* viewport = w.view->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.PointBefore(6));
    QCOMPARE(w.view->Position(), 6);
    QVERIFY(!w.view->HasSelection());

    QTest::mousePress(viewport, Qt::LeftButton, {}, w.PointBefore(6));
    QTest::mouseMove(viewport, w.PointBefore(16));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.PointBefore(16));
    // The press set the anchor at 6 and the move only carried the caret, so the selection is 6 to
    // 16.
    QCOMPARE(w.view->Anchor(), 6);
    QCOMPARE(w.view->Position(), 16);
    QCOMPARE(w.view->SelectedText(), QStringLiteral("beta gamma"));

    // A shift-click keeps the anchor the drag left at 6 and moves just the caret, here to the end
    // of the text.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.PointBefore(22));
    QCOMPARE(w.view->Anchor(), 6);
    QCOMPARE(w.view->Position(), 22);

    // A click inside the selection (no drag) places the caret there.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.PointBefore(8));
    QCOMPARE(w.view->Position(), 8);
    QVERIFY(!w.view->HasSelection());

    // Position 13 is in the middle of "gamma", so the selection must grow both ways, to 11 and 16.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, w.PointOf(13));
    QCOMPARE(w.view->SelectedText(), QStringLiteral("gamma"));
}

void TestRichTextView::DragBelowTheViewScrollsAndExtends()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1").arg(i) + Break;
    // Two hundred lines are far taller than the 200 pixel view, so there is plenty to scroll.
    Window w(text);
    QWidget* viewport = w.view->viewport();
    QCOMPARE(w.view->verticalScrollBar()->value(), 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.PointBefore(0));
    // One move is sent, to 30 pixels below the viewport, and the button stays down. All scrolling
    // past that must come from the view itself while the pointer rests there.
    QTest::mouseMove(viewport, QPoint(20, viewport->height() + 30));
    // Keeps the event loop running until the view has scrolled past 100, or fails when the wait
    // runs out. A plain check would look before any timer could fire.
    QTRY_VERIFY(w.view->verticalScrollBar()->value() > 100);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() + 30));
    QCOMPARE(w.view->Anchor(), 0);
    // The caret followed the scrolling: it is on a line below the first screenful.
    const int lineOfCaret = w.view->Layout().LineIndexForPosition(w.view->Position());
    QVERIFY2(lineOfCaret > 15, qPrintable(QString::number(lineOfCaret)));
}

// Copies text in two sizes and pastes it behind itself, to show that the clipboard's HTML carries
// the sizes and its plain text the paragraphs.
void TestRichTextView::ClipboardRoundTripKeepsSizes()
{
    Window w;
    QTextCharFormat big;
    big.setFontPointSize(11);
    QTextCharFormat small;
    small.setFontPointSize(10);
    layout::TextDocument& contents = w.view->Contents();
    // Each piece is added at the current end with a format of its own. The break is a piece too,
    // in the small size.
    for (const auto& [text, format] : {std::pair {QStringLiteral("Head"), big}, std::pair {QString(Break), small},
             std::pair {QStringLiteral("body"), small}})
        contents.Replace({.from = contents.Length(), .to = contents.Length(), .text = text, .format = format});
    w.view->SelectAll();
    Press(w.view, "Ctrl+C");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasHtml());
    // The plain form writes the paragraph break as a line feed, since other programs don't read a
    // paragraph separator as a new line.
    QCOMPARE(data->text(), QStringLiteral("Head\nbody"));

    // Everything is still selected here. Going to the end first drops the selection, so that
    // Return adds a paragraph for the paste instead of replacing the text.
    Press(w.view, "Ctrl+End");
    Press(w.view, "Return");
    Press(w.view, "Ctrl+V");
    QCOMPARE(w.Text(), QStringLiteral("Head") + Break + "body" + Break + "Head" + Break + "body");
    // The sizes leave out the paragraph marks: the text has 19 characters, three of them breaks,
    // which makes the 16 entries expected.
    const QList<int> sizes = test_support::CharacterSizes(w.view->Contents(), test_support::ParagraphMarks::Left);
    const QList<int> expected {11, 11, 11, 11, 10, 10, 10, 10, 11, 11, 11, 11, 10, 10, 10, 10};
    QCOMPARE(sizes, expected);
}

// Checks how edits are grouped into undo steps and where the caret goes. "start " is six
// characters long, so the typed abc fills 6 to 9.
void TestRichTextView::UndoRedoKeys()
{
    Window w(QStringLiteral("start "));
    w.view->SetPosition(6);
    Press(w.view, "=abc");
    // Moving the caret ends the run of typing, so the X that follows at 8 is a step of its own.
    Press(w.view, "Left");
    Press(w.view, "=X");
    QCOMPARE(w.Text(), QStringLiteral("start abXc"));

    Press(w.view, "Ctrl+Z");
    QCOMPARE(w.Text(), QStringLiteral("start abc"));
    QCOMPARE(w.view->Position(), 8);
    Press(w.view, "Ctrl+Z"); // the run of typing goes in one step
    QCOMPARE(w.Text(), QStringLiteral("start "));
    // Nothing is left to undo, since the starting text was put in under an undo pause; the key
    // must change nothing.
    Press(w.view, "Ctrl+Z");
    QCOMPARE(w.Text(), QStringLiteral("start "));

    Press(w.view, "Ctrl+Y");
    QCOMPARE(w.Text(), QStringLiteral("start abc"));
    QCOMPARE(w.view->Position(), 9);
    // Both redo keys are tried, Ctrl+Y for the first step and this one for the second.
    Press(w.view, "Ctrl+Shift+Z");
    QCOMPARE(w.Text(), QStringLiteral("start abXc"));

    // Redo left the caret behind the X at 9, so these remove the X and then the b. Deletions in a
    // row are one step as well: a single Ctrl+Z below brings both back.
    Press(w.view, "Backspace");
    Press(w.view, "Backspace");
    QCOMPARE(w.Text(), QStringLiteral("start ac"));
    Press(w.view, "Ctrl+Z");
    QCOMPARE(w.Text(), QStringLiteral("start abXc"));
}

// The selection is kept when focus leaves and is only no longer painted. Highlight pixels are
// counted before, during and after the absence, next to a check of the selected text itself.
void TestRichTextView::TabLeavesAndSelectionShowsOnlyWithFocus()
{
    Window w(QStringLiteral("some selected text"));
    // Focus depends on the window's activation, which may arrive later, so it is waited for;
    // without it no highlight would be painted.
    QTRY_VERIFY(w.view->hasFocus());
    w.view->SetSelection(0, 13);
    // The colour is taken from the active group, which the view paints a selection with while it
    // has focus.
    const QColor highlight = w.view->palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(CountPixels(w.view->viewport()->grab().toImage(), highlight) > 50);

    Press(w.view, "Tab");
    QTRY_VERIFY(w.next->hasFocus());
    QCOMPARE(w.Text(), QStringLiteral("some selected text"));
    QCOMPARE(w.view->SelectedText(), QStringLiteral("some selected"));
    QCOMPARE(CountPixels(w.view->viewport()->grab().toImage(), highlight), 0);

    // Shift+Tab reaches a widget as Backtab with Shift held, so that is the key sent to go back in
    // the chain.
    QTest::keyClick(w.next, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(w.view->hasFocus());
    QVERIFY(CountPixels(w.view->viewport()->grab().toImage(), highlight) > 50);
}

// Grows the text a line at a time and checks the bar before each step, so a bar that came one line
// early would be caught.
void TestRichTextView::ScrollBarExactlyWhileTaller()
{
    Window w(QStringLiteral("one line"));
    QScrollBar* bar = w.view->verticalScrollBar();
    QCOMPARE(bar->maximum(), 0);
    QVERIFY(!bar->isVisible());
    // Type paragraphs until the text is taller than the view.
    const qreal margin = w.view->Contents().DocumentMargin();
    // The margin lies both above and below the text and counts twice. This is the very condition
    // for having no bar, so the loop ends at the first Return that makes the text too tall.
    while (w.view->Layout().Height() + 2 * margin <= w.view->viewport()->height()) {
        QVERIFY(!bar->isVisible());
        Press(w.view, "Return");
    }
    QTRY_VERIFY(bar->isVisible());
    // Rounded up, so that the last fraction of a pixel of the text can still be scrolled to.
    const int contentHeight = int(std::ceil(w.view->Layout().Height() + 2 * margin));
    QCOMPARE(bar->maximum(), contentHeight - w.view->viewport()->height());
    // The caret is kept in view while typing.
    QVERIFY(w.view->viewport()->rect().contains(w.view->CaretRect()));
    // Two empty paragraphs go, and the text is then back below the height at which the loop
    // stopped, so the bar has to disappear again.
    Press(w.view, "Backspace");
    Press(w.view, "Backspace");
    QTRY_VERIFY(!bar->isVisible());
}

// Reads the menu's actions with and without a selection and triggers two of them. The unique_ptr
// deletes each menu, whose actions go with it.
void TestRichTextView::ContextMenu()
{
    Window w(QStringLiteral("abc"));
    {
        std::unique_ptr<QMenu> menu(w.view->CreateStandardContextMenu());
        // Actions are found by object name, not by their visible text, so those names are
        // something other code can depend on.
        const auto action = [&](const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
        // Nothing is selected and the starting text left no undo step, so each of these has
        // nothing to act on.
        for (const char* name : {"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-delete"}) {
            QVERIFY2(action(name) != nullptr, name);
            QVERIFY2(!action(name)->isEnabled(), name);
        }
        // Paste is only checked to exist: the clipboard may still hold what an earlier test
        // copied.
        QVERIFY(action("edit-paste") != nullptr);
        QVERIFY(action("select-all")->isEnabled());
        action("select-all")->trigger();
        QCOMPARE(w.view->SelectedText(), QStringLiteral("abc"));
    }
    // Built anew after select-all, as deleting is possible only with a selection.
    std::unique_ptr<QMenu> menu(w.view->CreateStandardContextMenu());
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("edit-delete"));
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QCOMPARE(w.Text(), QString());
}

void TestRichTextView::InputMethod()
{
    Window w(QStringLiteral("ab"));
    w.view->SetPosition(1);
    // Composed text that is not committed yet may be shown, but must not enter the document: the
    // text read back is still "ab".
    QInputMethodEvent preedit(QStringLiteral("x"), {});
    QApplication::sendEvent(w.view, &preedit);
    QCOMPARE(w.Text(), QStringLiteral("ab"));
    // The commit inserts one character at the caret, 1, and moves it to 2.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9"));
    QApplication::sendEvent(w.view, &commit);
    QCOMPARE(w.Text(), QStringLiteral("a\u00e9b"));
    QCOMPARE(w.view->Position(), 2);
    // Surrounding text and cursor position belong together: the second is an offset into the
    // first. With a single paragraph that offset equals the position in the document.
    QCOMPARE(w.view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a\u00e9b"));
    QCOMPARE(w.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QVERIFY(w.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height() > 0);
}

void TestRichTextView::Accessibility()
{
    // "first words" is 0 to 11, the break is at 11 and "second" is 12 to 18, which gives the 18
    // characters counted below.
    Window w(QStringLiteral("first words") + Break + "second");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w.view);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().editable);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), 18);
    QCOMPARE(text->text(6, 11), QStringLiteral("words"));

    w.view->SetSelection(2, 8);
    QCOMPARE(text->cursorPosition(), 8);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 8);

    // From here changes go the other way, from the interface to the view. Setting the cursor
    // afterwards must also drop the selection made here.
    text->setSelection(0, 12, 15);
    QCOMPARE(w.view->SelectedText(), QStringLiteral("sec"));
    text->setCursorPosition(3);
    QCOMPARE(w.view->Position(), 3);
    QCOMPARE(text->selectionCount(), 0);

    QCOMPARE(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("words"));
    QCOMPARE(start, 6);
    QCOMPARE(end, 11);
    // Words leave the blanks between them out, before and after alike.
    QCOMPARE(text->textAfterOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("words"));
    QCOMPARE(start, 6);
    QCOMPARE(text->textBeforeOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("first"));
    QCOMPARE(start, 0);
    QCOMPARE(end, 5);
    // Offset 14 is inside the last word, so there is no word after it and the answer is empty.
    QCOMPARE(text->textAfterOffset(14, QAccessible::WordBoundary, &start, &end), QString());
    QCOMPARE(text->textAtOffset(14, QAccessible::LineBoundary, &start, &end), QStringLiteral("second"));
    // A paragraph includes its break, handed out as a line feed although the document holds a
    // paragraph separator.
    QCOMPARE(text->textAtOffset(2, QAccessible::ParagraphBoundary, &start, &end), QStringLiteral("first words\n"));
    const QRect first = text->characterRect(0);
    const QRect second = text->characterRect(1);
    QVERIFY(first.width() > 0 && first.height() > 0);
    QCOMPARE(second.top(), first.top());
    QVERIFY(second.left() > first.left());
    // Rectangles and points share one coordinate system in this interface, so the middle of a
    // character's rectangle must lead back to its offset.
    QCOMPARE(text->offsetAtPoint(second.center()), 1);

    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(editable != nullptr);
    // The insertion shifts the text by one, so 1 to 7 is then "first " with its blank, and
    // ">words" remains.
    editable->insertText(0, QStringLiteral(">"));
    editable->deleteText(1, 7);
    QCOMPARE(w.Text(), QStringLiteral(">words") + Break + "second");
}

// A screen reader's attributes are those of the run of one format around the offset; at a
// paragraph's end, the paragraph's own, over the whole paragraph.
void TestRichTextView::AccessibleAttributesFollowFormatRuns()
{
    // Starts empty so that each piece can be added with its own format: "Head" is 0 to 4, the
    // break is at 4, "body" is 5 to 9 and "more" 9 to 13.
    Window w;
    QTextCharFormat head;
    head.setFontPointSize(11);
    head.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontPointSize(10);
    italic.setFontItalic(true);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    layout::TextDocument& contents = w.view->Contents();
    for (const auto& [text, format] : {std::pair {QStringLiteral("Head"), head}, std::pair {QString(Break), plain},
             std::pair {QStringLiteral("body"), italic}, std::pair {QStringLiteral("more"), plain}})
        contents.Replace({.from = contents.Length(), .to = contents.Length(), .text = text, .format = format});
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w.view)->textInterface();
    QVERIFY(text != nullptr);

    // An offset to ask at, the range that must come back, and the parts its attribute string must
    // contain.
    struct Case {
        int offset;
        int start;
        int end;
        QStringList has;
    };
    // "body" and "more" share a paragraph but not a format, so 6 answers 5 to 9 and 10 answers 9
    // to 13. Offset 4 answers for its whole paragraph, yet with normal weight, from the break's
    // format and not from the bold letters. Offset 13, the end, covers the last paragraph, 5 to
    // 13.
    const Case cases[] = {
        {1, 0, 4, {"font-size:11pt", "font-weight:bold", "font-style:normal"}},
        {4, 0, 4, {"font-weight:normal"}}, // the first paragraph's break
        {6, 5, 9, {"font-size:10pt", "font-weight:normal", "font-style:italic"}},
        {10, 9, 13, {"font-size:10pt", "font-style:normal"}}, {13, 5, 13, {}}, // the end of the text
        {-5, 0, 4, {"font-size:11pt"}}, // clamped to the text
    };
    const QString family = QStringLiteral("font-family:\"%1\"").arg(w.view->font().family());
    for (const Case& c : cases) {
        int start = -1;
        int end = -1;
        const QString attributes = text->attributes(c.offset, &start, &end);
        // Goes into each failure message, since the loop would otherwise not tell which case
        // failed.
        const QString where = QStringLiteral("at %1: %2..%3 %4").arg(c.offset).arg(start).arg(end).arg(attributes);
        QVERIFY2(start == c.start && end == c.end, qPrintable(where));
        // What a format leaves unset is the view's font.
        QVERIFY2(attributes.contains(family), qPrintable(where));
        for (const QString& part : c.has)
            QVERIFY2(attributes.contains(part), qPrintable(where));
    }
}

// A screen reader moving the caret or the selection in a long text brings it into view.
void TestRichTextView::AccessibleCaretMovesIntoView()
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1").arg(i) + Break;
    Window w(text);
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(w.view)->textInterface();
    // Reads the viewport and the caret afresh on each call, so it can be asked again after every
    // move.
    const auto caretInView = [&] { return w.view->viewport()->rect().contains(w.view->CaretRect()); };
    // Three before the end is inside the last line that has text, far below the first screenful.
    accessible->setCursorPosition(int(text.size()) - 3);
    QVERIFY(caretInView());
    accessible->setSelection(0, 2, 4);
    QVERIFY(caretInView());
    // Scrolling with the bar leaves the caret where it is in the text, so it goes out of view. The
    // next check makes sure of that, or the last one would prove nothing.
    w.view->verticalScrollBar()->setValue(w.view->verticalScrollBar()->maximum());
    QVERIFY(!caretInView());
    accessible->removeSelection(0);
    QVERIFY(caretInView());
}

// Past the threshold (an int's count in the program, 1000 here) a screen reader sees a window of
// the text around the caret, in offsets from its start. (Its change events need a screen
// reader's bus: Qt sends none on the offscreen platform.)
void TestRichTextView::AccessibleWindowFollowsTheCaret()
{
    constexpr int Size = 1000;
    // The threshold is one value for the whole process, not one per view, and 0 brings the usual
    // one back.
    textview::AccessibleWindow::SetThresholdForTests(Size);
    // A failed check returns from the test at once. The guard restores the threshold then as well,
    // so later tests don't run with a window of 1000.
    const auto restore = qScopeGuard([] { textview::AccessibleWindow::SetThresholdForTests(0); });
    // Every eight characters name their own position: "0000000,0000008,...".
    QString text;
    // Seven digits and a comma are eight characters, and 625 of them make exactly 5000, so the
    // window can be placed against a text end that is known.
    while (text.size() < 5 * Size)
        text += QStringLiteral("%1,").arg(text.size(), 7, 10, QLatin1Char('0'));
    Window w(text);
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(w.view)->textInterface();
    QVERIFY(accessible != nullptr);

    struct Step {
        layout::Position caret;
        layout::Position windowStart; // as expected after the move
    };
    // Into the middle, a little further (inside the window: it stays), back before its first
    // quarter, and to the text's end, where the window ends with the text.
    const Step steps[] = {{3000, 2500}, {3100, 2500}, {2600, 2100}, {5 * Size, 4 * Size}, {0, 0}};
    qsizetype moves = 0;
    layout::Position start = 0;
    for (const Step& step : steps) {
        w.view->SetPosition(step.caret);
        const QString where = QStringLiteral("caret at %1").arg(step.caret);
        QCOMPARE(w.view->AccessibleTextWindow().Start(), step.windowStart);
        // Counts the changes of start in the table: all steps but the second, hence the 4 checked
        // after the loop.
        if (step.windowStart != start)
            moves++;
        start = step.windowStart;
        QCOMPARE(accessible->characterCount(), Size);
        // Offsets are relative to the window: 3000 - 2500 = 500 for the first step, and the full
        // 1000 at the end of the text.
        QCOMPARE(accessible->cursorPosition(), int(step.caret - start));
        QCOMPARE(accessible->text(0, 16), text.mid(start, 16));
        // The last eight characters show that the far edge moves along with the start.
        QCOMPARE(accessible->text(Size - 8, Size), text.mid(start + Size - 8, 8));
        int from = -1;
        int to = -1;
        QCOMPARE(accessible->textAtOffset(9, QAccessible::CharBoundary, &from, &to), text.mid(start + 9, 1));
        QCOMPARE(std::pair(from, to), std::pair(9, 10));
    }
    QCOMPARE(moves, 4);

    // Selections and a screen reader's own moves count in the window.
    w.view->SetSelection(2900, 3050); // the window re-centres on 3050
    QCOMPARE(w.view->AccessibleTextWindow().Start(), 2550);
    int from = -1;
    int to = -1;
    accessible->selection(0, &from, &to);
    QCOMPARE(std::pair(from, to), std::pair(350, 500));
    // Offsets 100 and 108 are resolved against the start of 2550, which gives 2650 to 2658 in the
    // document.
    accessible->setSelection(0, 100, 108);
    QCOMPARE(w.view->SelectedText(), text.mid(2650, 8));
    // That moved the caret to 2658, out of the window's middle: it moved again.
    const layout::Position before = w.view->AccessibleTextWindow().Start();
    QCOMPARE(before, 2158);
    accessible->setCursorPosition(Size); // the window's end
    QCOMPARE(w.view->Position(), before + Size);

    // An edit in a windowed text, read back in the window.
    Press(w.view, "=Z");
    // The window may have moved on typing, so the Z is looked for just before the cursor and not
    // at a fixed offset.
    QCOMPARE(accessible->text(accessible->cursorPosition() - 1, accessible->cursorPosition()), QStringLiteral("Z"));

    // A text no longer than the threshold is shown whole, as ever.
    textview::AccessibleWindow::SetThresholdForTests(0);
    w.view->SetPosition(4000);
    QCOMPARE(w.view->AccessibleTextWindow().Start(), 0);
    // The whole text again, with the typed Z as the one character more.
    QCOMPARE(accessible->characterCount(), 5 * Size + 1);
    QCOMPARE(accessible->cursorPosition(), 4000);
}

void TestRichTextView::HugeParagraphEditsAndShows()
{
    // A result line of a million characters: typed into in the middle, shown at once.
    QString text;
    // The loop ends with i below 100,000, so i * 7919 stays under 800 million and fits an int.
    for (int i = 0; text.size() < 1'000'000; ++i)
        text += QString::number(i * 7919) + QStringLiteral(", ");
    Window w(text);
    w.view->SetPosition(500'000);
    // Scrolls to the caret explicitly, so the test doesn't depend on whether setting the position
    // scrolls.
    w.view->EnsureCaretVisible();
    Press(w.view, "=Z");
    // One character on each side of the Z is read as well, to show that it went in at the caret
    // and replaced nothing.
    QCOMPARE(w.view->Text(499'999, 500'002), text.mid(499'999, 1) + "Z" + text.mid(500'000, 1));
    QCOMPARE(w.view->TextLength(), text.size() + 1);
    QVERIFY(w.view->viewport()->rect().contains(w.view->CaretRect()));
    const QImage image = w.view->viewport()->grab().toImage();
    // At least one pixel differs from the background, so something was painted at this depth in
    // the text.
    QVERIFY(CountPixels(image, w.view->palette().color(QPalette::Base)) < image.width() * image.height());
    Press(w.view, "Ctrl+Z");
    QCOMPARE(w.view->TextLength(), text.size());
}

namespace {

// Collects the regions the viewport paints.
class PaintRecorder : public QObject {
public:
    // The union of all regions painted since the filter was installed, in the viewport's
    // coordinates.
    QRegion painted;

protected:
    // Only looks on: the base class lets the event through, so the viewport still paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Edits that keep the lines below in place must repaint one line; those that add or remove a
// paragraph must repaint everything from there down.
void TestRichTextView::EditsRepaintWhatTheyChanged_data()
{
    AddFontColumn();
    QTest::addColumn<int>("block"); // the caret's paragraph, at its offset
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("linesMove"); // whether the lines below move
    for (const bool shaped : {false, true}) {
        // Two report blocks as a Compute writes them; paragraph 4 is the first block's result line.
        QTest::addRow("%s: typing in a line", FontName(shaped)) << shaped << 4 << 3 << "=x" << false;
        QTest::addRow("%s: a deletion in a line", FontName(shaped)) << shaped << 4 << 3 << "Del" << false;
        QTest::addRow("%s: a new paragraph", FontName(shaped)) << shaped << 4 << 3 << "Return" << true;
        // Backspace at offset 0 of paragraph 5 removes the break before it, so the caret goes up
        // to the end of paragraph 4.
        QTest::addRow("%s: two paragraphs joined", FontName(shaped)) << shaped << 5 << 0 << "Backspace" << true;
    }
}

// Records what one edit paints and compares it with the band of pixels that had to change, in both
// directions: nothing in it missed, and nothing painted needlessly outside it.
void TestRichTextView::EditsRepaintWhatTheyChanged()
{
    QFETCH(bool, shaped);
    QFETCH(int, block);
    QFETCH(int, offset);
    QFETCH(QString, step);
    QFETCH(bool, linesMove);
    Window w(QString(), QSize(300, 300), shaped);
    layout::TextDocument& contents = w.view->Contents();
    // Two blocks leave lines both above and below the edited one, which the checks on either side
    // need.
    test_support::AppendReportBlock(contents, test_support::ResultLine(6));
    test_support::AppendReportBlock(contents, test_support::ResultLine(6));
    {
        const layout::TextDocument::UndoPause emptiesHistory(contents);
    }
    const layout::DocumentLayout& layout = w.view->Layout();
    const layout::Position position = contents.Paragraph(block).first + offset;
    w.view->SetPosition(position);
    // Lets the repaints caused by filling the document happen now. Left pending, they would reach
    // the recorder and look like part of the edit.
    QApplication::processEvents();
    // The changed line is the caret's, before the edit or after it (where paragraphs joined).
    const qreal topBefore = layout.LineAt(layout.LineIndexForPosition(position)).top;
    PaintRecorder recorder;
    w.view->viewport()->installEventFilter(&recorder);
    Press(w.view, step);

    const layout::DocumentLayout::Line line = layout.LineAt(layout.LineIndexForPosition(w.view->Position()));
    const int width = w.view->viewport()->width();
    const qreal margin = contents.DocumentMargin();
    // The smaller top covers both directions: Return moves the caret a line down, Backspace at a
    // paragraph's start a line up. Line positions leave out the margin, so it is added; no scroll
    // offset is subtracted, so the sums hold only with the view at its top.
    const int top = int(std::ceil(margin + std::min(topBefore, line.top)));
    // When the lines below move, the band reaches to the end of the text or of the viewport,
    // whichever comes first. Rounding the top up and the bottom down asks only for rows of pixels
    // that lie wholly inside.
    const int bottom = linesMove ? std::min(w.view->viewport()->height(), int(margin + layout.Height()))
                                 : int(margin + line.top + line.height);
    // An empty band would make the check below pass without proving anything.
    QVERIFY(bottom > top);
    // Everything that changed is repainted: the changed line, and with it what moved below it.
    const QRegion changed(0, top, width, bottom - top);
    // Updates are painted later from the event loop, so the check is repeated until the recorded
    // region covers the band.
    QTRY_VERIFY2(changed.subtracted(recorder.painted).isEmpty(),
        qPrintable(QStringLiteral("%1..%2 not all repainted").arg(top).arg(bottom)));
    // Nothing above it; nothing below it while the lines below stay where they were.
    const QRect bounds = recorder.painted.boundingRect();
    // One pixel of slack on each side allows for fractional line edges being rounded outwards.
    QVERIFY2(bounds.top() >= top - 1 && (linesMove || bounds.bottom() <= bottom + 1),
        qPrintable(QStringLiteral("%1..%2 for %3..%4").arg(bounds.top()).arg(bounds.bottom()).arg(top).arg(bottom)));
}

// Drops HTML before the r of "left right", at position 5. The mime data lives on the stack and
// must outlast both events, which only point to it.
void TestRichTextView::DropInsertsAtThePointWithSizes()
{
    Window w(QStringLiteral("left right"));
    QMimeData data;
    data.setHtml(QStringLiteral("<span style=\"font-size:20pt\">BIG</span>"));
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(w.PointBefore(5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(w.PointBefore(5)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(w.Text(), QStringLiteral("left BIGright"));
    // The dropped text is left selected, 5 to 8.
    QCOMPARE(w.view->SelectedText(), QStringLiteral("BIG"));
    // The B is at 5, so its format is asked for at 6, the position just behind it.
    QCOMPARE(w.view->CharFormatAt(6).fontPointSize(), 20.0); // the format of the B
}

void TestRichTextView::WheelScrolls()
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line") + Break;
    Window w(text);
    QCOMPARE(w.view->verticalScrollBar()->value(), 0);
    const QPointF inside(20, 20);
    // A vertical angle of -120 is one notch of an ordinary wheel turned towards the user, which
    // scrolls down. The pixel delta is left empty, so the view has to work from the angle.
    QWheelEvent wheel(inside, w.view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.view->viewport(), &wheel);
    QVERIFY(w.view->verticalScrollBar()->value() > 0);
}

void TestRichTextView::ClearedDocumentStaysEditable()
{
    Window w(QStringLiteral("abc") + Break + "def");
    // Both ends of this selection lie past the end of the emptied text, so clearing must pull them
    // back to 0.
    w.view->SetSelection(1, 6);
    w.view->Contents().Clear();
    QCOMPARE(w.view->TextLength(), 0);
    QCOMPARE(w.view->Position(), 0);
    QCOMPARE(w.view->Anchor(), 0);
    // An empty document still has one line, which gives the caret a place to stand.
    QCOMPARE(w.view->Layout().LineCount(), 1);
    // Paragraph directions stay fixed: left to Auto, Qt scans whole paragraphs for them.
    QCOMPARE(w.view->Contents().DefaultTextOption().textDirection(), Qt::LeftToRight);
    // Typing shows that the caret and the layout are usable after the clearing, not merely reset.
    Press(w.view, "=xy");
    QCOMPARE(w.Text(), QStringLiteral("xy"));
    QCOMPARE(w.view->Position(), 2);
}

// Supplies a main with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestRichTextView)
#include "rich_text_view_test.moc"
