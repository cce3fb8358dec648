// Long Compute, Save and Print on the real main window: the progress dialog comes up only for
// work that runs long, says what is being done, and its Cancel leaves things as they were.
// Work is made long by holding it at a step (LongWork::HoldWhen) until it is cancelled, never
// by hoping the machine is slow; the delay before the dialog shows is shortened, and one case
// keeps the real delay.

#include "tests/support/external_tool.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/modal_box_driver.h"
#include "tests/support/print_spooler.h"
#include "tests/support/progress_watch.h"

#include "layout/text_document.h"
#include "platform/long_work.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

// A stretch of the pane's text in one character format; a paragraph's mark is one of its own.
struct FormatRun {
    QString text;
    QTextCharFormat format;
    bool operator==(const FormatRun&) const = default;
};

// The pane's text with every format it holds, neighbours of one format taken together (how
// the text is split into runs is the document's business).
QList<FormatRun> FormatRuns(const layout::TextDocument& contents)
{
    QList<FormatRun> runs;
    for (int i = 0; i < contents.ParagraphCount(); ++i) {
        const auto [start, end] = contents.Paragraph(i);
        runs.append({QStringLiteral("<mark>"), contents.ParagraphFormat(i)});
        bool first = true;
        contents.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                if (!first && runs.last().format == format)
                    runs.last().text += contents.Text(from, to);
                else
                    runs.append({contents.Text(from, to), format});
                first = false;
            });
    }
    return runs;
}

// The process's address space in use now (VmSize), in bytes.
std::uint64_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    std::uint64_t kilobytes = 0;
    while (status >> field) {
        if (field == "VmSize:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

// Lowers the soft address-space limit while it lives: an allocation beyond it fails in this
// process, as memory the machine cannot give would, instead of the kernel killing it later.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Active() const { return active_; }

private:
    rlimit saved_ {};
    bool active_ = false;
};

// The page number of a "Printing page N of M" label, 0 for any other.
int PrintingPage(const QString& label)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Printing page ([0-9,]+) of [0-9,]+$")).match(label);
    return match.hasMatch() ? match.captured(1).remove(u',').toInt() : 0;
}

} // namespace

class LongWorkTest : public test_support::MainFormFixture {
    Q_OBJECT

private:
    test_support::ModalBoxDriver boxes_;

    test_support::ModalBoxDriver::Seen Click(QPushButton* button)
    {
        boxes_.Arm();
        QTest::mouseClick(button, Qt::LeftButton);
        boxes_.Disarm();
        return boxes_.seen;
    }

    test_support::ModalBoxDriver::Seen Compute(const QString& length)
    {
        form_->Edit3->setText(length);
        return Click(form_->Button1);
    }

    test_support::ModalBoxDriver::Seen Print()
    {
        test_support::AnswerNextPrintDialog(true);
        return Click(form_->Button5);
    }

    QString PaneText() const { return form_->RESolution->PlainText(); }

    // The pane after a Compute, with the user's own undoable edit and a selection made
    // backwards: what a cancelled or failed Compute must leave exactly as it was.
    struct PaneBefore {
        QString computed; // before the user's edit
        QString text;
        QList<FormatRun> formats;
        int scroll = 0;
    };
    void PrepareUserPane(PaneBefore& before)
    {
        platform::TRichEdit& pane = *form_->RESolution;
        QVERIFY(!Compute(QStringLiteral("4")).shown);
        before.computed = PaneText();
        pane.SetPosition(0);
        QTest::keyClicks(&pane, QStringLiteral("xy"));
        pane.SetSelection(6, 2);
        before.text = PaneText();
        before.formats = FormatRuns(pane.Contents());
        before.scroll = pane.verticalScrollBar()->value();
        QVERIFY(pane.Contents().CanUndo());
    }
    // Text, formats, selection, scroll and undo as PrepareUserPane left them: the user's
    // typing is still the step to undo, and nothing is there to redo.
    void VerifyPaneAsBefore(const PaneBefore& before)
    {
        platform::TRichEdit& pane = *form_->RESolution;
        QCOMPARE(PaneText(), before.text);
        QVERIFY(FormatRuns(pane.Contents()) == before.formats);
        QCOMPARE(pane.Anchor(), 6);
        QCOMPARE(pane.Position(), 2);
        QCOMPARE(pane.verticalScrollBar()->value(), before.scroll);
        QVERIFY(!pane.Contents().CanRedo());
        pane.Undo();
        QCOMPARE(PaneText(), before.computed);
    }

private slots:
    void init()
    {
        test_support::MainFormFixture::init();
        platform::LongWork::ShowDelay = 500ms;
    }

    void cleanup()
    {
        platform::LongWork::HoldWhen = {};
        test_support::MainFormFixture::cleanup();
    }

