#include "report/spooled_job.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <QtPrintSupport/private/qprintengine_win_p.h>

#include <windows.h>

namespace report {

// Qt's Windows engine does not abort either (QPrinter::abort() returns false there), but the
// job is a GDI document on the engine's device context: AbortDoc erases it from the spooler
// whole. Ending the painter afterwards only closes the engine's side; its page and document
// ends then fail harmlessly on the ended document.
void AbandonSpooledJob(QPrinter& printer, QPainter& painter)
{
    if (printer.abort()) {
        painter.end();
        return;
    }
    QPaintEngine* paintEngine = printer.paintEngine();
    if (printer.outputFormat() == QPrinter::NativeFormat && paintEngine
        && paintEngine->type() == QPaintEngine::Windows) {
        // The native engine is both the paint and the print engine, as Qt's own print dialog
        // takes it.
        const auto* engine = static_cast<const QWin32PrintEngine*>(printer.printEngine());
        if (const HDC dc = engine->getDC())
            AbortDoc(dc);
    }
    painter.end();
}

} // namespace report
