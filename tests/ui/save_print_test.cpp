// Save and Print driven through their real dialogs: Qt's file dialog, Qt's print dialog
// over a real CUPS queue (started by tools/start-print-spooler.sh), and the boxes_.

#include "tests/support/external_tool.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/modal_box_driver.h"
#include "tests/support/pdf_words.h"
#include "tests/support/print_spooler.h"
#include "tests/support/progress_watch.h"
#include "tests/support/read_file.h"

#include "platform/long_work.h"
#include "platform/printer.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// What a tool wrote to its standard output, whatever its exit status.
QString Run(const QString& program, const QStringList& arguments)
{
    return QString::fromUtf8(test_support::RunTool(program, arguments).output);
}

// Gives the file to a user and group, by name; false when that fails (it needs root).
bool ChangeOwner(const QString& path, const char* user, const char* group)
{
    const passwd* owner = ::getpwnam(user);
    const struct group* ownerGroup = ::getgrnam(group);
    return owner && ownerGroup && ::chown(QFile::encodeName(path).constData(), owner->pw_uid, ownerGroup->gr_gid) == 0;
}

// The plain text of an RTF file as a real reader gives it back.
QString RtfText(const QString& path)
{
    return Run("unrtf", {"--text", "--nopict", path});
}

// What one showing of the save dialog saw, and what the test answered.
struct SaveDialogSeen {
    bool shown = false;
    QString fileNameBox;
    QString directory;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite = true;
    bool busyCursor = false;
};

