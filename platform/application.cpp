/*
 * Starts the GUI, keeps the program's windows and carries a run from start-up to its exit status.
 * RunApplication builds a TApplication on its stack and calls startUp, whose windows reach Adopt
 * through CreateForm. Run then shows the main window and enters the event loop. Leaving
 * RunApplication by any path destroys the application object and its windows.
 */
#include "platform/application.h"

#include "platform/application_title.h"
#include "platform/fonts.h"
#include "platform/handler_guard.h"
#include "textview/rich_text_view_accessible.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
{
    if (!QApplication::instance())
        ownedApplication_ = std::make_unique<QApplication>(argc, argv);
    LoadProgramFaces();
    // Closing the main window ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Screen readers see the result pane as an editable text.
    textview::InstallRichTextViewAccessibleFactory();
    Application = this;
}

// ownedApplication_ is a member, so the QApplication goes only after this body has deleted the
// windows, which need it.
TApplication::~TApplication()
{
    // Owned windows go with the main window; the others are deleted here.
    for (QWidget* form : otherForms_)
        delete form;
    delete mainForm_;
    for (const auto& clear : references_)
        clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::SetTitle(const QString& title)
{
    SetApplicationTitle(title);
}

void TApplication::Adopt(QWidget* form)
{
    if (!mainForm_) {
        mainForm_ = form;
        form->setAttribute(Qt::WA_QuitOnClose, false);
    } else if (!form->parent()) {
        // A form with a parent is deleted by that parent; listing it here too would delete it
        // twice.
        otherForms_.push_back(form);
    }
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->show();
    return QApplication::exec();
}

namespace {

void ShowFatalError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), message);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

} // namespace

int RunApplication(int& argc, char** argv, const std::function<void()>& startUp)
{
    TApplication application(argc, argv);
    try {
        startUp();
    } catch (const std::exception& error) {
        // application is still alive here, so the box has a QApplication to run on.
        ShowFatalError(InnermostErrorMessage(error));
        return 1;
    } catch (...) {
        ShowFatalError(QStringLiteral("An unexpected error occurred during start-up"));
        return 1;
    }
    return application.Run();
}

} // namespace platform
