// The result pane against a stock QTextEdit, key by key.
//
// Both editors start from the same document at the same size and receive the same key
// events and input-method commits: scripted sequences that once showed a difference, and
// random sequences from fixed seeds. After every step the test compares the text, the caret,
// the anchor, the clipboard's text (and the X selection's, under X11), the point size of
// every character and paragraph mark, the pane's lines with QTextEdit's lines, and the pane's
// incrementally kept layout with a fresh one. The pane differs from QTextEdit on purpose in a
// few ways, listed in one table below with the reason for each; any other difference fails.
//
// Long runs by hand: TARVOLIN_DIFF_SEQUENCES=5000 (random sequences in all, spread over the
// start documents and widths; 240 by default), TARVOLIN_DIFF_SEED_OFFSET=100000 (first seed),
// TARVOLIN_DIFF_KEYS=60 (steps per sequence; 40 by default). TARVOLIN_DIFF_TRACE=1 prints each
// step with both carets and undo counts after it (=2 adds the pane's sizes), TARVOLIN_DIFF_FORMATS=1 adds both
// documents' character formats to a failure, TARVOLIN_DIFF_KEEP_GOING=1 runs every sequence
// and lists every one that differs (each up to its first difference).

#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "platform/fonts.h"
#include "platform/rich_edit.h"
#include "tests/support/pane_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr QChar Break = QChar::ParagraphSeparator;
constexpr int PaneHeight = 258;
// The pane's width in the main window, and a narrow one where most lines wrap.
constexpr int WideWidth = 434;
constexpr int NarrowWidth = 150;

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// ---- Start documents -----------------------------------------------------------------

// A report block as a Compute writes it, with a result line that wraps.
void WriteReportBlock(platform::TRichEdit& pane)
{
    const auto write = [&](int points, const QString& text) {
        pane.SetSelAttributesSize(points);
        pane.SetSelText(text);
    };
    write(11, QStringLiteral("Start of Fibonacci Sequence.\r\n"));
    write(10, QStringLiteral("1st Number : 1\r\n2nd Number : 2\r\n\r\n"));
    write(11, QStringLiteral("Condition for the Sequence.\r\n"));
    write(10, QStringLiteral("Sequence Length : 48\r\nStandard Sequence\r\n\r\n"));
    write(11, QStringLiteral("Sequence generated result : \r\n"));
    write(10, QString::fromStdU16String(engine::BuildResultText(engine::GenerateTerms(1, 2, 48), 0)));
    for (int i = 0; i < 3; ++i)
        pane.AppendEmptyLine();
}

// Text that needs shaping: accents, CJK, an emoji with a skin tone and one alone, a tab, a
// combining mark, a no-break space and a line separator, in the pane's own size and others.
void WriteNonLatin(platform::TRichEdit& pane)
{
    const auto write = [&](int points, const QString& text) {
        pane.SetSelAttributesSize(points);
        pane.SetSelText(text);
    };
    write(11, QStringLiteral("R\u00e9sultat \u00e9t\u00e9 na\u00efve caf\u00e9\r\n"));
    write(8, QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3068\u6f22\u5b57\u3001"
                            "\u4e2d\u6587\u6587\u672c\u3002 \U0001F44D\U0001F3FD ok \U0001F600\tend\r\n"));
    write(10, QStringLiteral("e\u0301t\u00e9\u00a0100 \u20ac 5\u2028second line "
                             "\u00e9\u00e9\u00e9 \u00e8\u00e8 \u00ea\r\n"));
    write(8, QStringLiteral("small words of the pane's own size that wrap at any width here"));
}

struct StartDocument {
    const char* name;
    void (*write)(platform::TRichEdit&);
};

constexpr StartDocument StartDocuments[] = {
    {"report", WriteReportBlock},
    {"non-Latin", WriteNonLatin},
};

// ---- Steps ---------------------------------------------------------------------------

// One thing a user does: a key press (with the text X11 gives it) or an input-method commit;
// or plain text another program put on the clipboard.
struct Step {
    enum class Kind { Key, Commit, Clipboard };
    Kind kind = Kind::Key;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;

    QString Describe() const
    {
        if (kind == Kind::Commit)
            return QStringLiteral("commit \"%1\"").arg(Escaped(text));
        if (kind == Kind::Clipboard)
            return QStringLiteral("clipboard \"%1\"").arg(Escaped(text));
        if (key == 0 || ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()))
            return QStringLiteral("type \"%1\"").arg(Escaped(text));
        return QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::PortableText);
    }
    bool Is(int k, Qt::KeyboardModifiers m = Qt::NoModifier) const
    {
        return kind == Kind::Key && key == k && modifiers == m;
    }

    static QString Escaped(const QString& text)
    {
        QString out;
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
        return out;
    }
};

// The text a key event carries, as the X server gives it: control characters for Ctrl and
// letters, Return, Backspace, Delete and Tab; nothing for the moving keys.
QString KeyText(int key, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key - Qt::Key_A + 1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Delete:
        return QStringLiteral("\x7f");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        return {};
    }
}

Step KeyStep(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
        key = Qt::Key_Backtab;
    return {Step::Kind::Key, key, modifiers, KeyText(key, modifiers)};
}

Step TypeStep(const QString& text)
{
    const QChar c = text.at(0);
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    if (c.isLetter() && c.unicode() < 0x80) {
        key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        if (c.isUpper())
            modifiers = Qt::ShiftModifier;
    } else if (c.isDigit()) {
        key = Qt::Key_0 + (c.unicode() - '0');
    } else if (c == QLatin1Char(' ')) {
        key = Qt::Key_Space;
    }
    return {Step::Kind::Key, key, modifiers, text};
}

// A scripted step: "=text" types text a character (or surrogate pair) at a time, "im:text"
// commits text through the input method, "clip:text" puts plain text on the clipboard,
// anything else is a key such as "Ctrl+Shift+Left".
QList<Step> ParseSteps(const QStringList& script)
{
    QList<Step> steps;
    for (const QString& item : script) {
        if (item.startsWith(QLatin1Char('='))) {
            const QString text = item.mid(1);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
                steps.append(TypeStep(text.mid(i, n)));
                i += n - 1;
            }
        } else if (item.startsWith(QLatin1String("im:"))) {
            steps.append({Step::Kind::Commit, 0, {}, item.mid(3)});
        } else if (item.startsWith(QLatin1String("clip:"))) {
            steps.append({Step::Kind::Clipboard, 0, {}, item.mid(5)});
        } else {
            const QKeySequence sequence = QKeySequence::fromString(item, QKeySequence::PortableText);
            if (sequence.isEmpty())
                qFatal("bad step %s", qPrintable(item));
            steps.append(KeyStep(sequence[0].key(), sequence[0].keyboardModifiers()));
        }
    }
    return steps;
}

// Random steps: typing, input-method commits, and every editing, moving and clipboard key
// with and without Shift and Ctrl, undo and redo among them.
class StepSource {
public:
    explicit StepSource(unsigned seed) : random_(seed) {}

