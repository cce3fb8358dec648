#pragma once

#include <QApplication>
#include <QCursor>

// Shows the wait cursor over every window of the program while it lives: for work that
// keeps the event loop waiting, such as a huge Compute or Save. Restored on every way out,
// an error included, so that no cursor is left spinning over an error box.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
