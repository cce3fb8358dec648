// Rich text pasted or dropped into the result pane becomes what the pane shows and what Save
// writes: plain paragraphs with character formats. A table's cells, list items and the text
// around an image stay, in reading order; tables, lists, frames, images and block formats
// (indents, margins, line heights) do not. The saved RTF is read back by LibreOffice where it
// runs.

#include "tests/support/rtf_readers.h"
#include "tests/support/skip_reasons.h"

#include "layout/text_document.h"
#include "platform/rich_edit.h"
#include "report/file_replace.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>

namespace {

const QString Html = QStringLiteral(
    "<p style=\"margin-left:40px; text-indent:20px; line-height:200%\">Indented <b>bold</b> "
    "<span style=\"color:#ff0000\">red</span></p>"
    "<ul><li>first item</li><li>second item</li></ul>"
    "<table border=\"1\" cellpadding=\"4\"><tr><td>A1</td><td>B1</td></tr>"
    "<tr><td colspan=\"2\">A2 and B2</td></tr></table>"
    "<p style=\"margin-top:30px\"><img src=\"nowhere.png\" width=\"40\" height=\"40\" alt=\"picture\">after image</p>"
    "<ol><li>numbered</li></ol>");

const QStringList Paragraphs = {QStringLiteral("Indented bold red"), QStringLiteral("first item"),
    QStringLiteral("second item"), QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2 and B2"),
    QStringLiteral("after image"), QStringLiteral("numbered")};

QMimeData* RichMimeData()
{
    auto* data = new QMimeData;
    data->setHtml(Html);
    data->setText(Paragraphs.join(u'\n'));
    return data;
}

} // namespace

class RichPasteTest : public QObject {
    Q_OBJECT

private slots:
    void pastedRichTextBecomesPlainParagraphs_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("paste") << false;
        QTest::newRow("drop") << true;
    }
    void pastedRichTextBecomesPlainParagraphs()
    {
        QFETCH(bool, drop);
        platform::TRichEdit pane;
        pane.resize(434, 258);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        if (drop) {
            const std::unique_ptr<QMimeData> data(RichMimeData());
            // Qt delivers a drop to the widget that accepted the drag's entry.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pane.viewport(), &enter);
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pane.viewport(), &event);
            QVERIFY(event.isAccepted());
        } else {
            QGuiApplication::clipboard()->setMimeData(RichMimeData());
            pane.Paste();
        }

        const layout::TextDocument& contents = pane.Contents();
        QCOMPARE(contents.ToPlainText().split(u'\n'), Paragraphs);
        for (int i = 0; i < contents.ParagraphCount(); ++i) {
            const auto [start, end] = contents.Paragraph(i);
            const QString text = contents.Text(start, end);
            QVERIFY2(!text.contains(QChar::ObjectReplacementCharacter), qPrintable(text));
            bool image = false;
            contents.VisitFormats(start, end, [&](layout::Position, layout::Position, const QTextCharFormat& format) {
                image = image || format.isImageFormat();
            });
            QVERIFY2(!image, qPrintable(text));
        }
        // Nothing the pane's layout leaves out (tables, frames, lists, block margins and
        // indents) goes out again either: the pane has no place for them, and its copy for the
        // clipboard holds plain paragraphs.
        const QTextDocumentFragment copied = contents.Copy(0, contents.Length());
        QTextDocument document;
        QTextCursor(&document).insertFragment(copied);
        QVERIFY(document.rootFrame()->childFrames().isEmpty()); // no table, no frame
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QVERIFY2(!block.textList(), qPrintable(block.text()));
            const QTextBlockFormat format = block.blockFormat();
            QVERIFY2(format.leftMargin() == 0 && format.topMargin() == 0 && format.textIndent() == 0
                         && format.indent() == 0 && format.lineHeightType() == QTextBlockFormat::SingleHeight,
                qPrintable(block.text()));
        }
        // Character formats stay: bold and colour.
        const layout::Position first = contents.Paragraph(0).first;
        QCOMPARE(pane.CharFormatAt(first + layout::Position(QStringLiteral("Indented b").size())).fontWeight(),
            int(QFont::Bold));
        QCOMPARE(
            pane.CharFormatAt(first + layout::Position(QStringLiteral("Indented bold r").size())).foreground().color(),
            QColor(Qt::red));

        // Save writes what the pane shows.
        if (const QString why = test_support::WhyNoReaders(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pasted.rtf"));
        pane.SaveToFile(report::FileSystemPath(path));
        const test_support::ReadBack read = test_support::ReadWithLibreOffice(path, dir.path());
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QStringList saved;
        for (const test_support::Paragraph& paragraph : read.paragraphs)
            saved << paragraph.text;
        QCOMPARE(saved, Paragraphs);
    }
};

QTEST_MAIN(RichPasteTest)
#include "rich_paste_test.moc"
