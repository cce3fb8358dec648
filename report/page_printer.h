#pragma once

#include "engine/work_progress.h"

#include <QMetaObject>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace layout {
class DocumentLayout;
class TextDocument;
} // namespace layout

namespace report {

// One print job of a document on a printer, under the printer's docName, laid out and sent
// page by page from the document itself: no copy is taken, so the extra memory is the
// document's lines at the page width (a few bytes a line) and a page list.
// Lines wrap at the page width; every page is the printer's whole printable area from its
// top-left corner (the printer's full-page mode is turned off for this and its margins are
// set to the least it can print with), with no margin, header, footer or page number of our
// own. A page holds whole lines only, and a page is started only while a line with text
// remains, so empty lines at the end never make a blank sheet; an empty document prints one
// empty page. Each page is sent once: copies are the driver's affair.
// The document must not change while the job lives (the window holds its input meanwhile);
// if it does, the next page throws and the job is abandoned. Failures of the print system
// throw std::runtime_error, after abandoning the job.
class PagePrinter {
public:
    // Checks the printer and sets its margins; throws when it cannot take a job now.
    PagePrinter(layout::TextDocument& document, QPrinter& printer);
    // Abandons a job that was started and not finished.
    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    // Breaks the document into lines and pages for the printer. It only reads the document
    // and the printer's metrics, so it may run on a worker thread while the document's own
    // thread leaves both alone. progress hears the characters laid out so far (of the
    // document's Length()); what it throws leaves the job with no pages laid out.
    void Paginate(const engine::WorkProgress& progress = {});
    int PageCount() const { return pages_; }
    // Sends the next page, starting the job with the first one.
    void PrintNextPage();
    int PagesPrinted() const { return printed_; }
    // Ends the job and hands it to the print system.
    void Finish();
    // Abandons the job: what was sent so far never reaches paper, where the spooler can take
    // a job back (spooled_job.h).
    void Abandon();

    // Memory a job needs beyond the document, for a document of this many characters.
    static std::uint64_t MemoryBytes(std::uint64_t characters);

private:
    struct PageStart {
        int line = 0;
        double top = 0;
    };

    layout::TextDocument& document_;
    QPrinter& printer_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    std::unique_ptr<layout::DocumentLayout> lines_;
    std::vector<PageStart> starts_; // one more after the last page printed, if lines remain
    int pages_ = 0;
    int printed_ = 0;
    // Set by any change of the document once the job is made.
    bool changed_ = false;
    QMetaObject::Connection watch_;
    QPainter painter_;
};

// Prints `document` as one job with PagePrinter on the calling thread. `betweenPages` runs
// between two pages. Returns the number of pages.
int PrintDocumentPages(layout::TextDocument& document, QPrinter& printer, const std::function<void()>& betweenPages);

} // namespace report
