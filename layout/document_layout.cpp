#include "layout/document_layout.h"

#include "layout/document_text.h"

#include "layout/null_document_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace layout {

namespace {

// Widths and heights are kept as Qt's text engine keeps them: in 1/64 pixel.
constexpr std::int64_t Unit = 64;
// Lines per stored running top inside a paragraph.
constexpr int TopStride = 256;
// First slice read from the document when laying out from some line on; it grows as the
// layout keeps going, so that a keystroke reads a few lines and a full pass reads big slices.
constexpr int FirstReadSize = 2048;
constexpr int LargestReadSize = 1 << 16;
// Text around a pair of characters given to QTextBoundaryFinder to decide a break between.
constexpr int ContextBefore = 32;
constexpr int ContextAfter = 8;
constexpr int ContextBeyond = 4;
constexpr int LongestContext = 4096;
// Characters given to one QTextLayout for a paragraph that needs shaping: few for an edit,
// more as the layout goes on.
constexpr int FirstSliceSize = 2048;
// Lines laid out between two progress reports of a whole layout: about a millisecond.
constexpr int LinesBetweenProgress = 1024;
constexpr int LargestSliceSize = 1 << 15;

std::int64_t ToUnits(qreal pixels)
{
    // As QFixed::fromReal: truncated toward zero.
    return static_cast<std::int64_t>(pixels * qreal(Unit));
}

qreal FromUnits(std::int64_t units)
{
    return qreal(units) / qreal(Unit);
}

// What a character is to the cached-advance breaker. Printable ASCII and the Latin-1 letters
// need no shaping; tabs, no-break spaces and everything else go through QTextLayout.
enum class Kind : std::uint8_t { Shaped, Blank, Letter, Digit, Infix, Hyphen, Sign };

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

// The breaker asks for every character: a table, not a chain of comparisons.
constexpr auto KindTable = [] {
    std::array<Kind, 256> table {};
    for (char16_t c = 0; c < 256; ++c)
        table[c] = ComputeKind(c);
    return table;
}();

Kind KindOf(char16_t c)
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

constexpr int KindCount = int(Kind::Sign) + 1;

// Whether a break between two characters of a word needs QTextBoundaryFinder at all.
constexpr auto AskTable = [] {
    std::array<std::array<bool, KindCount>, KindCount> table {};
    for (int a = 0; a < KindCount; ++a) {
        for (int b = 0; b < KindCount; ++b)
            table[std::size_t(a)][std::size_t(b)]
                = Kind(b) != Kind::Shaped && BreakBetween(Kind(a), Kind(b)) == PairBreak::Ask;
    }
    return table;
}();

bool MayBreak(char16_t a, char16_t b)
{
    return AskTable[std::size_t(KindOf(a))][std::size_t(KindOf(b))];
}

struct Metric {
    std::int64_t height = 0; // whole pixels, in units
    std::int64_t ascent = 0;
    std::int64_t pitch = 0; // whole pixels to the next line of the paragraph, in units
    bool operator==(const Metric&) const = default;
};

// Vertical extent of a line as Qt's text engine merges the fonts on it.
struct LineBox {
    std::int64_t ascent = 0;
    std::int64_t descent = 0;
    std::int64_t leading = 0;

    void Merge(std::int64_t otherAscent, std::int64_t otherDescent, std::int64_t otherLeading)
    {
        leading = std::max(leading + ascent, otherLeading + otherAscent) - std::max(ascent, otherAscent);
        ascent = std::max(ascent, otherAscent);
        descent = std::max(descent, otherDescent);
    }
    void Merge(const LineBox& other) { Merge(other.ascent, other.descent, other.leading); }
    Metric ToMetric() const { return MakeMetric(ascent, descent, leading); }

    // A line is as tall as its ascent, descent and leading if positive; the next line of its
    // paragraph starts below its ascent, descent and leading even if negative (QTextEdit's
    // document layout steps lines so; a font with a leading of -1 overlaps them by a pixel).
    static Metric MakeMetric(std::int64_t ascent, std::int64_t descent, std::int64_t leading)
    {
        const auto up = [](std::int64_t units) { return std::max<std::int64_t>(0, (units + Unit - 1) / Unit * Unit); };
        return {up(ascent + descent + std::max<std::int64_t>(0, leading)), ascent, up(ascent + descent + leading)};
    }
};

// The paragraph's direction as QTextBlock::textDirection gives it (the format's, the
// document's, else the first strong character's, else left to right), and the offset of the
// character that decided it (the length when none did). Reads only up to that character:
// QTextBlock::textDirection scans the whole of a paragraph of digits on every call.
Qt::LayoutDirection ScanDirection(const QTextDocument& document, const QTextBlock& block, bool readText, int& decidedAt)
{
    const int length = block.length() - 1;
    decidedAt = length;
    Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
    if (direction == Qt::LayoutDirectionAuto)
        direction = document.defaultTextOption().textDirection();
    if (direction != Qt::LayoutDirectionAuto) {
        decidedAt = -1;
        return direction;
    }
    if (!readText)
        return Qt::LeftToRight;
    TextReader reader(document);
    for (int from = 0; from < length; from += LargestReadSize) {
        const QString text
            = reader.Read(block.position() + from, block.position() + std::min(length, from + LargestReadSize));
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            switch (QChar::direction(c)) {
            case QChar::DirL:
                decidedAt = from + int(i);
                return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL:
                decidedAt = from + int(i);
                return Qt::RightToLeft;
            default:
                break;
            }
        }
    }
    return Qt::LeftToRight;
}

// A paragraph's text, read from the document a slice at a time: a 10^7-character paragraph
// is never copied whole, and an edit reads only the lines it lays out again. Every read goes
// through the reader, wherever in the paragraph the layout starts or looks back.
class TextWindow {
public:
    TextWindow(TextReader& reader, int blockPosition, int blockLength)
        : reader_(reader), blockPosition_(blockPosition), blockLength_(blockLength)
    {
    }

    // The layout keeps everything from here on within reach.
    void KeepFrom(int offset) { keepFrom_ = offset; }

