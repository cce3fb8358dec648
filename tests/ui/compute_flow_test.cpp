// The Compute command on the real main window: its messages, its errors and the report
// block it appends, read back from the pane with the size of every character.

#include "tests/support/main_form_fixture.h"
#include "tests/support/modal_box_driver.h"

#include "engine/memory_budget.h"
#include "layout/text_document.h"
#include "platform/edit.h"
#include "platform/radio_group.h"
#include "platform/rich_edit.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>

#include <cstdint>

namespace {

// One line of the pane: its text and the sizes of its characters (0 where none is set).
struct PaneLine {
    QString text;
    QList<int> sizes;
};

QList<PaneLine> ReadPane(const platform::TRichEdit& pane)
{
    QList<PaneLine> lines;
    const layout::TextDocument& contents = pane.Contents();
    for (int i = 0; i < contents.ParagraphCount(); ++i) {
        const auto [start, end] = contents.Paragraph(i);
        PaneLine line;
        line.text = contents.Text(start, end);
        contents.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                for (layout::Position at = from; at < to; ++at)
                    line.sizes << int(format.fontPointSize());
            });
        lines << line;
    }
    return lines;
}

// The sizes of a line hold one value for every character.
bool AllSized(const PaneLine& line, int size)
{
    for (int s : line.sizes)
        if (s != size)
            return false;
    return line.sizes.size() == line.text.size();
}

const QStringList InitialBlock = {
    "Start of Fibonacci Sequence.",
    "1st Number : 1",
    "2nd Number : 2",
    "",
    "Condition for the Sequence.",
    "Sequence Length : 4",
    "Standard Sequence",
    "",
    "Sequence generated result : ",
    "1, 2, 3, 5, 8.",
    "",
    "",
};
// Size of each line of a block: 11 for headings, 10 for the body, 0 for an empty line.
const QList<int> InitialBlockSizes = {11, 10, 10, 0, 11, 10, 10, 0, 11, 10, 0, 0};

} // namespace

class ComputeFlowTest : public test_support::MainFormFixture {
    Q_OBJECT

private:
    test_support::ModalBoxDriver boxes_;

    QStringList PaneTexts() const
    {
        QStringList texts;
        for (const PaneLine& line : ReadPane(*form_->RESolution))
            texts << line.text;
        return texts;
    }

    void SetFields(const QString& first, const QString& second, const QString& length)
    {
        form_->Edit1->setText(first);
        form_->Edit2->setText(second);
        form_->Edit3->setText(length);
    }

    // Clicks Compute; returns the box it showed, if any.
    test_support::ModalBoxDriver::Seen Compute()
    {
        boxes_.Arm();
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        boxes_.Disarm();
        return boxes_.seen;
    }

private slots:
    void initialInputsAppendTheFullBlock()
    {
        QCOMPARE(form_->RESolution->GetTextLen(), 0); // the placeholder text is gone
        QVERIFY(!Compute().shown);

        const QList<PaneLine> lines = ReadPane(*form_->RESolution);
        QCOMPARE(lines.size(), 13);
        for (int i = 0; i < InitialBlock.size(); ++i) {
            QCOMPARE(lines[i].text, InitialBlock[i]);
            if (!lines[i].text.isEmpty())
                QVERIFY2(AllSized(lines[i], InitialBlockSizes[i]), qPrintable(lines[i].text));
        }
        QCOMPARE(lines.last().text, QString());
        // The report is not the user's edit: it stays out of the undo history.
        QVERIFY(!form_->RESolution->Contents().CanUndo());
        // The insertion point ends on the empty last line, with nothing selected.
        QCOMPARE(form_->RESolution->Position(), form_->RESolution->GetTextLen());
        QVERIFY(!form_->RESolution->HasSelection());
    }

    void waitCursorShowsWhileTheBlockIsWritten()
    {
        QList<int> shapes; // the override cursor at each change of the pane
        const QMetaObject::Connection watch
            = connect(&form_->RESolution->Contents(), &layout::TextDocument::Changed, form_.get(), [&shapes] {
                  const QCursor* cursor = QApplication::overrideCursor();
                  shapes << (cursor ? int(cursor->shape()) : -1);
              });
        Compute();
        disconnect(watch);
        QVERIFY(!shapes.isEmpty());
        QCOMPARE(shapes, QList<int>(shapes.size(), int(Qt::WaitCursor)));
        QVERIFY(!QApplication::overrideCursor());
    }

