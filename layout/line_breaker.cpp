// Breaking one paragraph into lines: the per-font metrics, the text window, the paragraph's
// direction, and the breaker's two paths (cached advances for plain Latin text, QTextLayout a
// slice at a time for the rest).

#include "layout/line_breaker.h"

#include "layout/break_rules.h"

#include <QFontMetricsF>

#include <algorithm>
#include <optional>

namespace layout {

namespace {

char16_t CodeUnit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

char16_t CodeUnit(char16_t c)
{
    return c;
}

// How a word's scan over a stretch of characters ended: at a character the cached advances
// cannot measure, at the stretch's end, before a blank, at a pair QTextBoundaryFinder must
// decide, or after one character when breaking anywhere.
enum class WordEnd { Shaping, Limit, Blank, Ask, Anywhere };

// The breaker's inner loop: adds up the advances of a word's characters text[0, count) from
// the first on (at most limit, at least one), stopping where the word may end. The same for
// 8-bit and UTF-16 text, so that a stored result line is read as it is stored.
template <typename Char>
WordEnd ScanWord(const Char* text, int limit, const FontMetrics& font, bool anywhere, std::int64_t& width, int& count)
{
    std::int64_t sum = width;
    int i = 0;
    char16_t c = CodeUnit(text[0]);
    WordEnd end = WordEnd::Limit;
    for (;;) {
        if (c > 0xff || (font.code[c] & FontMetrics::NotCached) != 0) {
            end = WordEnd::Shaping;
            break;
        }
        sum += font.advance[c];
        ++i;
        if (i == limit)
            break;
        const char16_t next = CodeUnit(text[i]);
        const Kind nextKind = next > 0xff ? Kind::Shaped : KindTable[next];
        const Step step = StepTable[std::size_t(KindTable[c])][std::size_t(nextKind)];
        if (step == Step::Blank) {
            end = WordEnd::Blank;
            break;
        }
        if (step == Step::Ask) {
            end = WordEnd::Ask;
            break;
        }
        if (anywhere) {
            end = WordEnd::Anywhere;
            break;
        }
        c = next;
    }
    width = sum;
    count = i;
    return end;
}

// The common line of a result: words of one font, each ended by blanks, the line ended by a
// word that does not fit. Broken as BreakCached breaks it, with nothing to ask of the
// finder, one loop over the characters; nothing when the line is anything else (it reaches
// the end of text, the first word does not fit alone, a run of blanks is wider than the
// line, a pair needs the finder, a character is not cached): BreakCached decides those.
// Returns the line's length, blanks after its last word included, or 0 for nothing.
template <typename Char>
int PlainLine(const Char* text, int size, const FontMetrics& font, std::int64_t width)
{
    if (!font.cached[u' '])
        return 0;
    const std::int64_t blankAdvance = font.advance[u' '];
    std::int64_t sum = 0; // advances from the line's start
    std::int64_t lineWidth = -1; // up to the end of the last word taken; -1 before the first
    char16_t c = CodeUnit(text[0]);
    if (c == u' ')
        return 0;
    for (int i = 0;;) {
        const int wordStart = i;
        for (;;) {
            if (c > 0xff || (font.code[c] & FontMetrics::NotCached) != 0)
                return 0;
            sum += font.advance[c];
            if (++i == size)
                return 0;
            const char16_t next = CodeUnit(text[i]);
            const Step step
                = StepTable[std::size_t(KindTable[c])][std::size_t(next > 0xff ? Kind::Shaped : KindTable[next])];
            if (step == Step::Blank)
                break;
            if (step == Step::Ask)
                return 0;
            c = next;
        }
        // The word's last glyph overhangs it: measured only near the edge, as BreakCached does.
        const std::int64_t overhang = sum + font.minRightBearing > width ? -font.rightBearing[c] : 0;
        if (lineWidth >= 0 && sum + overhang > width) {
            // The line ends after the blanks before the word; its text width is the words
            // taken and the overhang of the blank before the word that did not fit.
            if (lineWidth - font.rightBearing[CodeUnit(text[wordStart - 1])] > width)
                return 0;
            return wordStart;
        }
        lineWidth = sum;
        std::int64_t blanks = 0;
        do {
            blanks += blankAdvance;
            if (++i == size)
                return 0;
            c = CodeUnit(text[i]);
        } while (c == u' ');
        if (blanks > width)
            return 0;
        sum += blanks;
    }
}

} // namespace

Qt::LayoutDirection ScanDirection(const TextDocument& document, int paragraph, bool readText, Position& decidedAt)
{
    const auto [start, end] = document.Paragraph(paragraph);
    const Position length = end - start;
    decidedAt = length;
    const Qt::LayoutDirection direction = document.DefaultTextOption().textDirection();
    if (direction != Qt::LayoutDirectionAuto) {
        decidedAt = -1;
        return direction;
    }
    if (!readText)
        return Qt::LeftToRight;
    TextReader reader(document);
    for (Position from = 0; from < length; from += LargestReadSize) {
        const QString text = reader.Read(start + from, start + std::min<Position>(length, from + LargestReadSize));
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            switch (QChar::direction(c)) {
            case QChar::DirL:
                decidedAt = from + i;
                return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL:
                decidedAt = from + i;
                return Qt::RightToLeft;
            default:
                break;
            }
        }
    }
    return Qt::LeftToRight;
}

