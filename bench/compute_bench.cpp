// One whole Compute on the real main window (offscreen), from the click to the window
// painted, next to the engine alone at the same length: what the result pane adds to a
// Compute. A stock QTextEdit given the same report block shows what the pane's own view
// saves.

#include "bench/main_window_bench.h"
#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "layout/text_document.h"
#include "platform/edit.h"
#include "platform/fonts.h"
#include "platform/long_work.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <malloc.h>
#include <memory>
#include <span>

namespace {

std::unique_ptr<ui::TForm1> gForm;

// The result text as the Compute makes it: counted, then written in ASCII into the bytes the
// pane keeps.
QByteArray EngineResult(std::int32_t length)
{
    const std::vector<std::int32_t> terms = engine::GenerateTerms(1, 2, length);
    const std::uint64_t size = engine::ResultTextLength(terms, engine::DisplayOption::All);
    QByteArray text(qsizetype(size), Qt::Uninitialized);
    engine::WriteResultText(terms, engine::DisplayOption::All, std::span<char>(text.data(), std::size_t(size)));
    return text;
}

// The engine alone. With freshMemory, as a Compute meets it: writing into memory fresh from
// the system, since between runs the freed result goes back to the system (malloc_trim);
// without, the loop gets the same warm pages back from the allocator at 10^5 and 10^6.
void EngineOnly(benchmark::State& state, bool freshMemory)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    qsizetype chars = 0;
    for (auto _ : state) {
        if (freshMemory) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        const QByteArray text = EngineResult(length);
        chars = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["chars"] = double(chars);
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsIterationInvariantRate);
}

// The least the pane can cost: the engine's result handed to a bare layout::TextDocument (the
// pane's own buffer: no layout, nothing listening), which keeps its bytes as one piece,
// cleared between runs as the pane is.
void EngineIntoDocument(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    layout::TextDocument document;
    for (auto _ : state) {
        state.PauseTiming();
        document.Clear();
        malloc_trim(0);
        state.ResumeTiming();
        const QByteArray text = EngineResult(length);
        const layout::TextDocument::UndoPause pause(document);
        document.Replace({.from = 0, .to = 0, .text = QString(), .latin1 = {.bytes = text}});
    }
    state.counters["chars"] = double(document.Length());
}

// The least a pane that keeps a QTextDocument as its model can cost: the engine's result
// handed to QTextCursor::insertText (which widens it into the document's buffer and scans
// it for paragraph breaks) in a document that lays nothing out, cleared between runs.
void EngineIntoQTextDocument(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    // A bare document: no layout, nothing listening.
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    for (auto _ : state) {
        state.PauseTiming();
        document.clear();
        malloc_trim(0);
        state.ResumeTiming();
        const QByteArray text = EngineResult(length);
        // In an edit block: outside one, Qt places the caret by itemizing the whole paragraph.
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        cursor.insertText(QString::fromLatin1(text));
        cursor.endEditBlock();
    }
    state.counters["chars"] = double(document.characterCount() - 1);
}

// Compute clicked, then the window painted, as a user sees it. With dialog, the progress
// dialog comes up at once and shows the Compute throughout; without, it never comes up.
void WholeCompute(benchmark::State& state, bool dialog)
{
    const std::chrono::milliseconds showDelay = platform::LongWork::ShowDelay;
    platform::LongWork::ShowDelay = dialog ? std::chrono::milliseconds(0) : std::chrono::hours(1);
    gForm->Edit3->setText(QString::number(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        gForm->RESolution->LinesClear();
        QApplication::processEvents();
        state.ResumeTiming();
        gForm->Button1->click();
        gForm->repaint();
        QApplication::processEvents();
    }
    state.counters["chars"] = double(gForm->RESolution->GetTextLen());
    // 1 when a screen reader's bridge is on (bench/accessibility_bench.sh).
    state.counters["accessible"] = QAccessible::isActive() ? 1 : 0;
    state.counters["chars/s"]
        = benchmark::Counter(double(gForm->RESolution->GetTextLen()), benchmark::Counter::kIsIterationInvariantRate);
    gForm->RESolution->LinesClear();
    platform::LongWork::ShowDelay = showDelay;
}

// The same block given to a stock QTextEdit of the pane's size and font, then painted.
void StockTextEditCompute(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    QTextEdit edit;
    edit.setFont(platform::ResultPaneFont());
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.resize(gForm->RESolution->size());
    edit.show();
    QApplication::processEvents();
    QTextCharFormat heading;
    heading.setFontPointSize(11);
    QTextCharFormat body;
    body.setFontPointSize(10);
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        const QString result = QString::fromLatin1(EngineResult(length));
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("Start of Fibonacci Sequence.\n"), heading);
        cursor.insertText(QStringLiteral("1st Number : 1\n2nd Number : 2\n\n"), body);
        cursor.insertText(QStringLiteral("Condition for the Sequence.\n"), heading);
        cursor.insertText(QStringLiteral("Sequence Length : %1\nStandard Sequence\n\n").arg(length), body);
        cursor.insertText(QStringLiteral("Sequence generated result : \n"), heading);
        cursor.insertText(result, body);
        cursor.insertText(QStringLiteral("\n\n\n"), body);
        edit.setTextCursor(cursor);
        edit.repaint();
        QApplication::processEvents();
    }
    state.counters["chars"] = double(edit.document()->characterCount() - 1);
}

BENCHMARK_CAPTURE(EngineOnly, reused_memory, false)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineOnly, fresh_memory, true)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EngineIntoDocument)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineIntoQTextDocument)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeCompute, no_dialog, false)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeCompute, progress_dialog, true)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StockTextEditCompute)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksOnMainWindow(argc, argv, gForm);
}
