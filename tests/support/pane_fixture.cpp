/*
 * Builds result-pane documents for tests and reduces them to plain values that can be compared:
 * sizes per character, or line starts and heights per paragraph. ShapeOf measures a document
 * through the program's layout and QtShapeOf through QTextLayout, so equal lists mean equal line
 * breaks. BuildPane, BuildPaneContents and ExpectedParagraphs take the same insertions to a
 * QTextDocument, a TextDocument and an expectation that touches neither class. The document
 * builders set PaneFont as the default, so text without a size of its own measures alike in both
 * kinds.
 */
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

std::unique_ptr<layout::TextDocument> PaneDocument()
{
    auto document = std::make_unique<layout::TextDocument>();
    document->SetDefaultFont(PaneFont());
    return document;
}

char HugeLineCharacter(layout::Position position)
{
    // Positions 0 to 7 give '1' to '8' and position 8 gives the blank; position 9 starts again
    // with '1'. The text thus follows from the position alone, and a test can check any stretch
    // without holding the whole line.
    return position % HugeLinePeriod == HugeLinePeriod - 1 ? ' ' : char('1' + position % HugeLinePeriod);
}

QString HugeLineText(layout::Position from, layout::Position to)
{
    QString text;
    for (layout::Position p = from; p < to; ++p)
        text += QLatin1Char(HugeLineCharacter(p));
    return text;
}

std::unique_ptr<layout::TextDocument> HugeLineDocument()
{
    // The store's size is a multiple of the period: 67108860 bytes, or 7456540 times 9. Each copy
    // therefore ends on a blank and the next begins with '1', which keeps HugeLineCharacter true
    // across the joins. With another size the pattern would slip at each join.
    QByteArray store(HugeLineStoreSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < store.size(); ++i)
        store[i] = HugeLineCharacter(i);
    auto document = PaneDocument();
    {
        const layout::TextDocument::UndoPause pause(*document);
        layout::TextDocument::Edit edit;
        // Steps by a full store 33 times, which makes 2214592380 characters, more than the
        // 2147483647 an int can hold.
        for (layout::Position at = 0; at < HugeLineLength; at += HugeLineStoreSize) {
            // The first slice names its size and the second gives -1 for the rest of the store, so
            // both ways of giving a slice are used. Together they must cover the store once, since
            // the outer loop advances by its full size.
            for (const auto& [from, size] : {std::pair<qsizetype, qsizetype>(0, HugeLineStoreSize / 2),
                     std::pair<qsizetype, qsizetype>(HugeLineStoreSize / 2, -1)}) {
                // An empty range at the end makes the replacement an insertion; the length is read
                // anew because the previous slice moved the end.
                edit.from = edit.to = document->Length();
                edit.latin1 = {.bytes = store, .from = from, .size = size};
                document->Replace(edit);
            }
        }
    }
    Append(*document, QStringLiteral("\ntail words here"), 0);
    return document;
}

void Append(layout::TextDocument& document, const QString& text, int points)
{
    QTextCharFormat format;
    if (points > 0)
        format.setFontPointSize(points);
    QString paragraphs = text;
    paragraphs.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    const layout::TextDocument::UndoPause pause(document);
    document.Replace({.from = document.Length(), .to = document.Length(), .text = paragraphs, .format = format});
}

void AppendReportBlock(layout::TextDocument& document, const QString& result)
{
    const QList<report::ReportLine> lines = report::ReportBlockLines(
        QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), engine::DisplayOption::All);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The break goes in before each line but the first, with the size of the line above it.
        // The block therefore ends without a trailing break.
        if (i > 0)
            Append(document, QString(QChar::ParagraphSeparator), lines[i - 1].points);
        Append(document, lines[i].isResult ? report::ShownResult(result) : lines[i].text, lines[i].points);
    }
}

QList<int> CharacterSizes(const QTextDocument& document, ParagraphMarks marks)
{
    // A paragraph "ab" in 8 points with a mark of 8 points gives 8, 8, -8. A format that sets no
    // size counts as 0, and fractions of a point are cut off.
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

QList<int> CharacterSizes(const layout::TextDocument& document, ParagraphMarks marks)
{
    QList<int> sizes;
    // Must give the same list as the QTextDocument version for the same content: characters first,
    // then the paragraph's mark, with the same sign and rounding.
    for (int i = 0; i < document.ParagraphCount(); ++i) {
        const auto [start, end] = document.Paragraph(i);
        document.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                for (layout::Position at = from; at < to; ++at)
                    sizes.append(int(format.fontPointSize()));
            });
        if (marks == ParagraphMarks::Counted)
            sizes.append(-int(document.ParagraphFormat(i).fontPointSize()));
    }
    return sizes;
}

QString ResultLine(int count)
{
    return QString::fromStdU16String(engine::BuildResultText(engine::GenerateTerms(1, 2, count - 1), 0));
}

int Roll(std::mt19937& random, int n)
{
    // The standard fixes the sequence of mt19937 but not that of its distributions, so a plain
    // remainder repeats the same edits from a seed with any standard library. n must be above 0.
    return int(random() % std::mt19937::result_type(n));
}

qreal TextWidth(const QString& text, int points)
{
    QFont font = PaneFont();
    font.setPointSize(points);
    return QFontMetricsF(font).horizontalAdvance(text);
}

