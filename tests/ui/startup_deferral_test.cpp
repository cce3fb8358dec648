// What building the windows at start-up leaves for later: the About box is built, hidden, with
// none of its pictures decoded, so no picture decoder is even loaded before the main window
// first shows; the box's first showing decodes and draws them.
//
// Its own program: whether a decoder is loaded is a fact about the whole process, which any
// earlier test that draws a picture would settle.

#include "platform/image.h"
#include "resources/picture_paths.h"
#include "tests/support/loaded_library.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace {

// Whether Qt's JPEG decoder (an image format plugin) is loaded into this process.
bool JpegDecoderLoaded()
{
    return test_support::LibraryLoaded(QStringLiteral("qjpeg"));
}

} // namespace

class StartupDeferralTest : public QObject {
    Q_OBJECT

private slots:
    void aboutBoxPicturesWaitForItsFirstShowing()
    {
        QVERIFY(!JpegDecoderLoaded());
        // As at start-up: both windows are built before anything shows.
        auto form = std::make_unique<ui::TForm1>();
        auto* box = new ui::TAboutBox(form.get());
        const QList<platform::TImage*> images = box->findChildren<platform::TImage*>();
        QCOMPARE(images.size(), 3);
        for (const platform::TImage* image : images) {
            QVERIFY2(!image->PictureFile().isEmpty(), qPrintable(image->objectName()));
            QVERIFY2(!image->PictureDecoded(), qPrintable(image->objectName()));
        }
        QVERIFY(!JpegDecoderLoaded());

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        box->Show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Painting the box is what reads them.
        for (const platform::TImage* image : images)
            QTRY_VERIFY2(image->PictureDecoded(), qPrintable(image->objectName()));
        QVERIFY(JpegDecoderLoaded());
        QCOMPARE(box->ProgramIcon->PictureFile(), QString::fromLatin1(resources::AboutPortrait));
        QCOMPARE(box->ProgramIcon->Picture().size(), QSize(72, 72));
        QCOMPARE(box->Image1->Picture().size(), QSize(285, 177));
        QCOMPARE(box->Image2->Picture().size(), QSize(48, 48));
    }
};

QTEST_MAIN(StartupDeferralTest)
#include "startup_deferral_test.moc"