    void checksStopWithTheFirstMessage_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        const QString noFirst = "Please, input the first number to calculate the sequence";
        const QString noSecond = "Please, input the second number to calculate the sequence";
        const QString noLength = "Please, input a Sequence length with a minimum value of 4";
        const QString tooShort = "Minimum Sequence Length required is 4";
        QTest::newRow("first empty before a bad length") << ""
                                                         << "2"
                                                         << "x" << noFirst << false;
        QTest::newRow("emptiness before conversion") << "abc"
                                                     << ""
                                                     << "4" << noSecond << false;
        QTest::newRow("length empty") << "1"
                                      << "2"
                                      << "" << noLength << false;
        QTest::newRow("length 3") << "1"
                                  << "2"
                                  << "3" << tooShort << false;
        QTest::newRow("length 0") << "1"
                                  << "2"
                                  << "0" << tooShort << false;
        QTest::newRow("length -7") << "1"
                                   << "2"
                                   << "-7" << tooShort << false;
        QTest::newRow("first bad field only") << "abc"
                                              << "xyz"
                                              << "4"
                                              << "'abc' is not a valid integer value." << true;
        QTest::newRow("blanks are not empty") << "1"
                                              << "   "
                                              << "4"
                                              << "'   ' is not a valid integer value." << true;
        QTest::newRow("trailing blank") << "12 "
                                        << "2"
                                        << "4"
                                        << "'12 ' is not a valid integer value." << true;
        QTest::newRow("length out of range") << "1"
                                             << "2"
                                             << "2147483648"
                                             << "'2147483648' is not a valid integer value." << true;
    }

    void checksStopWithTheFirstMessage()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, length);
        QFETCH(QString, message);
        QFETCH(bool, isError);

        Compute(); // one block in the pane first: a failed Compute must leave it as it is
        const QStringList before = PaneTexts();

        SetFields(first, second, length);
        const test_support::ModalBoxDriver::Seen box = Compute();
        QVERIFY(box.shown);
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, QStringLiteral("Tarvolin"));
        QVERIFY(!box.busyCursor);
        QCOMPARE(box.icon, isError ? QMessageBox::Critical : QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList {"OK"});
        QVERIFY(box.closedByEnter);

        QCOMPARE(PaneTexts(), before);
        // The fields keep their texts.
        QCOMPARE(form_->Edit1->text(), first);
        QCOMPARE(form_->Edit3->text(), length);
    }

    void blocksAccumulateAfterUserText()
    {
        Compute();
        // The user types at the end of the pane, without a line break.
        form_->RESolution->SetPosition(form_->RESolution->GetTextLen());
        QTest::keyClicks(form_->RESolution, "typed");

        SetFields("007", "-5", "0004");
        form_->RadioGroup1->SetItemIndex(1);
        Compute();

        const QStringList texts = PaneTexts();
        QCOMPARE(texts.mid(0, 10), InitialBlock.mid(0, 10));
        QCOMPARE(texts[12], QStringLiteral("typedStart of Fibonacci Sequence."));
        QCOMPARE(
            texts.mid(13, 9), (QStringList {"1st Number : 007", "2nd Number : -5", "", "Condition for the Sequence.",
                                  "Sequence Length : 0004", "Odd result in Sequence only", "",
                                  "Sequence generated result : ", "7, -5, -3, -1."}));
        QCOMPARE(texts.size(), 25);
        // The heading continuing the user's line has the heading size, the user's text not.
        const PaneLine joined = ReadPane(*form_->RESolution)[12];
        QCOMPARE(joined.sizes.mid(5), QList<int>(28, 11));
        QVERIFY(joined.sizes.first() != 11);
    }

    void selectionIsNeitherReplacedNorMoved()
    {
        Compute();
        form_->RESolution->SetSelection(0, 5); // "Start"

        Compute();
        const QStringList texts = PaneTexts();
        QCOMPARE(texts[0], InitialBlock[0]);
        QCOMPARE(texts.mid(12, 12), InitialBlock);
        QVERIFY(!form_->RESolution->HasSelection());
        QCOMPARE(form_->RESolution->Position(), form_->RESolution->GetTextLen());
    }

    void emptyResultAndUnknownOption()
    {
        SetFields("2", "4", "4");
        form_->RadioGroup1->SetItemIndex(1); // every term is even
        Compute();
        QList<PaneLine> lines = ReadPane(*form_->RESolution);
        QCOMPARE(lines[6].text, QStringLiteral("Odd result in Sequence only"));
        QCOMPARE(lines[9].text, QStringLiteral("No result to be diplayed."));
        QVERIFY(AllSized(lines[9], 10));
        QCOMPARE(lines.size(), 13);

        // No display-option line for an option outside the three.
        form_->RESolution->LinesClear();
        form_->RadioGroup1->SetItemIndex(-1);
        form_->DisplayResults(form_->Button1, QStringLiteral("1, 2."));
        QCOMPARE(PaneTexts(), (QStringList {"Start of Fibonacci Sequence.", "1st Number : 2", "2nd Number : 4", "",
                                  "Condition for the Sequence.", "Sequence Length : 4", "",
                                  "Sequence generated result : ", "1, 2.", "", "", ""}));

        // An empty result text, not the marker, leaves the result line empty.
        form_->RESolution->LinesClear();
        form_->DisplayResults(form_->Button1, QString());
        QCOMPARE(PaneTexts().mid(7), (QStringList {"Sequence generated result : ", "", "", "", ""}));
    }

    void lineInsertionFailureIsReported()
    {
        // A pane that holds the block's text and one closing line break, but no more.
        const int blockWithoutBreaks = int(InitialBlock.mid(0, 10).join(QChar('\n')).size());
        form_->RESolution->SetMaxLength(blockWithoutBreaks + 1);
        const test_support::ModalBoxDriver::Seen box = Compute();
        QVERIFY(box.shown);
        QCOMPARE(box.text, QStringLiteral("RichEdit line insertion error."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The wait cursor went with the error, before its box came up.
        QVERIFY(!box.busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        // A Compute is all or nothing: what went in before the failure is taken back.
        QCOMPARE(form_->RESolution->GetTextLen(), 0);
        QVERIFY(!form_->RESolution->Contents().CanUndo());
    }

    void clearEmptiesThePane()
    {
        Compute();
        Compute();
        QTest::mouseClick(form_->Button6, Qt::LeftButton);
        QCOMPARE(form_->RESolution->GetTextLen(), 0);
        Compute();
        QCOMPARE(PaneTexts().mid(0, 12), InitialBlock);
    }

    void resultBeyondWhatQtShowsIsShown()
    {
        // 6000000 terms make a line of about 72 M characters: Qt's own layout shows nothing
        // past about 68 M characters in one paragraph.
        SetFields("1", "2", "6000000");
        QVERIFY(!Compute().shown);
        const auto [lineStart, lineEnd] = form_->RESolution->Contents().Paragraph(9);
        const QString line = form_->RESolution->Contents().Text(lineStart, lineEnd);
        QVERIFY2(line.size() > 70'000'000, qPrintable(QString::number(line.size())));
        QVERIFY(line.startsWith(QStringLiteral("1, 2, 3, 5, 8, 13, ")));
        std::uint32_t a = 1;
        std::uint32_t b = 2;
        for (int i = 0; i < 6'000'000; ++i) {
            const std::uint32_t next = a + b;
            a = b;
            b = next;
        }
        QVERIFY(line.endsWith(QStringLiteral(", ") + QString::number(std::int32_t(a)) + QLatin1Char('.')));

        // The caret went to the end: the view shows the line's last characters, not a blank.
        const QImage shown = form_->RESolution->viewport()->grab().toImage();
        const QRgb base = form_->RESolution->palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inked += shown.pixel(x, y) != base ? 1 : 0;
        QVERIFY2(inked > 200, qPrintable(QString::number(inked)));
    }

    void hugeLengthIsRefusedBeforeAllocating()
    {
        // Every check passes; the memory for 2147483648 terms and their text (at least 21 GB)
        // cannot be had on a machine with 16 GB to spare.
        SetFields("1", "2", "2147483647");
        engine::MemoryCeilingForTests = std::uint64_t(16) << 30;
        const test_support::ModalBoxDriver::Seen box = Compute();
        engine::MemoryCeilingForTests.reset();
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains("memory", Qt::CaseInsensitive), qPrintable(box.text));
        QVERIFY(!box.busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(form_->RESolution->GetTextLen(), 0);
    }
};

QTEST_MAIN(ComputeFlowTest)
#include "compute_flow_test.moc"