    Step Next()
    {
        static const QStringList Typed = {QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"),
            QStringLiteral("0"), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(","), QStringLiteral("."),
            QStringLiteral("-"), QStringLiteral(":"), QStringLiteral("\u00e9"), QStringLiteral("\u20ac"),
            QStringLiteral("\u65e5"), QStringLiteral("\U0001F600"), QStringLiteral("\u00a0"), QStringLiteral("\u0301")};
        static const QStringList Committed
            = {QStringLiteral("\u00e9"), QStringLiteral("\u65e5\u672c"), QStringLiteral("ab\ncd"),
                QStringLiteral("\U0001F600"), QStringLiteral("x y"), QStringLiteral("\U0001F44D\U0001F3FD")};
        static const int Keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter,
            Qt::Key_Insert, Qt::Key_Tab};
        // With Ctrl: select all, copy, cut, paste, undo, redo, delete to the end of the line
        // (X11), and the X11 scheme's Ctrl+D, Ctrl+E and Ctrl+U.
        static const int Letters[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Y, Qt::Key_K,
            Qt::Key_D, Qt::Key_E, Qt::Key_U};
        static const Qt::KeyboardModifiers Modifiers[]
            = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier};

        const int roll = Roll(100);
        if (roll < 33)
            return TypeStep(Pick(Typed));
        if (roll < 40)
            return {Step::Kind::Commit, 0, {}, Pick(Committed)};
        if (roll < 85)
            return KeyStep(Keys[Roll(std::size(Keys))], Modifiers[Roll(std::size(Modifiers))]);
        return KeyStep(Letters[Roll(std::size(Letters))], Modifiers[2 + Roll(2)]);
    }

private:
    int Roll(std::size_t n) { return int(random_() % n); }
    const QString& Pick(const QStringList& list) { return list.at(Roll(std::size_t(list.size()))); }

    std::mt19937 random_;
};

// ---- What is compared ------------------------------------------------------------------

// Collects the point sizes of one paragraph as "mark|size*count size*count".
class LooksWriter {
public:
    explicit LooksWriter(qreal fallback) : fallback_(fallback) {}

    void Paragraph(const QTextCharFormat& mark)
    {
        Flush();
        if (!out_.isEmpty())
            out_ += QStringLiteral(" / ");
        out_ += QString::number(Size(mark)) + QLatin1Char('|');
        current_ = -1;
    }
    void Run(const QTextCharFormat& format, qint64 length)
    {
        const qreal size = Size(format);
        if (size != current_) {
            Flush();
            current_ = size;
        }
        count_ += length;
    }
    QString Done()
    {
        Flush();
        return out_;
    }

private:
    qreal Size(const QTextCharFormat& format) const
    {
        return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : fallback_;
    }
    void Flush()
    {
        if (count_ > 0)
            out_ += QStringLiteral(" %1*%2").arg(current_).arg(count_);
        count_ = 0;
    }

    qreal fallback_;
    QString out_;
    qreal current_ = -1;
    qint64 count_ = 0;
};

// The point size of every character and paragraph mark of the stock editor's document.
QString Looks(const QTextDocument& document)
{
    LooksWriter looks(document.defaultFont().pointSizeF());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        looks.Paragraph(block.charFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            looks.Run(it.fragment().charFormat(), it.fragment().length());
    }
    return looks.Done();
}

// The same of the pane's text.
QString Looks(const layout::TextDocument& document)
{
    LooksWriter looks(document.DefaultFont().pointSizeF());
    for (int i = 0; i < document.ParagraphCount(); ++i) {
        looks.Paragraph(document.ParagraphFormat(i));
        const auto [start, end] = document.Paragraph(i);
        document.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                looks.Run(format, to - from);
            });
    }
    return looks.Done();
}

struct State {
    QString text; // paragraph breaks as U+2029
    int anchor = 0;
    int position = 0;
    QString clipboard;
    QString looks;
    QString selection; // the X selection's text, where the platform has one
};

// Each editor has a clipboard and an X selection of its own: the system's are set to an
// editor's before its key and read back after.
std::unique_ptr<QMimeData> CopyMimeData(const QMimeData* source)
{
    auto copy = std::make_unique<QMimeData>();
    if (source != nullptr) {
        for (const QString& format : source->formats())
            copy->setData(format, source->data(format));
    }
    return copy;
}

// The text from..to with its selection in brackets or its caret as |, paragraph breaks as
// a pilcrow and line separators as a return sign.
QString Caret(const QString& text, int anchor, int position, int from, int to)
{
    const auto part = [&](int a, int b) {
        QString shown = text.mid(a, std::max(0, b - a));
        shown.replace(Break, QStringLiteral("\u00b6"));
        shown.replace(QChar::LineSeparator, QStringLiteral("\u23ce"));
        return shown;
    };
    const int start = std::clamp(std::min(anchor, position), from, to);
    const int end = std::clamp(std::max(anchor, position), from, to);
    const QString before = (from > 0 ? QStringLiteral("\u2026") : QString()) + part(from, start);
    const QString after = part(end, to) + (to < text.size() ? QStringLiteral("\u2026") : QString());
    if (anchor == position)
        return before + QLatin1Char('|') + after;
    return before + QLatin1Char('[') + part(start, end) + QLatin1Char(']') + after;
}

// ---- The deliberate differences ------------------------------------------------------

// What one step did in both editors, for the table to judge.
struct Outcome {
    const Step& step;
    State paneBefore, stockBefore, pane, stock;
    bool stockGotStep = true;
    bool undidPaste = false; // the pane's step undid a paste
    bool undidReturnOverSelection = false; // ... or a Return that replaced a selection
    // The stock editor's undo or redo stepped over the step of a Return in an empty paragraph
    // that changes nothing.
    bool stockSteppedOverEmptyStep = false;
};

enum class Resync {
    None, // nothing to adopt: the difference is in what is compared only
    Caret, // the stock editor takes the pane's caret and anchor
    MarkSizes, // the stock editor's paragraph marks take the pane's sizes, in the step's undo step
    InsertBreak, // the stock editor inserts the paragraph break it dropped
    EndSequence, // the editors cannot be brought together again: the sequence ends here
    StockStepsAgain, // the stock editor undoes or redoes once more, and takes the pane's caret, before
                     // anything is compared
};

struct Deliberate {
    const char* name;
    const char* reason;
    // Whether the step goes to the stock editor as it is (else the table's stand-in does).
    std::function<bool(const Step&)> replacesStep;
    // Whether this entry explains the difference seen after the step (none: the comparison of
    // the lines judges it).
    std::function<bool(const Outcome&)> explains;
    Resync resync;
};

