/*
 * Gives a reason for both kinds of case on Windows; since neither string is empty, a caller that
 * tests for emptiness skips.
 */
#include "tests/support/skip_reasons.h"

namespace test_support {

QString WhyNoReaders()
{
    return QStringLiteral("unrtf, LibreOffice and poppler are Linux programs: the Linux build's tests read "
                          "saved and printed files back");
}

QString WhyNoPrinting()
{
    return QStringLiteral("the print dialog is the system's own on Windows, out of this test's reach: Windows "
                          "printing is tested on its own");
}

} // namespace test_support
