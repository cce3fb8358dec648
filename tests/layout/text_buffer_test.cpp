// The piece-table text buffer against a plain string model: edits at every kind of place, a
// seeded random run of edits, 8-bit and UTF-16 stores side by side, surrogate pairs split
// between pieces, paragraph breaks and their formats, undo's Extract and Replace, typing that
// stays one piece, texts adopted without a copy, and positions past 2^31 and 2^32.
// TARVOLIN_BUFFER_EDITS and TARVOLIN_BUFFER_SEED make the random run longer or different.

#include "layout/text_buffer.h"

#include <gtest/gtest.h>

#include <QFont>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using layout::TextBuffer;
using Position = TextBuffer::Position;

constexpr char16_t Break = 0x2029;

// What the buffer should hold: its characters (breaks as U+2029) and a format per character.
struct Model {
    std::u16string text;
    // Parallel to text, so both must change together. The entry of a break is the format of the
    // paragraph that the break opens, not of the one it ends.
    std::vector<int> formats;
    // No break stands before the first paragraph, so its format has no place in formats. Replace
    // leaves it alone, even when the whole text goes.
    int firstParagraphFormat = 0;

    // Turns inserted text into what the buffer should read back. CR CR LF LF gives three breaks:
    // one for the first CR, one for the CR LF pair and one for the last LF. Pairs are matched
    // within one inserted text, not across two insertions.
    static std::u16string Normalized(const std::u16string& text)
    {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                continue; // the LF makes the break
            out.push_back(c == u'\n' || c == u'\r' ? Break : c);
        }
        return out;
    }

    // Expects from <= to <= text.size(), text already normalized and one format per inserted
    // character. The string would cut an end that is too large, but the erase on formats does not,
    // so to must be clamped beforehand.
    void Replace(
        std::size_t from, std::size_t to, const std::u16string& inserted, const std::vector<int>& insertedFormats)
    {
        text.replace(from, to - from, inserted);
        formats.erase(formats.begin() + std::ptrdiff_t(from), formats.begin() + std::ptrdiff_t(to));
        formats.insert(formats.begin() + std::ptrdiff_t(from), insertedFormats.begin(), insertedFormats.end());
    }

    // There is a paragraph even without text, and a break at the end opens an empty one: six
    // characters and a final break give starts 0 and 7.
    std::vector<std::size_t> ParagraphStarts() const
    {
        std::vector<std::size_t> starts {0};
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == Break)
                starts.push_back(i + 1);
        return starts;
    }
};

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string ReadAll(const TextBuffer& buffer)
{
    QString out;
    buffer.Read(0, buffer.Length(), out);
    return out.toStdU16String();
}

// Everything the buffer answers about its text, checked against the model.
void ExpectMatches(const TextBuffer& buffer, const Model& model)
{
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // end their test too. Length and text come first because the Visit callback below indexes the
    // model with positions the buffer hands out.
    ASSERT_EQ(buffer.Length(), Position(model.text.size()));
    ASSERT_EQ(ReadAll(buffer), model.text);
    const auto starts = model.ParagraphStarts();
    ASSERT_EQ(buffer.ParagraphCount(), qint64(starts.size()));
    for (std::size_t p = 0; p < starts.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "paragraph " << p);
        EXPECT_EQ(buffer.ParagraphStart(qint64(p)), Position(starts[p]));
        // A paragraph's end leaves out its break: with starts 0 and 13, paragraph 0 ends at 12,
        // where the break stands.
        const Position end = p + 1 < starts.size() ? Position(starts[p + 1] - 1) : Position(model.text.size());
        EXPECT_EQ(buffer.ParagraphEnd(qint64(p)), end);
        // The format of a later paragraph sits on the break in front of it, one position before
        // its start.
        EXPECT_EQ(
            buffer.ParagraphFormat(qint64(p)), p == 0 ? model.firstParagraphFormat : model.formats[starts[p] - 1]);
    }
    for (std::size_t i = 0; i < model.text.size(); ++i) {
        ASSERT_EQ(buffer.At(Position(i)), model.text[i]) << "position " << i;
        ASSERT_EQ(buffer.FormatAt(Position(i)), model.formats[i]) << "position " << i;
        // Finds the last start not beyond i. A break counts to the paragraph it ends: with starts
        // 0, 13 and 20, position 12 gives paragraph 0 and position 13 gives paragraph 1.
        const auto paragraph = std::upper_bound(starts.begin(), starts.end(), i) - starts.begin() - 1;
        ASSERT_EQ(buffer.ParagraphIndexAt(Position(i)), qint64(paragraph)) << "position " << i;
    }
    EXPECT_EQ(buffer.ParagraphIndexAt(buffer.Length()), qint64(starts.size() - 1));
    EXPECT_EQ(buffer.ParagraphIndexAt(-5), 0);
    EXPECT_EQ(buffer.ParagraphIndexAt(buffer.Length() + 5), qint64(starts.size() - 1));

    // Visit hands out contiguous stretches that each say what they are.
    Position next = 0;
    buffer.Visit(0, buffer.Length(), [&](const TextBuffer::Stretch& stretch) {
        EXPECT_EQ(stretch.start, next);
        EXPECT_GT(stretch.length, 0);
        for (Position i = 0; i < stretch.length; ++i)
            EXPECT_EQ(model.formats[std::size_t(stretch.start + i)], stretch.format);
        // A break comes as a stretch of its own with both views empty, so a reader has to test
        // isBreak before looking at the views.
        if (stretch.isBreak) {
            EXPECT_EQ(stretch.length, 1);
            EXPECT_TRUE(stretch.latin1.isEmpty() && stretch.utf16.isEmpty());
            EXPECT_EQ(model.text[std::size_t(stretch.start)], Break);
        } else {
            EXPECT_NE(stretch.latin1.isEmpty(), stretch.utf16.isEmpty());
            const QString text = stretch.latin1.isEmpty() ? stretch.utf16.toString() : QString(stretch.latin1);
            EXPECT_EQ(text.size(), stretch.length);
            EXPECT_EQ(
                text.toStdU16String(), model.text.substr(std::size_t(stretch.start), std::size_t(stretch.length)));
        }
        next = stretch.start + stretch.length;
        return true;
    });
    EXPECT_EQ(next, buffer.Length());
}

