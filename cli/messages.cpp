/*
 * Turns message text into one printable line and sends it to standard error. The text becomes a
 * list of pieces, one per code point, each the character itself or its escape. They are joined as
 * they are, or with the middle ones left out when the whole is too wide.
 */
#include "cli/messages.h"

#include <QStringList>

#include <cstdio>

namespace cli {

namespace {

QString Escape(const char* prefix, uint value, int digits)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// A character, or what stands for it, as one piece that shortening never splits.
QString Shown(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\t':
        return QStringLiteral("\\t");
    case U'\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    if (c >= 0xdc80 && c <= 0xdcff) // a byte outside valid UTF-8
        return Escape("\\x", uint(c - 0xdc00), 2);
    const bool control = c < 0x20 || c == 0x7f;
    const bool otherBreak = (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0xd800 && c <= 0xdfff);
    if (control)
        return Escape("\\x", uint(c), 2);
    if (otherBreak)
        return Escape("\\u", uint(c), 4);
    return QString::fromUcs4(&c, 1);
}

} // namespace

QString OneLine(const QString& text, qsizetype columns)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        pieces.append(Shown(c));
    }
    // Widths count UTF-16 units: an escape such as \x1b takes 4, a surrogate pair 2.
    qsizetype total = 0;
    for (const QString& piece : pieces)
        total += piece.size();
    if (total <= columns)
        return pieces.join(QString());
    // The beginning, an ellipsis, the end: whole pieces only, within the columns.
    const qsizetype room = columns - 1;
    QString head;
    QString tail;
    qsizetype first = 0;
    qsizetype last = pieces.size();
    // With 80 columns, room is 79: the head gets at most 39, the tail whatever the head leaves,
    // and the ellipsis brings the line to 80 at most.
    while (first < last && head.size() + pieces[first].size() <= room / 2)
        head += pieces[first++];
    while (last > first && head.size() + tail.size() + pieces[last - 1].size() <= room)
        tail.prepend(pieces[--last]);
    return head + QChar(0x2026) + tail;
}

QString WithFullStop(QString message)
{
    // Compared by code value: letters, digits and "?" gain a full stop; ".", "!" and ")" do not.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    return message;
}

void PrintError(const QString& message)
{
    std::fprintf(stderr, "tarvolin-cli: %s\n", OneLine(message).toUtf8().constData());
}

} // namespace cli