bool IsRedoKey(const Step& s)
{
    return s.Is(Qt::Key_Y, Qt::ControlModifier) || s.Is(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

bool Matches(const Step& s, QKeySequence::StandardKey key)
{
    if (s.kind != Step::Kind::Key)
        return false;
    QKeyEvent event(QEvent::KeyPress, s.key, s.modifiers, s.text);
    return event.matches(key);
}

// The sizes of the characters alone, paragraph marks left out.
QString WithoutMarks(const QString& looks)
{
    QStringList paragraphs = looks.split(QStringLiteral(" / "));
    for (QString& p : paragraphs)
        p = p.mid(p.indexOf(QLatin1Char('|')));
    return paragraphs.join(QStringLiteral(" / "));
}

bool InEmptyParagraph(const State& s)
{
    const bool startsParagraph = s.position == 0 || s.text.at(s.position - 1) == Break;
    const bool endsParagraph = s.position == s.text.size() || s.text.at(s.position) == Break;
    return s.anchor == s.position && startsParagraph && endsParagraph;
}

// The clipboards' and the X selections' texts, a no-break space of the pane's taken for the
// plain space QTextEdit puts there (a difference of its own in the table below, which lasts
// until the next copy).
bool SameClipboards(const Outcome& o)
{
    const auto spaced = [](QString text) { return text.replace(QChar(0xa0), QLatin1Char(' ')); };
    return spaced(o.pane.clipboard) == o.stock.clipboard && spaced(o.pane.selection) == o.stock.selection;
}

bool SameExceptCaret(const Outcome& o)
{
    return o.pane.text == o.stock.text && o.pane.looks == o.stock.looks && SameClipboards(o);
}

constexpr char LongParagraphLines[] = "Lines of a long paragraph are as tall as their own characters";
// The paragraph length from which the pane lays out a slice at a time.
constexpr int LongParagraph = 2048;

// Every way the pane differs from a stock QTextEdit on purpose.
const std::vector<Deliberate>& DeliberateDifferences()
{
    static const std::vector<Deliberate> table = {
        {"Tab leaves the pane",
            "Tab and Shift+Tab move the focus to the next or previous control, as everywhere else in the "
            "window; a keyboard user can always leave the pane, and a report has no use for tab characters",
            [](const Step& s) { return s.Is(Qt::Key_Tab) || s.Is(Qt::Key_Backtab, Qt::ShiftModifier); },
            [](const Outcome& o) {
                return !o.stockGotStep && o.pane.text == o.paneBefore.text && o.pane.anchor == o.paneBefore.anchor
                    && o.pane.position == o.paneBefore.position;
            },
            Resync::None},
        {"Ctrl+Y and Ctrl+Shift+Z both redo",
            "users of either convention find redo under every key scheme; the X11 scheme names only "
            "Ctrl+Shift+Z, and Ctrl+Y does nothing there in QTextEdit",
            [](const Step& s) { return IsRedoKey(s) && !Matches(s, QKeySequence::Redo); },
            [](const Outcome& o) {
                return !o.stockGotStep && SameExceptCaret(o) && o.pane.position == o.stock.position;
            },
            Resync::None},
        {"Return in an empty paragraph keeps its size",
            "QTextEdit gives the new paragraph the size of the format the caret would type with; the pane keeps "
            "the empty line's own size, so that an empty line between report blocks keeps its height",
            nullptr,
            [](const Outcome& o) {
                return Matches(o.step, QKeySequence::InsertParagraphSeparator) && InEmptyParagraph(o.paneBefore)
                    && o.pane.text == o.stock.text && o.pane.position == o.stock.position
                    && o.pane.anchor == o.stock.anchor && WithoutMarks(o.pane.looks) == WithoutMarks(o.stock.looks);
            },
            Resync::MarkSizes},
        {"Return in an empty paragraph is one undo step",
            "QTextEdit records Return in an empty paragraph as two undo steps, the paragraph break and before it "
            "a step that sets the paragraph's format to the one it has and changes nothing, so that a second "
            "Ctrl+Z (or redo) seems to do nothing but move the caret; in the pane one Return is one undo step",
            nullptr,
            [](const Outcome& o) {
                return o.stockSteppedOverEmptyStep && o.stock.text == o.stockBefore.text
                    && o.stock.looks == o.stockBefore.looks;
            },
            Resync::StockStepsAgain},
        {"Return inserts its break where QTextEdit drops it",
            "after Ctrl+A, Ctrl+X, Ctrl+V (and a few other sequences) QTextEdit's Return changes nothing; the "
            "pane inserts the paragraph break the user asked for",
            nullptr,
            [](const Outcome& o) {
                const int start = std::min(o.paneBefore.anchor, o.paneBefore.position);
                const int end = std::max(o.paneBefore.anchor, o.paneBefore.position);
                return Matches(o.step, QKeySequence::InsertParagraphSeparator) && o.stock.text == o.stockBefore.text
                    && o.paneBefore.text == o.stockBefore.text
                    && o.pane.text == o.paneBefore.text.left(start) + Break + o.paneBefore.text.mid(end)
                    && o.pane.anchor == start + 1 && o.pane.position == start + 1;
            },
            Resync::InsertBreak},
        {"A no-break space stays one on the clipboard",
            "QTextEdit puts a plain space in the clipboard's (and the X selection's) text for U+00A0; the pane "
            "copies the character it holds, so that a number kept together stays together where it is pasted",
            nullptr,
            [](const Outcome& o) {
                return SameExceptCaret(o) && o.pane.position == o.stock.position && o.pane.anchor == o.stock.anchor;
            },
            Resync::None},
        {"The caret after undoing a paste sits at the change",
            "QTextEdit leaves the caret where the last of the paste's inner steps was; the pane puts it where "
            "the text changed, so that the user sees what the undo did",
            nullptr,
            [](const Outcome& o) { return o.undidPaste && SameExceptCaret(o) && o.pane.anchor == o.pane.position; },
            Resync::Caret},
        {LongParagraphLines,
            "QTextLayout makes every line of a run (one script, one format) as tall as every font the run falls "
            "back to anywhere in it, so one emoji can make every line of its paragraph taller in QTextEdit; in a "
            "paragraph over 2,048 characters, which the pane lays out a slice at a time, each line is as tall as "
            "its own characters need, the same after any edit however the paragraph was sliced",
            nullptr, nullptr, Resync::None},
        {"Return over a selection is undone in one step",
            "QTextEdit records Return over a selection that ends in an empty paragraph as three undo steps, "
            "and its first Ctrl+Z gives the text back with every size lost; the pane's one Ctrl+Z restores the "
            "text and its sizes together (the undo stacks differ from there on)",
            nullptr,
            [](const Outcome& o) {
                return o.undidReturnOverSelection && o.pane.text == o.stock.text && SameClipboards(o)
                    && o.pane.anchor == o.stock.anchor && o.pane.position == o.stock.position;
            },
            Resync::EndSequence},
    };
    return table;
}

// ---- The two editors -----------------------------------------------------------------

// A stock QTextEdit, with what it puts in the clipboard for its selection within reach.
class StockEdit : public QTextEdit {
public:
    using QTextEdit::createMimeDataFromSelection;
};

class Comparison {
public:
    Comparison(const StartDocument& start, int width)
    {
        pane_.setFixedSize(width, PaneHeight);
        start.write(pane_);
        {
            const layout::TextDocument::UndoPause emptiesHistory(pane_.Contents());
        }
        pane_.SetSelStart(0);
        stock_.setFont(platform::ResultPaneFont());
        stock_.setFixedSize(width, PaneHeight);
        // The stock editor starts from a copy of the pane's text with its formats, as Qt's
        // document holds them.
        QTextDocument* copy = test_support::QtDocumentOf(pane_.Contents()).release();
        copy->setParent(&stock_);
        stock_.setDocument(copy);
        stock_.document()->clearUndoRedoStacks();
        Select(0, 0);
        pane_.show();
        stock_.show();
        if (!QTest::qWaitForWindowExposed(&pane_) || !QTest::qWaitForWindowExposed(&stock_))
            qFatal("editors not exposed");
        Settle();
        // Something to paste from the start: QTextEdit crashes pasting an empty clipboard.
        paneClipboard_ = std::make_unique<QMimeData>();
        paneClipboard_->setText(QStringLiteral("clip"));
        stockClipboard_ = CopyMimeData(paneClipboard_.get());
        paneSelection_ = std::make_unique<QMimeData>();
        paneSelection_->setText(QStringLiteral("picked"));
        stockSelection_ = CopyMimeData(paneSelection_.get());
    }

    // Sets both carets (anchor first) before the steps.
    void Select(int anchor, int position)
    {
        pane_.SetSelection(anchor, position);
        QTextCursor cursor(stock_.document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        stock_.setTextCursor(cursor);
    }

    // Compares the editors as they stand; an empty string when they agree.
    QString Check()
    {
        const State pane = PaneState();
        const State stock = StockState();
        QString difference = Differences(pane, stock);
        if (difference.isEmpty())
            difference = LayoutDifferences();
        return difference;
    }

    // Runs one step in both and compares. An empty string when they agree or differ only as
    // the table allows; else what differs.
    QString Run(const Step& step)
    {
        steps_.append(step.Describe());
        if (qEnvironmentVariableIsSet("TARVOLIN_DIFF_TRACE"))
            qInfo("step %s", qPrintable(steps_.last()));
        if (step.kind == Step::Kind::Clipboard) {
            paneClipboard_ = std::make_unique<QMimeData>();
            paneClipboard_->setText(step.text);
            stockClipboard_ = CopyMimeData(paneClipboard_.get());
            return {};
        }
        const Deliberate* replaced = nullptr;
        for (const Deliberate& entry : DeliberateDifferences()) {
            if (entry.replacesStep && entry.replacesStep(step)) {
                replaced = &entry;
                break;
            }
        }
        Outcome outcome {step, PaneState(), StockState(), {}, {}};
        const int undoStepsBefore = pane_.Contents().UndoSteps();
        const int stockStepsBefore = stock_.document()->availableUndoSteps();

        SetClipboard(*paneClipboard_, *paneSelection_);
        Send(&pane_, step);
        ReadClipboard(paneClipboard_, paneSelection_);
        SetClipboard(*stockClipboard_, *stockSelection_);
        if (replaced == nullptr)
            Send(&stock_, step);
        else if (IsRedoKey(step))
            stock_.redo();
        outcome.stockGotStep = replaced == nullptr;
        ReadClipboard(stockClipboard_, stockSelection_);
        Settle();

        // Which of the stock editor's undo steps are the empty ones of a Return in an empty
        // paragraph, to tell when its undo or redo stepped over one.
        const bool redo = Matches(step, QKeySequence::Redo) || IsRedoKey(step);
        const int stockSteps = stock_.document()->availableUndoSteps();
        emptyStockSteps_.resize(
            std::max(emptyStockSteps_.size(), std::size_t(std::max(stockSteps, stockStepsBefore)) + 1));
        if (stockSteps > stockStepsBefore && !redo) {
            std::fill(emptyStockSteps_.begin() + stockStepsBefore + 1, emptyStockSteps_.end(), false);
            if (Matches(step, QKeySequence::InsertParagraphSeparator) && InEmptyParagraph(outcome.stockBefore)
                && stockSteps == stockStepsBefore + 2)
                emptyStockSteps_[std::size_t(stockSteps - 1)] = true;
        }
        outcome.stockSteppedOverEmptyStep
            = (stockSteps == stockStepsBefore - 1 && emptyStockSteps_[std::size_t(stockStepsBefore)])
           || (redo && stockSteps == stockStepsBefore + 1 && emptyStockSteps_[std::size_t(stockSteps)]);
        outcome.stock = StockState();
        for (const Deliberate& entry : DeliberateDifferences()) {
            if (entry.resync == Resync::StockStepsAgain && entry.explains(outcome)) {
                ++deliberate_[QString::fromLatin1(entry.name)];
                if (redo)
                    stock_.redo();
                else
                    stock_.undo();
                Settle();
                // Where QTextEdit leaves the caret after the pair is the empty step's doing:
                // once the texts agree, the stock editor takes the pane's caret.
                const State pane = PaneState();
                if (StockState().text == pane.text) {
                    QTextCursor cursor(stock_.document());
                    cursor.setPosition(pane.anchor);
                    cursor.setPosition(pane.position, QTextCursor::KeepAnchor);
                    stock_.setTextCursor(cursor);
                }
            }
        }

        // Which of the pane's undo steps were pastes, to tell an undone paste.
        const int undoSteps = pane_.Contents().UndoSteps();
        undoKinds_.resize(std::size_t(std::max(undoSteps, undoStepsBefore)) + 1);
        if (undoSteps < undoStepsBefore) {
            outcome.undidPaste = undoKinds_[std::size_t(undoStepsBefore)] == UndoKind::Paste;
            outcome.undidReturnOverSelection
                = undoKinds_[std::size_t(undoStepsBefore)] == UndoKind::ReturnOverSelection;
        } else if (Matches(step, QKeySequence::Paste) && outcome.paneBefore.text != PaneState().text) {
            undoKinds_[std::size_t(undoSteps)] = UndoKind::Paste;
        } else if (Matches(step, QKeySequence::InsertParagraphSeparator)
                   && outcome.paneBefore.anchor != outcome.paneBefore.position) {
            undoKinds_[std::size_t(undoSteps)] = UndoKind::ReturnOverSelection;
        } else if (undoSteps > undoStepsBefore) {
            // Typing that joined the step before (QTextEdit's count of undo steps stayed) is
            // undone with it, as what that step was.
            undoKinds_[std::size_t(undoSteps)] = stockSteps == stockStepsBefore && outcome.stockGotStep
                                                   ? undoKinds_[std::size_t(undoStepsBefore)]
                                                   : UndoKind::Other;
        }

        outcome.pane = PaneState();
        outcome.stock = StockState();
        if (qEnvironmentVariableIsSet("TARVOLIN_DIFF_TRACE"))
            qInfo("  pane %d..%d, QTextEdit %d..%d, undo steps %d and %d", outcome.pane.anchor, outcome.pane.position,
                outcome.stock.anchor, outcome.stock.position, pane_.Contents().UndoSteps(),
                stock_.document()->availableUndoSteps());
        if (qEnvironmentVariableIntValue("TARVOLIN_DIFF_TRACE") > 1)
            qInfo("  pane sizes %s", qPrintable(outcome.pane.looks));

        QString difference = Differences(outcome.pane, outcome.stock);
        if (difference.isEmpty() && replaced == nullptr)
            return Report(LayoutDifferences());
        // A replaced step must end as its entry says; any other difference must be one the
        // table explains.
        const Deliberate* explaining = nullptr;
        if (replaced != nullptr) {
            if (replaced->explains(outcome))
                explaining = replaced;
        } else {
            for (const Deliberate& entry : DeliberateDifferences()) {
                if (!entry.replacesStep && entry.explains && entry.resync != Resync::StockStepsAgain
                    && entry.explains(outcome)) {
                    explaining = &entry;
                    break;
                }
            }
        }
        if (explaining == nullptr) {
            if (difference.isEmpty())
                difference = QStringLiteral("the step was replaced by the table's \"%1\" but did not end as it says")
                                 .arg(QString::fromLatin1(replaced->name));
            return Report(difference);
        }
        ++deliberate_[QString::fromLatin1(explaining->name)];
        if (explaining->resync == Resync::EndSequence) {
            ended_ = true;
            return {};
        }
        if (explaining->resync == Resync::MarkSizes)
            AdoptMarkSizes();
        if (explaining->resync == Resync::InsertBreak) {
            QTextCursor cursor = stock_.textCursor();
            cursor.insertBlock();
            stock_.setTextCursor(cursor);
            AdoptMarkSizes();
        }
        if (explaining->resync == Resync::Caret) {
            // Both placed anew, so that both forget the column Up and Down keep.
            pane_.SetSelection(outcome.pane.anchor, outcome.pane.position);
            QTextCursor cursor(stock_.document());
            cursor.setPosition(outcome.pane.anchor);
            cursor.setPosition(outcome.pane.position, QTextCursor::KeepAnchor);
            stock_.setTextCursor(cursor);
            // The selection a key made went to the X selection: the stock editor's follows its
            // selection as adopted.
            if ((step.modifiers & Qt::ShiftModifier) && cursor.hasSelection()
                && QGuiApplication::clipboard()->supportsSelection())
                stockSelection_.reset(stock_.createMimeDataFromSelection());
        }
        return Report(LayoutDifferences());
    }

    const QMap<QString, int>& DeliberateCounts() const { return deliberate_; }

    // The X selection's text after steps sent to each editor without a look in between (a
    // look would make the data of an offer the pane makes only when asked): pane, QTextEdit.
    std::pair<QString, QString> XSelectionsAfter(const QList<Step>& steps)
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const auto run = [&](QWidget* editor) {
            clipboard->setText(QStringLiteral("picked"), QClipboard::Selection);
            for (const Step& step : steps)
                Send(editor, step);
            return clipboard->text(QClipboard::Selection);
        };
        const QString pane = run(&pane_);
        return {pane, run(&stock_)};
    }
    // Whether a difference the table explains left the editors apart for good.
    bool Ended() const { return ended_; }

private:
    static void Send(QWidget* widget, const Step& step)
    {
        if (step.kind == Step::Kind::Commit) {
            QInputMethodEvent commit;
            commit.setCommitString(step.text);
            QApplication::sendEvent(widget, &commit);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, step.key, step.modifiers, step.text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, step.key, step.modifiers, step.text);
        QApplication::sendEvent(widget, &release);
    }

    // Gives the stock editor's paragraph marks the pane's sizes, as part of its last undo step.
    void AdoptMarkSizes()
    {
        QTextCursor cursor(stock_.document());
        cursor.joinPreviousEditBlock();
        const layout::TextDocument& contents = pane_.Contents();
        int mine = 0;
        for (QTextBlock theirs = stock_.document()->begin(); theirs.isValid() && mine < contents.ParagraphCount();
             theirs = theirs.next(), ++mine) {
            const qreal size = contents.ParagraphFormat(mine).fontPointSize();
            if (theirs.charFormat().fontPointSize() == size)
                continue;
            QTextCharFormat format = theirs.charFormat();
            format.setFontPointSize(size);
            cursor.setPosition(theirs.position());
            cursor.setBlockCharFormat(format);
        }
        cursor.endEditBlock();
        const QTextCursor caret = stock_.textCursor();
        stock_.setTextCursor(caret);
    }

    static void SetClipboard(const QMimeData& data, const QMimeData& selection)
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const auto set = [&](const QMimeData& d, QClipboard::Mode mode) {
            if (d.formats().isEmpty())
                clipboard->clear(mode);
            else
                clipboard->setMimeData(CopyMimeData(&d).release(), mode);
        };
        set(data, QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            set(selection, QClipboard::Selection);
    }

    static void ReadClipboard(std::unique_ptr<QMimeData>& data, std::unique_ptr<QMimeData>& selection)
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        data = CopyMimeData(clipboard->mimeData());
        if (clipboard->supportsSelection())
            selection = CopyMimeData(clipboard->mimeData(QClipboard::Selection));
    }

    static void Settle()
    {
        // Scroll bars that appear or go change the viewports' widths through posted events.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

    State PaneState() const
    {
        // The sequences' texts are a few hundred characters: positions as the stock editor's ints.
        return {pane_.Text(0, pane_.TextLength()), int(pane_.Anchor()), int(pane_.Position()), paneClipboard_->text(),
            Looks(pane_.Contents()), paneSelection_->text()};
    }

    State StockState() const
    {
        const QTextDocument& document = *stock_.document();
        const QTextCursor cursor = stock_.textCursor();
        // Paragraph breaks as U+2029, as the pane's Text gives them.
        QTextCursor all(stock_.document());
        all.select(QTextCursor::Document);
        return {all.selectedText(), cursor.anchor(), cursor.position(), stockClipboard_->text(), Looks(document),
            stockSelection_->text()};
    }

    static QString Differences(const State& pane, const State& stock)
    {
        QStringList out;
        if (pane.text != stock.text || pane.anchor != stock.anchor || pane.position != stock.position) {
            // Around the carets and the first character that differs.
            int first = 0;
            while (first < pane.text.size() && first < stock.text.size() && pane.text[first] == stock.text[first])
                ++first;
            const int from
                = std::max(0, std::min({first, pane.anchor, pane.position, stock.anchor, stock.position}) - 30);
            const int to = std::max({first, pane.anchor, pane.position, stock.anchor, stock.position}) + 30;
            out << QStringLiteral("text and caret (pane %1..%2, QTextEdit %3..%4):\n  pane:      %5\n  QTextEdit: %6")
                       .arg(pane.anchor)
                       .arg(pane.position)
                       .arg(stock.anchor)
                       .arg(stock.position)
                       .arg(Caret(pane.text, pane.anchor, pane.position, from, std::min(to, int(pane.text.size()))),
                           Caret(stock.text, stock.anchor, stock.position, from, std::min(to, int(stock.text.size()))));
        }
        if (pane.clipboard != stock.clipboard)
            out << QStringLiteral("clipboard:\n  pane:     \"%1\"\n  QTextEdit: \"%2\"")
                       .arg(Step::Escaped(pane.clipboard), Step::Escaped(stock.clipboard));
        if (pane.selection != stock.selection)
            out << QStringLiteral("X selection:\n  pane:     \"%1\"\n  QTextEdit: \"%2\"")
                       .arg(Step::Escaped(pane.selection), Step::Escaped(stock.selection));
        if (pane.looks != stock.looks)
            out << QStringLiteral("sizes:\n  pane:     %1\n  QTextEdit: %2").arg(pane.looks, stock.looks);
        return out.join(QLatin1Char('\n'));
    }

    // The pane's lines against a fresh layout of its document and against QTextEdit's lines.
    QString LayoutDifferences()
    {
        const layout::DocumentLayout& kept = pane_.Layout();
        const qreal margin = pane_.Contents().DocumentMargin();
        const qreal width = std::max<qreal>(1, pane_.viewport()->width() - 2 * margin);
        const layout::DocumentLayout fresh(pane_.Contents(), width, pane_.viewport());
        const auto describe = [](const layout::DocumentLayout::Line& l) {
            return QStringLiteral("block %1 at %2 length %3 top %4 height %5 ascent %6")
                .arg(l.block)
                .arg(l.position)
                .arg(l.length)
                .arg(l.top)
                .arg(l.height)
                .arg(l.ascent);
        };
        if (kept.LineCount() != fresh.LineCount())
            return QStringLiteral("the pane's layout has %1 lines, a fresh one %2")
                .arg(kept.LineCount())
                .arg(fresh.LineCount());
        for (int i = 0; i < kept.LineCount(); ++i) {
            const layout::DocumentLayout::Line a = kept.LineAt(i);
            const layout::DocumentLayout::Line b = fresh.LineAt(i);
            if (a.block != b.block || a.position != b.position || a.length != b.length || a.top != b.top
                || a.height != b.height || a.ascent != b.ascent)
                return QStringLiteral("line %1 of the pane's layout differs from a fresh layout's:\n  kept:  %2\n  "
                                      "fresh: %3")
                    .arg(i)
                    .arg(describe(a), describe(b));
        }
        if (pane_.viewport()->width() != stock_.viewport()->width())
            return QStringLiteral("viewport widths: pane %1, QTextEdit %2")
                .arg(pane_.viewport()->width())
                .arg(stock_.viewport()->width());
        // QTextEdit's lines, in the same coordinates.
        QTextDocument& document = *stock_.document();
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        layout->documentSize(); // lays out everything
        int index = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const qreal top = layout->blockBoundingRect(block).top() - margin;
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i, ++index) {
                const QTextLine line = lines->lineAt(i);
                const layout::DocumentLayout::Line ours = kept.LineAt(index);
                if (index >= kept.LineCount() || ours.block != block.blockNumber()
                    || ours.position != block.position() + line.textStart() || ours.top != top + line.y()
                    || ours.height != line.height()) {
                    if (index < kept.LineCount() && block.length() > LongParagraph && ours.block == block.blockNumber()
                        && ours.position == block.position() + line.textStart() && ours.top == top + line.y()
                        && ours.height < line.height()) {
                        // Every line below differs from here on: they are not compared.
                        ++deliberate_[QString::fromLatin1(LongParagraphLines)];
                        return {};
                    }
                    return QStringLiteral("line %1 differs from QTextEdit's:\n  pane:      %2\n  QTextEdit: block %3 "
                                          "at %4 length %5 top %6 height %7")
                        .arg(index)
                        .arg(index < kept.LineCount() ? describe(ours) : QStringLiteral("none"))
                        .arg(block.blockNumber())
                        .arg(block.position() + line.textStart())
                        .arg(line.textLength())
                        .arg(top + line.y())
                        .arg(line.height());
                }
            }
        }
        if (index != kept.LineCount())
            return QStringLiteral("the pane has %1 lines, QTextEdit %2").arg(kept.LineCount()).arg(index);
        return {};
    }

    static QString Properties(const QTextCharFormat& format)
    {
        QString props;
        const auto map = format.properties();
        for (auto p = map.begin(); p != map.end(); ++p)
            props += QStringLiteral("%1=%2;").arg(p.key(), 0, 16).arg(p.value().toString());
        return props;
    }

    static QString Formats(const layout::TextDocument& d)
    {
        QString out;
        for (int i = 0; i < d.ParagraphCount(); ++i) {
            out += QStringLiteral("\n  mark %1:").arg(d.Font(d.ParagraphFormat(i)).toString());
            const auto [start, end] = d.Paragraph(i);
            d.VisitFormats(start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                out += QStringLiteral(" [%1 %2]").arg(to - from).arg(Properties(format));
            });
        }
        return out;
    }

    static QString Formats(const QTextDocument& d)
    {
        QString out;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
            out += QStringLiteral("\n  mark %1:").arg(b.charFormat().font().toString());
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
                out += QStringLiteral(" [%1 %2]")
                           .arg(it.fragment().length())
                           .arg(Properties(it.fragment().charFormat()));
        }
        return out;
    }

    QString Report(const QString& difference) const
    {
        if (difference.isEmpty())
            return {};
        if (qEnvironmentVariableIsSet("TARVOLIN_DIFF_FORMATS"))
            return QStringLiteral("%1\npane formats:%2\nQTextEdit formats:%3")
                .arg(difference, Formats(pane_.Contents()), Formats(*stock_.document()));
        return QStringLiteral("%1\nafter the step %2 of the steps: %3")
            .arg(difference, steps_.last(), steps_.join(QStringLiteral(", ")));
    }

    platform::TRichEdit pane_;
    StockEdit stock_;
    std::unique_ptr<QMimeData> paneClipboard_;
    std::unique_ptr<QMimeData> stockClipboard_;
    std::unique_ptr<QMimeData> paneSelection_;
    std::unique_ptr<QMimeData> stockSelection_;
    QStringList steps_;
    // What each of the pane's undo steps was, by the undo step count after it.
    enum class UndoKind { Other, Paste, ReturnOverSelection };
    std::vector<UndoKind> undoKinds_;
    // Whether each of the stock editor's undo steps, by the count after it, changes nothing.
    std::vector<bool> emptyStockSteps_;
    QMap<QString, int> deliberate_;
    bool ended_ = false;
};

