// The RTF writer as it was before it streamed: the whole document built in memory, the
// tables after the body. Kept as the reference that the streaming writer must match byte
// for byte. Its code page 1252 fallbacks come from the system's converter, apart from the
// writer's own table.
#include "tests/report/rtf_reference_writer.h"

#include "tests/report/cp1252_converter.h"

#include <QByteArray>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cstdint>

namespace {

// A run's character properties as RTF states them; font and colour are table indexes.
struct RunFormat {
    qsizetype font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    qsizetype colour = 0; // 0 is the reader's automatic colour
    bool operator==(const RunFormat&) const = default;
};

// Builds RTF text. A control word swallows one following blank, so a delimiting blank is
// written only when literal text follows one: a text that starts with a blank keeps it.
class RtfStream {
public:
    void Raw(const char* text)
    {
        out_ += text;
        pendingDelimiter_ = false;
    }
    void Word(const char* word)
    {
        out_ += '\\';
        out_ += word;
        pendingDelimiter_ = true;
    }
    void Word(const char* word, qint64 value)
    {
        Word(word);
        out_ += QByteArray::number(value);
    }
    void Append(const QByteArray& rtf)
    {
        out_ += rtf;
        pendingDelimiter_ = false;
    }

    // In a font table a ';' would end the name, so it is escaped there.
    void Text(QStringView text, bool inFontTable = false)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            switch (unit) {
            case u'\\':
                Raw("\\\\");
                break;
            case u'{':
                Raw("\\{");
                break;
            case u'}':
                Raw("\\}");
                break;
            case u'\t':
                Word("tab");
                break;
            case 0x2028:
                Word("line");
                break; // Shift+Enter: a break inside the paragraph
            default:
                if (unit == u';' && inFontTable) {
                    Raw("\\'3b");
                } else if (unit >= 0x20 && unit < 0x7f) {
                    Literal(static_cast<char>(unit));
                } else if (QChar::isSurrogate(unit) && !IsPaired(text, i)) {
                    // A lone surrogate (pasted in) is no character: readers show '?' for it and
                    // drop what follows. The replacement character keeps every other one.
                    Unicode(0xfffd);
                } else {
                    // One UTF-16 unit at a time, so a surrogate pair becomes two escapes.
                    Unicode(unit);
                }
            }
        }
    }

    const QByteArray& Result() const { return out_; }

private:
    static bool IsPaired(QStringView text, qsizetype i)
    {
        if (QChar::isHighSurrogate(text[i].unicode()))
            return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
    }

    // The fallback is the character's byte in code page 1252 ('?' for controls and what it
    // lacks), as a hex escape: a literal '?' makes some readers eat what follows.
    void Unicode(char16_t unit)
    {
        Word("u", static_cast<std::int16_t>(unit));
        out_ += "\\'" + QByteArray::number(Cp1252Fallback(unit), 16).rightJustified(2, '0');
        pendingDelimiter_ = false;
    }

    void Literal(char ch)
    {
        if (pendingDelimiter_)
            out_ += ' ';
        pendingDelimiter_ = false;
        out_ += ch;
    }

    QByteArray out_;
    bool pendingDelimiter_ = false;
};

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

class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& document) : document_(document), defaultFont_(document.defaultFont())
    {
        fonts_.append(defaultFont_.family());
    }

    QByteArray Write()
    {
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            WriteBlock(block);
        }
        RtfStream rtf;
        rtf.Raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl");
        for (qsizetype i = 0; i < fonts_.size(); ++i) {
            rtf.Raw("{");
            rtf.Word("f", i);
            rtf.Word("fnil");
            rtf.Word("fcharset", 0);
            rtf.Text(fonts_[i], true);
            rtf.Raw(";}");
        }
        rtf.Raw("}\r\n");
        if (!colours_.isEmpty()) {
            rtf.Raw("{\\colortbl;");
            for (const QColor& colour : colours_) {
                rtf.Word("red", colour.red());
                rtf.Word("green", colour.green());
                rtf.Word("blue", colour.blue());
                rtf.Raw(";");
            }
            rtf.Raw("}\r\n");
        }
        rtf.Append(body_.Result());
        rtf.Raw("}\r\n");
        return rtf.Result();
    }

private:
    // Every block is a paragraph ended by \par: readers take a final \par as the end of the
    // last paragraph, not as a new one, so an empty last line stays exactly one paragraph.
    void WriteBlock(const QTextBlock& block)
    {
        body_.Word("pard");
        bool wroteFormat = false;
        RunFormat current;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != QTextFormat::NoObject)
                continue; // images have no text
            const RunFormat run = Resolve(format);
            if (!wroteFormat || run != current) {
                WriteRunFormat(run);
                current = run;
                wroteFormat = true;
            }
            body_.Text(fragment.text());
        }
        // An empty line's height comes from its paragraph mark: give it the block's own format.
        if (!wroteFormat)
            WriteRunFormat(Resolve(block.charFormat()));
        body_.Word("par");
        body_.Raw("\r\n");
    }

    // Properties a run leaves unset come from the document's default font, as on screen.
    RunFormat Resolve(const QTextCharFormat& format)
    {
        const QFont font = format.font().resolve(defaultFont_);
        RunFormat run;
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

    void WriteRunFormat(const RunFormat& run)
    {
        body_.Word("plain"); // back to the defaults, so only what is set needs stating
        body_.Word("f", run.font);
        body_.Word("fs", run.halfPoints);
        if (run.bold)
            body_.Word("b");
        if (run.italic)
            body_.Word("i");
        if (run.underline)
            body_.Word("ul");
        if (run.strikeOut)
            body_.Word("strike");
        if (run.colour != 0)
            body_.Word("cf", run.colour);
    }

    const QTextDocument& document_;
    const QFont defaultFont_;
    QStringList fonts_;
    QList<QColor> colours_;
    RtfStream body_;
};

} // namespace

QByteArray ReferenceDocumentToRtf(const QTextDocument& document)
{
    return RtfWriter(document).Write();
}

int Cp1252Fallback(char16_t unit)
{
    if (unit < 0x20 || (unit >= 0x7f && unit < 0xa0) || (unit >= 0xd800 && unit < 0xe000))
        return '?';
    return SystemCp1252Byte(unit);
}