    char16_t At(int offset)
    {
        const int index = offset - start_;
        if (index >= 0 && index < int(text_.size()))
            return text_.at(index).unicode();
        Refill(offset);
        return text_.at(offset - start_).unicode();
    }

    // The characters held from offset on, at least one: the breaker's inner loop runs over
    // them without a call per character.
    int Contiguous(int offset, const char16_t*& text)
    {
        At(offset);
        const int index = offset - start_;
        text = reinterpret_cast<const char16_t*>(text_.constData()) + index;
        return int(text_.size()) - index;
    }

private:
    // Reads a window holding offset. Going on from the kept text, it holds what is kept and
    // the few words a break usually looks back over before it, and grows as the layout goes
    // on; a longer look back or a jump elsewhere reads a small window around offset.
    void Refill(int offset)
    {
        constexpr int UsualLookBack = 256;
        constexpr int LongestLookBack = ContextBefore + LongestContext + ContextBeyond;
        int from = std::max(0, offset - LongestLookBack);
        int size = FirstReadSize;
        if (offset >= keepFrom_ && offset - keepFrom_ < LargestReadSize) {
            from = std::max(0, keepFrom_ - UsualLookBack);
            size = readSize_;
            readSize_ = std::min(LargestReadSize, readSize_ * 2);
        }
        const int to = std::min(blockLength_, std::max(offset + 1, std::max(from, keepFrom_) + size));
        text_ = reader_.Read(blockPosition_ + from, blockPosition_ + to);
        start_ = from;
    }

    TextReader& reader_;
    int blockPosition_;
    int blockLength_;
    QString text_;
    int start_ = 0;
    int keepFrom_ = 0;
    int readSize_ = FirstReadSize;
};

// Thrown by the cached-advance breaker when the paragraph holds something it cannot measure.
struct NeedsShaping {};

} // namespace

struct DocumentLayout::FontMetrics {
    QFont font;
    std::int64_t ascent = 0;
    std::int64_t descent = 0;
    std::int64_t leading = 0;
    std::int64_t minRightBearing = 0; // absolute value of the font's most negative one
    std::array<std::int32_t, 256> advance {};
    std::array<std::int32_t, 256> rightBearing {}; // negative ones only, else 0
    std::array<bool, 256> cached {}; // measured here: the breaker may use it

    FontMetrics(const QFont& f, QPaintDevice* device) : font(f)
    {
        const QFontMetricsF metrics(font, device);
        ascent = ToUnits(metrics.ascent());
        descent = ToUnits(metrics.descent());
        leading = ToUnits(metrics.leading());
        minRightBearing = -std::min<std::int64_t>(0, ToUnits(metrics.minRightBearing()));
        // Per-character advances add up to the line's width only when Qt does not shape.
        const bool plain = (font.styleStrategy() & QFont::PreferNoShaping) != 0 && font.wordSpacing() == 0
                        && (font.letterSpacing() == 0
                            || (font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() == 100))
                        && font.capitalization() == QFont::MixedCase;
        for (char16_t c = 0x20; c <= 0xff; ++c) {
            if (KindOf(c) == Kind::Shaped || !metrics.inFont(QChar(c)))
                continue;
            advance[c] = std::int32_t(ToUnits(metrics.horizontalAdvance(QChar(c))));
            rightBearing[c] = std::int32_t(std::min<std::int64_t>(0, ToUnits(metrics.rightBearing(QChar(c)))));
            cached[c] = plain;
        }
    }
};

// Line starts of one paragraph, as offsets from its first character. The starts from split_
// on are stored as distances back from the paragraph's end, so that an edit leaves the lines
// after it as they are stored: typing in the middle of a 10^7-character line rewrites the
// lines around the caret, not the 10^5 starts after it. Moving the split costs the lines it
// passes, so edits made one after another in one place cost nothing more.
class LineStarts {
public:
    std::size_t size() const { return values_.size(); }
    std::uint32_t operator[](std::size_t i) const { return i < split_ ? values_[i] : end_ - values_[i]; }
    // Index of the first line starting after offset.
    std::size_t UpperBound(std::uint32_t offset) const
    {
        std::size_t low = 0;
        std::size_t high = values_.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if ((*this)[middle] <= offset)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    // A full layout appends the starts in order, then gives the paragraph's length.
    void push_back(std::uint32_t start)
    {
        MoveSplit(values_.size());
        values_.push_back(start);
        split_ = values_.size();
    }
    void clear()
    {
        values_.clear();
        split_ = 0;
    }
    void SetEnd(std::uint32_t end) { end_ = end; }
    // After an edit that made the paragraph end long: lines [first, last) become starts
    // (offsets in the edited paragraph); the lines after them move with the paragraph's end.
    void Replace(std::size_t first, std::size_t last, const std::vector<std::uint32_t>& starts, std::uint32_t end)
    {
        MoveSplit(first);
        end_ = end;
        const auto kept = std::ptrdiff_t(first);
        if (last - first != starts.size()) {
            values_.erase(values_.begin() + kept, values_.begin() + std::ptrdiff_t(last));
            values_.insert(values_.begin() + kept, starts.size(), 0);
        }
        for (std::size_t i = 0; i < starts.size(); ++i)
            values_[first + i] = end_ - starts[i];
    }

private:
    void MoveSplit(std::size_t at)
    {
        for (; split_ < at; ++split_)
            values_[split_] = end_ - values_[split_];
        for (; split_ > at; --split_)
            values_[split_ - 1] = end_ - values_[split_ - 1];
    }

    std::vector<std::uint32_t> values_;
    std::size_t split_ = 0;
    std::uint32_t end_ = 0;
};

struct DocumentLayout::BlockLines {
    LineStarts starts; // offset of each line's first character in the paragraph
    std::vector<std::uint16_t> metric; // per line: index into metrics
    std::vector<Metric> metrics; // the distinct line heights, ascents and pitches
    std::vector<std::int64_t> strideTop; // top of every TopStride-th line, from the paragraph's top
    std::int64_t height = 0; // the lines' pitches added up
    int length = 0; // characters, separator excluded
    bool cached = false; // broken from cached advances
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int directionDecidedAt = -1; // offset of the character that decided it, -1 for the format

