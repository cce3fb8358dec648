#pragma once

class QWidget;

namespace platform {

// The print dialog over the run's printer selection: all pages only (no page range, no
// selection), no print-to-file choice.
class TPrintDialog {
public:
    // Shows the dialog modally over parent, opened on the printer selection; true on OK, and
    // the selection then holds the chosen printer and settings.
    bool Execute(QWidget* parent);
};

} // namespace platform