    // Holds work at its steps on the worker thread, or on the window's thread (the pauses
    // between slices of the result line going into the pane, the pages of a job), once it has
    // done something, until it is cancelled.
    static void HoldWork(bool onWindowThread)
    {
        platform::LongWork::HoldWhen = [onWindowThread](const platform::LongWork& work, bool windowThread) {
            return windowThread == onWindowThread && work.Done() > 0;
        };
    }

    // Short work shows no dialog: a Compute, a Print of one page.
    void shortWorkShowsNoDialog()
    {
        test_support::ProgressWatch watch;
        QVERIFY(!Compute(QStringLiteral("4")).shown);
        QVERIFY(PaneText().contains(QStringLiteral("1, 2, 3, 5, 8.")));
        QVERIFY(!Print().shown);
        QCOMPARE(watch.shown, 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A long Compute shows "Computing" in a dialog over the main window, which takes no input
    // meanwhile, with no wait cursor over it; Cancel appends nothing, not even a part of the block, and says
    // nothing. With the real delay as well as with the dialog at once, and while the result
    // line is going into the pane: the pane is then as it was, its text and formats, the
    // selection, the scroll position and the user's undo history.
    void cancelledComputeAppendsNothing_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("duringInsertion");
        QTest::newRow("dialog at once") << 0 << false;
        QTest::newRow("real delay") << 500 << false;
        QTest::newRow("during the insertion") << 0 << true;
    }
    void cancelledComputeAppendsNothing()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, duringInsertion);
        platform::TRichEdit& pane = *form_->RESolution;
        PaneBefore before;
        PrepareUserPane(before);
        if (QTest::currentTestFailed())
            return;
        platform::LongWork::ShowDelay = std::chrono::milliseconds(delayMs);
        HoldWork(duringInsertion);

