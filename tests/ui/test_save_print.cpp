// Save and Print driven through their real dialogs: Qt's file dialog, Qt's print dialog
// over a real CUPS queue (started by tools/start-print-spooler.sh), and the boxes.

#include "modal_box_driver.h"

#include "platform/application_title.h"
#include "platform/printer.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The plain text of an RTF file as a real reader gives it back.
QString RtfText(const QString& path)
{
    return Run("unrtf", {"--text", "--nopict", path});
}

// Lowers the file-size limit while it lives (0 leaves it alone); writes past it fail with
// EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (active_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            signal(SIGXFSZ, oldHandler_);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    sighandler_t oldHandler_ = SIG_DFL;
    bool active_ = false;
};

// What one showing of the save dialog saw, and what the test answered.
struct SaveDialogSeen {
    bool shown = false;
    QString fileNameBox;
    QString directory;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite = true;
};

// Drives the next save dialog: records it, then types name (and presses Enter) or cancels.
void AnswerSaveDialog(SaveDialogSeen& seen, const QString& name)
{
    WhenModalDialog([&seen, name](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog)
            return false;
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        seen.shown = true;
        seen.fileNameBox = box ? box->text() : QString();
        seen.directory = dialog->directory().absolutePath();
        seen.nameFilters = dialog->nameFilters();
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty() || !box) {
            dialog->reject();
        } else {
            // Typed as a user would, into the focused name box of the active dialog (without
            // the focus, the dialog rewrites the box from its file list).
            QApplication::setActiveWindow(dialog);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
            if (dialog->isVisible()) // Return only closed the name completer's popup
                QTest::keyClick(box, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject(); // never leave a test hanging on the dialog
        }
        return true;
    });
}

} // namespace

class SavePrintTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    ModalBoxDriver boxes;
    QTemporaryDir dir;

    // Clicks Save with the dialog answered by name ("" cancels); returns the box shown, if any.
    ModalBoxDriver::Seen Save(SaveDialogSeen& seen, const QString& name)
    {
        AnswerSaveDialog(seen, name);
        boxes.Arm();
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        boxes.Disarm();
        return boxes.seen;
    }

    void FillPane()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTextCursor cursor = form->RESolution->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromUtf8("user wrote: {x} \\ \u00e9\u20ac"));
    }