const StartDocument& StartNamed(const QString& name)
{
    for (const StartDocument& start : StartDocuments) {
        if (name == QLatin1String(start.name))
            return start;
    }
    qFatal("no start document %s", qPrintable(name));
}

} // namespace

class TestPaneDifferential : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scripted_data();
    void scripted();
    void deliberate_data();
    void deliberate();
    void foundSeeds_data();
    void foundSeeds();
    void xSelectionKeptThroughEdits();
    void randomSequences_data();
    void randomSequences();
};

void TestPaneDifferential::initTestCase()
{
    // The table is the one place the differences are listed: print it with the run.
    for (const Deliberate& entry : DeliberateDifferences())
        qInfo("deliberate: %s (%s)", entry.name, entry.reason);
}

// Sequences that once showed a difference between the pane and QTextEdit.
void TestPaneDifferential::scripted_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("steps");

    // Wrapped lines of 11 and 8 points, whose fonts have a leading of -1.
    QTest::newRow("line pitch") << "non-Latin" << NarrowWidth << 0 << 0 << QStringList {};
    QTest::newRow("shift+return at a paragraph's end")
        << "report" << WideWidth << 0 << 0 << QStringList {"End", "Shift+Return", "Home"};
    QTest::newRow("shift+return at a paragraph's end, then up and end")
        << "report" << WideWidth << 0 << 0 << QStringList {"End", "Shift+Return", "Up", "End", "Down"};
    QTest::newRow("incremental layout across a line separator")
        << "report" << NarrowWidth << 0 << 0
        << QStringList {"Ctrl+End", "Up", "Up", "Up", "Ctrl+Left", "=.", "Down", "Shift+Return", "=-"};
    QTest::newRow("shift+up on the first line") << "report" << WideWidth << 5 << 5 << QStringList {"Shift+Up"};
    QTest::newRow("shift+down on the last line")
        << "non-Latin" << WideWidth << 0 << 0 << QStringList {"Ctrl+End", "Home", "Right", "Shift+Down", "Shift+Down"};
    QTest::newRow("up, down and page keys that cannot move keep the selection")
        << "report" << WideWidth << 0 << 3 << QStringList {"Up", "PgUp", "Ctrl+End", "Shift+Left", "Down", "PgDown"};
    QTest::newRow("typing after an input-method commit that breaks a paragraph is an undo step of its own")
        << "non-Latin" << WideWidth << 0 << 0 << QStringList {"im:ab\ncd", "=\u20ac", "Ctrl+Z", "Ctrl+Z"};
    // A paste is stored paragraph by paragraph, its last paragraph's text last: typing joins
    // the paste's undo step unless the paste ended a paragraph, whether the text came plain
    // or with formats; a Backspace after it is a step of its own.
    QTest::newRow("typing after pasting lines joins the paste")
        << "report" << WideWidth << 0 << 0 << QStringList {"clip:ab\ncd", "Ctrl+V", "=a", "Ctrl+Z"};
    QTest::newRow("typing after pasting lines that end a paragraph is a step of its own")
        << "report" << WideWidth << 0 << 0 << QStringList {"clip:ab\n", "Ctrl+V", "=a", "Ctrl+Z", "Ctrl+Z"};
    QTest::newRow("typing, then backspace after pasting lines")
        << "report" << WideWidth << 0 << 0
        << QStringList {"clip:ab\r\ncd", "Ctrl+V", "=a", "Backspace", "Backspace", "Ctrl+Z", "Ctrl+Z"};
    QTest::newRow("typing after pasting formatted lines joins the paste")
        << "report" << WideWidth << 0 << 0
        << QStringList {"Ctrl+Right", "Shift+Down", "Ctrl+C", "Ctrl+End", "Ctrl+V", "=a", "=b", "Ctrl+Z"};
    QTest::newRow("a word deletion that deletes nothing leaves typing in one undo step")
        << "report" << WideWidth << 0 << 0 << QStringList {"Ctrl+A", "=7 ", "Ctrl+Del", "=0", "Ctrl+Z"};
    QTest::newRow("return over a selection whose caret is in an empty paragraph")
        << "report" << WideWidth << 5 << 5 << QStringList {"Ctrl+Shift+End", "Return", "=a"};
    // The line holds a blank of 11 points and a line separator of 10: it is as tall as both.
    QTest::newRow("shift+return over a selection to the end, after a blank")
        << "report" << WideWidth << 0 << 0 << QStringList {"= ", "Ctrl+Shift+End", "Shift+Return"};
    // Under X11: what a key selects goes to the X selection, also when the key cannot move
    // (Shift+PageUp at the top), and Ctrl+Shift+Insert pastes it.
    QTest::newRow("keyboard selections go to the X selection")
        << "report" << WideWidth << 0 << 0
        << QStringList {
               "Shift+Right", "Ctrl+Shift+Right", "Right", "Ctrl+Shift+Ins", "Ctrl+A", "Ctrl+End", "Ctrl+Shift+Ins"};
    QTest::newRow("shift+page up at the top goes to the X selection")
        << "report" << WideWidth << 5 << 0 << QStringList {"Shift+PgUp", "Ctrl+End", "Ctrl+Shift+Ins"};
    QTest::newRow("down keeps the exact column")
        << "report" << WideWidth << 0 << 0 << QStringList {"Ctrl+Home", "im:ab\ncd", "Down"};
    // Bound under the X11 key scheme only (platform_pane_differential_x11).
    QTest::newRow("ctrl+k deletes to the end of the paragraph")
        << "report" << WideWidth << 0 << 3 << QStringList {"Ctrl+K", "Ctrl+End", "Up", "Up", "Up", "Ctrl+K", "Ctrl+Z"};
}

