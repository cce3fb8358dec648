// One whole Compute on the real main window (offscreen): the engine's work next to what the
// result pane costs to take, lay out and paint the block, for growing lengths. Shows where
// the time of a large Compute goes once the engine is fast.

#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "platform/application_title.h"
#include "platform/edit.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <memory>

namespace {

std::unique_ptr<TForm1> gForm;

void EngineOnly(benchmark::State& state)
{
    const auto length = static_cast<std::int32_t>(state.range(0));
    std::size_t chars = 0;
    for (auto _ : state) {
        const std::vector<std::int32_t> terms = GenerateTerms(1, 2, length);
        const std::u16string text = BuildResultText(terms, 0);
        chars = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["chars"] = double(chars);
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsIterationInvariantRate);
}

// Compute clicked, then the window painted, as a user sees it: the pane lays the line out.
void WholeCompute(benchmark::State& state)
{
    gForm->Edit3->setText(QString::number(state.range(0)));
    for (auto _ : state) {
        gForm->RESolution->LinesClear();
        gForm->Button1->click();
        gForm->grab();
    }
    state.counters["chars"] = double(gForm->RESolution->GetTextLen());
    state.counters["chars/s"]
        = benchmark::Counter(double(gForm->RESolution->GetTextLen()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(EngineOnly)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCompute)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("Tarvolin"));
    gForm = std::make_unique<TForm1>();
    gForm->show();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gForm.reset();
    return 0;
}