    std::uint16_t MetricIndex(const Metric& m)
    {
        for (std::size_t i = 0; i < metrics.size(); ++i) {
            if (metrics[i] == m)
                return std::uint16_t(i);
        }
        metrics.push_back(m);
        return std::uint16_t(metrics.size() - 1);
    }
    // Lines are stacked by their pitch; the last one adds its whole height to the paragraph's.
    std::int64_t LinePitch(std::size_t line) const { return metrics[metric[line]].pitch; }
    std::int64_t Bottom() const
    {
        const Metric& last = metrics[metric.back()];
        return height + last.height - last.pitch;
    }
    // Lines [from, to) changed heights by heightDelta in all, their number did not.
    void ShiftTops(std::size_t from, std::size_t to, std::int64_t heightDelta)
    {
        const std::size_t stride = TopStride;
        for (std::size_t k = from / stride + 1; k < strideTop.size(); ++k) {
            if (k * stride >= to) {
                strideTop[k] += heightDelta;
                continue;
            }
            std::int64_t top = strideTop[k - 1];
            for (std::size_t line = (k - 1) * stride; line < k * stride; ++line)
                top += LinePitch(line);
            strideTop[k] = top;
        }
        height += heightDelta;
    }
    void UpdateTops(std::size_t fromLine)
    {
        // The running tops up to the line changed first stay right: nothing above it moved.
        const std::size_t stride = TopStride;
        const std::size_t kept = std::min(fromLine / stride, strideTop.size());
        std::int64_t top = 0;
        std::size_t line = 0;
        if (kept > 0) {
            top = strideTop[kept - 1];
            line = (kept - 1) * stride;
        }
        strideTop.resize(kept > 0 ? kept - 1 : 0);
        for (; line < starts.size(); ++line) {
            if (line % stride == 0)
                strideTop.push_back(top);
            top += LinePitch(line);
        }
        height = top;
    }
};

// Lays out the lines of one paragraph from a given line start on.
class DocumentLayout::Breaker {
public:
    struct Run {
        int offset;
        int font;
        bool cached;
        QTextCharFormat format;
    };

    Breaker(DocumentLayout& owner, const QTextBlock& block, const KnownText& known)
        : owner_(owner),
          block_(block),
          length_(block.length() - 1),
          reader_(*owner.document_),
          window_(reader_, block.position(), block.length() - 1)
    {
        reader_.SetKnownText(known.position, known.text);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const int font = owner_.FontIndex(format.font());
            const bool cached = format.verticalAlignment() == QTextCharFormat::AlignNormal && !format.isImageFormat()
                             && !format.hasProperty(QTextFormat::ObjectType);
            runs_.push_back({fragment.position() - block.position(), font, cached, format});
        }
        if (runs_.empty())
            runs_.push_back({0, owner_.FontIndex(block.charFormat().font()), true, block.charFormat()});
    }

    // Needed by the shaped path only: plain Latin text has no right-to-left characters.
    void SetDirection(Qt::LayoutDirection direction) { direction_ = direction; }

    bool AllRunsCached() const
    {
        return std::all_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.cached; });
    }
    int Length() const { return length_; }
    // A paragraph that ends with a line separator has an empty last line after it, where the
    // caret goes at the paragraph's end; as QTextEdit shows it, it is as tall as an empty
    // paragraph.
    bool EndsWithLineSeparator() { return length_ > 0 && window_.At(length_ - 1) == QChar::LineSeparator; }

    // Length of the line starting at from (trailing blanks included) and its metric.
    int BreakCached(int from, Metric& metric) { return BreakCached(from, false, LineBox {}, metric); }

    int BreakShaped(int from, Metric& metric)
    {
        for (;;) {
            // Lines are asked for in order: look from the one given last.
            for (std::size_t i = sliceNext_; i < slice_.size(); ++i) {
                if (slice_[i].start == from && (i + 2 < slice_.size() || sliceReachesEnd_)) {
                    sliceNext_ = i + 1;
                    metric = slice_[i].metric;
                    return slice_[i].length;
                }
            }
            LayoutSlice(from);
        }
    }

    // A line of blanks and a line separator from start to end (offsets): as tall as the
    // paragraph mark's font and the fonts of every character on it, blanks included.
    Metric SeparatorLineMetric(int start, int end) const
    {
        const FontMetrics& mark = *owner_.fonts_[std::size_t(owner_.FontIndex(block_.charFormat().font()))];
        LineBox box;
        box.Merge(mark.ascent, mark.descent, mark.leading);
        for (std::size_t run = RunIndex(start); run < runs_.size() && runs_[run].offset < end; ++run) {
            const FontMetrics& own = *owner_.fonts_[std::size_t(runs_[run].font)];
            box.Merge(own.ascent, own.descent, own.leading);
        }
        return box.ToMetric();
    }

    Metric EmptyMetric() const
    {
        const FontMetrics& f = *owner_.fonts_[std::size_t(owner_.FontIndex(block_.charFormat().font()))];
        LineBox box;
        box.Merge(f.ascent, f.descent, f.leading);
        return box.ToMetric();
    }

