#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QWidget;

namespace platform {

// The application object: owns the windows for the whole run and runs the message loop.
class TApplication {
public:
    // Initialises the GUI; an application object that already exists (in tests) is reused.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // When set, the main window carries the taskbar entry and owns every later window.
    bool MainFormOnTaskBar = false;

    void SetTitle(const QString& title);

    // Creates a window and stores it in reference. The first window created becomes the
    // main window; later ones are owned by it when MainFormOnTaskBar is set.
    template <typename Form>
    void CreateForm(Form*& reference)
    {
        auto* form = new Form(mainForm_ && MainFormOnTaskBar ? mainForm_ : nullptr);
        reference = form;
        references_.push_back([&reference] { reference = nullptr; });
        Adopt(form);
    }

    // Shows the main window and takes events until it is closed; returns the exit status.
    int Run();

private:
    void Adopt(QWidget* form);

    std::unique_ptr<QApplication> ownedApplication_;
    QWidget* mainForm_ = nullptr;
    std::vector<QWidget*> otherForms_;
    // Clear the program-wide references when the windows are destroyed.
    std::vector<std::function<void()>> references_;
};

// The application object of the running program, set while it exists.
extern TApplication* Application;

// Runs the program: creates the application object, calls startUp (which creates the
// windows) and runs the message loop. An error during start-up is shown in a fatal
// "Application Error" box and the result is 1, without the main window ever showing.
int RunApplication(int& argc, char** argv, const std::function<void()>& startUp);

} // namespace platform