// The buffer hands out the indices, so a Formats object goes with the buffer it was built from.
// The default format has index 0, which other tests pass to Make directly.
struct Formats {
    int plain = 0;
    int bold = 0;
    int large = 0;

    explicit Formats(TextBuffer& buffer)
    {
        QTextCharFormat bolder;
        bolder.setFontWeight(QFont::Bold);
        QTextCharFormat larger;
        larger.setFontPointSize(12);
        plain = buffer.FormatIndex(QTextCharFormat());
        bold = buffer.FormatIndex(bolder);
        large = buffer.FormatIndex(larger);
    }
};

// Applies one replacement to both the buffer and the model.
void Apply(TextBuffer& buffer, Model& model, Position from, Position to, const std::u16string& text, int format)
{
    TextBuffer::Source source;
    source.utf16 = ToQString(text);
    // The buffer gets the raw text and the model the normalized one, so the buffer's own handling
    // of CR and LF is tested as well.
    buffer.Replace(from, to, buffer.Make(source, format));
    const std::u16string normalized = Model::Normalized(text);
    model.Replace(std::size_t(from), std::size_t(to), normalized, std::vector<int>(normalized.size(), format));
}

// The starting text has 30 characters: breaks stand at 12 and 19, Second begins at 13 and Third
// line at 20. Positions in the table refer to the text as the earlier edits of the same case left
// it, so after a break goes in at 0 the end of the text is 31, not 30.
TEST(TextBuffer, EditsMatchTheModel)
{
    struct Edit {
        Position from;
        Position to;
        std::u16string text;
        int format; // 0 plain, 1 bold, 2 large
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    // Each case starts from "Hello, world" (plain) + break + "Second" (bold) + break +
    // "Third line" (large): pieces and paragraphs of their own.
    const std::vector<Case> cases = {
        {"insert at the start", {{0, 0, u">> ", 1}}},
        {"insert in the middle of a piece", {{5, 5, u"XYZ", 2}}},
        {"insert at the end", {{30, 30, u" end", 1}}},
        {"insert at a piece boundary", {{13, 13, u"pre-", 0}}},
        {"remove at the start", {{0, 3, u"", 0}}},
        {"remove in the middle of a piece", {{2, 9, u"", 0}}},
        {"remove at the end", {{25, 30, u"", 0}}},
        {"remove everything", {{0, 30, u"", 0}}},
        {"replace across pieces", {{10, 16, u"ÄÖÜ", 2}}},
        {"remove a break, joining two paragraphs", {{12, 13, u"", 0}}},
        {"remove the second break, the third paragraph taking the first's mark", {{19, 20, u"", 0}}},
        {"replace across both breaks", {{3, 25, u"Ж", 1}}},
        {"split a paragraph with a break of its own format", {{16, 16, u"\n", 2}}},
        {"insert paragraphs in the middle", {{7, 7, u"a\r\nb\rc\nd\u2029e", 1}}},
        {"insert a break at the very start and end", {{0, 0, u"\n", 1}, {31, 31, u"\r", 2}}},
        {"replace a break with a break of another format", {{12, 13, u"\u2029", 2}}},
        {"edits one after another",
            {{0, 0, u"x", 1}, {1, 1, u"y", 1}, {5, 10, u"", 0}, {3, 3, u"\nnew\n", 2}, {0, 2, u"", 0}}},
        {"empty replacement of an empty range", {{4, 4, u"", 0}}},
        {"clamped range", {{25, 1000, u"!", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer;
        const Formats formats(buffer);
        const int byIndex[] = {formats.plain, formats.bold, formats.large};
        Model model;
        Apply(buffer, model, 0, 0, u"Hello, world\n", formats.plain);
        Apply(buffer, model, 13, 13, u"Second\n", formats.bold);
        Apply(buffer, model, 20, 20, u"Third line", formats.large);
        // Set apart from the text, because no break carries it; it is expected to last through the
        // edits, also the one that removes everything.
        buffer.SetFirstParagraphFormat(formats.bold);
        model.firstParagraphFormat = formats.bold;
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, model));
        for (const Edit& edit : c.edits) {
            // Only the model's end is clamped: for the range 25 to 1000 the model replaces 25 to
            // 30, while the buffer is given 1000 and must cut it itself.
            const Position to = std::min<Position>(edit.to, Position(model.text.size()));
            TextBuffer::Source source;
            source.utf16 = ToQString(edit.text);
            buffer.Replace(edit.from, edit.to, buffer.Make(source, byIndex[edit.format]));
            const std::u16string normalized = Model::Normalized(edit.text);
            model.Replace(std::size_t(edit.from), std::size_t(to), normalized,
                std::vector<int>(normalized.size(), byIndex[edit.format]));
            ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, model));
        }
    }
}

