// The About box: its layout and pictures as drawn, its window, and how it shows, hides
// and takes keys beside the main window that owns it.

#include "platform/application.h"
#include "platform/application_title.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/rich_edit.h"
#include "resources/picture_paths.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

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

class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    TAboutBox* box = nullptr;

    // Presses About in the main window and waits until the box is the active window
    // (a window that the active one owns already counts as active, so ask the application).
    void PressAbout()
    {
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), box);
    }

private slots:
    void initTestCase() { SetApplicationTitle(QStringLiteral("Tarvolin")); }

    void init()
    {
        // A binding of the layout that names no slot would only warn at run time.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
        // As at start-up: both windows exist before the main one shows.
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        box = new TAboutBox(form.get());
        AboutBox = box;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        AboutBox = nullptr;
        Form1 = nullptr;
        form.reset();
    }

    void layoutMatchesItsTable_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // an empty size: fitted to the text, 13 high
        QTest::addColumn<QString>("content"); // a caption, or the picture's path
        QTest::addColumn<QRect>("pictureRect"); // where a picture is drawn in its box

        const QString window = "AboutBox";
        const QString panel = "Panel1";
        QTest::newRow("Panel1") << window << QRect(0, 0, 281, 181) << "" << QRect();
        QTest::newRow("Image1") << panel << QRect(2, 2, 277, 177) << tarvolin::pictures::aboutBackground
                                << QRect(0, 0, 285, 177);
        QTest::newRow("ProgramIcon") << panel << QRect(8, 8, 97, 97) << tarvolin::pictures::aboutPortrait
                                     << QRect(0, 0, 97, 97);
        QTest::newRow("ProductName") << panel << QRect(120, 8, 0, 0) << "Tarvolin" << QRect();
        QTest::newRow("Version") << panel << QRect(120, 27, 0, 0) << "V1.0" << QRect();
        QTest::newRow("Label1") << panel << QRect(120, 120, 0, 0) << "" << QRect();
        QTest::newRow("Label2") << panel << QRect(120, 139, 0, 0) << "" << QRect();
        QTest::newRow("Image2") << panel << QRect(219, 43, 60, 54) << tarvolin::pictures::aboutTile
                                << QRect(0, 0, 48, 48);
        QTest::newRow("OKButton") << window << QRect(102, 185, 75, 25) << "OK" << QRect();
    }

    void layoutMatchesItsTable()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, content);
        QFETCH(QRect, pictureRect);
        box->Show();
        QWidget* control = box->findChild<QWidget*>(QTest::currentDataTag());
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QVERIFY(control->isVisible());
        QCOMPARE(control->font(), box->font());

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
        if (auto* image = qobject_cast<TImage*>(control)) {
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
        for (QObject* child : box->Panel1->children())
            if (child->isWidgetType())
                order << child->objectName();
        QCOMPARE(order,
            (QStringList {"Image1", "ProgramIcon", "ProductName", "Version", "Label1", "Label2", "Image2", "Label4"}));
        box->Show();
        QVERIFY(!box->Label4->isVisible());
        QVERIFY(box->Label4->text().isEmpty());
        QCOMPARE(box->Panel1->BevelOuter(), TPanel::Lowered);
        QCOMPARE(box->Panel1->BevelInner(), TPanel::Raised);
    }

    // What the box shows, pixel by pixel: the bevels, the background cut at the right, the
    // portrait stretched, the tile blended over the background, and labels without a
    // background of their own.
    void drawsThePicturesOverTheBackground()
    {
        box->Show();
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shot.size(), QSize(280, 216));

        QImage expected(277, 177, QImage::Format_ARGB32);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, Picture(tarvolin::pictures::aboutBackground));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(6, 6, 97, 97), Picture(tarvolin::pictures::aboutPortrait));
            painter.drawImage(217, 41, Picture(tarvolin::pictures::aboutTile));
        }
        const QImage background = Picture(tarvolin::pictures::aboutBackground);

        QList<QRect> labels;
        for (QLabel* label : {box->ProductName, box->Version, box->Label1, box->Label2})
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
        const QImage tile = Picture(tarvolin::pictures::aboutTile);
        QVERIFY(qAlpha(tile.pixel(36, 24)) > 0 && qAlpha(tile.pixel(36, 24)) < 255);

        // Outer bevel lowered, inner raised; the panel's 281st column is cut off.
        const QPalette& p = box->Panel1->palette();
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

    void windowProperties()
    {
        QVERIFY(!box->isVisible()); // created hidden, and not shown with the main window
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->parentWidget(), form.get());
        QVERIFY(box->isWindow());
        QCOMPARE(box->windowType(), Qt::Dialog);
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(
            !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(box->size(), QSize(280, 216));
        QCOMPARE(box->minimumSize(), QSize(280, 216));
        QCOMPARE(box->maximumSize(), QSize(280, 216));
        QCOMPARE(box->palette().color(QPalette::Window), box->palette().color(QPalette::Button));
        QVERIFY(!box->isModal());
    }

    // MS Sans Serif at 11 pixels when that face can draw; otherwise Tahoma stands in, and
    // either way every text is drawn with the chosen face's own glyphs.
    void windowFont()
    {
        QFont wanted(QStringLiteral("MS Sans Serif"));
        wanted.setPixelSize(11);
        wanted.setStyleStrategy(QFont::NoFontMerging);
        const bool wantedDraws = QFontMetrics(wanted).inFont(QLatin1Char('A'));
        QCOMPARE(box->font().family(), wantedDraws ? QStringLiteral("MS Sans Serif") : QStringLiteral("Tahoma"));
        QCOMPARE(box->font().pixelSize(), 11);

        QFont own = box->font();
        own.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics metrics(own);
        for (const QString& text : {box->ProductName->text(), box->Version->text(), box->Label1->text(),
                 box->Label2->text(), box->OKButton->text()})
            for (const QChar c : text)
                QVERIFY2(metrics.inFont(c), qPrintable(text));
    }

    void oneBoxAcrossTwoAbouts()
    {
        PressAbout();
        const QPoint placed = box->pos();
        // Centred on the work area of the main window's screen, by the outer size.
        QCOMPARE(box->frameGeometry().topLeft(),
            TForm::DesktopCentre(form->screen()->availableGeometry(), box->frameGeometry().size()));

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        PressAbout(); // brought to the front again
        QCOMPARE(form->findChildren<TAboutBox*>().size(), 1);
        QCOMPARE(box->pos(), placed);
        QCOMPARE(QApplication::activeWindow(), box);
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
        box->move(box->pos() + QPoint(-37, 23)); // as if dragged
        const QPoint dragged = box->pos();

        QPointer<TAboutBox> alive(box);
        if (how == "OK")
            QTest::mouseClick(box->OKButton, Qt::LeftButton);
        else
            QVERIFY(box->windowHandle()->close());
        QVERIFY(!box->isVisible());
        QVERIFY(alive);
        QVERIFY(form->isVisible());

        PressAbout();
        QCOMPARE(box->pos(), dragged);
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
        QCOMPARE(QApplication::focusWidget(), box->OKButton);
        int clicks = 0;
        connect(box->OKButton, &QPushButton::clicked, this, [&clicks] { ++clicks; });

        QWidget* target = atWindow ? static_cast<QWidget*>(box) : QApplication::focusWidget();
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(clicks, hides ? 1 : 0);
        QCOMPARE(box->isVisible(), !hides);
        if (!hides)
            QCOMPARE(QApplication::focusWidget(), box->OKButton);
    }

    void okHoldsTheFocusWheneverShown()
    {
        for (int showing = 0; showing < 2; ++showing) {
            PressAbout();
            QCOMPARE(QApplication::focusWidget(), box->OKButton);
            // Clicking the pictures or labels does not take it away.
            QTest::mouseClick(box->ProgramIcon, Qt::LeftButton);
            QTest::mouseClick(box->Label1, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), box->OKButton);
            QTest::keyClick(box->OKButton, Qt::Key_Return);
            QVERIFY(!box->isVisible());
        }
    }

    void mainWindowStaysUsableWithTheBoxOpen()
    {
        PressAbout();
        QVERIFY(!QApplication::activeModalWidget());
        QTest::mouseClick(form->Button1, Qt::LeftButton); // Compute
        QVERIFY(form->RESolution->GetTextLen() > 0);
        QTest::mouseClick(form->Button6, Qt::LeftButton); // Clear
        QCOMPARE(form->RESolution->GetTextLen(), 0);
        QVERIFY(box->isVisible());
    }

    // Through the application object, as the program starts: the box is owned by the main
    // window, and Exit with the box open ends the run normally, destroying both.
    void exitWithTheBoxOpenEndsTheProgram()
    {
        cleanup(); // this test builds its own windows
        int argc = 1;
        char arg0[] = "tarvolin";
        char* argv[] = {arg0, nullptr};

        bool owned = false;
        bool boxWasOpen = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!Form1 || !AboutBox)
                return;
            if (!AboutBox->isVisible()) {
                if (QApplication::activeWindow() == Form1) {
                    owned = AboutBox->parentWidget() == Form1;
                    QTest::mouseClick(Form1->Button3, Qt::LeftButton); // About
                }
                return;
            }
            if (QApplication::activeWindow() != AboutBox)
                return;
            poll.stop();
            boxWasOpen = true;
            QTest::mouseClick(Form1->Button2, Qt::LeftButton); // Exit
        });
        poll.start();
        const int status = RunApplication(argc, argv, [] {
            Application->MainFormOnTaskBar = true;
            Application->SetTitle(QStringLiteral("Tarvolin"));
            Application->CreateForm(Form1);
            Application->CreateForm(AboutBox);
        });
        QCOMPARE(status, 0);
        QVERIFY(owned);
        QVERIFY(boxWasOpen);
        QCOMPARE(Form1, nullptr);
        QCOMPARE(AboutBox, nullptr);
    }

    void hiddenWhileTheMainWindowIsMinimized()
    {
        PressAbout();
        const QPoint placed = box->pos();
        form->showMinimized();
        QVERIFY(!box->isVisible());
        form->showNormal();
        QVERIFY(box->isVisible());
        QCOMPARE(box->pos(), placed);

        // A box closed before the main window is minimized stays closed on restore.
        box->OKButtonClick();
        form->showMinimized();
        form->showNormal();
        QVERIFY(!box->isVisible());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
