#include "report/spooled_job.h"

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <QVariant>

namespace report {

namespace {

// Qt's CUPS options (QPrintEngine::PPK_CustomBase + 0x00, as in Qt's own CUPS support); only a
// CUPS engine reads the key.
constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

// Qt's CUPS engine cannot abort (QPrinter::abort() returns false there) and hands what was
// drawn to the spooler when the painter ends. Given a copy count the spooler refuses, the
// job is turned down whole and its spool file removed: nothing reaches paper. The printer's
// own options come back after.
void AbandonSpooledJob(QPrinter& printer, QPainter& painter)
{
    if (printer.abort()) {
        painter.end();
        return;
    }
    QPrintEngine* engine = printer.printEngine();
    if (!engine || printer.outputFormat() != QPrinter::NativeFormat) {
        painter.end();
        return;
    }
    const QVariant saved = engine->property(CupsOptions);
    engine->setProperty(CupsOptions, saved.toStringList() << QStringLiteral("copies") << QStringLiteral("0"));
    painter.end();
    engine->setProperty(CupsOptions, saved);
}

} // namespace report