// An unset or empty variable gives the fallback. A value without leading digits reads as 0 through
// strtoll, which for the number of edits means an empty run.
qint64 FromEnvironment(const char* name, qint64 fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoll(value, nullptr, 10) : fallback;
}

// Random edits of every kind, with an occasional copy checked to keep its own text.
TEST(TextBuffer, RandomEditsMatchTheModel)
{
    const qint64 edits = FromEnvironment("TARVOLIN_BUFFER_EDITS", 1500);
    const auto seed = std::uint32_t(FromEnvironment("TARVOLIN_BUFFER_SEED", 20240611));
    std::mt19937 random(seed);
    // A number from 0 up to but not including n, and 0 when n is not positive. The C++ standard
    // fixes mt19937's sequence and the remainder needs no library distribution, so a seed repeats
    // the same edits on another platform.
    auto below = [&random](qint64 n) { return n <= 0 ? 0 : qint64(random() % std::uint32_t(n)); };
    // The last two units are the halves of one surrogate pair and are drawn separately, so lone
    // halves and pairs split over two insertions can occur.
    const std::u16string alphabet = u"abc xyz,.éÿЖ\u4e2d\n\r\u2029\xd83d\xde00";

    TextBuffer buffer;
    const Formats formats(buffer);
    const int byIndex[] = {formats.plain, formats.bold, formats.large};
    Model model;
    for (qint64 step = 0; step < edits; ++step) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", edit " << step);
        const auto length = Position(model.text.size());
        // The text grows to a few hundred characters in many pieces, then is cut back, small
        // enough to check every character after every edit.
        const bool shrink = length > 400;
        // Kinds 3 and 4 both reach the default branch, so text with breaks comes up about twice as
        // often as each other kind. Past 400 characters the kind is forced to removal.
        const qint64 kind = shrink ? 0 : below(5);
        const Position from = below(length + 1);
        // The range covers at most 200 characters when shrinking, 12 for a plain removal and 3
        // otherwise, and stops at the end. The 1 is added because below leaves out its bound: with
        // length 450 and from 300, the draw is from 0 to 150.
        const Position to = from + below(std::min<Position>(length - from, shrink ? 200 : kind == 0 ? 12 : 3) + 1);
        switch (kind) {
        case 0: // removal
            buffer.Replace(from, to, TextBuffer::Span());
            model.Replace(std::size_t(from), std::size_t(to), {}, {});
            break;
        case 1: { // a span of the text itself moved or copied elsewhere, as a drag does
            const Position spanTo = std::min(to + below(30), length);
            // Extract leaves the text as it is and the insertion below removes nothing, so the
            // span is in the text twice, possibly inserted inside its own original.
            const TextBuffer::Span span = buffer.Extract(from, spanTo);
            EXPECT_EQ(span.Length(), spanTo - from);
            const std::u16string text = model.text.substr(std::size_t(from), std::size_t(spanTo - from));
            EXPECT_EQ(span.Breaks(), qint64(std::count(text.begin(), text.end(), Break)));
            const std::vector<int> spanFormats(model.formats.begin() + from, model.formats.begin() + spanTo);
            const Position at = below(length + 1);
            buffer.Replace(at, at, span);
            model.Replace(std::size_t(at), std::size_t(at), text, spanFormats);
            break;
        }
        case 2: // Latin-1 bytes
        {
            std::string bytes;
            // Bytes run from 0x20 to 0xFF, so CR and LF cannot occur and the model takes the text
            // without Normalized.
            for (qint64 n = below(10) + 1; n > 0; --n)
                bytes.push_back(char(0x20 + below(0xE0)));
            TextBuffer::Source source;
            source.latin1 = QByteArray::fromStdString(bytes);
            const int format = byIndex[below(3)];
            buffer.Replace(from, to, buffer.Make(source, format));
            const std::u16string text = QString::fromLatin1(source.latin1).toStdU16String();
            model.Replace(std::size_t(from), std::size_t(to), text, std::vector<int>(text.size(), format));
            break;
        }
        default: {
            std::u16string text;
            for (qint64 n = below(12); n > 0; --n)
                text.push_back(alphabet[std::size_t(below(qint64(alphabet.size())))]);
            Apply(buffer, model, from, to, text, byIndex[below(3)]);
            break;
        }
        }
        if (step % 97 == 0) {
            // A copy keeps its text while the original changes, and reads as the original did.
            const TextBuffer copy(buffer);
            const Model before = model;
            Apply(buffer, model, 0, std::min<Position>(3, Position(model.text.size())), u"copy\n", formats.large);
            ASSERT_NO_FATAL_FAILURE(ExpectMatches(copy, before));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, model));
    }
}