std::vector<BlockShape> ShapeOf(const layout::DocumentLayout& layout, const layout::TextDocument& document)
{
    // One entry per paragraph is made beforehand, because the layout lists its lines for the whole
    // document and each is filed under its block.
    std::vector<BlockShape> shapes(std::size_t(document.ParagraphCount()));
    for (int i = 0; i < layout.LineCount(); ++i) {
        const layout::DocumentLayout::Line line = layout.LineAt(i);
        BlockShape& shape = shapes.at(std::size_t(line.block));
        // Counted from the paragraph's start, as QTextLine::textStart counts: a line at position
        // 25 of a paragraph that starts at 20 is stored as 5.
        shape.starts.push_back(int(line.position - document.Paragraph(line.block).first));
        shape.heights.push_back(line.height);
    }
    return shapes;
}

std::unique_ptr<QTextDocument> QtDocumentOf(const layout::TextDocument& document)
{
    auto copy = std::make_unique<QTextDocument>();
    copy->setDefaultFont(document.DefaultFont());
    copy->setDefaultTextOption(document.DefaultTextOption());
    QTextCursor cursor(copy.get());
    for (int paragraph = 0; paragraph < document.ParagraphCount(); ++paragraph) {
        // A new QTextDocument already holds one empty block, so the first paragraph only sets that
        // block's mark. Inserting a block for it as well would leave an extra empty paragraph at
        // the top.
        if (paragraph == 0)
            cursor.setBlockCharFormat(document.ParagraphFormat(paragraph));
        else
            cursor.insertBlock(QTextBlockFormat(), document.ParagraphFormat(paragraph));
        const auto [start, end] = document.Paragraph(paragraph);
        document.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                cursor.insertText(document.Text(from, to), format);
            });
    }
    return copy;
}

std::vector<BlockShape> QtShapeOf(const layout::TextDocument& document, qreal width)
{
    std::vector<BlockShape> shapes;
    for (int paragraph = 0; paragraph < document.ParagraphCount(); ++paragraph) {
        const auto [start, end] = document.Paragraph(paragraph);
        QList<QTextLayout::FormatRange> formats;
        document.VisitFormats(
            start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                // Format ranges count from the start of the layout's own text, so document
                // positions 23 to 27 in a paragraph starting at 20 become start 3, length 4.
                formats.append({int(from - start), int(to - from), format});
            });
        QTextLayout layout(document.Text(start, end), document.DefaultFont());
        QTextOption option = document.DefaultTextOption();
        // Overrides the wrap mode of the document's option: lines break between words, and inside
        // a word only when it is too wide for a line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setFormats(formats);
        BlockShape shape;
        if (start == end) {
            // An empty paragraph takes its height from the paragraph mark's font.
            QTextLayout mark(QString(), document.Font(document.ParagraphFormat(paragraph)));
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
                // height() leaves out the font's leading unless this is set, so it has to come
                // before the height is read.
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
        // Each line reads as start/height: a paragraph with lines at 0 and 24, each 13 high, gives
        // "block 0: 0/13 24/13".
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

namespace {

// An insertion's character format: only what it sets.
QTextCharFormat FormatOf(const Insertion& insertion)
{
    QTextCharFormat format;
    // Unset properties stay absent rather than being filled with defaults, so the document's
    // default font still decides them.
    if (insertion.points > 0)
        format.setFontPointSize(insertion.points);
    if (!insertion.family.isEmpty())
        format.setFontFamilies({insertion.family});
    if (insertion.colour.isValid())
        format.setForeground(insertion.colour);
    return format;
}

} // namespace

std::unique_ptr<QTextDocument> BuildPane(const QList<Insertion>& insertions)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PaneFont());
    QTextCursor cursor(document.get());
    // insertText leaves the cursor behind the new text, so the insertions follow one another
    // without moving it.
    for (const Insertion& insertion : insertions)
        cursor.insertText(insertion.text, FormatOf(insertion));
    return document;
}

std::unique_ptr<layout::TextDocument> BuildPaneContents(const QList<Insertion>& insertions)
{
    auto document = std::make_unique<layout::TextDocument>();
    document->SetDefaultFont(PaneFont());
    for (const Insertion& insertion : insertions) {
        // No UndoPause is held here, unlike in Append.
        document->Replace({.from = document->Length(),
            .to = document->Length(),
            .text = insertion.text,
            .format = FormatOf(insertion)});
    }
    return document;
}

QList<Paragraph> ExpectedParagraphs(const QList<Insertion>& insertions)
{
    // Even an empty document has one paragraph. Its mark keeps the default look, since no inserted
    // break created it.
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
                // CR LF is one break: "a\r\nb" gives the two paragraphs "a" and "b", while
                // "a\n\nb" gives three, the middle one empty. The look-ahead stays within one
                // insertion.
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                Paragraph next;
                next.mark = look; // a new line takes the format its break was inserted with
                paragraphs.append(next);
                continue;
            }
            // U+2028 also comes this way: it is kept as a character with a look of its own and
            // starts no new paragraph.
            paragraphs.last().text += text[i];
            paragraphs.last().looks.append(look);
        }
    }
    return paragraphs;
}

QString Describe(const CharLook& look)
{
    // Gives, for example, "Tahoma 8pt", or "Tahoma 8pt #ff0000" when a colour is set.
    return QStringLiteral("%1 %2pt%3")
        .arg(look.family)
        .arg(look.points)
        .arg(look.colour.isEmpty() ? QString() : QStringLiteral(" ") + look.colour);
}

} // namespace test_support