private:
    struct SliceLine {
        int start;
        int length;
        Metric metric;
    };

    std::size_t RunIndex(int offset) const
    {
        auto it = std::upper_bound(
            runs_.begin(), runs_.end(), offset, [](int value, const Run& run) { return value < run.offset; });
        return std::size_t(std::max<std::ptrdiff_t>(0, (it - runs_.begin()) - 1));
    }

    char16_t Char(int offset, const FontMetrics& font)
    {
        const char16_t c = window_.At(offset);
        if (c > 0xff || !font.cached[c])
            throw NeedsShaping {};
        return c;
    }

    // Whether a word may break before offset, between the characters a and b.
    bool IsBreak(int offset, char16_t a, char16_t b)
    {
        const Kind kindB = KindOf(b);
        if (kindB == Kind::Shaped)
            return false; // the paragraph goes to QTextLayout when the breaker reaches it
        if (BreakBetween(KindOf(a), kindB) == PairBreak::Never)
            return false;
        // The rules look back over the word (a number's digits and stops) and ahead over
        // blanks (a currency sign holds to a bracket when a number follows): give the finder
        // the whole word, the blanks before and after it and a few characters beyond.
        int from = std::max(0, offset - ContextBefore);
        while (from > 0 && offset - from < LongestContext && window_.At(from) != u' ')
            --from;
        while (from > 0 && offset - from < LongestContext && window_.At(from - 1) == u' ')
            --from;
        from = std::max(0, from - ContextBeyond);
        int to = std::min(length_, offset + ContextAfter);
        while (to < length_ && to - offset < LongestContext && window_.At(to - 1) == u' ')
            ++to;
        to = std::min(length_, to + ContextBeyond);
        QString context;
        context.reserve(to - from);
        for (int i = from; i < to; ++i)
            context.append(QChar(window_.At(i)));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, context);
        finder.setPosition(offset - from);
        return finder.isAtBoundary();
    }

    // Follows QTextLine's breaking for text whose glyphs are its characters: words (up to a
    // blank or a break opportunity) are taken while the line, the blanks before the word and
    // the word with its last glyph's overhang fit; blanks at the end of a line hang; a line
    // whose first word alone is too wide is broken again at the last character that fits,
    // keeping the height that whole word gave it (as QTextLine does).
    int BreakCached(int from, bool anywhere, LineBox line, Metric& metric)
    {
        constexpr std::int64_t NotMeasured = 1;
        const std::int64_t width = owner_.width64_;
        window_.KeepFrom(from);

        LineBox pending;
        std::int64_t lineWidth = 0, wordWidth = 0, blankWidth = 0;
        int lineLength = 0, wordLength = 0, blankLength = 0;
        std::int64_t bearing = NotMeasured;
        int previousGlyph = -1; // offset of the glyph before the current word, if any
        const FontMetrics* previousFont = nullptr;
        const FontMetrics* font = nullptr;
        bool lastWasBlank = true;
        bool ended = true;
        int pos = from;
        std::size_t run = RunIndex(from);

        auto bearingOf
            = [&](int offset, const FontMetrics& f) { return std::int64_t(f.rightBearing[Char(offset, f)]); };
        auto overhang = [&] { return bearing == NotMeasured ? 0 : -bearing; };
        auto commit = [&] {
            line.Merge(pending);
            lineWidth += wordWidth + blankWidth;
            lineLength += wordLength + blankLength;
            wordWidth = blankWidth = 0;
            wordLength = blankLength = 0;
        };

        while (pos < length_) {
            bearing = NotMeasured;
            while (run + 1 < runs_.size() && runs_[run + 1].offset <= pos)
                ++run;
            const int runStart = runs_[run].offset;
            const int runEnd = run + 1 < runs_.size() ? runs_[run + 1].offset : length_;
            font = owner_.fonts_[std::size_t(runs_[run].font)].get();
            if (!runs_[run].cached)
                throw NeedsShaping {};
            pending.Merge(font->ascent, font->descent, font->leading);

            if (Char(pos, *font) == u' ') {
                lastWasBlank = true;
                while (pos < runEnd && Char(pos, *font) == u' ') {
                    blankWidth += font->advance[u' '];
                    ++blankLength;
                    ++pos;
                }
                if (blankWidth > width) {
                    blankWidth = width;
                    ended = false;
                    break;
                }
                continue;
            }

            lastWasBlank = false;
            // The glyph before the word, as the text engine remembers it: at the start of a
            // run it takes the glyph of this run at the index the previous run's last one had.
            previousGlyph = -1;
            if (pos > 0) {
                if (pos - 1 >= runStart) {
                    previousGlyph = pos - 1;
                    previousFont = font;
                } else {
                    const int index = pos - 1 - runs_[run - 1].offset;
                    if (index < runEnd - runStart) {
                        previousGlyph = runStart + index;
                        previousFont = font;
                    }
                }
            }
            // The word's characters, a contiguous stretch of the window at a time; a word ends
            // before a blank, at a break opportunity or at the paragraph's end, and a word
            // broken anywhere is taken a character at a time.
            bool atBreak = false;
            for (;;) {
                const char16_t* text = nullptr;
                const int chunk = std::min(window_.Contiguous(pos, text), runEnd - pos);
                bool ended = false;
                bool pairChecked = false; // the finder was asked, and may have moved the window
                char16_t c = 0;
                int i = 0;
                for (;;) {
                    c = text[i];
                    if (c > 0xff || !font->cached[c])
                        throw NeedsShaping {};
                    wordWidth += font->advance[c];
                    ++i;
                    if (pos + i >= length_) {
                        atBreak = ended = true;
                        break;
                    }
                    if (i == chunk)
                        break;
                    const char16_t next = text[i];
                    if (next == u' ') {
                        atBreak = ended = true;
                        break;
                    }
                    if (MayBreak(c, next)) {
                        atBreak = ended = IsBreak(pos + i, c, next);
                        pairChecked = true;
                        break;
                    }
                    if (anywhere) {
                        ended = true;
                        break;
                    }
                }
                wordLength += i;
                pos += i;
                if (ended)
                    break;
                if (!pairChecked) {
                    // The pair across the end of the stretch (the window's or the run's).
                    const char16_t next = window_.At(pos);
                    if (next == u' ' || (MayBreak(c, next) && IsBreak(pos, c, next))) {
                        atBreak = true;
                        break;
                    }
                }
                if (anywhere || pos >= runEnd)
                    break;
            }

            if (atBreak || anywhere) {
                if (lineWidth + wordWidth + blankWidth + font->minRightBearing > width)
                    bearing = bearingOf(pos - 1, *font);
                if (lineLength > 0 && lineWidth + wordWidth + blankWidth + overhang() > width) {
                    if (previousGlyph >= 0)
                        bearing = bearingOf(previousGlyph, *previousFont);
                    ended = false;
                    break;
                }
                commit();
            }
        }
        if (ended && !(lineLength > 0 && lineWidth + wordWidth + blankWidth + overhang() > width))
            commit();

        if (bearing == NotMeasured && !lastWasBlank && font != nullptr)
            bearing = bearingOf(pos - 1, *font);
        std::int64_t textWidth = lineWidth + overhang();
        if (lineLength == 0) {
            line.Merge(pending);
            lineLength += wordLength;
            textWidth += wordWidth;
        }
        if (!anywhere && textWidth > width)
            return BreakCached(from, true, line, metric);
        metric = line.ToMetric();
        return lineLength + blankLength;
    }

    void LayoutSlice(int from)
    {
        const QTextDocument& document = *owner_.document_;
        QFont defaultFont = document.defaultFont();
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction_);
        for (int size = sliceSize_;; size *= 4) {
            sliceSize_ = std::min(LargestSliceSize, size * 4);
            const int to = int(std::min<std::int64_t>(length_, std::int64_t(from) + size));
            const QString text = reader_.Read(block_.position() + from, block_.position() + to);
            QList<QTextLayout::FormatRange> formats;
            for (std::size_t i = RunIndex(from); i < runs_.size() && runs_[i].offset < to; ++i) {
                const int start = std::max(runs_[i].offset, from);
                const int end = i + 1 < runs_.size() ? std::min(runs_[i + 1].offset, to) : to;
                formats.append({start - from, end - start, runs_[i].format});
            }
            QTextLayout layout(text, defaultFont, owner_.device_);
            layout.setTextOption(option);
            layout.setFormats(formats);
            layout.setCacheEnabled(false);
            slice_.clear();
            sliceNext_ = 0;
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(owner_.width_);
                l.setLeadingIncluded(true);
                slice_.push_back({from + l.textStart(), l.textLength(),
                    LineBox::MakeMetric(ToUnits(l.ascent()), ToUnits(l.descent()), ToUnits(l.leading()))});
            }
            layout.endLayout();
            // QTextLayout makes a line as tall as every font its run (of one script and format)
            // falls back to anywhere in the slice. A paragraph longer than the first slice is
            // sliced differently by a fresh layout and by an edit: there a line is as tall as
            // it is shaped alone, as the view draws it, whatever the slice.
            if (length_ > FirstSliceSize) {
                for (SliceLine& line : slice_)
                    line.metric = LineMetric(text, from, line, option);
            }
            // A line that holds nothing but a line separator, after blanks perhaps, is as tall
            // as the paragraph mark's font and the fonts on the line together, as QTextEdit
            // shows it (a QTextLayout of its own takes the slice's first font for the mark's).
            for (SliceLine& line : slice_) {
                int end = line.start + line.length - from;
                if (line.length == 0 || text.at(end - 1) != QChar::LineSeparator)
                    continue;
                --end;
                while (end > line.start - from && text.at(end - 1) == QLatin1Char(' '))
                    --end;
                if (end == line.start - from)
                    line.metric = SeparatorLineMetric(line.start, line.start + line.length);
            }
            sliceReachesEnd_ = to >= length_;
            // The last line may end where the slice cuts a word, and the line before it
            // depends on that word: both are laid out again by the next slice.
            if (sliceReachesEnd_ || slice_.size() >= 3)
                return;
        }
    }

    // The metric of a line of a slice (text, laid out from offset from) as the line alone
    // gives it, shaped on its own as it is drawn.
    Metric LineMetric(const QString& text, int from, const SliceLine& laid, const QTextOption& sliceOption) const
    {
        if (laid.length == 0)
            return laid.metric;
        QList<QTextLayout::FormatRange> ranges;
        const int end = laid.start + laid.length;
        for (std::size_t i = RunIndex(laid.start); i < runs_.size() && runs_[i].offset < end; ++i) {
            const int start = std::max(runs_[i].offset, laid.start);
            const int stop = i + 1 < runs_.size() ? std::min(runs_[i + 1].offset, end) : end;
            ranges.append({start - laid.start, stop - start, runs_[i].format});
        }
        QTextLayout single(text.mid(laid.start - from, laid.length), owner_.document_->defaultFont(), owner_.device_);
        QTextOption option = sliceOption;
        option.setWrapMode(QTextOption::ManualWrap);
        single.setTextOption(option);
        single.setFormats(ranges);
        single.beginLayout();
        QTextLine line = single.createLine();
        line.setLineWidth(owner_.width_);
        line.setLeadingIncluded(true);
        single.endLayout();
        return LineBox::MakeMetric(ToUnits(line.ascent()), ToUnits(line.descent()), ToUnits(line.leading()));
    }

    DocumentLayout& owner_;
    QTextBlock block_;
    int length_;
    TextReader reader_;
    TextWindow window_;
    std::vector<Run> runs_;
    std::vector<SliceLine> slice_;
    bool sliceReachesEnd_ = false;
    int sliceSize_ = FirstSliceSize;
    std::size_t sliceNext_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

