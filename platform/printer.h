#pragma once

class QPrinter;

namespace platform {

// The one printer selection of the run: the system's default printer at first use, then
// whatever the user last confirmed in the print dialog. Throws when the system offers no
// printer at all.
QPrinter& Printer();

} // namespace platform
