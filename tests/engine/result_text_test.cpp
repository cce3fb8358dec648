/*
 * Checks the term list, the text made from it and its computed length against tables, a plain
 * reference formatter and each other. A list from GenerateTerms goes through BuildResultText,
 * WriteResultText and ResultTextLength, which must agree on content and size for the options
 * tried. Other tests rebuild the text by streaming it straight from the seeds, fetch a pair of
 * terms by index, and stop a pass by throwing from its progress callback. The tests share only
 * constant tables and helper functions, so they can run in any order.
 */
#include "engine/generate_terms.h"
#include "engine/result_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Converts unit by unit, which loses nothing for ASCII only; the result text needs just digits,
// minus signs, commas, blanks and periods.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// A deliberately plain formatter to compare the fast one against.
std::u16string ReferenceText(const std::vector<std::int32_t>& terms, int option)
{
    std::string text;
    for (const std::int32_t term : terms) {
        // The low bit gives the parity of negative terms too: -3 has it set, whereas -3 % 2 is -1
        // and would fail a comparison with 1.
        const bool odd = (static_cast<std::uint32_t>(term) & 1u) != 0;
        // Option 1 keeps odd terms and 2 keeps even ones; any other value keeps the whole list, so
        // callers must not pass an unknown option and expect a lone period.
        if (option == 1 && !odd)
            continue;
        if (option == 2 && odd)
            continue;
        // The separator goes in front of every kept entry but the first, so skipped terms leave no
        // stray comma. Terms 2 and 4 with option 1 give just ".".
        if (!text.empty())
            text += ", ";
        text += std::to_string(term);
    }
    text += ".";
    return std::u16string(text.begin(), text.end());
}

// Long texts: report where they part rather than print them whole.
testing::AssertionResult SameText(const std::u16string& actual, const std::u16string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // Finds the first differing unit. If one text is the beginning of the other, this stops at the
    // shorter one's size.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Shows up to 20 units before the difference: 100 starts the excerpt at 80, while 5 starts it
    // at 0, as the unsigned subtraction would wrap. The start never exceeds either size, so substr
    // does not throw.
    const std::size_t from = at < 20 ? 0 : at - 20;
    return testing::AssertionFailure() << "texts part at unit " << at << " (sizes " << actual.size() << " and "
                                       << expected.size() << "): got \"" << Narrow(actual.substr(from, 40))
                                       << "\" expected \"" << Narrow(expected.substr(from, 40)) << "\"";
}

// The length is the index of the last term, so length 4 means five terms. The three texts are
// those expected for options 0, 1 and 2.
struct SequenceCase {
    std::int32_t first;
    std::int32_t second;
    std::int32_t length;
    const char* all;
    const char* odd;
    const char* even;
};

// The last two rows wrap at 32 bits. From 2147483647 and 1 the sum becomes -2147483648, then 1 -
// 2147483648 gives -2147483647, and those two add up to -4294967295, which wraps to 1.
const SequenceCase SequenceCases[] = {
    {1, 2, 4, "1, 2, 3, 5, 8.", "1, 3, 5.", "2, 8."},
    {2, 4, 4, "2, 4, 6, 10, 16.", ".", "2, 4, 6, 10, 16."},
    {0, 0, 4, "0, 0, 0, 0, 0.", ".", "0, 0, 0, 0, 0."},
    {1, 1, 4, "1, 1, 2, 3, 5.", "1, 1, 3, 5.", "2."},
    {-3, 1, 5, "-3, 1, -2, -1, -3, -4.", "-3, 1, -1, -3.", "-2, -4."},
    {5, -5, 4, "5, -5, 0, -5, -5.", "5, -5, -5, -5.", "0."},
    {2147483647, 1, 4, "2147483647, 1, -2147483648, -2147483647, 1.", "2147483647, 1, -2147483647, 1.", "-2147483648."},
    {-2147483648, -1, 4, "-2147483648, -1, 2147483647, 2147483646, -3.", "-1, 2147483647, -3.",
        "-2147483648, 2147483646."},
};

