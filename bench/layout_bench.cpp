// The result pane's line layout alone, on a report's result line: laying out a paragraph of
// 10^6 and 10^7 characters at the pane's width, the same line with one letter that needs
// shaping, a whole report block written into a pane that lays itself out, the result line
// appended a slice at a time, a change of width, and one character typed in the middle of
// the paragraph next to one typed in a one-line document, all through the pane's TextDocument.
// Qt's own QTextLayout of the same paragraph is measured at 10^6 for reference. The text buffer
// takes a 10^7-character result line of Latin-1 bytes and reads it back a window at a time,
// against the same in a QTextDocument.

#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "layout/document_layout.h"
#include "layout/text_buffer.h"
#include "layout/text_document.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

// The pane's line width in the main window: 449 pixels less frame and document margins,
// and less the vertical scroll bar once the text is taller than the pane.
constexpr qreal PaneWidth = 439;
constexpr qreal PaneWidthWithScrollBar = 425;

// The engine's result line for seeds 1 and 2, "1, 2, 3, 5, 8, ...", cut to length - 1
// characters and ended by ".".
QString ResultLine(qsizetype length)
{
    // Every term takes at least three characters, a digit and ", ": this many are enough.
    const auto lastTerm = static_cast<std::int32_t>(length / 3);
    const std::u16string line = engine::BuildResultText(engine::GenerateTerms(1, 2, lastTerm), 0);
    QString text = QStringView(line).first(length - 1).toString();
    text += QLatin1Char('.');
    return text;
}

QFont PaneFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QTextCharFormat BodyFormat()
{
    QTextCharFormat format;
    format.setFontPointSize(10);
    return format;
}

QString ResultText(qsizetype length, bool withCyrillic)
{
    QString text = ResultLine(length);
    if (withCyrillic)
        text[length / 2] = QChar(0x416);
    return text;
}

// The pane's document holding the result line (nothing when length is 0).
std::unique_ptr<layout::TextDocument> ResultDocument(qsizetype length, bool withCyrillic = false)
{
    auto document = std::make_unique<layout::TextDocument>();
    document->SetDefaultFont(PaneFont());
    if (length > 0) {
        const layout::TextDocument::UndoPause pause(*document);
        document->Replace({.from = 0, .to = 0, .text = ResultText(length, withCyrillic), .format = BodyFormat()});
    }
    return document;
}

// The same line in a bare QTextDocument, for Qt's own costs.
std::unique_ptr<QTextDocument> QtResultDocument(qsizetype length)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PaneFont());
    document->setUndoRedoEnabled(false);
    QTextCursor(document.get()).insertText(ResultText(length, false), BodyFormat());
    return document;
}

void LayOutResultLine(benchmark::State& state)
{
    const auto document = ResultDocument(state.range(0));
    const double characters = double(document->Length());
    int lines = 0;
    for (auto _ : state) {
        layout::DocumentLayout layout(*document, PaneWidthWithScrollBar);
        lines = layout.LineCount();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.counters["chars/s"] = benchmark::Counter(characters, benchmark::Counter::kIsIterationInvariantRate);
}

// The same line with one Cyrillic letter in it: laid out by QTextLayout, a slice at a time.
void LayOutShapedLine(benchmark::State& state)
{
    const auto document = ResultDocument(state.range(0), true);
    const double characters = double(document->Length());
    for (auto _ : state) {
        layout::DocumentLayout layout(*document, PaneWidthWithScrollBar);
        benchmark::DoNotOptimize(layout.LineCount());
    }
    state.counters["chars/s"] = benchmark::Counter(characters, benchmark::Counter::kIsIterationInvariantRate);
}

// The scroll bar appears: the same paragraph broken again at the narrower width.
void NewWidth(benchmark::State& state)
{
    const auto document = ResultDocument(state.range(0));
    const double characters = double(document->Length());
    layout::DocumentLayout layout(*document, PaneWidth);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        layout.SetWidth(narrow ? PaneWidthWithScrollBar : PaneWidth);
        benchmark::DoNotOptimize(layout.LineCount());
    }
    state.counters["chars/s"] = benchmark::Counter(characters, benchmark::Counter::kIsIterationInvariantRate);
}