void TestPaneDifferential::scripted()
{
    QFETCH(QString, start);
    QFETCH(int, width);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, steps);
    Comparison comparison(StartNamed(start), width);
    comparison.Select(anchor, position);
    const QString before = comparison.Check();
    QVERIFY2(before.isEmpty(), qPrintable(QStringLiteral("before any step: ") + before));
    for (const Step& step : ParseSteps(steps)) {
        const QString difference = comparison.Run(step);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// Sequences that reach a deliberate difference, each with the table's entry it must reach
// (some only under the X11 key scheme).
void TestPaneDifferential::deliberate_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("x11Only");

    // The X11 key scheme binds redo to Ctrl+Shift+Z alone.
    QTest::newRow("ctrl+y redoes under the X11 key scheme too")
        << "report" << WideWidth << 0 << 0 << QStringList {"=ab", "Ctrl+Z", "Ctrl+Y"}
        << "Ctrl+Y and Ctrl+Shift+Z both redo" << true;
    // QTextEdit's second Ctrl+Z takes back the step that changes nothing, its second redo
    // brings it back.
    QTest::newRow("return in an empty paragraph, undone and redone")
        << "report" << WideWidth << 59 << 59
        << QStringList {"Up", "=7", "Down", "Return", "Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z"}
        << "Return in an empty paragraph is one undo step" << false;
    // A paragraph of over 2,400 characters with an emoji from a fallback font in its middle.
    QTest::newRow("lines of a long paragraph with an emoji")
        << "report" << WideWidth << 0 << 0
        << QStringList {QStringLiteral("im:") + QStringLiteral("word ").repeated(240) + QStringLiteral("\U0001F600 ")
                        + QStringLiteral("word ").repeated(240)}
        << LongParagraphLines << false;
    // QTextEdit's first Ctrl+Z gives the text back without its sizes: the sequence ends there.
    QTest::newRow("return over a selection to the end, undone")
        << "report" << WideWidth << 2 << 2 << QStringList {"Ctrl+Shift+End", "Return", "Ctrl+Z"}
        << "Return over a selection is undone in one step" << false;
}

