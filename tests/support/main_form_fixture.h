#pragma once

#include <QObject>

#include <memory>

namespace ui {
class TAboutBox;
class TForm1;
} // namespace ui

namespace test_support {

// Base of the test classes that drive the main window: before each test it builds a fresh
// main window (and, where asked, the About box it owns, as at start-up), shows it and waits
// until it is active; after each test it destroys them. Building a window must not warn
// about a connection.
class MainFormFixture : public QObject {
    Q_OBJECT

public:
    enum class Windows { MainOnly, MainAndAboutBox };

protected:
    explicit MainFormFixture(Windows windows = Windows::MainOnly);
    ~MainFormFixture() override;

    // Destroys the windows now (a test that builds its own calls it first).
    void DestroyWindows();

    std::unique_ptr<ui::TForm1> form_;
    ui::TAboutBox* aboutBox_ = nullptr; // owned by form_

protected slots:
    // A test class with a set-up of its own calls this one first.
    void initTestCase();
    void init();
    void cleanup();

private:
    Windows windows_;
};

} // namespace test_support
