#pragma once

// The set-up of the benchmarks that drive the real main window: the offscreen platform unless
// another is asked for, the application and its title, the window shown.

#include "platform/application_title.h"
#include "textview/rich_text_view_accessible.h"
#include "ui/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

// Shows a main window in `form`, runs the benchmarks given on the command line, and closes it.
inline int RunBenchmarksOnMainWindow(int argc, char** argv, std::unique_ptr<ui::TForm1>& form)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetApplicationTitle(QStringLiteral("Tarvolin"));
    // As the program's application object does: screen readers see the pane.
    textview::InstallRichTextViewAccessibleFactory();
    form = std::make_unique<ui::TForm1>();
    form->show();
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    return 0;
}