void TestPaneDifferential::deliberate()
{
    QFETCH(QString, start);
    QFETCH(int, width);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, steps);
    QFETCH(QString, entry);
    QFETCH(bool, x11Only);
    if (x11Only && QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("reached under the X11 key scheme only (platform_pane_differential_x11)");
    // The difference lies in the height of a line that borrows its emoji from another face.
    if (entry == QLatin1String(LongParagraphLines) && !QFontMetrics(platform::ResultPaneFont()).inFontUcs4(0x1F600))
        QSKIP("no face here draws the emoji (Qt's offscreen platform on Windows has only the program's faces)");
    Comparison comparison(StartNamed(start), width);
    comparison.Select(anchor, position);
    for (const Step& step : ParseSteps(steps)) {
        const QString difference = comparison.Run(step);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QVERIFY2(comparison.DeliberateCounts().contains(entry),
        qPrintable(QStringLiteral("not reached; reached: ")
                   + comparison.DeliberateCounts().keys().join(QStringLiteral(", "))));
}

// Random sequences of long runs that once showed a difference, by their seed.
void TestPaneDifferential::foundSeeds_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("seed");

    // Down onto a paragraph's last line, which ends in a blank, at x past its last character.
    QTest::newRow("down past a blank at a paragraph's end") << "non-Latin" << NarrowWidth << 100087;
    // Shift+Down on the last line, then Shift+Up from the text's end.
    QTest::newRow("shift+up after selecting to the text's end") << "non-Latin" << WideWidth << 102930;
    // After Enter, the empty line QTextEdit lays out at the text's end.
    QTest::newRow("the empty line after enter") << "report" << WideWidth << 101892;
    // PageUp onto a line that ends in a line separator: the caret stays before it.
    QTest::newRow("page up onto a line separator's line") << "report" << NarrowWidth << 100357;
    // Up onto a paragraph that holds only a combining mark, at x 0: before the mark.
    QTest::newRow("up onto a lone combining mark") << "report" << WideWidth << 102712;
    // Typing over a character, undone: typing at the end of the insertion before it is an undo step of its own.
    QTest::newRow("typing after an undone replacement of one character") << "report" << WideWidth << 104184;
    // Delete at the text's end deletes nothing, yet Up after it starts from the caret's own x.
    QTest::newRow("up after delete at the text's end") << "non-Latin" << NarrowWidth << 101203;
    // Page up to x past a wrapped line that ends in a hyphen, or in an emoji: before that character.
    QTest::newRow("page up past a hyphen at a wrapped line's end") << "report" << NarrowWidth << 201885;
    QTest::newRow("page up past an emoji at a wrapped line's end") << "non-Latin" << NarrowWidth << 200371;
    // A page key moves to the first line at least the view's height away, not to the line a
    // view's height below the caret (the stock editor's steps, and its stop at the first line).
    QTest::newRow("page down to the text's last line") << "report" << WideWidth << 192;
    QTest::newRow("page up onto a line a page away") << "report" << NarrowWidth << 85;
    QTest::newRow("shift+page up to the first line") << "report" << NarrowWidth << 189;
    // A page key steps as Up does: at an x past the middle of an emoji cluster that starts the
    // wrapped line above, Up lands on that line's end, the start of the caret's own line, and
    // the page ends there.
    QTest::newRow("page up where up stays on the caret's line") << "report" << NarrowWidth << 100333;
    QTest::newRow("shift+page up where up stays on the caret's line") << "report" << NarrowWidth << 100325;
    QTest::newRow("shift+page up after typing, where up stays on the caret's line")
        << "report" << NarrowWidth << 102669;
}

