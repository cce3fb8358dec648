// The break rules of plain Latin text against Qt's own line-break rules (QTextBoundaryFinder):
// pair by pair, every pair the table says never breaks never breaks in Qt either, whatever
// stands around it; and a pair put to the finder with the context the rules gather gets the
// answer the finder gives for the whole paragraph.
//
// Deliberate differences from asking the finder everywhere, each checked below:
// - a pair ending in a blank is never put to the table: the breaker ends a word before a blank
//   and breaks after the blanks itself (they hang past the line's end), as QTextLayout does;
//   the line breaker's tests hold it to that;
// - a pair ending in a character that needs shaping is never asked: the paragraph goes to
//   QTextLayout when the breaker reaches that character;
// - some pairs that the table leaves to the finder never break either (a sign before a sign,
//   say): asking costs time, not a wrong break.

#include "layout/break_rules.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <random>
#include <vector>

namespace {

using layout::Kind;
using layout::KindOf;
using layout::MayBreak;

bool QtBreaksBefore(const QString& text, int offset)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    finder.setPosition(offset);
    return finder.isAtBoundary();
}

// The characters the cached-advance breaker measures itself, blank excluded.
std::vector<char16_t> MeasuredCharacters()
{
    std::vector<char16_t> out;
    for (char16_t c = 0; c < 0x100; ++c) {
        if (layout::KindOf(c) != layout::Kind::Shaped && layout::KindOf(c) != layout::Kind::Blank)
            out.push_back(c);
    }
    return out;
}

TEST(BreakRules, KindsOfCharacters)
{
    struct Case {
        const char16_t* characters;
        layout::Kind kind;
    };
    const std::vector<Case> cases = {
        {u" ", layout::Kind::Blank},
        {u"azAZ\u00c0\u00d6\u00d8\u00f6\u00f8\u00ff", layout::Kind::Letter},
        {u"09", layout::Kind::Digit},
        {u",.:;", layout::Kind::Infix},
        {u"-", layout::Kind::Hyphen},
        {u"!$()+/?@[]{}~'\"", layout::Kind::Sign},
        // Tab, no-break space, soft hyphen, times and divide, and anything beyond Latin-1.
        {u"\t\u00a0\u00ad\u00d7\u00f7\u0100\u0416\u2028", layout::Kind::Shaped},
    };
    for (const Case& c : cases) {
        for (const char16_t* p = c.characters; *p != 0; ++p)
            EXPECT_EQ(layout::KindOf(*p), c.kind) << "U+" << std::hex << int(*p);
    }
}

// Every pair the table never asks about does not break in Qt, between any of these.
TEST(BreakRules, PairsThatNeverBreakDoNotBreakInQt)
{
    const QStringList before = {QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("w "),
        QStringLiteral("1,"), QStringLiteral("("), QStringLiteral("$"), QStringLiteral("-")};
    const QStringList after = {QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral(" w"),
        QStringLiteral(")"), QStringLiteral("-")};
    const std::vector<char16_t> measured = MeasuredCharacters();
    int neverPairs = 0;
    for (const char16_t a : measured) {
        for (const char16_t b : measured) {
            if (layout::MayBreak(a, b))
                continue;
            ++neverPairs;
            for (const QString& head : before) {
                for (const QString& tail : after) {
                    const QString text = head + QChar(a) + QChar(b) + tail;
                    ASSERT_FALSE(QtBreaksBefore(text, int(head.size()) + 1))
                        << "Qt breaks in \"" << text.toStdString() << "\" between U+" << std::hex << int(a) << " and U+"
                        << int(b);
                }
            }
        }
    }
    // Letters and digits among themselves alone are thousands of pairs.
    EXPECT_GT(neverPairs, 10000);
}

// Before a character that needs shaping nothing is asked: the paragraph goes to QTextLayout.
TEST(BreakRules, ShapedCharactersAreNeverAsked)
{
    for (char16_t a = 0; a < 0x180; ++a) {
        for (const char16_t b : {u'\t', u'\u00a0', u'\u00ad', u'\u0416', u'\u2028'})
            ASSERT_FALSE(layout::MayBreak(a, b)) << std::hex << int(a) << " " << int(b);
    }
}

// The context the rules gather around an asked pair is enough: the finder answers as it does
// for the whole paragraph, also where a word runs past the context's usual reach.
TEST(BreakRules, AskedPairsGetTheWholeParagraphsAnswer)
{
    QStringList paragraphs = {QStringLiteral("1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377."),
        QStringLiteral("a (b) [c] {d} \"e\" 'f' $(12) 12% 1,234.5 -7 x-1 a/b a+b ?! @home ~x"),
        QStringLiteral("price: $ (100) and $100 and (100)$; 3.14/2=1.57 #1 *2* _3_ `4` <5> |6| ^7 \\8"),
        QStringLiteral("wordwordwordwordwordwordwordwordwordwordwordword/slash(paren)wordwordword-12"),
        QStringLiteral("12345678901234567890123456789012345678901234567890,12345678901234567890)12")};
    // And random text over the characters the breaker measures, blanks among them.
    std::mt19937 random(11);
    const std::vector<char16_t> measured = MeasuredCharacters();
    for (int p = 0; p < 40; ++p) {
        QString text;
        for (int i = 0; i < 300; ++i) {
            const bool blank = random() % 6 == 0;
            text += blank ? QChar(u' ') : QChar(measured[random() % measured.size()]);
        }
        paragraphs << text;
    }
    int asked = 0;
    for (const QString& text : paragraphs) {
        const int length = int(text.size());
        for (int offset = 1; offset < length; ++offset) {
            const char16_t a = text.at(offset - 1).unicode();
            const char16_t b = text.at(offset).unicode();
            if (!layout::MayBreak(a, b))
                continue;
            ++asked;
            const bool ours
                = layout::FinderBreaksBefore(offset, length, [&](qint64 i) { return text.at(i).unicode(); });
            ASSERT_EQ(ours, QtBreaksBefore(text, offset)) << "at " << offset << " of \"" << text.toStdString() << "\"";
        }
    }
    EXPECT_GT(asked, 1000);
}

} // namespace
