#pragma once

#include <QString>
#include <QStringList>

namespace test_support {

// The print spooler of the printing tests (tools/start-print-spooler.sh): a CUPS daemon with
// the queue TarvolinPDF, whose cups-pdf backend writes each job as a PDF into ~/PDF.

// Whether the CUPS daemon answers (lpstat -r).
bool PrintSpoolerRunning();

// The PDFs cups-pdf has written whose file names match nameFilter (a wildcard, such as
// "*job_12.pdf"), as full paths.
QStringList SpooledPdfs(const QString& nameFilter);

// Ids of the jobs the spooler lists for the test queue, finished and cancelled ones included.
QStringList SpoolerJobIds();

// The jobs listed now that are not among `before` and were not cancelled at the spooler: what
// an abandoned job must never leave.
QStringList NewJobsNotCancelled(const QStringList& before);

} // namespace test_support
