#pragma once

#include "tests/support/event_loop_watch.h"

#include <QMessageBox>
#include <QStringList>

#include <functional>

namespace test_support {

// Drives the next modal message box: waits until it is the active modal window, records
// what it shows and closes it with Enter, as a user would.
class ModalBoxDriver {
public:
    struct Seen {
        bool shown = false;
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        bool closedByEnter = false;
        // Whether a wait cursor was still shown over the program when the box came up.
        bool busyCursor = false;
    };

    // Starts watching for the next box.
    void Arm();
    // Stops watching; true when a box was seen and closed.
    bool Disarm();

    Seen seen;

private:
    bool Answer();

    EventLoopWatch watch_;
};

// Waits, from inside the event loop, for the next modal dialog for which `handle` returns
// true (it drives the dialog: fills it in, accepts or rejects it). The watch ends after one
// dialog was handled.
void WhenModalDialog(const std::function<bool(QWidget* dialog)>& handle);

// The next save dialog takes path and is accepted, as a user would.
void AcceptNextSaveDialog(const QString& path);

// The next print dialog is accepted (OK) or cancelled.
void AnswerNextPrintDialog(bool accept);

} // namespace test_support
