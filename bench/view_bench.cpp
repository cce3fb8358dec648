// A keystroke in the result pane's view, from key press to repainted, inside a report's
// result line of 12 million characters (10^6 terms) next to the same in a one-line document.
// The view lays out only from the changed line on and repaints only the lines that changed,
// so the two should cost about the same.

#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "layout/document_layout.h"
#include "layout/text_document.h"
#include "platform/fonts.h"
#include "textview/rich_text_view.h"
#include "textview/rich_text_view_accessible.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// The engine's result line of the given number of terms for seeds 1 and 2: "1, 2, 3, 5, ...".
QString ResultLine(std::int32_t terms)
{
    const std::u16string text = engine::BuildResultText(engine::GenerateTerms(1, 2, terms - 1), 0);
    return QString::fromStdU16String(text);
}

std::unique_ptr<textview::RichTextView> MakeView(const QString& text)
{
    auto view = std::make_unique<textview::RichTextView>();
    view->setFont(platform::ResultPaneFont());
    view->resize(600, 400);
    QTextCharFormat body;
    body.setFontPointSize(10);
    view->Contents().Replace({.from = 0, .to = 0, .text = text, .format = body});
    view->show();
    view->setFocus();
    QApplication::processEvents();
    return view;
}

// Types a character at the middle of the text and waits for the repaint.
void Keystroke(benchmark::State& state, const QString& text)
{
    const std::unique_ptr<textview::RichTextView> view = MakeView(text);
    view->SetPosition(view->TextLength() / 2);
    view->EnsureCaretVisible();
    QApplication::processEvents();
    bool typeCharacter = true;
    for (auto _ : state) {
        // Alternately type a digit and take it back, so the text stays the same size.
        QKeyEvent press(QEvent::KeyPress, typeCharacter ? Qt::Key_7 : Qt::Key_Backspace, Qt::NoModifier,
            typeCharacter ? QStringLiteral("7") : QString());
        QApplication::sendEvent(view.get(), &press);
        // The view asked for the repaint of what changed; this paints it.
        QApplication::processEvents();
        typeCharacter = !typeCharacter;
    }
    state.counters["chars"] = double(view->TextLength());
    // 1 when a screen reader's bridge is on (bench/accessibility_bench.sh).
    state.counters["accessible"] = QAccessible::isActive() ? 1 : 0;
}

void KeystrokeOneLine(benchmark::State& state)
{
    Keystroke(state, ResultLine(5));
}

void KeystrokeHugeLine(benchmark::State& state)
{
    Keystroke(state, ResultLine(1'000'000));
}

BENCHMARK(KeystrokeOneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeHugeLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program's application object does: screen readers see the view.
    textview::InstallRichTextViewAccessibleFactory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
