#include "tests/support/pane_fixture.h"

#include "engine/generate_terms.h"
#include "engine/result_text.h"
#include "platform/fonts.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>

#include <sstream>

namespace test_support {

QFont PaneFont()
{
    return platform::ResultPaneFont();
}

std::unique_ptr<QTextDocument> PaneDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PaneFont());
    document->setUndoRedoEnabled(false);
    return document;
}

void Append(QTextDocument& document, const QString& text, int points)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    if (points > 0)
        format.setFontPointSize(points);
    QString paragraphs = text;
    paragraphs.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    cursor.insertText(paragraphs, format);
}

void AppendReportBlock(QTextDocument& document, const QString& result)
{
    const QList<report::ReportLine> lines = report::ReportBlockLines(
        QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), engine::DisplayOption::All);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            Append(document, QString(QChar::ParagraphSeparator), lines[i - 1].points);
        Append(document, lines[i].isResult ? report::ShownResult(result) : lines[i].text, lines[i].points);
    }
}

QList<int> CharacterSizes(const QTextDocument& document, ParagraphMarks marks)
{
    QList<int> sizes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            for (int i = 0; i < fragment.length(); ++i)
                sizes.append(int(fragment.charFormat().fontPointSize()));
        }
        if (marks == ParagraphMarks::Counted)
            sizes.append(-int(block.charFormat().fontPointSize()));
    }
    return sizes;
}

QString ResultLine(int count)
{
    return QString::fromStdU16String(engine::BuildResultText(engine::GenerateTerms(1, 2, count - 1), 0));
}

int Roll(std::mt19937& random, int n)
{
    return int(random() % std::mt19937::result_type(n));
}

qreal TextWidth(const QString& text, int points)
{
    QFont font = PaneFont();
    font.setPointSize(points);
    return QFontMetricsF(font).horizontalAdvance(text);
}

std::vector<BlockShape> ShapeOf(const layout::DocumentLayout& layout, const QTextDocument& document)
{
    std::vector<BlockShape> shapes(std::size_t(document.blockCount()));
    for (int i = 0; i < layout.LineCount(); ++i) {
        const layout::DocumentLayout::Line line = layout.LineAt(i);
        BlockShape& shape = shapes.at(std::size_t(line.block));
        shape.starts.push_back(line.position - document.findBlockByNumber(line.block).position());
        shape.heights.push_back(line.height);
    }
    return shapes;
}

std::vector<BlockShape> QtShapeOf(const QTextDocument& document, qreal width)
{
    std::vector<BlockShape> shapes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QList<QTextLayout::FormatRange> formats;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            formats.append({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
        }
        QTextLayout layout(block.text(), document.defaultFont());
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setFormats(formats);
        BlockShape shape;
        if (block.length() == 1) {
            // An empty paragraph takes its height from the paragraph mark's font.
            QTextLayout mark(QString(), block.charFormat().font());
            mark.beginLayout();
            QTextLine line = mark.createLine();
            line.setLeadingIncluded(true);
            mark.endLayout();
            shape.starts.push_back(0);
            shape.heights.push_back(line.height());
        } else {
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setLeadingIncluded(true);
                shape.starts.push_back(line.textStart());
                shape.heights.push_back(line.height());
            }
            layout.endLayout();
        }
        shapes.push_back(shape);
    }
    return shapes;
}

std::string Describe(const std::vector<BlockShape>& shapes)
{
    std::ostringstream out;
    for (std::size_t b = 0; b < shapes.size(); ++b) {
        out << "block " << b << ":";
        for (std::size_t i = 0; i < shapes[b].starts.size(); ++i)
            out << " " << shapes[b].starts[i] << "/" << shapes[b].heights[i];
        out << "\n";
    }
    return out.str();
}

void PrintTo(const BlockShape& shape, std::ostream* out)
{
    *out << Describe({shape});
}

std::unique_ptr<QTextDocument> BuildPane(const QList<Insertion>& insertions)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PaneFont());
    QTextCursor cursor(document.get());
    for (const Insertion& insertion : insertions) {
        QTextCharFormat format;
        if (insertion.points > 0)
            format.setFontPointSize(insertion.points);
        if (!insertion.family.isEmpty())
            format.setFontFamilies({insertion.family});
        if (insertion.colour.isValid())
            format.setForeground(insertion.colour);
        cursor.insertText(insertion.text, format);
    }
    return document;
}

QList<Paragraph> ExpectedParagraphs(const QList<Insertion>& insertions)
{
    QList<Paragraph> paragraphs(1);
    for (const Insertion& insertion : insertions) {
        CharLook look;
        if (insertion.points > 0)
            look.points = insertion.points;
        if (!insertion.family.isEmpty())
            look.family = insertion.family;
        if (insertion.colour.isValid())
            look.colour = insertion.colour.name();
        const QString& text = insertion.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                Paragraph next;
                next.mark = look; // a new line takes the format its break was inserted with
                paragraphs.append(next);
                continue;
            }
            paragraphs.last().text += text[i];
            paragraphs.last().looks.append(look);
        }
    }
    return paragraphs;
}

QString Describe(const CharLook& look)
{
    return QStringLiteral("%1 %2pt%3")
        .arg(look.family)
        .arg(look.points)
        .arg(look.colour.isEmpty() ? QString() : QStringLiteral(" ") + look.colour);
}

} // namespace test_support
