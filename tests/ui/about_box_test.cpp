// The About box: its layout and pictures as drawn, its window, and how it shows, hides
// and takes keys beside the main window that owns it.

#include "tests/support/event_loop_watch.h"
#include "tests/support/main_form_fixture.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/rich_edit.h"
#include "resources/picture_paths.h"
#include "ui/about_box.h"
#include "ui/main_form.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

QImage Picture(const char* path)
{
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
}

// A picture as a pixmap keeps it: premultiplied alpha, as the pixmap stores it.
QImage Premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether two colours agree but for the rounding of blending on different surfaces.
bool Close(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

class AboutBoxTest : public test_support::MainFormFixture {
    Q_OBJECT

public:
    AboutBoxTest() : test_support::MainFormFixture(Windows::MainAndAboutBox) {}

private:
    // Presses About in the main window and waits until the box is the active window
    // (a window that the active one owns already counts as active, so ask the application).
    void PressAbout()
    {
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), aboutBox_);
    }

private slots:
    void layoutMatchesItsTable_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // an empty size: fitted to the text, 13 high
        QTest::addColumn<QString>("content"); // a caption, or the picture's path
        QTest::addColumn<QRect>("pictureRect"); // where a picture is drawn in its box

        const QString window = "AboutBox";
        const QString panel = "Panel1";
        QTest::newRow("Panel1") << window << QRect(0, 0, 281, 181) << "" << QRect();
        QTest::newRow("Image1") << panel << QRect(2, 2, 277, 177) << resources::AboutBackground
                                << QRect(0, 0, 285, 177);
        QTest::newRow("ProgramIcon") << panel << QRect(8, 8, 97, 97) << resources::AboutPortrait << QRect(0, 0, 97, 97);
        QTest::newRow("ProductName") << panel << QRect(120, 8, 0, 0) << "Tarvolin" << QRect();
        QTest::newRow("Version") << panel << QRect(120, 27, 0, 0) << "V1.0" << QRect();
        QTest::newRow("Label1") << panel << QRect(120, 120, 0, 0) << "" << QRect();
        QTest::newRow("Label2") << panel << QRect(120, 139, 0, 0) << "" << QRect();
        QTest::newRow("Image2") << panel << QRect(219, 43, 60, 54) << resources::AboutTile << QRect(0, 0, 48, 48);
        QTest::newRow("OKButton") << window << QRect(102, 185, 75, 25) << "OK" << QRect();
    }

    void layoutMatchesItsTable()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, content);
        QFETCH(QRect, pictureRect);
        aboutBox_->Show();
        QWidget* control = aboutBox_->findChild<QWidget*>(QTest::currentDataTag());
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QVERIFY(control->isVisible());
        QCOMPARE(control->font(), aboutBox_->font());

        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->pos(), geometry.topLeft());
            const QString text = label->text();
            if (!content.isEmpty())
                QCOMPARE(text, content);
            QVERIFY(!text.isEmpty());
            // Fitted to its text, one line high, and inside the panel's picture.
            QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(text));
            QCOMPARE(label->height(), label->fontMetrics().height());
            QVERIFY(label->geometry().right() <= 278);
            return;
        }
        QCOMPARE(control->geometry(), geometry);
        if (auto* image = qobject_cast<platform::TImage*>(control)) {
            QCOMPARE(Premultiplied(image->Picture().toImage()), Premultiplied(Picture(content.toLatin1().constData())));
            QCOMPARE(image->PictureRect(), pictureRect);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), content);
            QVERIFY(button->isDefault());
        }
    }

    void paintingOrderAndTheSpareLabel()
    {
        QStringList order;
        for (QObject* child : aboutBox_->Panel1->children())
            if (child->isWidgetType())
                order << child->objectName();
        QCOMPARE(order,
            (QStringList {"Image1", "ProgramIcon", "ProductName", "Version", "Label1", "Label2", "Image2", "Label4"}));
        aboutBox_->Show();
        QVERIFY(!aboutBox_->Label4->isVisible());
        QVERIFY(aboutBox_->Label4->text().isEmpty());
        QCOMPARE(aboutBox_->Panel1->BevelOuter(), platform::TPanel::Lowered);
        QCOMPARE(aboutBox_->Panel1->BevelInner(), platform::TPanel::Raised);
    }

    // What the box shows, pixel by pixel: the bevels, the background cut at the right, the
    // portrait stretched, the tile blended over the background, and labels without a
    // background of their own.
    void drawsThePicturesOverTheBackground()
    {
        aboutBox_->Show();
        const QImage shot = aboutBox_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shot.size(), QSize(280, 216));

        QImage expected(277, 177, QImage::Format_ARGB32);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, Picture(resources::AboutBackground));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(6, 6, 97, 97), Picture(resources::AboutPortrait));
            painter.drawImage(217, 41, Picture(resources::AboutTile));
        }
        const QImage background = Picture(resources::AboutBackground);

        QList<QRect> labels;
        for (QLabel* label : {aboutBox_->ProductName, aboutBox_->Version, aboutBox_->Label1, aboutBox_->Label2})
            labels << label->geometry().translated(-2, -2);
        int mismatches = 0;
        int labelPixels = 0;
        int labelPixelsShowingBackground = 0;
        for (int y = 0; y < 177; ++y) {
            for (int x = 0; x < 277; ++x) {
                const QRgb seen = shot.pixel(x + 2, y + 2);
                const bool underLabel
                    = std::any_of(labels.begin(), labels.end(), [&](const QRect& r) { return r.contains(x, y); });
                if (!underLabel) {
                    mismatches += !Close(seen, expected.pixel(x, y));
                } else {
                    ++labelPixels;
                    labelPixelsShowingBackground += seen == background.pixel(x, y);
                }
            }
        }
        QCOMPARE(mismatches, 0);
        // Text ink covers a small part of a label; the rest is the picture beneath.
        QVERIFY(labelPixelsShowingBackground > labelPixels / 2);

        // The tile's most transparent part shows the background through it, changed.
        const QImage tile = Picture(resources::AboutTile);
        QVERIFY(qAlpha(tile.pixel(36, 24)) > 0 && qAlpha(tile.pixel(36, 24)) < 255);

        // Outer bevel lowered, inner raised; the panel's 281st column is cut off.
        const QPalette& p = aboutBox_->Panel1->palette();
        const QRgb light = p.color(QPalette::Light).rgb();
        const QRgb dark = p.color(QPalette::Dark).rgb();
        QCOMPARE(shot.pixel(0, 90), dark);
        QCOMPARE(shot.pixel(90, 0), dark);
        QCOMPARE(shot.pixel(1, 90), light);
        QCOMPARE(shot.pixel(90, 1), light);
        QCOMPARE(shot.pixel(90, 180), light);
        QCOMPARE(shot.pixel(90, 179), dark);
        QCOMPARE(shot.pixel(279, 90), dark); // the inner bevel's right column
    }

    // The labels' text reads on the light picture under the system's colours and under a
    // dark colour scheme alike (set before the box is made, as a desktop's scheme is): its
    // ink is clearly darker than the picture beneath it.
    void labelTextReadsOnThePicture_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("the default colours") << false;
        QTest::newRow("a dark colour scheme") << true;
    }

    void labelTextReadsOnThePicture()
    {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        if (dark) {
            QPalette scheme = before;
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
                scheme.setColor(role, QColor(0x35, 0x35, 0x35));
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                scheme.setColor(role, Qt::white);
            QApplication::setPalette(scheme);
        }
        ui::TAboutBox box(nullptr);
        box.Show();
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage background = Picture(resources::AboutBackground);
        for (QLabel* label : {box.ProductName, box.Version, box.Label1, box.Label2}) {
            // The panel lies at the window's corner, the picture 2 pixels inside it.
            const QRect area = label->geometry();
            int ink = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ink += qGray(shot.pixel(x, y)) + 96 < qGray(background.pixel(x - 2, y - 2));
            QVERIFY2(ink >= 10, qPrintable(label->objectName() + QStringLiteral(": %1 dark pixels").arg(ink)));
        }
    }

    void windowProperties()
    {
        QVERIFY(!aboutBox_->isVisible()); // created hidden, and not shown with the main window
        QCOMPARE(aboutBox_->windowTitle(), QStringLiteral("About"));
        QCOMPARE(aboutBox_->parentWidget(), form_.get());
        QVERIFY(aboutBox_->isWindow());
        QCOMPARE(aboutBox_->windowType(), Qt::Dialog);
        const Qt::WindowFlags flags = aboutBox_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(
            !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(aboutBox_->size(), QSize(280, 216));
        QCOMPARE(aboutBox_->minimumSize(), QSize(280, 216));
        QCOMPARE(aboutBox_->maximumSize(), QSize(280, 216));
        QCOMPARE(aboutBox_->palette().color(QPalette::Window), aboutBox_->palette().color(QPalette::Button));
        QVERIFY(!aboutBox_->isModal());
    }

    // MS Sans Serif at 11 pixels when that face can draw; otherwise Tahoma stands in, and
    // either way every text is drawn with the chosen face's own glyphs.
    void windowFont()
    {
        QFont wanted(QStringLiteral("MS Sans Serif"));
        wanted.setPixelSize(11);
        wanted.setStyleStrategy(QFont::NoFontMerging);
        const bool wantedDraws = QFontMetrics(wanted).inFont(QLatin1Char('A'));
        QCOMPARE(aboutBox_->font().family(), wantedDraws ? QStringLiteral("MS Sans Serif") : QStringLiteral("Tahoma"));
        QCOMPARE(aboutBox_->font().pixelSize(), 11);

        QFont own = aboutBox_->font();
        own.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics metrics(own);
        for (const QString& text : {aboutBox_->ProductName->text(), aboutBox_->Version->text(),
                 aboutBox_->Label1->text(), aboutBox_->Label2->text(), aboutBox_->OKButton->text()})
            for (const QChar c : text)
                QVERIFY2(metrics.inFont(c), qPrintable(text));
    }

    void oneBoxAcrossTwoAbouts()
    {
        PressAbout();
        const QPoint placed = aboutBox_->pos();
        // Centred on the work area of the main window's screen, by the outer size.
        QCOMPARE(aboutBox_->frameGeometry().topLeft(),
            platform::TForm::DesktopCentre(form_->screen()->availableGeometry(), aboutBox_->frameGeometry().size()));

        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        PressAbout(); // brought to the front again
        QCOMPARE(form_->findChildren<ui::TAboutBox*>().size(), 1);
        QCOMPARE(aboutBox_->pos(), placed);
        QCOMPARE(QApplication::activeWindow(), aboutBox_);
    }

    void closingHidesAndShowingKeepsThePlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "OK";
        QTest::newRow("title bar close") << "close";
    }

    void closingHidesAndShowingKeepsThePlace()
    {
        QFETCH(QString, how);
        PressAbout();
        aboutBox_->move(aboutBox_->pos() + QPoint(-37, 23)); // as if dragged
        const QPoint dragged = aboutBox_->pos();

        QPointer<ui::TAboutBox> alive(aboutBox_);
        if (how == "OK")
            QTest::mouseClick(aboutBox_->OKButton, Qt::LeftButton);
        else
            QVERIFY(aboutBox_->windowHandle()->close());
        QVERIFY(!aboutBox_->isVisible());
        QVERIFY(alive);
        QVERIFY(form_->isVisible());

        PressAbout();
        QCOMPARE(aboutBox_->pos(), dragged);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("atWindow"); // sent to the window rather than the focus
        QTest::addColumn<bool>("hides");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("Escape at the window") << int(Qt::Key_Escape) << true << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Return at the window") << int(Qt::Key_Return) << true << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << false << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, atWindow);
        QFETCH(bool, hides);
        PressAbout();
        QCOMPARE(QApplication::focusWidget(), aboutBox_->OKButton);
        int clicks = 0;
        connect(aboutBox_->OKButton, &QPushButton::clicked, this, [&clicks] { ++clicks; });

        QWidget* target = atWindow ? static_cast<QWidget*>(aboutBox_) : QApplication::focusWidget();
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(clicks, hides ? 1 : 0);
        QCOMPARE(aboutBox_->isVisible(), !hides);
        if (!hides)
            QCOMPARE(QApplication::focusWidget(), aboutBox_->OKButton);
    }

    void okHoldsTheFocusWheneverShown()
    {
        for (int showing = 0; showing < 2; ++showing) {
            PressAbout();
            QCOMPARE(QApplication::focusWidget(), aboutBox_->OKButton);
            // Clicking the pictures or labels does not take it away.
            QTest::mouseClick(aboutBox_->ProgramIcon, Qt::LeftButton);
            QTest::mouseClick(aboutBox_->Label1, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), aboutBox_->OKButton);
            QTest::keyClick(aboutBox_->OKButton, Qt::Key_Return);
            QVERIFY(!aboutBox_->isVisible());
        }
    }

    void mainWindowStaysUsableWithTheBoxOpen()
    {
        PressAbout();
        QVERIFY(!QApplication::activeModalWidget());
        QTest::mouseClick(form_->Button1, Qt::LeftButton); // Compute
        QVERIFY(form_->RESolution->GetTextLen() > 0);
        QTest::mouseClick(form_->Button6, Qt::LeftButton); // Clear
        QCOMPARE(form_->RESolution->GetTextLen(), 0);
        QVERIFY(aboutBox_->isVisible());
    }

    // Through the application object, as the program starts: the box is owned by the main
    // window, and Exit with the box open ends the run normally, destroying both.
    void exitWithTheBoxOpenEndsTheProgram()
    {
        DestroyWindows(); // this test builds its own windows
        int argc = 1;
        char arg0[] = "tarvolin";
        char* argv[] = {arg0, nullptr};

        bool owned = false;
        bool boxWasOpen = false;
        test_support::EventLoopWatch watch;
        watch.Start([&] {
            if (!ui::Form1 || !ui::AboutBox)
                return false;
            if (!ui::AboutBox->isVisible()) {
                if (QApplication::activeWindow() == ui::Form1) {
                    owned = ui::AboutBox->parentWidget() == ui::Form1;
                    QTest::mouseClick(ui::Form1->Button3, Qt::LeftButton); // About
                }
                return false;
            }
            if (QApplication::activeWindow() != ui::AboutBox)
                return false;
            boxWasOpen = true;
            QTest::mouseClick(ui::Form1->Button2, Qt::LeftButton); // Exit
            return true;
        });
        const int status = platform::RunApplication(argc, argv, ui::StartUp);
        QCOMPARE(status, 0);
        QVERIFY(owned);
        QVERIFY(boxWasOpen);
        QCOMPARE(ui::Form1, nullptr);
        QCOMPARE(ui::AboutBox, nullptr);
    }

    void hiddenWhileTheMainWindowIsMinimized()
    {
        PressAbout();
        const QPoint placed = aboutBox_->pos();
        form_->showMinimized();
        QVERIFY(!aboutBox_->isVisible());
        form_->showNormal();
        QVERIFY(aboutBox_->isVisible());
        QCOMPARE(aboutBox_->pos(), placed);

        // A box closed before the main window is minimized stays closed on restore.
        aboutBox_->OKButtonClick();
        form_->showMinimized();
        form_->showNormal();
        QVERIFY(!aboutBox_->isVisible());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