// Drives the next save dialog: records it, then types name (and presses Enter) or cancels.
void AnswerSaveDialog(SaveDialogSeen& seen, const QString& name)
{
    test_support::WhenModalDialog([&seen, name](QWidget* widget) {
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
        seen.busyCursor = QApplication::overrideCursor() != nullptr;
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

class SavePrintTest : public test_support::MainFormFixture {
    Q_OBJECT

private:
    test_support::ModalBoxDriver boxes_;
    QTemporaryDir dir_;

    // Clicks Save with the dialog answered by name ("" cancels); returns the box shown, if any.
    test_support::ModalBoxDriver::Seen Save(SaveDialogSeen& seen, const QString& name)
    {
        AnswerSaveDialog(seen, name);
        boxes_.Arm();
        QTest::mouseClick(form_->Button4, Qt::LeftButton);
        boxes_.Disarm();
        return boxes_.seen;
    }

    void FillPane()
    {
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        platform::TRichEdit& pane = *form_->RESolution;
        pane.SetPosition(pane.GetTextLen());
        pane.InsertText(QString::fromUtf8("user wrote: {x} \\ \u00e9\u20ac"), pane.CharFormatAt(pane.Position()));
    }

private slots:
    void initTestCase()
    {
        test_support::MainFormFixture::initTestCase();
        QVERIFY(dir_.isValid());
        // The save dialog is Qt's own: no desktop theme may bring in a native one.
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"));
    }

    void saveDialogNamesAndFiles()
    {
        FillPane();
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files);

        // Cancel: nothing written, nothing shown, no name kept.
        SaveDialogSeen first;
        QVERIFY(!Save(first, "").shown);
        QVERIFY(first.shown);
        QCOMPARE(first.fileNameBox, QString());
        QCOMPARE(first.nameFilters, QStringList {"Rich Text File (RTF) (*.rtf)"});
        QCOMPARE(first.defaultSuffix, QStringLiteral("rtf"));
        QVERIFY(!first.confirmsOverwrite);
        QCOMPARE(form_->SaveDialog1.FileName, QString());
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before);

        // A name without extension gets the default one; the file is RTF with the pane's text.
        SaveDialogSeen second;
        QVERIFY(!Save(second, dir_.filePath("report")).shown);
        const QString report = dir_.filePath("report.rtf");
        QCOMPARE(form_->SaveDialog1.FileName, report);
        QVERIFY(test_support::ReadFile(report).startsWith("{\\rtf1"));
        const QString text = RtfText(report);
        QVERIFY2(text.contains("1, 2, 3, 5, 8."), qPrintable(text));
        QVERIFY2(text.contains("user wrote: {x} \\"), qPrintable(text));
        // unrtf --text shows the fallbacks: é and € as their code page 1252 characters (€ as the
        // low byte of its code point), not as '?'.
        const QByteArray shown = test_support::RunTool("unrtf", {"--text", "--nopict", report}).output;
        QVERIFY2(shown.contains("user wrote: {x} \\ \xe9\xac"), shown.constData());

        // The next showing is pre-filled with the name confirmed last; cancelling keeps it.
        SaveDialogSeen third;
        QVERIFY(!Save(third, "").shown);
        QCOMPARE(third.fileNameBox, QStringLiteral("report.rtf"));
        QCOMPARE(third.directory, QDir(dir_.path()).absolutePath());
        QCOMPARE(form_->SaveDialog1.FileName, report);

        // Another extension: RTF all the same.
        SaveDialogSeen fourth;
        QVERIFY(!Save(fourth, dir_.filePath("notes.txt")).shown);
        QCOMPARE(form_->SaveDialog1.FileName, dir_.filePath("notes.txt"));
        QVERIFY(test_support::ReadFile(dir_.filePath("notes.txt")).startsWith("{\\rtf1"));
    }

    // The file is another user's: it stays theirs, with its group and mode.
    void existingFileIsReplacedWithoutQuestion()
    {
        FillPane();
        const QString path = dir_.filePath("existing.rtf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents that are longer than nothing");
        }
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, permissions));
        QVERIFY2(ChangeOwner(path, "nobody", "nogroup"), "chown failed (needs root)");
        SaveDialogSeen seen;
        const test_support::ProgressWatch progress;
        QVERIFY(!Save(seen, path).shown); // no overwrite question, no box
        QCOMPARE(progress.shown, 0); // short work: no progress dialog
        // The wait cursor is for the writing only: not over the dialog, and gone after.
        QVERIFY(seen.shown);
        QVERIFY(!seen.busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(test_support::ReadFile(path).startsWith("{\\rtf1"));
        QVERIFY(!test_support::ReadFile(path).contains("old contents"));
        const QFileInfo saved(path);
        QCOMPARE(saved.owner(), QStringLiteral("nobody"));
        QCOMPARE(saved.group(), QStringLiteral("nogroup"));
        QCOMPARE(saved.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList({"existing*"}, QDir::Files), QStringList {"existing.rtf"});
    }

    // A long Save says what it does in a dialog over the blocked window; Cancel leaves the old file byte
    // for byte and no temporary file beside it, and shows nothing: a cancel is no failure.
    void cancelledSaveKeepsTheOldFile()
    {
        form_->Edit3->setText(QStringLiteral("3000000")); // about 36 MB of RTF
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        const QString path = dir_.filePath("kept.rtf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("{\\rtf1 the old contents}");
        }
        const QByteArray before = test_support::ReadFile(path);
        platform::LongWork::ShowDelay = std::chrono::milliseconds(0);
        // Held after its first buffer until the Cancel: never done before it, however quick.
        platform::LongWork::HoldWhen = [](const platform::LongWork& work, bool) { return work.Done() > 0; };
        const auto restore = qScopeGuard([] {
            platform::LongWork::ShowDelay = std::chrono::milliseconds(500);
            platform::LongWork::HoldWhen = {};
        });

        const test_support::ProgressWatch progress([](const QString&) { return true; });
        SaveDialogSeen seen;
        QVERIFY(!Save(seen, path).shown);
        QVERIFY(progress.cancelled);
        QCOMPARE(progress.labels, QStringList {"Writing the pane"});
        QVERIFY(progress.blocksParent);
        QCOMPARE(test_support::ReadFile(path), before);
        QCOMPARE(QDir(dir_.path()).entryList({"kept*"}, QDir::Files | QDir::Hidden), QStringList {"kept.rtf"});
        QVERIFY(!QApplication::overrideCursor());
    }

    void failuresShowTheUnableToSaveBox_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder that does not exist") << QStringLiteral("/no-such-folder/tarvolin/x.rtf");
        // An existing file and a write that fails part-way (as on a full disk): a file-size
        // limit stops the write whoever runs the test, root included.
        QTest::newRow("write fails part-way") << QStringLiteral("existing.rtf");
        // Root could write it, but a file without any write permission is meant to stay.
        QTest::newRow("another user's read-only file") << QStringLiteral("read-only.rtf");
    }

    void failuresShowTheUnableToSaveBox()
    {
        QFETCH(QString, path);
        FillPane();
        const bool existing = QFileInfo(path).isRelative();
        const bool readOnly = path == QLatin1String("read-only.rtf");
        if (existing) {
            // A folder of its own, where nothing else is.
            const QString folder = QFileInfo(path).completeBaseName();
            QVERIFY(QDir(dir_.path()).mkpath(folder));
            path = dir_.filePath(folder + '/' + path);
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        if (readOnly) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            QVERIFY2(ChangeOwner(path, "nobody", "nogroup"), "chown failed (needs root)");
        }
        const QByteArray before = test_support::ReadFile(path);
        test_support::FileSizeLimit limit(existing && !readOnly ? 64 : 0);
        SaveDialogSeen seen;
        const test_support::ModalBoxDriver::Seen box = Save(seen, path);
        QVERIFY(box.shown);
        QCOMPARE(box.text, QStringLiteral("Unable to save: ") + path);
        QVERIFY(!box.busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.title, QStringLiteral("Tarvolin"));
        QCOMPARE(form_->SaveDialog1.FileName, path); // kept for the next Save
        QCOMPARE(test_support::ReadFile(path), before);
        // Nothing else is left beside the file: no temporary, no half document.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
        if (readOnly)
            QCOMPARE(QFileInfo(path).owner(), QStringLiteral("nobody"));
    }

    void printThroughTheSpooler()
    {
        // A pane of several pages: ten blocks.
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
        const QString paneText = form_->RESolution->PlainText();

        QVERIFY2(test_support::PrintSpoolerRunning(), "the CUPS daemon is not running");
        const QStringList jobsBefore
            = Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"}).split('\n', Qt::SkipEmptyParts);

        QString printerName;
        bool collateAtFirstUse = true;
        bool offersPageRange = true, offersSelection = true, offersFile = true;
        bool secondPrintTried = false;
        test_support::WhenModalDialog([&](QWidget* widget) {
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
            // While the job is being sent: try to Clear the pane and to Print again.
            QTimer::singleShot(0, form_.get(), [this, &secondPrintTried] {
                secondPrintTried = true;
                QTest::mouseClick(form_->Button6, Qt::LeftButton);
                test_support::WhenModalDialog([](QWidget* second) {
                    if (auto* d = qobject_cast<QPrintDialog*>(second)) {
                        d->accept();
                        return true;
                    }
                    return false;
                });
                QTest::mouseClick(form_->Button5, Qt::LeftButton);
            });
            dialog->accept();
            return true;
        });
        boxes_.Arm();
        QTest::mouseClick(form_->Button5, Qt::LeftButton);
        boxes_.Disarm();

        QCOMPARE(printerName, QStringLiteral("TarvolinPDF"));
        QVERIFY(!collateAtFirstUse);
        QVERIFY(!offersPageRange && !offersSelection && !offersFile);
        QVERIFY(secondPrintTried);
        // The second Print was refused through the error report; the first job went on.
        QVERIFY(boxes_.seen.shown);
        QCOMPARE(boxes_.seen.icon, QMessageBox::Critical);
        QCOMPARE(boxes_.seen.text, QStringLiteral("A print job on \"TarvolinPDF\" is still being sent."));
        // The job prints from the pane itself: nothing may change the pane while it runs.
        QCOMPARE(form_->RESolution->PlainText(), paneText);
        QCOMPARE(platform::Printer().copyCount(), 3);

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

        // The spooler's PDF holds every page once, with the pane's lines.
        const QStringList outputs = test_support::SpooledPdfs("*job_" + jobId + ".pdf");
        QCOMPARE(outputs.size(), 1);
        const QString pdf = outputs.first();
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
        const test_support::PdfRead read = test_support::ReadPdf(pdf);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY2(read.pageCount >= 2, "ten blocks should need more than one page");
        QCOMPARE(text.count('\f'), read.pageCount);
    }

    void cancelledPrintSendsNothing()
    {
        const QString before = Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"});
        test_support::AnswerNextPrintDialog(false);
        QTest::mouseClick(form_->Button5, Qt::LeftButton);
        QCOMPARE(Run("lpstat", {"-W", "all", "-o", "TarvolinPDF"}), before);
        QCOMPARE(platform::Printer().printerName(), QStringLiteral("TarvolinPDF"));
    }
};

QTEST_MAIN(SavePrintTest)
#include "save_print_test.moc"
