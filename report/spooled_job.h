#pragma once

class QPainter;
class QPrinter;

namespace report {

// What abandoning a print job asks of the system's print spooler, for PagePrinter: one
// implementation per spooler (spooled_job_cups.cpp, spooled_job_windows.cpp). Everything
// else about a job (its title, the page and its margins, copies) goes through QPrinter alike
// on every system.

// Ends the painter's job on printer, started and not finished, so that nothing of it reaches
// paper where the spooler allows it. The painter is no longer active afterwards. A printer
// writing a PDF file itself gets the pages sent so far.
void AbandonSpooledJob(QPrinter& printer, QPainter& painter);

} // namespace report
