#pragma once

#include <QString>

namespace test_support {

// Why a kind of case cannot run on this system, for QSKIP; empty where it can.

// Reading back what the program saves and prints: unrtf, LibreOffice and poppler are Linux
// programs.
QString WhyNoReaders();

// Printing through the system's print dialog and spooler: the tests print through CUPS;
// Windows printing has tests of its own.
QString WhyNoPrinting();

} // namespace test_support
