#include "report/rtf_writer.h"

#include "report/byte_sink.h"
#include "report/rtf_stream.h"

#include "layout/text_document.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextCharFormat>

#include <algorithm>
#include <string>
#include <string_view>

namespace report {

namespace {

int HalfPoints(const QFont& font)
{
    qreal points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 0.75; // 96 dpi
    if (points <= 0)
        points = 12;
    return std::clamp(qRound(points * 2), 1, 3276);
}

template <typename T>
qsizetype IndexOrAppend(QList<T>& list, const T& value)
{
    const qsizetype found = list.indexOf(value);
    if (found >= 0)
        return found;
    list.append(value);
    return list.size() - 1;
}

class DocumentWriter {
public:
    explicit DocumentWriter(const layout::TextDocument& document)
        : document_(document), defaultFont_(document.DefaultFont())
    {
        fonts_.append(defaultFont_.family());
    }

    void Write(ByteSink& sink)
    {
        // The tables come first in the file, so the formats are looked at once before any
        // text is written, in the order the text uses them, which numbers the entries.
        Walk(nullptr);
        QList<RtfColour> colours;
        for (const QColor& colour : colours_)
            colours.append(RtfColour {colour.red(), colour.green(), colour.blue()});
        RtfStream rtf(sink, fonts_, colours);
        Walk(&rtf);
        rtf.End();
        sink.Flush();
    }

private:
    // Resolves every run's format and, given a stream, writes the runs as paragraphs.
    void Walk(RtfStream* rtf)
    {
        const int count = document_.ParagraphCount();
        for (int paragraph = 0; paragraph < count; ++paragraph) {
            if (rtf)
                rtf->BeginParagraph();
            bool any = false;
            const auto [start, end] = document_.Paragraph(paragraph);
            document_.VisitFormats(
                start, end, [&](layout::Position from, layout::Position to, const QTextCharFormat& format) {
                    if (format.objectType() != QTextFormat::NoObject)
                        return; // images have no text
                    const RtfRunFormat run = Resolve(format);
                    if (rtf)
                        WriteRun(*rtf, run, from, to);
                    any = true;
                });
            // An empty line's height comes from its paragraph mark's format.
            const RtfRunFormat mark = any ? RtfRunFormat() : Resolve(document_.ParagraphFormat(paragraph));
            if (rtf)
                rtf->EndParagraph(mark);
        }
    }

    // A run's text goes out a piece at a time, straight from the document's own buffer: a
    // result line of 10^8 characters is never copied. A piece never ends between the two
    // halves of a surrogate pair, which the stream must see together.
    void WriteRun(RtfStream& rtf, const RtfRunFormat& run, layout::Position from, layout::Position to)
    {
        QString carried; // a high surrogate at the end of one stretch of the buffer
        document_.VisitText(from, to, [&](QStringView text) {
            if (!carried.isEmpty()) {
                carried += text.front();
                WritePiece(rtf, run, carried);
                carried.clear();
                text = text.sliced(1);
            }
            while (!text.isEmpty()) {
                qsizetype size = std::min<qsizetype>(text.size(), PieceSize);
                if (text.at(size - 1).isHighSurrogate()) {
                    if (size == text.size()) {
                        // Its low half, if any, starts the next stretch.
                        carried = text.last(1).toString();
                        text.chop(1);
                        continue;
                    }
                    --size; // the pair goes into the next piece
                }
                WritePiece(rtf, run, text.first(size));
                text = text.sliced(size);
            }
        });
        if (!carried.isEmpty())
            WritePiece(rtf, run, carried);
    }

    // Stretches of printable ASCII that RTF takes as they are (the digits, blanks and commas
    // of a result line) go out whole; everything else character by character.
    void WritePiece(RtfStream& rtf, const RtfRunFormat& run, QStringView text)
    {
        // Branch-free, so that the compiler tests and narrows many units at once.
        const auto plain = [](char16_t unit) {
            return (char16_t(unit - 0x20) < 0x5f) & (unit != u'\\') & (unit != u'{') & (unit != u'}');
        };
        const char16_t* units = text.utf16();
        const qsizetype size = text.size();
        constexpr qsizetype Block = 32;
        qsizetype i = 0;
        while (i < size) {
            qsizetype j = i;
            char* out = ascii_.data();
            for (; j + Block <= size; j += Block) {
                // Narrowed whether plain or not; a block that is not is done again below.
                unsigned bad = 0;
                for (qsizetype k = 0; k < Block; ++k) {
                    const char16_t unit = units[j + k];
                    bad |= unsigned(!plain(unit));
                    out[j - i + k] = char(unit);
                }
                if (bad != 0)
                    break;
            }
            while (j < size && plain(units[j])) {
                out[j - i] = char(units[j]);
                ++j;
            }
            if (j > i) {
                rtf.PlainAsciiRun(run, std::string_view(out, std::size_t(j - i)));
                i = j;
                continue;
            }
            while (j < size && !plain(units[j]))
                ++j;
            rtf.Run(run, text.mid(i, j - i));
            i = j;
        }
    }

    // Properties a run leaves unset come from the document's default font, as on screen.
    RtfRunFormat Resolve(const QTextCharFormat& format)
    {
        const QFont font = format.font().resolve(defaultFont_);
        RtfRunFormat run;
        run.font = IndexOrAppend(fonts_, font.family());
        run.halfPoints = HalfPoints(font);
        run.bold = font.bold();
        run.italic = font.italic();
        run.underline = font.underline();
        run.strikeOut = font.strikeOut();
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QBrush brush = format.foreground();
            if (brush.style() != Qt::NoBrush) {
                run.colour = IndexOrAppend(colours_, brush.color().toRgb()) + 1;
            }
        }
        return run;
    }

    static constexpr int PieceSize = 1 << 14; // narrowed into ascii_ a piece at a time

    const layout::TextDocument& document_;
    const QFont defaultFont_;
    std::string ascii_ = std::string(std::size_t(PieceSize), '\0');
    QStringList fonts_;
    QList<QColor> colours_; // told apart as QColor does, so equal-looking entries stay apart
};

} // namespace

void WriteDocumentRtf(const layout::TextDocument& document, ByteSink& sink)
{
    DocumentWriter(document).Write(sink);
}

QByteArray DocumentToRtf(const layout::TextDocument& document)
{
    QByteArray rtf;
    ByteSink sink([&](std::string_view bytes) { rtf.append(bytes.data(), qsizetype(bytes.size())); }, 64 * 1024);
    WriteDocumentRtf(document, sink);
    return rtf;
}

} // namespace report
