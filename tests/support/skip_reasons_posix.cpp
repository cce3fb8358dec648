#include "skip_reasons.h"

// tools/install-deps.sh --tests installs the readers and CUPS, and the test command starts the
// spooler: a missing one fails the test that needs it.

QString WhyNoReaders()
{
    return {};
}

QString WhyNoPrinting()
{
    return {};
}