TEST(ResultText, SequenceTable)
{
    for (const SequenceCase& c : SequenceCases) {
        SCOPED_TRACE(testing::Message() << "seeds " << c.first << ", " << c.second << ", length " << c.length);
        const std::vector<std::int32_t> terms = engine::GenerateTerms(c.first, c.second, c.length);
        ASSERT_EQ(terms.size(), static_cast<std::size_t>(c.length) + 1);
        // Ordered so that the option number is the index.
        const char* expected[3] = {c.all, c.odd, c.even};
        for (int option = 0; option < 3; ++option) {
            const std::u16string text = engine::BuildResultText(terms, option);
            EXPECT_EQ(Narrow(text), expected[option]) << "option " << option;
            // The length is worked out from the terms alone, and callers size their buffers with
            // it, so it must match the built text exactly.
            EXPECT_EQ(engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(option)), text.size())
                << "option " << option;
        }
    }
}

TEST(ResultText, WrapStartsAtTerm45)
{
    const std::vector<std::int32_t> terms44 = engine::GenerateTerms(1, 2, 44);
    EXPECT_EQ(terms44.back(), 1836311903);
    const std::string text44 = Narrow(engine::BuildResultText(terms44, 0));
    EXPECT_TRUE(text44.ends_with(", 1134903170, 1836311903.")) << text44;
    // No minus sign anywhere means that no term up to index 44 has wrapped to a negative value.
    EXPECT_EQ(text44.find('-'), std::string::npos);

    // Term 45 is 1134903170 + 1836311903 = 2971215073, which is past 2147483647; less 4294967296
    // it is -1323752223.
    const std::string text45 = Narrow(engine::BuildResultText(engine::GenerateTerms(1, 2, 45), 0));
    EXPECT_TRUE(text45.ends_with(", 1836311903, -1323752223.")) << text45;

    const std::vector<std::int32_t> terms46 = engine::GenerateTerms(1, 2, 46);
    ASSERT_EQ(terms46.size(), 47u);
    EXPECT_EQ(terms46[45], -1323752223);
    // 1836311903 - 1323752223 fits again, so the term after the first wrapped one is positive.
    EXPECT_EQ(terms46[46], 512559680);
    EXPECT_TRUE(Narrow(engine::BuildResultText(terms46, 0)).ends_with(", 1836311903, -1323752223, 512559680."));
}

TEST(ResultText, ShortLengthsGiveTheTermsThatExist)
{
    // A list holds length + 1 terms: -1 gives none, 0 the first seed alone, and 1 both seeds
    // without any addition.
    EXPECT_TRUE(engine::GenerateTerms(1, 2, -1).empty());
    EXPECT_EQ(engine::GenerateTerms(7, 2, 0), std::vector<std::int32_t> {7});
    EXPECT_EQ(engine::GenerateTerms(7, 2, 1), (std::vector<std::int32_t> {7, 2}));
    // The closing period is written even when there is no entry, so the shortest text has one
    // unit, not zero.
    EXPECT_EQ(Narrow(engine::BuildResultText({}, 0)), ".");
    EXPECT_EQ(engine::ResultTextLength({}, engine::DisplayOptionFromItemIndex(0)), 1u);
}

TEST(ResultText, UnknownOptionSelectsNothing)
{
    const std::vector<std::int32_t> terms = engine::GenerateTerms(1, 2, 10);
    // Values on both sides of the known options 0 to 2; the list is not empty, so only the option
    // can cause the lone period.
    for (const int option : {-1, 3, 1000}) {
        EXPECT_EQ(Narrow(engine::BuildResultText(terms, option)), ".") << option;
        EXPECT_EQ(engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(option)), 1u) << option;
    }
}

