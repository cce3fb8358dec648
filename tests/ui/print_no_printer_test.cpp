// Print on a system that offers no printer: the command fails before any dialog shows, through
// the general error report. Run with CUPS_SERVER pointing at a socket nobody serves.

#include "tests/support/main_form_fixture.h"
#include "tests/support/modal_box_driver.h"

#include "ui/main_form.h"

#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

class PrintNoPrinterTest : public test_support::MainFormFixture {
    Q_OBJECT

private slots:
    void printFailsBeforeAnyDialog()
    {
        bool dialogShown = false;
        test_support::WhenModalDialog([&dialogShown](QWidget* widget) {
            auto* dialog = qobject_cast<QPrintDialog*>(widget);
            if (dialog) {
                dialogShown = true;
                dialog->reject();
            }
            return dialog != nullptr;
        });
        test_support::ModalBoxDriver boxes;
        boxes.Arm();
        QTest::mouseClick(form_->Button5, Qt::LeftButton);
        QVERIFY(boxes.Disarm());

        QVERIFY(!dialogShown);
        QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.text, QStringLiteral("There is no printer installed."));
        QCOMPARE(boxes.seen.title, QStringLiteral("Tarvolin"));
    }
};

QTEST_MAIN(PrintNoPrinterTest)
#include "print_no_printer_test.moc"