FontMetrics::FontMetrics(const QFont& f, QPaintDevice* device) : font(f)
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
    for (std::size_t c = 0; c < code.size(); ++c)
        code[c] = std::uint8_t(std::uint8_t(KindTable[c]) | (cached[c] ? 0 : NotCached));
    LineBox pending;
    pending.Merge(ascent, descent, leading);
    LineBox line;
    line.Merge(pending);
    lineMetric = line.ToMetric();
}

int FontTable::Index(const QFont& font)
{
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i]->font == font)
            return int(i);
    }
    fonts_.push_back(std::make_unique<FontMetrics>(font, device_));
    return int(fonts_.size() - 1);
}

void TextWindow::Refill(Position offset)
{
    constexpr int UsualLookBack = 256;
    Position from = std::max<Position>(0, offset - LongestLookBack);
    int size = FirstReadSize;
    if (offset >= keepFrom_ && offset - keepFrom_ < LargestReadSize) {
        from = std::max<Position>(0, keepFrom_ - UsualLookBack);
        size = readSize_;
        readSize_ = std::min(LargestReadSize, readSize_ * 2);
    }
    const Position to = std::min(paragraphLength_, std::max(offset + 1, std::max(from, keepFrom_) + size));
    // A view of the piece that holds from, when it reaches past offset: nothing is copied,
    // and the window lasts to the piece's end.
    const TextDocument::StoredText stored = reader_.Stored(paragraphStart_ + from, paragraphStart_ + paragraphLength_);
    if (stored.Size() > offset - from) {
        latin1_ = stored.latin1.isEmpty() ? nullptr : stored.latin1.data();
        utf16_ = latin1_ != nullptr ? nullptr : reinterpret_cast<const char16_t*>(stored.utf16.data());
        start_ = from;
        size_ = stored.Size();
        return;
    }
    copy_ = reader_.Read(paragraphStart_ + from, paragraphStart_ + to);
    latin1_ = nullptr;
    utf16_ = reinterpret_cast<const char16_t*>(copy_.constData());
    start_ = from;
    size_ = copy_.size();
}

Breaker::Breaker(const TextDocument& document, FontTable& fonts, qreal width, int paragraph, const KnownText& known)
    : document_(document),
      fonts_(fonts),
      width_(width),
      width64_(ToUnits(width)),
      start_(document.Paragraph(paragraph).first),
      length_(document.Paragraph(paragraph).second - start_),
      mark_(document.ParagraphFormat(paragraph)),
      reader_(document),
      window_(reader_, start_, length_)
{
    reader_.SetKnownText(known.position, known.text);
    document.VisitFormats(start_, start_ + length_, [&](Position start, Position, const QTextCharFormat& format) {
        const int font = fonts_.Index(document_.Font(format));
        const bool cached = format.verticalAlignment() == QTextCharFormat::AlignNormal && !format.isImageFormat()
                         && !format.hasProperty(QTextFormat::ObjectType);
        runs_.push_back({start - start_, font, cached, format});
    });
    if (runs_.empty())
        runs_.push_back({0, fonts_.Index(document_.Font(mark_)), true, mark_});
}

bool Breaker::AllRunsCached() const
{
    return std::all_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.cached; });
}

bool Breaker::EndsWithLineSeparator()
{
    return length_ > 0 && window_.At(length_ - 1) == QChar::LineSeparator;
}

BrokenLine Breaker::BreakShaped(Position from)
{
    for (;;) {
        // Lines are asked for in order: look from the one given last.
        for (std::size_t i = sliceNext_; i < slice_.size(); ++i) {
            if (slice_[i].start == from && (i + 2 < slice_.size() || sliceReachesEnd_)) {
                sliceNext_ = i + 1;
                return {slice_[i].length, slice_[i].metric, false};
            }
        }
        LayoutSlice(from);
    }
}

