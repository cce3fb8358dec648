#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Drives the next modal message box: waits until it is the active modal window (polling,
// not a fixed delay, so it never races the box's appearance), records what it shows and
// closes it with Enter, as a user would.
class ModalBoxDriver : public QObject {
    Q_OBJECT

public:
    struct Seen {
        bool shown = false;
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        bool closedByEnter = false;
    };

    ModalBoxDriver();

    // Starts watching for the next box.
    void Arm();
    // Stops watching; true when a box was seen and closed.
    bool Disarm();

    Seen seen;

private:
    void Poll();

    QTimer timer_;
};

// Waits, from inside the event loop, for the next modal dialog for which `handle` returns
// true (it drives the dialog: fills it in, accepts or rejects it). Polls, so it never races
// the dialog's appearance. The watch ends after one dialog was handled.
void WhenModalDialog(const std::function<bool(QWidget* dialog)>& handle);