// Which kind of store each stretch comes from: L (8-bit), U (UTF-16), B (a break).
std::string Kinds(const TextBuffer& buffer, Position from, Position to)
{
    std::string kinds;
    buffer.Visit(from, to, [&kinds](const TextBuffer::Stretch& stretch) {
        // Breaks are asked for first: their views are both empty, so they would otherwise come out
        // as U.
        kinds += stretch.isBreak ? 'B' : !stretch.latin1.isEmpty() ? 'L' : 'U';
        return true;
    });
    return kinds;
}

// Each run between breaks is judged by itself: 8 bits when no character is beyond U+00FF,
// otherwise UTF-16 for the whole run. This holds for short texts; a long UTF-16 text is adopted as
// it stands, even if it would fit in 8 bits.
TEST(TextBuffer, LatinAndWideStores)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> inserts; // each appended at the end, one Make each
        std::string kinds;
    };
    const std::vector<Case> cases = {
        {"ASCII", {u"abc"}, "L"},
        {"up to U+00FF", {u"aé\u00ff"}, "L"},
        {"one character beyond Latin-1 keeps its stretch UTF-16", {u"abЖcd"}, "U"},
        {"each stretch between breaks on its own", {u"ab\nЖ\r\nc\u2029\u4e2d"}, "LBUBLBU"},
        {"Latin-1 next to UTF-16", {u"abc", u"Жд", u"def"}, "LUL"},
        {"UTF-16 typed after UTF-16 continues its piece", {u"Ж", u"д"}, "U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer;
        std::u16string expected;
        for (const auto& text : c.inserts) {
            TextBuffer::Source source;
            source.utf16 = ToQString(text);
            buffer.Replace(buffer.Length(), buffer.Length(), buffer.Make(source, 0));
            expected += Model::Normalized(text);
        }
        EXPECT_EQ(Kinds(buffer, 0, buffer.Length()), c.kinds);
        EXPECT_EQ(ReadAll(buffer), expected);
    }

    // Latin-1 bytes are 8-bit as they are; a range cut from the middle of pieces.
    TextBuffer buffer;
    TextBuffer::Source latin;
    latin.latin1 = QByteArray("caf\xe9 \xff");
    TextBuffer::Source wide;
    wide.utf16 = QStringLiteral("Жук");
    buffer.Replace(0, 0, buffer.Make(latin, 0));
    buffer.Replace(6, 6, buffer.Make(wide, 0));
    buffer.Replace(3, 3, buffer.Make(wide, 0));
    EXPECT_EQ(Kinds(buffer, 0, buffer.Length()), "LULU");
    EXPECT_EQ(ReadAll(buffer), u"cafЖук\u00e9 \u00ffЖук");
    std::vector<std::pair<Position, Position>> cuts;
    // The range starts at the f, so the first stretch is cut down to that character; the second is
    // the wide word at 3 to 5. Returning false ends the visit before 6.
    buffer.Visit(2, 8, [&cuts](const TextBuffer::Stretch& stretch) {
        cuts.emplace_back(stretch.start, stretch.length);
        return cuts.size() < 2; // stops after two
    });
    EXPECT_EQ(cuts, (std::vector<std::pair<Position, Position>> {{2, 1}, {3, 3}}));
    QString middle;
    buffer.Read(2, 8, middle);
    EXPECT_EQ(middle, QStringLiteral("fЖук\u00e9 "));
}