DocumentLayout::DocumentLayout(QTextDocument* document, qreal width, QPaintDevice* device, const Progress& progress)
    : document_(document), device_(device), width_(width), width64_(ToUnits(width))
{
    // The document reports its edits only while it has a layout: one that lays out nothing.
    auto* listener = document_->findChild<NullDocumentLayout*>(QString(), Qt::FindDirectChildrenOnly);
    if (listener == nullptr) {
        listener = new NullDocumentLayout(document_);
        document_->setDocumentLayout(listener);
    }
    // Handled inside contentsChange, where the document keeps QTextCursor from laying out.
    connect(document_, &QTextDocument::contentsChange, this, &DocumentLayout::OnContentsChange);
    if (progress)
        progress_ = &progress;
    Relayout();
    progress_ = nullptr;
}

DocumentLayout::~DocumentLayout() = default;

int DocumentLayout::FontIndex(const QFont& font)
{
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i]->font == font)
            return int(i);
    }
    fonts_.push_back(std::make_unique<FontMetrics>(font, device_));
    return int(fonts_.size() - 1);
}

void DocumentLayout::SetWidth(qreal width)
{
    if (width == width_)
        return;
    width_ = width;
    width64_ = ToUnits(width);
    for (int b = 0; b < int(blocks_.size()); ++b)
        LayoutBlockFully(b, KnownText {});
    dirtyFrom_ = 0;
    emit Changed(0);
}