Metric Breaker::SeparatorLineMetric(Position start, Position end) const
{
    const FontMetrics& mark = fonts_.At(fonts_.Index(document_.Font(mark_)));
    LineBox box;
    box.Merge(mark.ascent, mark.descent, mark.leading);
    for (std::size_t run = RunIndex(start); run < runs_.size() && runs_[run].offset < end; ++run) {
        const FontMetrics& own = fonts_.At(runs_[run].font);
        box.Merge(own.ascent, own.descent, own.leading);
    }
    return box.ToMetric();
}

Metric Breaker::EmptyMetric() const
{
    const FontMetrics& f = fonts_.At(fonts_.Index(document_.Font(mark_)));
    LineBox box;
    box.Merge(f.ascent, f.descent, f.leading);
    return box.ToMetric();
}

std::size_t Breaker::RunIndex(Position offset) const
{
    auto it = std::upper_bound(
        runs_.begin(), runs_.end(), offset, [](Position value, const Run& run) { return value < run.offset; });
    return std::size_t(std::max<std::ptrdiff_t>(0, (it - runs_.begin()) - 1));
}

// Follows QTextLine's breaking for text whose glyphs are its characters: words (up to a
// blank or a break opportunity) are taken while the line, the blanks before the word and
// the word with its last glyph's overhang fit; blanks at the end of a line hang; a line
// whose first word alone is too wide is broken again at the last character that fits,
// keeping the height that whole word gave it (as QTextLine does).
BrokenLine Breaker::BreakCached(Position from, bool anywhere, LineBox line)
{
    constexpr std::int64_t NotMeasured = 1;
    const std::int64_t width = width64_;
    constexpr BrokenLine NeedsShaping {0, {}, true};
    window_.KeepFrom(from);
    if (!anywhere) {
        const std::size_t first = RunIndex(from);
        if (runs_[first].cached) {
            const Position runEnd = first + 1 < runs_.size() ? runs_[first + 1].offset : length_;
            const TextWindow::Characters text = window_.Contiguous(from);
            const int size = int(std::min<Position>(text.size, runEnd - from));
            const FontMetrics& f = fonts_.At(runs_[first].font);
            const int plain = text.latin1 != nullptr ? PlainLine(text.latin1, size, f, width)
                                                     : PlainLine(text.utf16, size, f, width);
            if (plain > 0)
                return {plain, f.lineMetric};
        }
    }

    LineBox pending;
    std::int64_t lineWidth = 0, wordWidth = 0, blankWidth = 0;
    int lineLength = 0, wordLength = 0, blankLength = 0;
    std::int64_t bearing = NotMeasured;
    Position previousGlyph = -1; // offset of the glyph before the current word, if any
    const FontMetrics* previousFont = nullptr;
    const FontMetrics* font = nullptr;
    const FontMetrics* merged = nullptr; // the font merged into pending last
    bool lastWasBlank = true;
    bool ended = true;
    Position pos = from;
    std::size_t run = RunIndex(from);

    // A character the cached advances measure, or none: then the paragraph needs shaping.
    auto measurable = [&](Position offset, const FontMetrics& f) -> std::optional<char16_t> {
        const char16_t c = window_.At(offset);
        if (c > 0xff || !f.cached[c])
            return std::nullopt;
        return c;
    };
    // Takes the right bearing of the glyph at offset; false when it cannot be measured.
    auto takeBearing = [&](Position offset, const FontMetrics& f) {
        const std::optional<char16_t> c = measurable(offset, f);
        if (c)
            bearing = f.rightBearing[*c];
        return c.has_value();
    };
    auto isBreak = [&](Position offset) {
        return FinderBreaksBefore(offset, length_, [&](Position i) { return window_.At(i); });
    };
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
        const Position runStart = runs_[run].offset;
        const Position runEnd = run + 1 < runs_.size() ? runs_[run + 1].offset : length_;
        font = &fonts_.At(runs_[run].font);
        if (!runs_[run].cached)
            return NeedsShaping;
        // Merging a font again changes nothing: only a new one is merged.
        if (font != merged) {
            pending.Merge(font->ascent, font->descent, font->leading);
            merged = font;
        }

        const std::optional<char16_t> first = measurable(pos, *font);
        if (!first)
            return NeedsShaping;
        if (*first == u' ') {
            lastWasBlank = true;
            for (; pos < runEnd; ++pos) {
                const std::optional<char16_t> blank = measurable(pos, *font);
                if (!blank)
                    return NeedsShaping;
                if (*blank != u' ')
                    break;
                blankWidth += font->advance[u' '];
                ++blankLength;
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
                const Position index = pos - 1 - runs_[run - 1].offset;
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
            const TextWindow::Characters text = window_.Contiguous(pos);
            const int chunk = int(std::min<Position>(text.size, runEnd - pos));
            int i = 0;
            const WordEnd end = text.latin1 != nullptr ? ScanWord(text.latin1, chunk, *font, anywhere, wordWidth, i)
                                                       : ScanWord(text.utf16, chunk, *font, anywhere, wordWidth, i);
            if (end == WordEnd::Shaping)
                return NeedsShaping;
            // The word's last character so far, read before the finder may move the window.
            const char16_t c = text.latin1 != nullptr ? CodeUnit(text.latin1[i - 1]) : text.utf16[i - 1];
            bool ended = false;
            bool pairChecked = false; // the finder was asked, and may have moved the window
            switch (end) {
            case WordEnd::Limit:
                atBreak = ended = pos + i >= length_;
                break;
            case WordEnd::Blank:
                atBreak = ended = true;
                break;
            case WordEnd::Ask:
                atBreak = ended = isBreak(pos + i);
                pairChecked = true;
                break;
            case WordEnd::Anywhere:
            case WordEnd::Shaping:
                ended = true;
                break;
            }
            wordLength += i;
            pos += i;
            if (ended)
                break;
            if (!pairChecked) {
                // The pair across the end of the stretch (the window's or the run's).
                const char16_t next = window_.At(pos);
                if (next == u' ' || (MayBreak(c, next) && isBreak(pos))) {
                    atBreak = true;
                    break;
                }
            }
            if (anywhere || pos >= runEnd)
                break;
        }

        if (atBreak || anywhere) {
            if (lineWidth + wordWidth + blankWidth + font->minRightBearing > width && !takeBearing(pos - 1, *font))
                return NeedsShaping;
            if (lineLength > 0 && lineWidth + wordWidth + blankWidth + overhang() > width) {
                if (previousGlyph >= 0 && !takeBearing(previousGlyph, *previousFont))
                    return NeedsShaping;
                ended = false;
                break;
            }
            commit();
        }
    }
    if (ended && !(lineLength > 0 && lineWidth + wordWidth + blankWidth + overhang() > width))
        commit();

    if (bearing == NotMeasured && !lastWasBlank && font != nullptr && !takeBearing(pos - 1, *font))
        return NeedsShaping;
    std::int64_t textWidth = lineWidth + overhang();
    if (lineLength == 0) {
        line.Merge(pending);
        lineLength += wordLength;
        textWidth += wordWidth;
    }
    if (!anywhere && textWidth > width)
        return BreakCached(from, true, line);
    return {lineLength + blankLength, line.ToMetric()};
}