TEST(TextBuffer, SurrogatePairSplitBetweenPiecesReadsWhole)
{
    TextBuffer buffer;
    TextBuffer::Source high;
    high.utf16 = QString::fromStdU16String(u"x\xd83d");
    TextBuffer::Source low;
    low.utf16 = QString::fromStdU16String(u"\xde00y");
    TextBuffer::Source between;
    between.utf16 = QStringLiteral("ab");
    buffer.Replace(0, 0, buffer.Make(between, 0));
    // The low half goes in first and the high half in front of it, so they are written in the
    // reverse of their order in the text and do not join into one piece.
    buffer.Replace(1, 1, buffer.Make(low, 0));
    buffer.Replace(1, 1, buffer.Make(high, 0)); // "a" "x\xd83d" "\xde00y" "b"
    EXPECT_GE(buffer.PieceCount(), 4);
    QString all;
    buffer.Read(0, buffer.Length(), all);
    // toUcs4 makes one code point of the pair only when its halves arrive side by side and
    // unchanged.
    EXPECT_EQ(all.toUcs4(), (QList<uint> {'a', 'x', 0x1F600, 'y', 'b'}));
    QString pair;
    buffer.Read(2, 4, pair);
    EXPECT_EQ(pair.toUcs4(), (QList<uint> {0x1F600}));
    EXPECT_EQ(buffer.At(2), char16_t(0xd83d));
    EXPECT_EQ(buffer.At(3), char16_t(0xde00));
}

// Only CR followed by LF counts as a pair: LF CR makes two breaks. Two CR LF pairs on their own
// give three paragraphs, all of them empty.
TEST(TextBuffer, BreaksOfEveryKind)
{
    struct Case {
        const char16_t* text;
        const char16_t* read;
        qint64 paragraphs;
    };
    const std::vector<Case> cases = {
        {u"a\nb", u"a\u2029b", 2},
        {u"a\rb", u"a\u2029b", 2},
        {u"a\r\nb", u"a\u2029b", 2},
        {u"a\u2029b", u"a\u2029b", 2},
        {u"a\n\rb", u"a\u2029\u2029b", 3},
        {u"\r\n\r\n", u"\u2029\u2029", 3},
        {u"\r\r\n\n", u"\u2029\u2029\u2029", 4},
        {u"end\r", u"end\u2029", 2},
        {u"\u2028 stays a character", u"\u2028 stays a character", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        TextBuffer buffer;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const int format = buffer.FormatIndex(bold);
        TextBuffer::Source source;
        source.utf16 = QString::fromStdU16String(c.text);
        const TextBuffer::Span span = buffer.Make(source, format);
        EXPECT_EQ(span.Breaks(), c.paragraphs - 1);
        buffer.Replace(0, 0, span);
        EXPECT_EQ(ReadAll(buffer), c.read);
        EXPECT_EQ(buffer.ParagraphCount(), c.paragraphs);
        for (qint64 p = 1; p < c.paragraphs; ++p)
            EXPECT_EQ(buffer.ParagraphFormat(p), format);
        // No inserted break opens paragraph 0, so it keeps the default format although the whole
        // text is bold.
        EXPECT_EQ(buffer.ParagraphFormat(0), 0);
    }
}

// A buffer starts with the default format at index 0. Asking for an equal format gives back its
// index, so five calls with three different formats leave a count of 3.
TEST(TextBuffer, FormatsAreInterned)
{
    TextBuffer buffer;
    EXPECT_EQ(buffer.FormatCount(), 1);
    EXPECT_EQ(buffer.Format(0), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat large;
    large.setFontPointSize(12);
    const int boldIndex = buffer.FormatIndex(bold);
    const int largeIndex = buffer.FormatIndex(large);
    EXPECT_EQ(buffer.FormatIndex(QTextCharFormat()), 0);
    EXPECT_EQ(buffer.FormatIndex(bold), boldIndex);
    EXPECT_EQ(buffer.FormatIndex(large), largeIndex);
    EXPECT_NE(boldIndex, largeIndex);
    EXPECT_EQ(buffer.FormatCount(), 3);
    EXPECT_EQ(buffer.Format(largeIndex), large);
    // Clear keeps the format table: large, asked for alone this time, still has the index it got
    // after bold.
    buffer.Clear();
    EXPECT_EQ(buffer.FormatIndex(large), largeIndex);
}

// What undo does: the removed pieces kept by Extract before Replace, put back after it, give
// back the text, formats, paragraphs and pieces as they were; redo gives the edit again.
TEST(TextBuffer, ExtractAndReplaceRoundTrip)
{
    struct Case {
        const char* name;
        Position from;
        Position to;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"typing in a piece", 4, 4, u"k"},
        {"deleting within a piece", 2, 5, u""},
        {"replacing across pieces and breaks", 3, 17, u"new\ntext"},
        {"removing everything", 0, 26, u""},
        {"replacing everything", 0, 26, u"Жd"},
        {"appending at the end", 26, 26, u"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer buffer;
        const Formats formats(buffer);
        Model model;
        Apply(buffer, model, 0, 0, u"First one\n", formats.bold);
        Apply(buffer, model, 10, 10, u"Жsecond\n", formats.large);
        Apply(buffer, model, 18, 18, u"third ok", formats.plain);
        const Model before = model;
        const qint64 piecesBefore = buffer.PieceCount();
        const TextBuffer copy(buffer);

        // Taken before Replace, while the range still holds the old text. For an insertion the
        // range is empty, and so is the span.
        const TextBuffer::Span removed = buffer.Extract(c.from, c.to);
        TextBuffer::Source source;
        source.utf16 = ToQString(c.text);
        const TextBuffer::Span inserted = buffer.Make(source, formats.bold);
        buffer.Replace(c.from, c.to, inserted);
        const std::u16string normalized = Model::Normalized(c.text);
        model.Replace(
            std::size_t(c.from), std::size_t(c.to), normalized, std::vector<int>(normalized.size(), formats.bold));
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, model));
        const Model after = model;

        // The range to undo is as long as what went in, not what came out: when 3 to 17 became the
        // 8 characters of new, a break and text, 3 to 11 is replaced.
        buffer.Replace(c.from, c.from + inserted.Length(), removed); // undo
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, before));
        // Pieces that the edit cut must join again, or repeated undo would leave the text in more
        // and more pieces.
        EXPECT_EQ(buffer.PieceCount(), piecesBefore);
        buffer.Replace(c.from, c.to, inserted); // redo
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(buffer, after));
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(copy, before));
    }
}