void DocumentLayout::Relayout()
{
    fonts_.clear();
    blocks_.clear();
    blocks_.resize(std::size_t(document_->blockCount()));
    for (int b = 0; b < int(blocks_.size()); ++b)
        LayoutBlockFully(b, KnownText {});
    dirtyFrom_ = 0;
    emit Changed(0);
}

void DocumentLayout::LayoutBlockFully(int block, const KnownText& known)
{
    const QTextBlock textBlock = document_->findBlockByNumber(block);
    BlockLines& lines = blocks_[std::size_t(block)];
    lines = BlockLines {};
    Breaker breaker(*this, textBlock, known);
    lines.length = breaker.Length();
    lines.starts.SetEnd(std::uint32_t(lines.length));
    if (lines.length == 0) {
        lines.starts.push_back(0);
        lines.metric.push_back(lines.MetricIndex(breaker.EmptyMetric()));
        lines.cached = true;
        lines.UpdateTops(0);
        return;
    }
    // Plain Latin text holds no right-to-left character: left to right unless its format
    // says otherwise, with no need to read it for that.
    auto useShaping = [&] {
        lines.cached = false;
        lines.direction = ScanDirection(*document_, textBlock, true, lines.directionDecidedAt);
        breaker.SetDirection(lines.direction);
    };
    lines.cached = breaker.AllRunsCached();
    if (lines.cached)
        lines.direction = ScanDirection(*document_, textBlock, false, lines.directionDecidedAt);
    else
        useShaping();
    for (;;) {
        try {
            Metric metric;
            for (int from = 0; from < lines.length;) {
                const int length = lines.cached ? breaker.BreakCached(from, metric) : breaker.BreakShaped(from, metric);
                lines.starts.push_back(std::uint32_t(from));
                lines.metric.push_back(lines.MetricIndex(metric));
                from += std::max(1, length);
                // A few milliseconds of lines between two reports.
                if (progress_ && ++linesSinceProgress_ >= LinesBetweenProgress) {
                    linesSinceProgress_ = 0;
                    (*progress_)(std::uint64_t(textBlock.position()) + std::uint64_t(from));
                }
            }
            if (breaker.EndsWithLineSeparator()) {
                lines.starts.push_back(std::uint32_t(lines.length));
                lines.metric.push_back(lines.MetricIndex(breaker.EmptyMetric()));
            }
            break;
        } catch (const NeedsShaping&) {
            lines.starts.clear();
            lines.metric.clear();
            lines.metrics.clear();
            useShaping();
        }
    }
    lines.UpdateTops(0);
}

bool DocumentLayout::LayoutBlockIncrementally(
    int block, int changeStart, int removedChars, int addedChars, const KnownText& known)
{
    BlockLines& lines = blocks_[std::size_t(block)];
    if (lines.length == 0)
        return false;
    const QTextBlock textBlock = document_->findBlockByNumber(block);
    Breaker breaker(*this, textBlock, known);
    const int newLength = breaker.Length();
    const int delta = newLength - lines.length;
    // A paragraph that needs shaping stays with QTextLayout; one that was plain is laid out
    // fully again when the edit brings in what the cached advances cannot measure.
    if (newLength == 0 || delta != addedChars - removedChars || changeStart < 0
        || changeStart + removedChars > lines.length || changeStart + addedChars > newLength
        || (lines.cached && !breaker.AllRunsCached()))
        return false;

    // QTextLayout gives a line of a paragraph that needs shaping the ascent of every font that
    // its run (of one script and format) falls back to anywhere in its slice, and breaks the
    // first lines of a slice without the text before it: a paragraph of up to a full slice,
    // which costs milliseconds, is laid out whole again, as a fresh layout lays it out. So is
    // one that was or becomes that short.
    if (!lines.cached && std::min(newLength, lines.length) <= LargestSliceSize)
        return false;
    if (!lines.cached) {
        if (lines.directionDecidedAt >= changeStart)
            lines.direction = ScanDirection(*document_, textBlock, true, lines.directionDecidedAt);
        breaker.SetDirection(lines.direction);
    }

    // A change can move the break at the end of the line before it (its last word may now fit
    // or not), and a word running over several lines decides the lines it started on.
    const auto& starts = lines.starts;
    std::size_t first = starts.UpperBound(std::uint32_t(changeStart));
    first = first >= 2 ? first - 2 : 0;
    for (int back = 0; back < 3 && first > 0; ++back) {
        const int before = int(starts[first]) - 1;
        if (document_->characterAt(textBlock.position() + before) == QLatin1Char(' '))
            break;
        --first;
    }

    std::vector<std::uint32_t> newStarts;
    std::vector<std::uint16_t> newMetric;
    std::size_t resume = starts.size(); // first old line kept
    try {
        Metric metric;
        std::size_t old = first + 1;
        for (int from = int(starts[first]); from < newLength;) {
            const int length = lines.cached ? breaker.BreakCached(from, metric) : breaker.BreakShaped(from, metric);
            newStarts.push_back(std::uint32_t(from));
            newMetric.push_back(lines.MetricIndex(metric));
            from += std::max(1, length);
            if (from >= changeStart + addedChars && from < newLength) {
                const std::int64_t oldFrom = std::int64_t(from) - delta;
                while (old < starts.size() && std::int64_t(starts[old]) < oldFrom)
                    ++old;
                if (old < starts.size() && std::int64_t(starts[old]) == oldFrom) {
                    resume = old;
                    break;
                }
            }
        }
        if (resume == starts.size() && breaker.EndsWithLineSeparator()) {
            newStarts.push_back(std::uint32_t(newLength));
            newMetric.push_back(lines.MetricIndex(breaker.EmptyMetric()));
        }
    } catch (const NeedsShaping&) {
        return false;
    }
    if (lines.metrics.size() > std::numeric_limits<std::uint16_t>::max())
        return false;

    std::vector<std::uint16_t>& m = lines.metric;
    lines.length = newLength;
    if (resume - first == newStarts.size()) {
        // As many lines as before (typing mostly): replaced in place, and the running tops
        // after them move by the height difference; no pass over the paragraph's lines.
        std::int64_t heightDelta = 0;
        for (std::size_t i = 0; i < newStarts.size(); ++i) {
            heightDelta += lines.metrics[newMetric[i]].pitch - lines.LinePitch(first + i);
            m[first + i] = newMetric[i];
        }
        lines.starts.Replace(first, resume, newStarts, std::uint32_t(newLength));
        lines.ShiftTops(first, resume, heightDelta);
        return true;
    }
    const auto kept = std::ptrdiff_t(first);
    m.erase(m.begin() + kept, m.begin() + std::ptrdiff_t(resume));
    m.insert(m.begin() + kept, newMetric.begin(), newMetric.end());
    lines.starts.Replace(first, resume, newStarts, std::uint32_t(newLength));
    lines.UpdateTops(first);
    return true;
}

