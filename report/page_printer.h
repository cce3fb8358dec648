#pragma once

#include <functional>

class QPrinter;
class QTextDocument;

// Prints a private copy of `document` as one job on `printer`, under the printer's docName.
// Lines wrap at the page width; every page is the printer's whole printable area from its
// top-left corner (the printer's full-page mode is turned off for this and its margins are
// set to the least it can print with), with no margin, header, footer or page number of our
// own. A page holds whole lines only, and a page is started only while a line with text
// remains, so empty lines at the end never make a blank sheet; an empty document prints one
// empty page.
// Each page is sent once: copies are the driver's affair.
// `betweenPages` runs between two pages (the caller processes waiting events there); the
// copy was taken on entry, so nothing done to `document` meanwhile changes the job.
// Returns the number of pages; throws std::runtime_error when the print system fails,
// after abandoning the job.
int PrintDocumentPages(const QTextDocument& document, QPrinter& printer, const std::function<void()>& betweenPages);