void Breaker::LayoutSlice(Position from)
{
    const QFont defaultFont = document_.DefaultFont();
    QTextOption option = document_.DefaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction_);
    for (int size = sliceSize_;; size *= 4) {
        sliceSize_ = std::min(LargestSliceSize, size * 4);
        const Position to = std::min<Position>(length_, from + size);
        const QString text = reader_.Read(start_ + from, start_ + to);
        QList<QTextLayout::FormatRange> formats;
        for (std::size_t i = RunIndex(from); i < runs_.size() && runs_[i].offset < to; ++i) {
            const Position start = std::max(runs_[i].offset, from);
            const Position end = i + 1 < runs_.size() ? std::min(runs_[i + 1].offset, to) : to;
            // Offsets inside the slice, of at most LargestSliceSize characters.
            formats.append({int(start - from), int(end - start), runs_[i].format});
        }
        QTextLayout layout(text, defaultFont, fonts_.Device());
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.setCacheEnabled(false);
        slice_.clear();
        sliceNext_ = 0;
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width_);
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
            int end = int(line.start + line.length - from);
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
Metric Breaker::LineMetric(
    const QString& text, Position from, const SliceLine& laid, const QTextOption& sliceOption) const
{
    if (laid.length == 0)
        return laid.metric;
    QList<QTextLayout::FormatRange> ranges;
    const Position end = laid.start + laid.length;
    for (std::size_t i = RunIndex(laid.start); i < runs_.size() && runs_[i].offset < end; ++i) {
        const Position start = std::max(runs_[i].offset, laid.start);
        const Position stop = i + 1 < runs_.size() ? std::min(runs_[i + 1].offset, end) : end;
        // Offsets inside one line.
        ranges.append({int(start - laid.start), int(stop - start), runs_[i].format});
    }
    QTextLayout single(text.mid(laid.start - from, laid.length), document_.DefaultFont(), fonts_.Device());
    QTextOption option = sliceOption;
    option.setWrapMode(QTextOption::ManualWrap);
    single.setTextOption(option);
    single.setFormats(ranges);
    single.beginLayout();
    QTextLine line = single.createLine();
    line.setLineWidth(width_);
    line.setLeadingIncluded(true);
    single.endLayout();
    return LineBox::MakeMetric(ToUnits(line.ascent()), ToUnits(line.descent()), ToUnits(line.leading()));
}

} // namespace layout