DocumentLayout::InsertionHint::InsertionHint(DocumentLayout& layout, int position, QStringView text) : layout_(layout)
{
    layout_.hintPosition_ = position;
    layout_.hintText_ = text;
}

DocumentLayout::InsertionHint::~InsertionHint()
{
    layout_.hintPosition_ = -1;
    layout_.hintText_ = {};
}

void DocumentLayout::OnContentsChange(int from, int removed, int added)
{
    const int oldCount = int(blocks_.size());
    const int newCount = document_->blockCount();
    const int end = document_->characterCount() - 1;
    QTextBlock firstBlock = document_->findBlock(std::clamp(from, 0, end));
    QTextBlock lastBlock = document_->findBlock(std::clamp(from + added, 0, end));
    if (!firstBlock.isValid() || !lastBlock.isValid()) {
        Relayout();
        return;
    }
    const int first = firstBlock.blockNumber();
    const int lastNew = lastBlock.blockNumber();
    // What an InsertionHint announced, and only for the edit that is exactly that insertion.
    // Inside one paragraph the inserted characters are stored as given: a line break in
    // them would have made new paragraphs, and CR LF would have made the count shorter.
    KnownText known;
    if (hintPosition_ == from && hintText_.size() == added && first == lastNew)
        known = {from, hintText_};
    const int lastOld = lastNew - (newCount - oldCount);
    if (lastOld < first - 1 || lastOld >= oldCount) {
        Relayout();
        return;
    }
    if (first == lastNew && lastOld == first
        && LayoutBlockIncrementally(first, from - firstBlock.position(), removed, added, known)) {
        dirtyFrom_ = std::min(dirtyFrom_, std::size_t(first));
        emit Changed(first);
        return;
    }
    // Paragraphs were split, joined or changed across breaks. The first one keeps its text
    // up to the change, as if everything after it had been replaced: a break added at the end
    // of a long result line costs a line or two, not the line again. The others are new.
    if (lastOld >= first) {
        blocks_.erase(blocks_.begin() + (first + 1), blocks_.begin() + (lastOld + 1));
        blocks_.insert(blocks_.begin() + (first + 1), std::size_t(lastNew - first), BlockLines {});
        const int changeStart = from - firstBlock.position();
        const int oldLength = blocks_[std::size_t(first)].length;
        const int newLength = firstBlock.length() - 1;
        if (changeStart > oldLength || changeStart > newLength
            || !LayoutBlockIncrementally(first, changeStart, oldLength - changeStart, newLength - changeStart, known))
            LayoutBlockFully(first, known);
    } else {
        blocks_.insert(blocks_.begin() + first, std::size_t(lastNew - first + 1), BlockLines {});
        LayoutBlockFully(first, known);
    }
    for (int b = first + 1; b <= lastNew; ++b)
        LayoutBlockFully(b, KnownText {});
    dirtyFrom_ = std::min(dirtyFrom_, std::size_t(first));
    emit Changed(first);
}

void DocumentLayout::UpdateSums() const
{
    const std::size_t count = blocks_.size();
    if (blockTop64_.size() != count + 1) {
        blockTop64_.resize(count + 1);
        blockFirstLine_.resize(count + 1);
        dirtyFrom_ = 0;
    }
    if (dirtyFrom_ >= count + 1)
        return;
    std::size_t b = dirtyFrom_;
    if (b == 0) {
        blockTop64_[0] = 0;
        blockFirstLine_[0] = 0;
    }
    for (; b < count; ++b) {
        blockTop64_[b + 1] = blockTop64_[b] + blocks_[b].Bottom();
        blockFirstLine_[b + 1] = blockFirstLine_[b] + int(blocks_[b].starts.size());
    }
    dirtyFrom_ = count + 1;
}

qreal DocumentLayout::Height() const
{
    UpdateSums();
    return FromUnits(blockTop64_.back());
}

int DocumentLayout::LineCount() const
{
    UpdateSums();
    return blockFirstLine_.back();
}

int DocumentLayout::FindBlockOfLine(int index) const
{
    UpdateSums();
    auto it = std::upper_bound(blockFirstLine_.begin(), blockFirstLine_.end(), index);
    const int block = int(it - blockFirstLine_.begin()) - 1;
    return std::clamp(block, 0, int(blocks_.size()) - 1);
}

std::int64_t DocumentLayout::LineTop64(const BlockLines& lines, int line) const
{
    const std::size_t k = std::size_t(line) / TopStride;
    std::int64_t top = lines.strideTop[k];
    // One line height throughout (a result line): no need to add them up.
    if (lines.metrics.size() == 1)
        return top + std::int64_t(std::size_t(line) - k * TopStride) * lines.metrics[0].pitch;
    for (std::size_t i = k * TopStride; i < std::size_t(line); ++i)
        top += lines.LinePitch(i);
    return top;
}

