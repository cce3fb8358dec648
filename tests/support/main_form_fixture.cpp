#include "tests/support/main_form_fixture.h"

#include "tests/support/event_loop_watch.h"

#include "platform/application_title.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QRegularExpression>
#include <QTest>

MainFormFixture::MainFormFixture(Windows windows) : windows_(windows) {}

MainFormFixture::~MainFormFixture() = default;

void MainFormFixture::initTestCase()
{
    SetApplicationTitle(QStringLiteral("Tarvolin"));
}

void MainFormFixture::init()
{
    // A binding that names no handler would only warn at run time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    if (windows_ == Windows::MainAndAboutBox) {
        // As at start-up: both windows exist before the main one shows.
        aboutBox_ = new TAboutBox(form_.get());
        AboutBox = aboutBox_;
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
    AboutBox = nullptr;
    aboutBox_ = nullptr;
    Form1 = nullptr;
    form_.reset();
}