// A whole report block written at the end of a pane that lays itself out: its pieces, the
// result line and the three closing breaks, each insertion in an edit block of its own.
void WriteReportBlock(benchmark::State& state)
{
    const QString result = ResultLine(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = ResultDocument(0);
        layout::DocumentLayout layout(*document, PaneWidthWithScrollBar);
        // Report text stays out of the undo history, as the pane writes it.
        std::optional<layout::TextDocument::UndoPause> pause(std::in_place, *document);
        state.ResumeTiming();
        auto insert = [&](const QString& text, int points) {
            QTextCharFormat format;
            if (points > 0)
                format.setFontPointSize(points);
            document->Replace({.from = document->Length(), .to = document->Length(), .text = text, .format = format});
        };
        const QChar breakChar = QChar::ParagraphSeparator;
        insert(QStringLiteral("Start of Fibonacci Sequence.") + breakChar, 11);
        insert(QStringLiteral("1st Number : 1") + breakChar + QStringLiteral("2nd Number : 2") + breakChar, 10);
        insert(breakChar, 10);
        insert(QStringLiteral("Condition for the Sequence.") + breakChar, 11);
        insert(QStringLiteral("Sequence Length : 4") + breakChar + QStringLiteral("Standard Sequence") + breakChar, 10);
        insert(breakChar, 10);
        insert(QStringLiteral("Sequence generated result : ") + breakChar, 11);
        insert(result, 10);
        for (int i = 0; i < 3; ++i)
            insert(breakChar, 0);
        benchmark::DoNotOptimize(layout.Height());
        state.PauseTiming();
        pause.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["chars/s"]
        = benchmark::Counter(double(result.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The result line appended to the end of its paragraph a slice at a time, each slice in an
// edit block of its own and laid out before the next, as a pane takes a long result while
// the window keeps painting: each slice is laid out from the paragraph's last line on.
void AppendInSlices(benchmark::State& state)
{
    const QString result = ResultLine(state.range(0));
    constexpr qsizetype Slice = 1 << 18;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = ResultDocument(2);
        layout::DocumentLayout layout(*document, PaneWidthWithScrollBar);
        std::optional<layout::TextDocument::UndoPause> pause(std::in_place, *document);
        state.ResumeTiming();
        for (qsizetype from = 0; from < result.size(); from += Slice) {
            const layout::Position end = document->Length();
            document->Replace({.from = end,
                .to = end,
                .text = QStringView(result).mid(from, Slice).toString(),
                .format = document->CharFormatAt(end)});
            benchmark::DoNotOptimize(layout.Height());
        }
        state.PauseTiming();
        pause.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["chars/s"]
        = benchmark::Counter(double(result.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// One character typed and deleted again in the middle of the paragraph, each edit laid out.
void TypeInMiddle(benchmark::State& state)
{
    const auto document = ResultDocument(state.range(0));
    layout::DocumentLayout layout(*document, PaneWidthWithScrollBar);
    const layout::Position middle = document->Length() / 2;
    const QTextCharFormat format = document->CharFormatAt(middle);
    // No undo history is kept: the cost measured is the edit and its layout (StockCursorEdit
    // measures Qt's cursor alone).
    const layout::TextDocument::UndoPause pause(*document);
    for (auto _ : state) {
        document->Replace({.from = middle, .to = middle, .text = QStringLiteral("7"), .format = format});
        document->Replace({.from = middle, .to = middle + 1, .text = QString()});
        benchmark::DoNotOptimize(layout.Height());
    }
    state.counters["keystrokes/s"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate);
}

// The same edits through a bare QTextCursor, no layout of ours attached: what Qt's document
// alone costs per keystroke in a long paragraph.
void StockCursorEdit(benchmark::State& state)
{
    const auto document = QtResultDocument(state.range(0));
    const int middle = (document->characterCount() - 1) / 2;
    QTextCursor cursor(document.get());
    for (auto _ : state) {
        cursor.setPosition(middle);
        cursor.insertText(QStringLiteral("7"));
        cursor.setPosition(middle);
        cursor.setPosition(middle + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    state.counters["keystrokes/s"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate);
}

// Qt's own layout of the same paragraph, as the stock pane does it (once per width).
void QtLayoutReference(benchmark::State& state)
{
    const auto document = QtResultDocument(state.range(0));
    const QTextBlock block = document->begin();
    const double characters = double(block.length() - 1);
    QList<QTextLayout::FormatRange> formats;
    formats.append({0, block.length() - 1, block.begin().fragment().charFormat()});
    for (auto _ : state) {
        QTextLayout qt(block.text(), document->defaultFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qt.setTextOption(option);
        qt.setFormats(formats);
        qt.beginLayout();
        for (QTextLine line = qt.createLine(); line.isValid(); line = qt.createLine())
            line.setLineWidth(PaneWidthWithScrollBar);
        qt.endLayout();
        benchmark::DoNotOptimize(qt.lineCount());
    }
    state.counters["chars/s"] = benchmark::Counter(characters, benchmark::Counter::kIsIterationInvariantRate);
}

// The result line handed to the text buffer as Latin-1 bytes: kept as given, nothing copied.
void BufferAppendLatin1(benchmark::State& state)
{
    layout::TextBuffer::Source source;
    source.latin1 = ResultLine(state.range(0)).toLatin1();
    for (auto _ : state) {
        layout::TextBuffer buffer;
        buffer.Replace(buffer.Length(), buffer.Length(), buffer.Make(source, 0));
        benchmark::DoNotOptimize(buffer.Length());
    }
    state.counters["chars/s"]
        = benchmark::Counter(double(source.latin1.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The same line inserted into a QTextDocument in one edit block, for reference.
void DocumentAppend(benchmark::State& state)
{
    const QString text = ResultLine(state.range(0));
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document.get());
        cursor.beginEditBlock();
        cursor.insertText(text);
        cursor.endEditBlock();
        benchmark::DoNotOptimize(document->characterCount());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["chars/s"] = benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}

constexpr qint64 ReadWindow = 4096;

// The whole line read back from the buffer a window at a time, as the line breaker reads it.
void BufferReadWindows(benchmark::State& state)
{
    layout::TextBuffer::Source source;
    source.latin1 = ResultLine(state.range(0)).toLatin1();
    layout::TextBuffer buffer;
    buffer.Replace(0, 0, buffer.Make(source, 0));
    QString window;
    for (auto _ : state) {
        for (qint64 from = 0; from < buffer.Length(); from += ReadWindow) {
            window.resize(0);
            buffer.Read(from, from + ReadWindow, window);
            benchmark::DoNotOptimize(window.constData());
        }
    }
    state.counters["chars/s"]
        = benchmark::Counter(double(buffer.Length()), benchmark::Counter::kIsIterationInvariantRate);
}

// The same windows read from a QTextDocument through a cursor's selection, for reference.
void DocumentReadWindows(benchmark::State& state)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.insertText(ResultLine(state.range(0)));
    const int length = document.characterCount() - 1;
    for (auto _ : state) {
        for (int from = 0; from < length; from += int(ReadWindow)) {
            cursor.setPosition(from);
            cursor.setPosition(std::min(from + int(ReadWindow), length), QTextCursor::KeepAnchor);
            const QString window = cursor.selectedText();
            benchmark::DoNotOptimize(window.constData());
        }
    }
    state.counters["chars/s"] = benchmark::Counter(double(length), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(LayOutResultLine)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(LayOutShapedLine)->Arg(10'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteReportBlock)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendInSlices)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NewWidth)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeInMiddle)->Arg(20)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(StockCursorEdit)->Arg(20)->Arg(10'000'000)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtLayoutReference)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferAppendLatin1)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DocumentAppend)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferReadWindows)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentReadWindows)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
