#pragma once

#include "tests/support/event_loop_watch.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QProgressDialog;
class QWidget;

namespace test_support {

// Every progress dialog shown while it lives, with what it said; presses a dialog's Cancel
// (with the pointer, as a user does) once `cancelWhen` accepts its label.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(std::function<bool(const QString& label)> cancelWhen = {});
    ~ProgressWatch() override;

    int shown = 0;
    QStringList labels; // each label seen, once, in order
    // Whether the window under the dialog took no input while the dialog showed: a click
    // from the window system, sent to it when the dialog first showed, reached none of its
    // widgets.
    bool blocksParent = false;
    QWidget* parent = nullptr;
    bool cancelOffered = false;
    bool cancelled = false;
    bool busyCursorOverDialog = false;
    // The bar as last seen (before a cancel): its value and maximum.
    int value = 0;
    int maximum = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void Record(QProgressDialog* dialog);
    void ProbeParent(QProgressDialog* dialog);
    bool Poll();

    bool probed_ = false;
    std::function<bool(const QString&)> cancelWhen_;
    EventLoopWatch watch_;
};

} // namespace test_support