// Digit-count boundaries, signs and extremes, spread over several write chunks and mixed
// with random values, against the plain formatter; odd and even must split the list.
TEST(ResultText, MatchesPlainFormattingAcrossChunks)
{
    std::vector<std::int32_t> terms;
    std::int64_t power = 1;
    for (int digits = 1; digits <= 10; ++digits) {
        // For a power of 100 these are 99, 100, 101, 199 and 999, each also negated, so entries
        // fall on both sides of a change in digit count.
        for (const std::int64_t value : {power - 1, power, power + 1, 2 * power - 1, 10 * power - 1}) {
            // In the last round the power is 1000000000, and 10 * power - 1 is too big for a term.
            // The 64-bit type lets it be computed before it is dropped.
            if (value > 2147483647)
                continue;
            terms.push_back(static_cast<std::int32_t>(value));
            terms.push_back(static_cast<std::int32_t>(-value));
        }
        power *= 10;
    }
    // The smallest value is added by hand because negating 2147483647 stops one short of it. It is
    // written as a subtraction since 2147483648 does not fit a 32-bit int.
    terms.insert(terms.end(), {2147483647, -2147483647, -2147483647 - 1, 0, -1, 1});
    // A fixed seed makes the engine yield the same numbers in every run, so a failure can be
    // repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::int32_t> any(-2147483647 - 1, 2147483647);
    std::uniform_int_distribution<int> digits(0, 9);
    while (terms.size() < 5000) {
        // Small numbers too, so that short entries meet long ones inside a chunk.
        const std::int32_t value = any(random);
        // About three values in ten are cut to at most three digits. The remainder keeps its sign:
        // -123456 becomes -456.
        terms.push_back(digits(random) < 3 ? value % 1000 : value);
    }

    for (int option = 0; option < 3; ++option) {
        const std::u16string text = engine::BuildResultText(terms, option);
        EXPECT_TRUE(SameText(text, ReferenceText(terms, option))) << "option " << option;
        EXPECT_EQ(engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(option)), text.size())
            << "option " << option;
    }
    const std::uint64_t odd = engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(1));
    const std::uint64_t even = engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(2));
    // Every term is in exactly one part; joined, one part's "." becomes ", ".
    EXPECT_EQ(odd + even + 1, engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(0)));
}

// The caller's own storage receives the text; a buffer of any other size is refused and
// nothing is written beyond it.
TEST(ResultText, WritesIntoTheCallersBuffer)
{
    const std::vector<std::int32_t> terms = engine::GenerateTerms(-3, 1, 2000);
    const std::vector<std::int32_t> evenSeeds = engine::GenerateTerms(2, 4, 10); // no odd term
    for (const auto* list : {&terms, &evenSeeds}) {
        for (int option = -1; option < 3; ++option) {
            SCOPED_TRACE(testing::Message() << "option " << option << ", " << list->size() << " terms");
            const engine::DisplayOption displayOption = engine::DisplayOptionFromItemIndex(option);
            const std::size_t length = static_cast<std::size_t>(engine::ResultTextLength(*list, displayOption));
            // An index outside the group selects nothing.
            const std::u16string expected = option < 0 ? u"." : ReferenceText(*list, option);
            ASSERT_EQ(length, expected.size());

            std::u16string out(length + 1, u'#'); // one guard unit after the text
            engine::WriteResultText(*list, displayOption, std::span<char16_t>(out.data(), length));
            EXPECT_TRUE(SameText(out.substr(0, length), expected));
            EXPECT_EQ(out.back(), u'#');
            // The one-byte text the pane keeps holds the same characters.
            std::string ascii(length + 1, '#');
            engine::WriteResultText(*list, displayOption, std::span<char>(ascii.data(), length));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ascii.begin(),
                [](char16_t unit, char byte) { return unit == char16_t(byte); }));
            EXPECT_EQ(ascii.back(), '#');
            // One unit more than the text needs is still inside the string, which was made with a
            // guard, so the span itself is valid and only its size is wrong.
            EXPECT_THROW(engine::WriteResultText(*list, displayOption, std::span<char>(ascii.data(), length + 1)),
                std::length_error);

            // When the text is a lone period, length - 1 is 0, so an empty buffer is among those
            // refused.
            for (const std::size_t wrong : {length - 1, length + 1}) {
                std::u16string buffer(length + 2, u'#');
                EXPECT_THROW(engine::WriteResultText(*list, displayOption, std::span<char16_t>(buffer.data(), wrong)),
                    std::length_error)
                    << "buffer of " << wrong;
                // The buffer has length + 2 units and the larger wrong size is length + 1, so this
                // index exists and is the first unit past the span.
                EXPECT_EQ(buffer[wrong], u'#') << "written past a buffer of " << wrong;
            }
        }
    }
}