private slots:
    void initTestCase()
    {
        SetApplicationTitle(QStringLiteral("Tarvolin"));
        QVERIFY(dir.isValid());
        // The save dialog is Qt's own: no desktop theme may bring in a native one.
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"));
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void saveDialogNamesAndFiles()
    {
        FillPane();
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);

        // Cancel: nothing written, nothing shown, no name kept.
        SaveDialogSeen first;
        QVERIFY(!Save(first, "").shown);
        QVERIFY(first.shown);
        QCOMPARE(first.fileNameBox, QString());
        QCOMPARE(first.nameFilters, QStringList {"Rich Text File (RTF) (*.rtf)"});
        QCOMPARE(first.defaultSuffix, QStringLiteral("rtf"));
        QVERIFY(!first.confirmsOverwrite);
        QCOMPARE(form->SaveDialog1.FileName, QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);

        // A name without extension gets the default one; the file is RTF with the pane's text.
        SaveDialogSeen second;
        QVERIFY(!Save(second, dir.filePath("report")).shown);
        const QString report = dir.filePath("report.rtf");
        QCOMPARE(form->SaveDialog1.FileName, report);
        QVERIFY(ReadFile(report).startsWith("{\\rtf1"));
        const QString text = RtfText(report);
        QVERIFY2(text.contains("1, 2, 3, 5, 8."), qPrintable(text));
        QVERIFY2(text.contains("user wrote: {x} \\"), qPrintable(text));

        // The next showing is pre-filled with the name confirmed last; cancelling keeps it.
        SaveDialogSeen third;
        QVERIFY(!Save(third, "").shown);
        QCOMPARE(third.fileNameBox, QStringLiteral("report.rtf"));
        QCOMPARE(third.directory, QDir(dir.path()).absolutePath());
        QCOMPARE(form->SaveDialog1.FileName, report);

        // Another extension: RTF all the same.
        SaveDialogSeen fourth;
        QVERIFY(!Save(fourth, dir.filePath("notes.txt")).shown);
        QCOMPARE(form->SaveDialog1.FileName, dir.filePath("notes.txt"));
        QVERIFY(ReadFile(dir.filePath("notes.txt")).startsWith("{\\rtf1"));
    }

    void existingFileIsReplacedWithoutQuestion()
    {
        FillPane();
        const QString path = dir.filePath("existing.rtf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents that are longer than nothing");
        }
        SaveDialogSeen seen;
        QVERIFY(!Save(seen, path).shown); // no overwrite question, no box
        QVERIFY(ReadFile(path).startsWith("{\\rtf1"));
        QVERIFY(!ReadFile(path).contains("old contents"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({"existing*"}, QDir::Files), QStringList {"existing.rtf"});
    }

    void failuresShowTheUnableToSaveBox_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder that does not exist") << QStringLiteral("/no-such-folder/tarvolin/x.rtf");
        // An existing file and a write that fails part-way (as on a full disk): a file-size
        // limit stops the write whoever runs the test, root included.
        QTest::newRow("write fails part-way") << QStringLiteral("existing.rtf");
    }

    void failuresShowTheUnableToSaveBox()
    {
        QFETCH(QString, path);
        FillPane();
        const bool limitWrites = QFileInfo(path).isRelative();
        if (limitWrites) {
            QVERIFY(QDir(dir.path()).mkpath("limited"));
            path = dir.filePath("limited/" + path);
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const QByteArray before = ReadFile(path);
        FileSizeLimit limit(limitWrites ? 64 : 0);
        SaveDialogSeen seen;
        const ModalBoxDriver::Seen box = Save(seen, path);
        QVERIFY(box.shown);
        QCOMPARE(box.text, QStringLiteral("Unable to save: ") + path);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.title, QStringLiteral("Tarvolin"));
        QCOMPARE(form->SaveDialog1.FileName, path); // kept for the next Save
        QCOMPARE(ReadFile(path), before);
        // Nothing else is left beside the file: no temporary, no half document.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), limitWrites ? 1 : 0);
    }

    void printThroughTheSpooler()
    {
        // A pane of several pages: ten blocks.
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        const QString paneText = form->RESolution->toPlainText();

        QVERIFY2(Run("lpstat", {"-r"}).contains("is running"), "the CUPS daemon is not running");
        const QStringList jobsBefore
            = Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"}).split('\n', Qt::SkipEmptyParts);

        QString printerName;
        bool collateAtFirstUse = true;
        bool offersPageRange = true, offersSelection = true, offersFile = true;
        bool secondPrintTried = false;
        WhenModalDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QPrintDialog*>(widget);
            if (!dialog)
                return false;
            printerName = dialog->printer()->printerName();
            collateAtFirstUse = dialog->printer()->collateCopies();
            offersPageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            offersSelection = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            offersFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            auto* copies = dialog->findChild<QSpinBox*>("copies");
            if (copies)
                copies->setValue(3);
            // While the job is being sent: Clear the pane and try a second Print.
            QTimer::singleShot(0, form.get(), [this, &secondPrintTried] {
                secondPrintTried = true;
                QTest::mouseClick(form->Button6, Qt::LeftButton);
                WhenModalDialog([](QWidget* second) {
                    if (auto* d = qobject_cast<QPrintDialog*>(second)) {
                        d->accept();
                        return true;
                    }
                    return false;
                });
                QTest::mouseClick(form->Button5, Qt::LeftButton);
            });
            dialog->accept();
            return true;
        });
        boxes.Arm();
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        boxes.Disarm();

        QCOMPARE(printerName, QStringLiteral("TarvolinPDF"));
        QVERIFY(!collateAtFirstUse);
        QVERIFY(!offersPageRange && !offersSelection && !offersFile);
        QVERIFY(secondPrintTried);
        // The second Print was refused through the error report; the first job went on.
        QVERIFY(boxes.seen.shown);
        QCOMPARE(boxes.seen.icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.text, QStringLiteral("A print job on \"TarvolinPDF\" is still being sent."));
        QCOMPARE(form->RESolution->GetTextLen(), 0); // Clear worked meanwhile
        QCOMPARE(Printer().copyCount(), 3);

        // Exactly one new job: find it, and wait for the spooler to finish it.
        QString jobId;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QStringList jobs
                    = Run("lpstat", {"-W", "completed", "-o", "TarvolinPDF"}).split('\n', Qt::SkipEmptyParts);
                for (const QString& line : jobs) {
                    const QString id = line.section(' ', 0, 0);
                    if (!jobsBefore.join('\n').contains(id + ' '))
                        jobId = id.section('-', -1);
                }
                return !jobId.isEmpty();
            }(),
            60000);
        const QString attributes = Run("ipptool",
            {"-d", "job_id=" + jobId, "ipp://localhost/printers/TarvolinPDF", QFINDTESTDATA("job_attributes.test")});
        QVERIFY2(
            attributes.contains(QRegularExpression("Fibonacci Sequence\\s+3\\s+completed")), qPrintable(attributes));

        // The spooler's PDF holds every page once, with the pane as it was when the job began.
        const QStringList outputs = QDir(QDir::homePath() + "/PDF").entryList({"*job_" + jobId + ".pdf"}, QDir::Files);
        QCOMPARE(outputs.size(), 1);
        const QString pdf = QDir::homePath() + "/PDF/" + outputs.first();
        // The spooler's filters re-encode the fonts (pdftotext then gives other characters for
        // the glyphs, consistently): compare the lines' shapes, not their letters.
        QStringList printed;
        const QString text = Run("pdftotext", {pdf, "-"});
        for (QString line : text.split('\n')) {
            line = line.remove('\f').trimmed();
            if (!line.isEmpty())
                printed << line;
        }
        QStringList paneLines;
        for (const QString& line : paneText.split('\n'))
            if (!line.trimmed().isEmpty())
                paneLines << line;
        QCOMPARE(printed.size(), paneLines.size()); // every line once: no page twice, none lost
        QCOMPARE(printed.count(printed.first()), 10); // the block heading, once per block
        const int pages = Run("pdfinfo", {pdf}).section("Pages:", 1).section('\n', 0, 0).trimmed().toInt();
        QVERIFY2(pages >= 2, "ten blocks should need more than one page");
        QCOMPARE(text.count('\f'), pages);
    }

    void cancelledPrintSendsNothing()
    {
        const QString before = Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"});
        WhenModalDialog([](QWidget* widget) {
            auto* dialog = qobject_cast<QPrintDialog*>(widget);
            if (dialog)
                dialog->reject();
            return dialog != nullptr;
        });
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        QCOMPARE(Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"}), before);
        QCOMPARE(Printer().printerName(), QStringLiteral("TarvolinPDF"));
    }
};

QTEST_MAIN(SavePrintTest)
#include "test_save_print.moc"
