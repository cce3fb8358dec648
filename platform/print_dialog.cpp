/*
 * Edits the shared QPrinter in place through Qt's dialog, so nothing is copied back; with no
 * printer installed, Printer() throws before a dialog appears.
 */
#include "platform/print_dialog.h"

#include "platform/printer.h"

#include <QPrintDialog>

namespace platform {

bool TPrintDialog::Execute(QWidget* parent)
{
    QPrintDialog dialog(&Printer(), parent);
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace platform