// Big enough for the huge-page path of both the term list and the text.
TEST(ResultText, LargeSequenceMatchesPlainFormatting)
{
    const std::int32_t length = 3000000;
    const std::vector<std::int32_t> terms = engine::GenerateTerms(1, 2, length);
    ASSERT_EQ(terms.size(), 3000001u);
    // The expected terms are added as unsigned numbers, which wrap modulo 2^32; signed overflow
    // would be undefined.
    std::uint32_t previous = 1, current = 2;
    for (std::size_t i = 2; i < terms.size(); ++i) {
        const std::uint32_t next = previous + current;
        // An assertion that ends the test at the first wrong term, since each later one would
        // probably be wrong as well.
        ASSERT_EQ(terms[i], static_cast<std::int32_t>(next)) << "term " << i;
        previous = current;
        current = next;
    }
    for (int option = 0; option < 3; ++option) {
        const std::u16string text = engine::BuildResultText(terms, option);
        EXPECT_TRUE(SameText(text, ReferenceText(terms, option))) << "option " << option;
        EXPECT_EQ(engine::ResultTextLength(terms, engine::DisplayOptionFromItemIndex(option)), text.size());
    }
}

// The streamed text, generated a chunk at a time, equals the text built from the whole list:
// the table's seeds, lengths that end just before, at and after a chunk's end, sequences
// whose selection is empty, and term counts reported in order.
TEST(ResultText, StreamedEntriesEqualTheBuiltText)
{
    struct Case {
        std::int32_t first, second, length;
    };
    std::vector<Case> cases;
    for (const SequenceCase& c : SequenceCases)
        cases.push_back({c.first, c.second, c.length});
    // Length n makes n + 1 terms, so 510, 511 and 512 make 511, 512 and 513 terms.
    for (const std::int32_t length : {0, 1, 2, 510, 511, 512, 1023, 1024, 5000})
        cases.push_back({-3, 1, length});
    cases.push_back({2, 4, 3000}); // no odd term over several chunks
    for (const Case& c : cases) {
        const std::vector<std::int32_t> terms = engine::GenerateTerms(c.first, c.second, c.length);
        for (int option = -1; option < 3; ++option) {
            SCOPED_TRACE(
                testing::Message() << c.first << ", " << c.second << ", length " << c.length << ", option " << option);
            std::string streamed;
            std::uint64_t lastDone = 0;
            // The callback may get the text in several pieces, which are joined here. The return
            // value tells whether any entry was selected, and the closing period is left to the
            // caller.
            const bool any = engine::StreamResultEntries(c.first, c.second, c.length,
                engine::DisplayOptionFromItemIndex(option), [&](std::string_view piece, std::uint64_t done) {
                    EXPECT_FALSE(piece.empty());
                    // The count must grow strictly from one piece to the next. With nothing
                    // selected no piece may come, so lastDone stays 0.
                    EXPECT_GT(done, lastDone);
                    lastDone = done;
                    streamed += piece;
                });
            const std::string built = Narrow(engine::BuildResultText(terms, option));
            EXPECT_EQ(any, built != ".");
            EXPECT_EQ(streamed + ".", built);
            EXPECT_LE(lastDone, terms.size());
            // One per line: the same entries, each ended by a line feed, and nothing when none.
            std::string lines;
            EXPECT_EQ(
                engine::StreamResultEntries(
                    c.first, c.second, c.length, engine::DisplayOptionFromItemIndex(option),
                    [&](std::string_view piece, std::uint64_t) { lines += piece; }, engine::EntryLayout::OnePerLine),
                any);
            std::string expected;
            // Derives the line layout from the built text: "1, 3." becomes "1", a line feed, "3",
            // a line feed. With no entry the loop does not run, as the lone period would otherwise
            // become an empty line.
            for (std::size_t at = 0; any && at < built.size(); ++at) {
                const bool separator = built[at] == ',' || built[at] == '.';
                expected += separator ? '\n' : built[at];
                // Steps over the blank that follows a comma.
                at += built[at] == ',' ? 1u : 0u;
            }
            EXPECT_EQ(lines, expected);
        }
    }
}

} // namespace

