/*
 * Answers modal dialogs from 5 ms timers, which still fire in the dialog's own event loop while
 * the code that opened it is blocked. ModalBoxDriver takes one message box per Arm and leaves its
 * findings in seen. WhenModalDialog offers dialogs to a callback until it returns true.
 */
#include "modal_box_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

ModalBoxDriver::ModalBoxDriver()
{
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalBoxDriver::Poll);
}

void ModalBoxDriver::Arm()
{
    seen = {};
    timer_.start();
}

bool ModalBoxDriver::Disarm()
{
    timer_.stop();
    return seen.shown;
}

void ModalBoxDriver::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Stopped before the key press, so one Arm records one box; a later box needs another Arm.
    timer_.stop();
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    if (QPushButton* def = box->defaultButton())
        seen.defaultButton = def->text();
    QTest::keyClick(box, Qt::Key_Return);
    seen.closedByEnter = !box->isVisible();
    if (!seen.closedByEnter)
        box->done(QMessageBox::Cancel); // never leave a test hanging on a box
}

void WhenModalDialog(const std::function<bool(QWidget* dialog)>& handle)
{
    // Parented to qApp because the watch must outlive this call.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, handle] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Paused while handle runs: if handle processes events, a tick could otherwise re-enter it
        // for the same dialog.
        poll->stop();
        if (handle(dialog))
            poll->deleteLater();
        else
            poll->start();
    });
    poll->start();
}