// Inserting at 2500 splits the adopted line, so the typed text lies between two halves. Each of
// the 1000 keystrokes has a Make of its own and must lengthen the middle piece instead of adding
// another.
TEST(TextBuffer, TypingStaysOnePiece)
{
    TextBuffer buffer;
    TextBuffer::Source line;
    line.latin1 = QByteArray(5000, 'x'); // adopted: a piece of its own store
    buffer.Replace(0, 0, buffer.Make(line, 0));
    const Position at = 2500;
    const QString typed = QStringLiteral("Typing into the middle of a long line, é and all. ").repeated(20);
    const char* firstTyped = nullptr;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        TextBuffer::Source key;
        key.utf16 = typed.mid(i, 1);
        buffer.Replace(at + i, at + i, buffer.Make(key, 0));
        ASSERT_EQ(buffer.PieceCount(), 3) << "after " << i + 1 << " characters";
        if (i == 0)
            buffer.Visit(at, at + 1, [&](const TextBuffer::Stretch& s) {
                // The address of the first typed character, compared again after the last
                // keystroke: the store may grow but must not move what it holds, or a view taken
                // earlier would lose its text.
                firstTyped = s.latin1.data();
                return true;
            });
    }
    // Characters once written stay where they are.
    buffer.Visit(at, at + 1, [&](const TextBuffer::Stretch& s) {
        EXPECT_EQ(s.latin1.data(), firstTyped);
        return true;
    });
    // Backspace over what was typed, then a removal undone: still three pieces, then one.
    for (int i = 0; i < 10; ++i)
        buffer.Replace(at + typed.size() - 1 - i, at + typed.size() - i, TextBuffer::Span());
    EXPECT_EQ(buffer.PieceCount(), 3);
    QString read;
    buffer.Read(at, at + typed.size() - 10, read);
    EXPECT_EQ(read, typed.first(typed.size() - 10));
    const TextBuffer::Span typedSpan = buffer.Extract(at, at + typed.size() - 10);
    buffer.Replace(at, at + typed.size() - 10, TextBuffer::Span());
    EXPECT_EQ(buffer.PieceCount(), 1); // the two halves of the line continue each other
    buffer.Replace(at, at, typedSpan);
    EXPECT_EQ(buffer.PieceCount(), 3);

    TextBuffer fresh;
    // The same for a buffer that starts empty, with characters beyond Latin-1: they gather in one
    // UTF-16 piece.
    for (int i = 0; i < 300; ++i) {
        TextBuffer::Source key;
        key.utf16 = QString(QChar(i % 2 ? u'Ж' : u'д'));
        fresh.Replace(i, i, fresh.Make(key, 0));
    }
    EXPECT_EQ(fresh.PieceCount(), 1);
}

