#include "tests/support/main_form_fixture.h"

#include "tests/support/event_loop_watch.h"

#include "platform/application_title.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QRegularExpression>
#include <QTest>

namespace test_support {

MainFormFixture::MainFormFixture(Windows windows) : windows_(windows) {}

MainFormFixture::~MainFormFixture() = default;

void MainFormFixture::initTestCase()
{
    platform::SetApplicationTitle(QStringLiteral("Tarvolin"));
}

void MainFormFixture::init()
{
    // A binding that names no handler would only warn at run time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    form_ = std::make_unique<ui::TForm1>();
    ui::Form1 = form_.get();
    if (windows_ == Windows::MainAndAboutBox) {
        // As at start-up: both windows exist before the main one shows.
        aboutBox_ = new ui::TAboutBox(form_.get());
        ui::AboutBox = aboutBox_;
    }
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void MainFormFixture::cleanup()
{
    DestroyWindows();
}

void MainFormFixture::DestroyWindows()
{
    StopEventLoopWatches();
    ui::AboutBox = nullptr;
    aboutBox_ = nullptr;
    ui::Form1 = nullptr;
    form_.reset();
}

} // namespace test_support