DocumentLayout::Line DocumentLayout::LineAt(int index) const
{
    index = std::clamp(index, 0, LineCount() - 1);
    const int block = FindBlockOfLine(index);
    const BlockLines& lines = blocks_[std::size_t(block)];
    const int k = index - blockFirstLine_[std::size_t(block)];
    const std::size_t uk = std::size_t(k);
    const int start = int(lines.starts[uk]);
    const int next = uk + 1 < lines.starts.size() ? int(lines.starts[uk + 1]) : lines.length;
    const Metric& metric = lines.metrics[lines.metric[uk]];
    Line line;
    line.block = block;
    line.position = document_->findBlockByNumber(block).position() + start;
    line.length = next - start;
    line.top = FromUnits(blockTop64_[std::size_t(block)] + LineTop64(lines, k));
    line.height = FromUnits(metric.height);
    line.ascent = FromUnits(metric.ascent);
    return line;
}

int DocumentLayout::LineIndexAtY(qreal y) const
{
    UpdateSums();
    const std::int64_t y64 = static_cast<std::int64_t>(std::floor(y * qreal(Unit)));
    auto it = std::upper_bound(blockTop64_.begin(), blockTop64_.end() - 1, y64);
    const int block = std::clamp(int(it - blockTop64_.begin()) - 1, 0, int(blocks_.size()) - 1);
    const BlockLines& lines = blocks_[std::size_t(block)];
    const std::int64_t inBlock = y64 - blockTop64_[std::size_t(block)];
    auto stride = std::upper_bound(lines.strideTop.begin(), lines.strideTop.end(), inBlock);
    std::size_t k = std::size_t(std::max<std::ptrdiff_t>(0, (stride - lines.strideTop.begin()) - 1));
    std::int64_t top = lines.strideTop[k];
    std::size_t line = k * TopStride;
    if (lines.metrics.size() == 1 && lines.metrics[0].pitch > 0) {
        const std::int64_t height = lines.metrics[0].pitch;
        const std::size_t skip = std::size_t(std::max<std::int64_t>(0, (inBlock - top) / height));
        line = std::min(line + skip, lines.starts.size() - 1);
        top = lines.strideTop[k] + std::int64_t(line - k * TopStride) * height;
    }
    while (line + 1 < lines.starts.size() && top + lines.LinePitch(line) <= inBlock) {
        top += lines.LinePitch(line);
        ++line;
    }
    return blockFirstLine_[std::size_t(block)] + int(line);
}

int DocumentLayout::LineIndexForPosition(int position) const
{
    UpdateSums();
    const QTextBlock block = document_->findBlock(std::clamp(position, 0, document_->characterCount() - 1));
    const int b = std::clamp(block.blockNumber(), 0, int(blocks_.size()) - 1);
    const auto offset = std::uint32_t(std::max(0, position - block.position()));
    const std::size_t next = blocks_[std::size_t(b)].starts.UpperBound(offset);
    return blockFirstLine_[std::size_t(b)] + std::max(0, int(next) - 1);
}

std::vector<int> DocumentLayout::BlockLineStarts(int block) const
{
    const LineStarts& starts = blocks_.at(std::size_t(block)).starts;
    std::vector<int> out(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        out[i] = int(starts[i]);
    return out;
}

std::unique_ptr<QTextLayout> DocumentLayout::ShapeLine(const Line& line) const
{
    const QTextBlock block = document_->findBlockByNumber(line.block);
    const int end = line.position + line.length;
    auto shaped
        = std::make_unique<QTextLayout>(ReadText(*document_, line.position, end), document_->defaultFont(), device_);
    QList<QTextLayout::FormatRange> formats;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(fragment.position(), line.position);
        const int to = std::min(fragment.position() + fragment.length(), end);
        if (from < to)
            formats.append({from - line.position, to - from, fragment.charFormat()});
    }
    QTextOption option = document_->defaultTextOption();
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(blocks_[std::size_t(line.block)].direction);
    option.setAlignment(block.blockFormat().alignment());
    shaped->setTextOption(option);
    shaped->setFormats(formats);
    shaped->beginLayout();
    QTextLine l = shaped->createLine();
    if (l.isValid()) {
        l.setLineWidth(width_);
        l.setLeadingIncluded(true);
        l.setPosition(QPointF(0, 0));
    }
    shaped->endLayout();
    return shaped;
}

qreal DocumentLayout::XForPosition(int position) const
{
    return CharacterEdges(position).first;
}

std::pair<qreal, qreal> DocumentLayout::CharacterEdges(int position) const
{
    const int index = LineIndexForPosition(position);
    const Line line = LineAt(index);
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return {0, 0};
    const QTextLine shapedLine = shaped->lineAt(0);
    const qreal x = shapedLine.cursorToX(std::clamp(position - line.position, 0, line.length));
    const bool nextOnLine = position < line.position + line.length && LineIndexForPosition(position + 1) == index;
    return {x, nextOnLine ? shapedLine.cursorToX(position + 1 - line.position) : x};
}

int DocumentLayout::PositionAt(const QPointF& point) const
{
    const Line line = LineAt(LineIndexAtY(point.y()));
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return line.position;
    return line.position + std::clamp(shaped->lineAt(0).xToCursor(point.x()), 0, line.length);
}

void DocumentLayout::DrawLine(
    QPainter& painter, const Line& line, const QPointF& origin, const QList<QTextLayout::FormatRange>& selections) const
{
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return;
    QList<QTextLayout::FormatRange> local;
    for (const QTextLayout::FormatRange& range : selections) {
        const int from = std::max(range.start, line.position);
        const int to = std::min(range.start + range.length, line.position + line.length);
        if (from < to)
            local.append({from - line.position, to - from, range.format});
    }
    // Baselines follow the stored line, whose height the view stacked.
    const qreal shift = line.ascent - shaped->lineAt(0).ascent();
    shaped->draw(&painter, origin + QPointF(0, shift), local);
}

} // namespace layout
