/*
 * Creates one QPrinter on first demand and hands out references to it, so settings changed through
 * one caller are seen by the next.
 */
#include "platform/printer.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {
std::unique_ptr<QPrinter>& Selection()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
} // namespace

QPrinter& Printer()
{
    std::unique_ptr<QPrinter>& printer = Selection();
    if (!printer) {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        // Thrown while the pointer is still null, so a later call looks for printers again.
        if (printers.isEmpty())
            throw std::runtime_error("There is no printer installed");
        // Printers may exist with no default set; the first one listed then serves.
        printer = std::make_unique<QPrinter>(
            defaultPrinter.isNull() ? printers.constFirst() : defaultPrinter, QPrinter::HighResolution);
        printer->setCollateCopies(false);
    }
    return *printer;
}

} // namespace platform
