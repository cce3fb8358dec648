#include "tests/report/rtf_fixtures.h"

#include <QChar>
#include <QColor>
#include <QTest>

namespace {

const QString ShiftEnter(QChar(0x2028));

} // namespace

QList<Fixture> Fixtures()
{
    return {
        {QStringLiteral("two report blocks with user edits"),
            {
                {QStringLiteral("Start of Fibonacci Sequence.\r\n"), 11},
                {QStringLiteral("1st Number : 1\r\n2nd Number : 2\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Condition for the Sequence.\r\n"), 11},
                {QStringLiteral("Sequence Length : 4\r\n"), 10},
                {QStringLiteral("Standard Sequence\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Sequence generated result : \r\n"), 11},
                {QStringLiteral("1, 2, 3, 5, 8."), 10},
                {QStringLiteral("\r")}, // closing breaks: no size set, the default applies
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
                // typed by the user on the empty last line; the next block continues it
                {QStringLiteral("typed by the user\tafter a tab") + ShiftEnter + QStringLiteral("after Shift+Enter ")},
                {QStringLiteral("Start of Fibonacci Sequence.\r\n"), 11},
                {QStringLiteral("1st Number : 007\r\n2nd Number : -5\r\n"), 10},
                {QStringLiteral("\r\n"), 10},
                {QStringLiteral("Sequence generated result : \r\n"), 11},
                {QStringLiteral("No result to be diplayed."), 10},
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
                {QStringLiteral("\r")},
            }},
        {QStringLiteral("unicode and escapes"),
            {
                // Latin-1, BMP below and above 0x7fff, non-BMP; letters right after them too
                {QStringLiteral("é Ж 가 😀 𝄞 end café Жук 가나다 x😀y𝄞z\r\n"), 10},
                {QStringLiteral("\\ { } C:\\dir\\{x}\r\n"), 11},
                {QStringLiteral("}{\\"), 10},
            }},
        {QStringLiteral("blank after control words"),
            {
                {QStringLiteral(" starts with a blank\r\n"), 10},
                {QStringLiteral("tab\t before a blank") + ShiftEnter + QStringLiteral(" after Shift+Enter"), 10},
                {QStringLiteral(" after a size change"), 11},
            }},
        {QStringLiteral("last line holds text"),
            {{QStringLiteral("first line\r\n"), 11}, {QStringLiteral("last line"), 10}}},
        {QStringLiteral("fonts and colour"),
            {
                {QStringLiteral("Tahoma, "), 10},
                {QStringLiteral("DejaVu Sans"), 10, QStringLiteral("DejaVu Sans")},
                {QStringLiteral(", red"), 10, {}, QColor(Qt::red)},
                {QStringLiteral(" and back\r\n"), 10},
            }},
        // Characters of code page 1252 (Latin-1 and its 0x80 to 0x9f) next to ones it lacks.
        {QStringLiteral("code page 1252 and beyond"),
            {
                {QStringLiteral("café über 5 € – ‘quoted’ … Œœ Ÿ ƒ ™ ¡ÿ\r\n"), 10},
                {QStringLiteral("Жук 😀 \u0081\u009f end"), 10},
            }},
        {QStringLiteral("empty document"), {}},
        // Pasted text can hold surrogates without their partner; the letters after them
        // must survive, and pairs next to them stay one character.
        {QStringLiteral("lone surrogates"),
            {
                {QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b ") + QChar(0xdc00) + QStringLiteral("c ")
                        + QChar(0xd83d) + QStringLiteral("😀d ") + QChar(0xde00) + QChar(0xde00)
                        + QStringLiteral("e\r\n"),
                    10},
                {QStringLiteral("end") + QChar(0xdbff)},
            }},
    };
}

void AddFixtureRows()
{
    QTest::addColumn<int>("index");
    const QList<Fixture> fixtures = Fixtures();
    for (qsizetype i = 0; i < fixtures.size(); ++i) {
        QTest::newRow(qPrintable(fixtures[i].name)) << static_cast<int>(i);
    }
}