void TestPaneDifferential::foundSeeds()
{
    QFETCH(QString, start);
    QFETCH(int, width);
    QFETCH(int, seed);
    Comparison comparison(StartNamed(start), width);
    StepSource source {unsigned(seed)};
    for (int k = 0; k < 40 && !comparison.Ended(); ++k) {
        const QString difference = comparison.Run(source.Next());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// The X selection holds what was selected, also after the text changed (the pane makes the
// data of its offer when asked, or before it changes the text).
void TestPaneDifferential::xSelectionKeptThroughEdits()
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("no X selection on this platform (platform_pane_differential_x11 runs this)");
    const QStringList scripts[] = {
        {"Shift+End", "=x"}, // typed over
        {"Ctrl+Shift+Right", "Del"}, // deleted
        {"Shift+Down", "Ctrl+Z", "Ctrl+Shift+Z"}, // nothing to undo, then nothing to redo
        {"=ab", "Shift+Left", "Ctrl+Z"}, // undone
        {"Ctrl+End", "Shift+Up", "Ctrl+Home", "=before "}, // text typed before it
    };
    for (const QStringList& script : scripts) {
        Comparison comparison(StartNamed(QStringLiteral("report")), WideWidth);
        const auto [pane, stock] = comparison.XSelectionsAfter(ParseSteps(script));
        QCOMPARE(pane, stock);
    }
}

void TestPaneDifferential::randomSequences_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("slot");
    int slot = 0;
    for (const StartDocument& start : StartDocuments) {
        for (const int width : {WideWidth, NarrowWidth}) {
            QTest::addRow("%s at %d px", start.name, width) << QString::fromLatin1(start.name) << width << slot;
            ++slot;
        }
    }
}

