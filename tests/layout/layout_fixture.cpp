/*
 * Builds documents of known text and fonts and reduces the lines found in them to plain numbers,
 * so that two line breakers can be compared with ==. Append puts text in over the default
 * PaneFont, the font TextWidth also measures with. ShapeOf reads the lines of a finished
 * DocumentLayout, while QtShapeOf lays the same document out afresh with QTextLayout. Both count
 * line starts from the start of the paragraph and return one BlockShape per block in document
 * order.
 */
#include "layout_fixture.h"

#include "engine/generate_terms.h"
#include "engine/result_text.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <sstream>

namespace {

QFont PaneFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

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
    // With points 0 the format has no size, so the text falls back to the 8 points of the
    // document's default font.
    if (points > 0)
        format.setFontPointSize(points);
    QString paragraphs = text;
    paragraphs.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    cursor.insertText(paragraphs, format);
}

void AppendReportBlock(QTextDocument& document, const QString& result)
{
    Append(document, QStringLiteral("Start of Fibonacci Sequence.\n"), 11);
    Append(document, QStringLiteral("1st Number : 1\n2nd Number : 2\n\n"), 10);
    Append(document, QStringLiteral("Condition for the Sequence.\n"), 11);
    Append(document, QStringLiteral("Sequence Length : 4\nStandard Sequence\n\n"), 10);
    Append(document, QStringLiteral("Sequence generated result : \n"), 11);
    Append(document, result, 10);
    Append(document, QStringLiteral("\n\n\n"), 0);
}

QString ResultLine(int count)
{
    return QString::fromStdU16String(BuildResultText(GenerateTerms(1, 2, count - 1), 0));
}

qreal TextWidth(const QString& text, int points)
{
    QFont font = PaneFont();
    font.setPointSize(points);
    // The advance leaves out what the last glyph draws beyond it, so a line of exactly this width
    // can still be too narrow for the text.
    return QFontMetricsF(font).horizontalAdvance(text);
}

std::vector<BlockShape> ShapeOf(const layout::DocumentLayout& layout, const QTextDocument& document)
{
    // Sized up front: a block without lines keeps an empty shape and shows up as a difference.
    std::vector<BlockShape> shapes(std::size_t(document.blockCount()));
    for (int i = 0; i < layout.LineCount(); ++i) {
        const layout::DocumentLayout::Line line = layout.LineAt(i);
        BlockShape& shape = shapes.at(std::size_t(line.block));
        // A line at document position 18 in a block that begins at 10 starts at 8.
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
            // Fragments count from the start of the document, format ranges from the start of the
            // layout's text.
            formats.append({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
        }
        QTextLayout layout(block.text(), document.defaultFont());
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setFormats(formats);
        BlockShape shape;
        // length() counts the paragraph separator, so 1 means no text.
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
                // Setting the width fills the line, so start and height are read after it, and the
                // next createLine goes on where this line ended.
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

// GoogleTest finds this overload through BlockShape's namespace. The shape goes on as a list of
// one, so the label reads block 0 whichever paragraph it came from.
void PrintTo(const BlockShape& shape, std::ostream* out)
{
    *out << Describe({shape});
}
