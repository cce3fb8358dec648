#include "report/rtf_stream.h"

#include <QChar>

#include <array>
#include <charconv>

namespace report {

namespace {

// Code page 1252 at 0x80 to 0x9f; 0 where it has no character. From 0xa0 on it is Latin-1.
constexpr std::array<char16_t, 32> Cp1252High {0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc,
    0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178};

// The character's byte in code page 1252, or '?' where it has none. Control characters get
// '?' too: a reader showing the fallback should not show a control.
unsigned char Cp1252Byte(char16_t unit)
{
    if (unit >= 0xa0 && unit <= 0xff)
        return static_cast<unsigned char>(unit);
    if (unit >= 0x100)
        for (std::size_t i = 0; i < Cp1252High.size(); ++i)
            if (Cp1252High[i] == unit)
                return static_cast<unsigned char>(0x80 + i);
    return '?';
}

bool IsPaired(QStringView text, qsizetype i)
{
    if (QChar::isHighSurrogate(text[i].unicode()))
        return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
}

} // namespace

RtfStream::RtfStream(ByteSink& sink, const QStringList& fonts, const QList<RtfColour>& colours) : out_(sink)
{
    Raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        Raw("{");
        Word("f", i);
        Word("fnil");
        Word("fcharset", 0);
        Text(fonts[i], true);
        Raw(";}");
    }
    Raw("}\r\n");
    if (!colours.isEmpty()) {
        Raw("{\\colortbl;");
        for (const RtfColour& colour : colours) {
            Word("red", colour.red);
            Word("green", colour.green);
            Word("blue", colour.blue);
            Raw(";");
        }
        Raw("}\r\n");
    }
}

// Every paragraph is ended by \par: readers take a final \par as the end of the last
// paragraph, not as a new one, so an empty last line stays exactly one paragraph.
void RtfStream::BeginParagraph()
{
    Word("pard");
    wroteFormat_ = false;
}

void RtfStream::Run(const RtfRunFormat& format, QStringView text)
{
    Format(format);
    Text(text);
}

void RtfStream::PlainAsciiRun(const RtfRunFormat& format, std::string_view text)
{
    Format(format);
    if (text.empty())
        return;
    Literal(text.front());
    out_.Put(text.substr(1));
}

void RtfStream::EndParagraph(const RtfRunFormat& markFormat)
{
    if (!wroteFormat_)
        Format(markFormat);
    Word("par");
    Raw("\r\n");
}

void RtfStream::End()
{
    Raw("}\r\n");
}

void RtfStream::Format(const RtfRunFormat& format)
{
    if (wroteFormat_ && format == current_)
        return;
    current_ = format;
    wroteFormat_ = true;
    Word("plain"); // back to the defaults, so only what is set needs stating
    Word("f", format.font);
    Word("fs", format.halfPoints);
    if (format.bold)
        Word("b");
    if (format.italic)
        Word("i");
    if (format.underline)
        Word("ul");
    if (format.strikeOut)
        Word("strike");
    if (format.colour != 0)
        Word("cf", format.colour);
}

void RtfStream::Raw(std::string_view text)
{
    out_.Put(text);
    pendingDelimiter_ = false;
}

void RtfStream::Word(std::string_view word)
{
    out_.Put('\\');
    out_.Put(word);
    pendingDelimiter_ = true;
}

void RtfStream::Word(std::string_view word, std::int64_t value)
{
    Word(word);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.Put(std::string_view(digits, std::size_t(end - digits)));
}

// In a font table a ';' would end the name, so it is escaped there.
void RtfStream::Text(QStringView text, bool inFontTable)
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

// \uN takes a signed 16-bit value. The fallback, for readers that show it instead, is the
// character's byte in the document's code page (1252), as a hex escape: a literal '?' makes
// some readers eat what follows.
void RtfStream::Unicode(char16_t unit)
{
    Word("u", static_cast<std::int16_t>(unit));
    static constexpr char Hex[] = "0123456789abcdef";
    const unsigned char byte = Cp1252Byte(unit);
    const char fallback[] = {'\\', '\'', Hex[byte >> 4], Hex[byte & 0xf]};
    Raw(std::string_view(fallback, sizeof fallback));
}

void RtfStream::Literal(char ch)
{
    if (pendingDelimiter_)
        out_.Put(' ');
    pendingDelimiter_ = false;
    out_.Put(ch);
}

} // namespace report