// Random sequences from fixed seeds: sequence i runs with seed offset + i, in row i % 4.
void TestPaneDifferential::randomSequences()
{
    QFETCH(QString, start);
    QFETCH(int, width);
    QFETCH(int, slot);
    const int sequences = EnvironmentNumber("TARVOLIN_DIFF_SEQUENCES", 240);
    const int offset = EnvironmentNumber("TARVOLIN_DIFF_SEED_OFFSET", 0);
    const int keys = EnvironmentNumber("TARVOLIN_DIFF_KEYS", 40);
    const int rows = int(std::size(StartDocuments)) * 2;
    const bool keepGoing = qEnvironmentVariableIsSet("TARVOLIN_DIFF_KEEP_GOING");
    QMap<QString, int> deliberate;
    QStringList failures;
    int run = 0;
    int ran = 0;
    for (int i = slot; i < sequences; i += rows, ++ran) {
        const unsigned seed = unsigned(offset + i);
        Comparison comparison(StartNamed(start), width);
        StepSource source(seed);
        for (int k = 0; k < keys && !comparison.Ended(); ++k) {
            const QString difference = comparison.Run(source.Next());
            ++run;
            if (difference.isEmpty())
                continue;
            const QString failure = QStringLiteral("seed %1: %2").arg(seed).arg(difference);
            if (!keepGoing)
                QFAIL(qPrintable(failure));
            failures << failure;
            break;
        }
        for (auto it = comparison.DeliberateCounts().begin(); it != comparison.DeliberateCounts().end(); ++it)
            deliberate[it.key()] += it.value();
    }
    QStringList counts;
    for (auto it = deliberate.begin(); it != deliberate.end(); ++it)
        counts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("%d sequences, %d steps compared; deliberate differences seen: %s", ran, run,
        qPrintable(counts.join(QStringLiteral("; "))));
    if (!failures.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 of %2 sequences differ:\n").arg(failures.size()).arg(ran)
                         + failures.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestPaneDifferential)
#include "pane_differential_test.moc"