TEST(TextBuffer, LongTextsAreAdoptedWithoutACopy)
{
    TextBuffer buffer;
    TextBuffer::Source bytes;
    bytes.latin1 = QByteArray(100'000, 'n');
    TextBuffer::Source units;
    units.utf16 = QString(50'000, QChar(u'w')) + QChar(u'\n') + QString(60'000, QChar(0x416)) + QStringLiteral("\nab");
    buffer.Replace(0, 0, buffer.Make(bytes, 0));
    buffer.Replace(buffer.Length(), buffer.Length(), buffer.Make(units, 0));
    std::vector<const void*> data;
    buffer.Visit(0, buffer.Length(), [&data](const TextBuffer::Stretch& s) {
        data.push_back(s.isBreak            ? nullptr
                       : s.latin1.isEmpty() ? static_cast<const void*>(s.utf16.data())
                                            : s.latin1.data());
        return true;
    });
    ASSERT_EQ(data.size(), 6u);
    // Equal addresses show that nothing was copied. constData matters here, because a non-const
    // data() could detach the shared array and give it a new address.
    EXPECT_EQ(data[0], bytes.latin1.constData());
    // The run of w stays in UTF-16 although it would fit in 8 bits, since narrowing it would mean
    // a copy.
    EXPECT_EQ(data[1], units.utf16.constData());
    EXPECT_EQ(data[3], units.utf16.constData() + 50'001);
    // The short last line is copied into the buffer's own 8-bit store.
    EXPECT_EQ(Kinds(buffer, 0, buffer.Length()), "LUBUBL");
    // A copy of the buffer (a printer's) reads the same stores.
    const TextBuffer copy(buffer);
    copy.Visit(0, 1, [&bytes](const TextBuffer::Stretch& s) {
        EXPECT_EQ(s.latin1.data(), bytes.latin1.constData());
        return true;
    });
}

// Text over memory it does not own (QString::fromRawData, a slice of a longer string) may go
// away after the call: the buffer keeps a copy of it, however long.
TEST(TextBuffer, RawTextIsCopied)
{
    TextBuffer buffer;
    std::u16string owner(10'000, u'r');
    TextBuffer::Source raw;
    // The string refers to owner's memory without owning it. Overwriting owner below, instead of
    // freeing it, makes a buffer that kept the pointer read x, a plain mismatch.
    raw.utf16 = QString::fromRawData(reinterpret_cast<const QChar*>(owner.data()), qsizetype(owner.size()));
    buffer.Replace(0, 0, buffer.Make(raw, 0));
    std::fill(owner.begin(), owner.end(), u'x');
    QString read;
    buffer.Read(0, buffer.Length(), read);
    EXPECT_EQ(read, QString(10'000, QChar(u'r')));
}

// A result line goes in a slice at a time: the slices share the one store, join into one
// piece, and a short tail slice is copied like any short text.
TEST(TextBuffer, SlicesOfOneTextJoin)
{
    TextBuffer buffer;
    TextBuffer::Source line;
    line.latin1 = QByteArray(3 * 8192 + 100, 'd');
    // Marks the first slice. Written before Make shares the array, so the address compared in the
    // visit below stays the same.
    line.latin1[5] = 'x';
    // Four rounds, from 0, 8192, 16384 and 24576. The last still asks for 8192 although 100 bytes
    // are left, so the length check below also covers cutting a slice at the end of its text.
    for (qint64 from = 0; from < line.latin1.size(); from += 8192) {
        line.from = from;
        line.size = 8192;
        buffer.Replace(buffer.Length(), buffer.Length(), buffer.Make(line, 0));
    }
    EXPECT_EQ(buffer.Length(), line.latin1.size());
    // The three full slices lie end to end in one store and join; the 100 copied bytes live
    // elsewhere and stay a second piece.
    EXPECT_EQ(buffer.PieceCount(), 2);
    EXPECT_EQ(buffer.At(5), u'x');
    buffer.Visit(0, buffer.Length(), [&line](const TextBuffer::Stretch& s) {
        EXPECT_EQ(s.latin1.data(), line.latin1.constData());
        EXPECT_EQ(s.length, 3 * 8192);
        return false;
    });
}

// A text past 2^32 characters made of one 64 MiB Latin-1 store taken again and again, with a
// break between copies: no character is copied, so the test stays small and quick.
TEST(TextBuffer, PositionsPastThirtyTwoBits)
{
    constexpr Position Block = Position(1) << 26;
    TextBuffer::Source block;
    block.latin1 = QByteArray(qsizetype(Block), Qt::Uninitialized);
    char* bytes = block.latin1.data();
    // The letters repeat after 23. A position cut to 32 bits is off by 2^32, which shifts the
    // offset in a block by 64; as 64 is no multiple of 23, beyond32 would then read a wrong
    // letter.
    for (Position i = 0; i < Block; ++i)
        bytes[i] = char('a' + i % 23);
    TextBuffer buffer;
    buffer.Replace(0, 0, buffer.Make(block, 0));
    // As a span the block can go in again and again without another Make, so the 66 copies share
    // one store of 64 MiB.
    const TextBuffer::Span span = buffer.Extract(0, Block);
    TextBuffer::Source lineBreak;
    lineBreak.utf16 = QStringLiteral("\n");
    const TextBuffer::Span breakSpan = buffer.Make(lineBreak, 0);
    constexpr qint64 Copies = 66; // 66 * (2^26 + 1) > 2^32 + 2^26
    for (qint64 c = 1; c < Copies; ++c) {
        buffer.Replace(buffer.Length(), buffer.Length(), breakSpan);
        buffer.Replace(buffer.Length(), buffer.Length(), span);
    }
    ASSERT_EQ(buffer.Length(), Copies * (Block + 1) - 1);
    ASSERT_EQ(buffer.ParagraphCount(), Copies);
    // A copy and its break take Block + 1 positions, so the remainder is the offset in a copy, and
    // a remainder of Block means the break.
    auto expected = [](Position position) {
        const Position offset = position % (Block + 1);
        return offset == Block ? Break : char16_t('a' + offset % 23);
    };
    const Position beyond31 = (Position(1) << 31) + 12345;
    // Equals 64 * (Block + 1) + 713, so it is offset 713 in paragraph 64.
    const Position beyond32 = (Position(1) << 32) + 777;
    // The third position is the break that ends paragraph 63. The fourth is the last character,
    // where the Read below reaches one past the end and has to be cut.
    for (const Position p : {beyond31, beyond32, 64 * (Block + 1) - 1, buffer.Length() - 1}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(buffer.At(p), expected(p));
        EXPECT_EQ(buffer.ParagraphIndexAt(p), p / (Block + 1));
        const qint64 paragraph = p / (Block + 1);
        EXPECT_EQ(buffer.ParagraphStart(paragraph), paragraph * (Block + 1));
        EXPECT_EQ(buffer.ParagraphEnd(paragraph), std::min(paragraph * (Block + 1) + Block, buffer.Length()));
        QString read;
        buffer.Read(p - 2, p + 2, read);
        std::u16string want;
        for (Position q = p - 2; q < std::min(p + 2, buffer.Length()); ++q)
            want.push_back(expected(q));
        EXPECT_EQ(read.toStdU16String(), want);
    }
    // Visit hands out a view into the one store at its offset.
    const Position inside = beyond32;
    buffer.Visit(inside, inside + 10, [&](const TextBuffer::Stretch& s) {
        EXPECT_EQ(s.start, inside);
        EXPECT_EQ(s.length, 10);
        EXPECT_EQ(s.latin1.data(), block.latin1.constData() + inside % (Block + 1));
        return true;
    });
    // An edit past 2^32, and a paragraph split there, then both taken back.
    const qint64 pieces = buffer.PieceCount();
    const Position length = buffer.Length();
    TextBuffer::Source insert;
    insert.utf16 = QStringLiteral("X\nY");
    const TextBuffer::Span removed = buffer.Extract(beyond32, beyond32 + 5);
    buffer.Replace(beyond32, beyond32 + 5, buffer.Make(insert, 0));
    EXPECT_EQ(buffer.Length(), length - 2);
    EXPECT_EQ(buffer.At(beyond32), u'X');
    // Five characters go and three come, so what stood at beyond32 + 5 is now at beyond32 + 3.
    EXPECT_EQ(buffer.At(beyond32 + 3), expected(beyond32 + 5));
    EXPECT_EQ(buffer.ParagraphCount(), Copies + 1);
    // The edit falls into paragraph 64, so the new one is number 65 and starts two positions on,
    // after X and the break.
    EXPECT_EQ(buffer.ParagraphStart(beyond32 / (Block + 1) + 1), beyond32 + 2);
    EXPECT_EQ(buffer.ParagraphIndexAt(buffer.Length()), Copies);
    buffer.Replace(beyond32, beyond32 + 3, removed);
    EXPECT_EQ(buffer.Length(), length);
    EXPECT_EQ(buffer.ParagraphCount(), Copies);
    // The block cut by the edit must have joined up again, here with offsets beyond 32 bits.
    EXPECT_EQ(buffer.PieceCount(), pieces);
}

} // namespace
