#pragma once

// Where a line may break inside a word of plain Latin text: what each character is to the
// cached-advance line breaker, the pairs of characters that never break, and the text around
// a pair that QTextBoundaryFinder needs to decide the others. Internal to the layout library
// (layout/): not meant for use outside it.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace layout {

// What a character is to the cached-advance breaker. Printable ASCII and the Latin-1 letters
// need no shaping; tabs, no-break spaces and everything else go through QTextLayout.
enum class Kind : std::uint8_t { Shaped, Blank, Letter, Digit, Infix, Hyphen, Sign };

inline constexpr int KindCount = int(Kind::Sign) + 1;

constexpr Kind ComputeKind(char16_t c)
{
    if (c == u' ')
        return Kind::Blank;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xc0 && c <= 0xff && c != 0xd7 && c != 0xf7))
        return Kind::Letter;
    if (c >= u'0' && c <= u'9')
        return Kind::Digit;
    if (c == u',' || c == u'.' || c == u':' || c == u';')
        return Kind::Infix;
    if (c == u'-')
        return Kind::Hyphen;
    if (c > 0x20 && c < 0x7f)
        return Kind::Sign;
    return Kind::Shaped;
}

// The breaker asks for every character: a table, not a chain of comparisons. Its tables have
// internal linkage (not inline), so that its inner loop reads them directly, not through the
// global offset table.
constexpr auto KindTable = [] {
    std::array<Kind, 256> table {};
    for (char16_t c = 0; c < 256; ++c)
        table[c] = ComputeKind(c);
    return table;
}();

inline Kind KindOf(char16_t c)
{
    return c < 256 ? KindTable[c] : Kind::Shaped;
}

// Whether Qt's line-break rules allow a break between two characters of one word, where the
// answer does not depend on what came before: letters and digits hold together, nothing
// breaks before a comma, stop, colon, semicolon or hyphen, a hyphen holds to a digit, and
// a comma or stop to a letter. Other pairs (a digit after a comma depends on the number
// before it, signs follow many rules) are left to QTextBoundaryFinder.
enum class PairBreak : std::uint8_t { Never, Ask };

constexpr PairBreak BreakBetween(Kind a, Kind b)
{
    const bool alnumA = a == Kind::Letter || a == Kind::Digit;
    const bool alnumB = b == Kind::Letter || b == Kind::Digit;
    if (b == Kind::Infix || b == Kind::Hyphen || (alnumA && alnumB) || (a == Kind::Hyphen && b == Kind::Digit)
        || (a == Kind::Infix && b == Kind::Letter))
        return PairBreak::Never;
    return PairBreak::Ask;
}

// Whether a break between two characters of a word needs QTextBoundaryFinder at all. Never
// before a character that needs shaping: the paragraph goes to QTextLayout when the breaker
// reaches it.
constexpr auto AskTable = [] {
    std::array<std::array<bool, KindCount>, KindCount> table {};
    for (int a = 0; a < KindCount; ++a) {
        for (int b = 0; b < KindCount; ++b)
            table[std::size_t(a)][std::size_t(b)]
                = Kind(b) != Kind::Shaped && BreakBetween(Kind(a), Kind(b)) == PairBreak::Ask;
    }
    return table;
}();

inline bool MayBreak(char16_t a, char16_t b)
{
    return AskTable[std::size_t(KindOf(a))][std::size_t(KindOf(b))];
}

// What the breaker does after a character of a word, given the next one's kind: go on, end
// the word before a blank, or ask QTextBoundaryFinder (MayBreak as one table).
enum class Step : std::uint8_t { Go, Blank, Ask };

constexpr auto StepTable = [] {
    std::array<std::array<Step, KindCount>, KindCount> table {};
    for (std::size_t a = 0; a < std::size_t(KindCount); ++a) {
        for (std::size_t b = 0; b < std::size_t(KindCount); ++b)
            table[a][b] = Kind(b) == Kind::Blank ? Step::Blank : AskTable[a][b] ? Step::Ask : Step::Go;
    }
    return table;
}();

// Text around a pair of characters given to QTextBoundaryFinder to decide a break between:
// FinderBreaksBefore reads back at most LongestLookBack characters before the pair.
constexpr int ContextBefore = 32;
constexpr int ContextAfter = 8;
constexpr int ContextBeyond = 4;
constexpr int LongestContext = 4096;
constexpr int LongestLookBack = ContextBefore + LongestContext + ContextBeyond;

// Whether QTextBoundaryFinder puts a line break before offset in a paragraph of length
// characters (charAt gives them), given the text around it that its rules look at: back over
// the word (a number's digits and stops), ahead over blanks (a currency sign holds to a
// bracket when a number follows), and a few characters beyond, at most a few thousand.
// Costs a QString of that context and one finder.
bool FinderBreaksBefore(qint64 offset, qint64 length, const std::function<char16_t(qint64)>& charAt);

} // namespace layout
