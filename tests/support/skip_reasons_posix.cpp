#include "tests/support/skip_reasons.h"

// tools/install-deps.sh --tests installs the readers and CUPS, and the test command starts the
// spooler: a missing one fails the test that needs it.

namespace test_support {

QString WhyNoReaders()
{
    return {};
}

QString WhyNoPrinting()
{
    return {};
}

} // namespace test_support
