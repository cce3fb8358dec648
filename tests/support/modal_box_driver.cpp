/*
 * A modal dialog keeps its opener blocked in a nested event loop, so the answers here come from
 * callbacks run by a watch inside that loop. A callback returns false to be asked again and true
 * once it has dealt with a dialog. Arm and the free functions only set up such a watch and return,
 * so they must be called before the code that opens the dialog.
 */
#include "tests/support/modal_box_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

namespace test_support {

void ModalBoxDriver::Arm()
{
    seen = {};
    watch_.Start([this] { return Answer(); });
}

bool ModalBoxDriver::Disarm()
{
    watch_.Stop();
    return seen.shown;
}

bool ModalBoxDriver::Answer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box can be the active modal widget before it is on screen; a key press must wait until
    // it is visible.
    if (!box || !box->isVisible())
        return false;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.busyCursor = QApplication::overrideCursor() != nullptr;
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    if (QPushButton* def = box->defaultButton())
        seen.defaultButton = def->text();
    QTest::keyClick(box, Qt::Key_Return);
    seen.closedByEnter = !box->isVisible();
    if (!seen.closedByEnter)
        box->done(QMessageBox::Cancel); // never leave a test hanging on a box
    return true;
}

void WhenModalDialog(const std::function<bool(QWidget* dialog)>& handle)
{
    WhenInEventLoop([handle] {
        QWidget* dialog = QApplication::activeModalWidget();
        return dialog && dialog->isVisible() && handle(dialog);
    });
}

void AcceptNextSaveDialog(const QString& path)
{
    WhenModalDialog([path](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog) {
            dialog->selectFile(path);
            // QFileDialog makes accept() protected, while QDialog has it public; the virtual call
            // still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        }
        return dialog != nullptr;
    });
}

void AnswerNextPrintDialog(bool accept)
{
    WhenModalDialog([accept](QWidget* widget) {
        auto* dialog = qobject_cast<QPrintDialog*>(widget);
        if (dialog) {
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        }
        return dialog != nullptr;
    });
}

} // namespace test_support