        const layout::Position length = pane.GetTextLen();
        bool sawPartOfTheBlock = false;
        test_support::ProgressWatch watch([&](const QString&) {
            sawPartOfTheBlock = pane.GetTextLen() > length;
            return !duringInsertion || sawPartOfTheBlock;
        });
        QVERIFY(!Compute(QStringLiteral("1000000")).shown); // 12 M characters: three slices
        QCOMPARE(watch.shown, 1);
        QVERIFY(watch.cancelled);
        QCOMPARE(sawPartOfTheBlock, duringInsertion);
        QVERIFY(watch.cancelOffered);
        QCOMPARE(watch.labels, QStringList {QStringLiteral("Computing")});
        QVERIFY(watch.blocksParent);
        QCOMPARE(watch.parent, form_.get());
        QVERIFY(!watch.busyCursorOverDialog);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!platform::LongWork::Running());
        VerifyPaneAsBefore(before);
        if (QTest::currentTestFailed())
            return;

        // The window works as before afterwards.
        platform::LongWork::HoldWhen = {};
        QVERIFY(!Compute(QStringLiteral("5")).shown);
        QVERIFY(PaneText().endsWith(QStringLiteral("1, 2, 3, 5, 8, 13.\n\n\n")));
    }

    // A Compute that fails after its memory check takes its block back as a Cancel does: an
    // allocation that fails while the result line goes into the pane (made to fail there by
    // the hold hook), and an address space too small for the pane's store, which grows by
    // doubling, is refused by the check itself, with its own message, before the pane takes
    // anything. The pane is then as it was: its text and formats, the selection, the scroll
    // position and the user's undo history.
    void failedComputeAppendsNothing_data()
    {
        QTest::addColumn<bool>("limitAddressSpace");
        QTest::addColumn<QString>("message");
        QTest::newRow("an allocation fails during the insertion") << false << QStringLiteral("Out of memory.");
        QTest::newRow("too little address space for the pane")
            << true << QStringLiteral("Out of memory: the sequence needs about ");
    }
    void failedComputeAppendsNothing()
    {
        QFETCH(bool, limitAddressSpace);
        QFETCH(QString, message);
        PaneBefore before;
        PrepareUserPane(before);
        if (QTest::currentTestFailed())
            return;

        // A result line of about 16.8 M characters.
        const QString length = QStringLiteral("1401000");
        std::optional<AddressSpaceLimit> limit;
        bool insertionStarted = false;
        if (limitAddressSpace) {
            const std::uint64_t characters = 16'787'299; // of that length's result line
            // Room for the term list (5.6 MB) and the result text, and little besides: not
            // for what the pane takes for the line's layout.
            limit.emplace(AddressSpaceInUse() + characters + characters / 4 + (8 << 20));
            QVERIFY(limit->Active());
            platform::LongWork::HoldWhen = [&](const platform::LongWork&, bool windowThread) {
                insertionStarted = insertionStarted || windowThread;
                return false;
            };
        } else {
            platform::LongWork::HoldWhen = [](const platform::LongWork& work, bool windowThread) -> bool {
                if (windowThread && work.Done() > 0)
                    throw std::bad_alloc();
                return false;
            };
        }
        const test_support::ModalBoxDriver::Seen box = Compute(length);
        limit.reset();
        platform::LongWork::HoldWhen = {};
        QVERIFY(box.shown);
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        if (limitAddressSpace)
            QVERIFY2(!insertionStarted, "refused only once the pane took part of the block");
        QVERIFY(!platform::LongWork::Running());
        VerifyPaneAsBefore(before);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!Compute(QStringLiteral("5")).shown);
        QVERIFY(PaneText().endsWith(QStringLiteral("1, 2, 3, 5, 8, 13.\n\n\n")));
    }

    // A long Print counts its pages; Cancel part-way leaves no job (or a cancelled one) in
    // the spooler and the pane as it was.
    void cancelledPrintLeavesNoJob()
    {
        QVERIFY(!Compute(QStringLiteral("100000")).shown); // about 1.2 M characters
        const QString before = PaneText();
        const QStringList jobsBefore = test_support::SpoolerJobIds();
        platform::LongWork::ShowDelay = 0ms;
        // Held at the third page, so that the job is never done before the Cancel.
        platform::LongWork::HoldWhen
            = [](const platform::LongWork& work, bool windowThread) { return windowThread && work.Done() >= 3; };

        test_support::ProgressWatch watch([](const QString& label) { return PrintingPage(label) >= 3; });
        QVERIFY(!Print().shown);
        QVERIFY(watch.cancelled);
        QVERIFY(watch.blocksParent);
        QCOMPARE(watch.labels.first(), QStringLiteral("Laying out the pages"));
        QVERIFY2(watch.labels.last().contains(QRegularExpression(QStringLiteral("^Printing page [0-9]+ of [0-9,]+$"))),
            qPrintable(watch.labels.join(u'|')));
        const int pages = watch.labels.last().section(u' ', -1).remove(u',').toInt();
        QVERIFY2(pages > 20, qPrintable(watch.labels.last()));
        QVERIFY(PrintingPage(watch.labels.last()) < pages);
        QCOMPARE(PaneText(), before);

        // Whatever reached the spooler was cancelled there.
        QCOMPARE(test_support::NewJobsNotCancelled(jobsBefore), QStringList());
    }

    // Laying out the pages of a long pane moves the bar, and Cancel stops it there: no page is
    // sent and the spooler gets no job.
    void cancelWhileLayingOutThePages()
    {
        // About 1.2 M characters, laid out in several steps; held after the first of them.
        QVERIFY(!Compute(QStringLiteral("100000")).shown);
        const QString before = PaneText();
        const QStringList jobsBefore = test_support::SpoolerJobIds();
        platform::LongWork::ShowDelay = 0ms;
        HoldWork(false);

        const test_support::ProgressWatch* seen = nullptr;
        test_support::ProgressWatch watch(
            [&](const QString& label) { return label == QStringLiteral("Laying out the pages") && seen->value > 0; });
        seen = &watch;
        QVERIFY(!Print().shown);
        QVERIFY(watch.cancelled);
        QCOMPARE(watch.labels, QStringList {QStringLiteral("Laying out the pages")});
        QVERIFY(watch.value < watch.maximum);
        QCOMPARE(PaneText(), before);
        QCOMPARE(test_support::SpoolerJobIds(), jobsBefore);
    }

    // Under an address-space limit that lets a Compute through its memory check with little
    // to spare, Save and Print either finish or refuse with a message: the program goes on.
    void saveAndPrintUnderAnAddressSpaceLimit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("limited.rtf"));
        // A result of about 2.4 M characters; Compute asks for 5 bytes a character.
        const std::uint64_t characters = 2'400'000;
        const AddressSpaceLimit limit(AddressSpaceInUse() + 5 * characters + (48 << 20));
        QVERIFY(limit.Active());
        QVERIFY(!Compute(QStringLiteral("200000")).shown);
        const QString pane = PaneText();
        QVERIFY(pane.size() > 2'000'000);

        test_support::AcceptNextSaveDialog(path);
        const test_support::ModalBoxDriver::Seen saved = Click(form_->Button4);
        if (saved.shown) {
            QCOMPARE(saved.text, QStringLiteral("Unable to save: ") + path);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.size() > pane.size(), qPrintable(QString::number(file.size())));
            QVERIFY(file.read(6) == "{\\rtf1");
        }

        const test_support::ModalBoxDriver::Seen printed = Print();
        if (printed.shown)
            QVERIFY2(printed.text.contains(QStringLiteral("memory"), Qt::CaseInsensitive), qPrintable(printed.text));
        QCOMPARE(PaneText(), pane);
        QVERIFY(!platform::LongWork::Running());
    }
};

QTEST_MAIN(LongWorkTest)
#include "long_work_test.moc"