// Each pass over the terms reports how far it is, up to the whole, in order; a report that
// throws stops the pass there, and what it threw comes out. The result is the same as
// without reports.
TEST(ResultText, PassesReportProgressAndStopWhenCancelled)
{
    const std::int32_t length = 3 * (1 << 20) + 12345;
    const std::uint64_t count = std::uint64_t(length) + 1;
    std::vector<std::uint64_t> reports;
    const engine::WorkProgress record = [&](std::uint64_t done) { reports.push_back(done); };
    // Checks one pass and empties the list for the next. A failed ASSERT leaves only this lambda,
    // not the test.
    const auto checkReports = [&] {
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_LE(reports.back(), count);
        // A pass need not report its very end, but its last report may be at most one interval
        // short of it.
        EXPECT_GE(reports.back(), count - engine::ProgressInterval);
        reports.clear();
    };

    const std::vector<std::int32_t> terms = engine::GenerateTerms(1, 2, length, record);
    EXPECT_EQ(terms, engine::GenerateTerms(1, 2, length));
    checkReports();
    const std::uint64_t size = engine::ResultTextLength(terms, engine::DisplayOption::OddOnly, record);
    EXPECT_EQ(size, engine::ResultTextLength(terms, engine::DisplayOption::OddOnly));
    checkReports();
    // The buffer has to be exactly this size, or WriteResultText throws.
    std::u16string text(size, u'\0');
    engine::WriteResultText(terms, engine::DisplayOption::OddOnly, text, record);
    EXPECT_EQ(text, engine::BuildResultText(terms, 1));
    checkReports();

    int calls = 0;
    const engine::WorkProgress cancelSecond = [&](std::uint64_t) {
        // The first report returns normally and the second throws. A count that is still 2
        // afterwards shows that the pass made no further report.
        if (++calls == 2)
            throw engine::WorkCancelled();
    };
    EXPECT_THROW(engine::GenerateTerms(1, 2, length, cancelSecond), engine::WorkCancelled);
    EXPECT_EQ(calls, 2);
    // The lambda counts through a reference, so the counter is reset before each pass.
    calls = 0;
    EXPECT_THROW(engine::ResultTextLength(terms, engine::DisplayOption::All, cancelSecond), engine::WorkCancelled);
    EXPECT_EQ(calls, 2);
    calls = 0;
    // This length is computed without a callback and so leaves the counter at 0.
    std::u16string all(engine::ResultTextLength(terms, engine::DisplayOption::All), u'\0');
    EXPECT_THROW(engine::WriteResultText(terms, engine::DisplayOption::All, all, cancelSecond), engine::WorkCancelled);
    EXPECT_EQ(calls, 2);
}

// A pair of terms taken at an index without the ones before equals the generated list there:
// the seeds of the table, the start, the first wrap and indices far into a long sequence.
TEST(ResultText, TermsAtEqualTheGeneratedTerms)
{
    // One more than the largest index below, so that terms[index + 1] exists for it too.
    constexpr std::int32_t Length = 3000001;
    for (const SequenceCase& c : SequenceCases) {
        const std::vector<std::int32_t> terms = engine::GenerateTerms(c.first, c.second, Length);
        for (const std::uint64_t index :
            {0ull, 1ull, 2ull, 44ull, 45ull, 46ull, 65535ull, 65536ull, 2999999ull, 3000000ull}) {
            const engine::TermPair pair = engine::TermsAt(c.first, c.second, index);
            EXPECT_EQ(pair.term, terms[index]) << c.first << ", " << c.second << " at " << index;
            EXPECT_EQ(pair.next, terms[index + 1]) << c.first << ", " << c.second << " at " << index;
        }
    }
}
