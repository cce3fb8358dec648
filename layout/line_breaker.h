#pragma once

// Breaking one paragraph into lines at a width: the per-font metrics the cached-advance path
// measures with, the window through which a paragraph's text is read a slice at a time, the
// paragraph's direction, and the breaker itself, which takes plain Latin text from cached
// advances and anything else through QTextLayout a slice at a time. Internal to the layout
// library (layout/): not meant for use outside it; DocumentLayout's header says what the
// breaking follows and what it does not handle.

#include "layout/document_text.h"
#include "layout/paragraph_lines.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class QPaintDevice;

namespace layout {

// Characters read from the document at a time when laying out from some line on: the first
// read is small, later ones grow, so that a keystroke reads a few lines and a full pass reads
// big slices.
inline constexpr int FirstReadSize = 2048;
inline constexpr int LargestReadSize = 1 << 16;
// Characters given to one QTextLayout for a paragraph that needs shaping: few for an edit,
// more as the layout goes on.
inline constexpr int FirstSliceSize = 2048;
inline constexpr int LargestSliceSize = 1 << 15;

// Characters of an edit that the document holds as the editor gave them (position -1: none);
// the breaker reads them from there.
struct KnownText {
    Position position = -1;
    QStringView text;
};

// A paragraph's direction: the document's default text option's, else (Auto) the first
// strong character's, else left to right; and the offset of the character that decided it
// (the length when none did, -1 when the option did). Reads only up to that character, and
// nothing unless readText: a paragraph of digits has no strong character, and scanning it
// whole on every query would cost its length.
Qt::LayoutDirection ScanDirection(const TextDocument& document, int paragraph, bool readText, Position& decidedAt);

// One font's metrics, and the advances and right bearings of the Latin-1 characters it
// draws itself, measured once.
struct FontMetrics {
    QFont font;
    std::int64_t ascent = 0;
    std::int64_t descent = 0;
    std::int64_t leading = 0;
    std::int64_t minRightBearing = 0; // absolute value of the font's most negative one
    std::array<std::int32_t, 256> advance {};
    std::array<std::int32_t, 256> rightBearing {}; // negative ones only, else 0
    std::array<bool, 256> cached {}; // measured here: the breaker may use it
    // Per character, its Kind, with NotCached added where cached is false: the breaker's
    // inner loop reads one table for both.
    static constexpr std::uint8_t NotCached = 0x80;
    std::array<std::uint8_t, 256> code {};
    // A line of this font alone, as the breaker merges it.
    Metric lineMetric;

    FontMetrics(const QFont& f, QPaintDevice* device);
};

// The fonts of a document's character formats, measured at a device's resolution (the
// screen's when none), each once: a handful per document, found by comparison.
class FontTable {
public:
    explicit FontTable(QPaintDevice* device) : device_(device) {}

    int Index(const QFont& font);
    const FontMetrics& At(int index) const { return *fonts_[std::size_t(index)]; }
    QPaintDevice* Device() const { return device_; }
    void Clear() { fonts_.clear(); }

private:
    QPaintDevice* device_;
    std::vector<std::unique_ptr<FontMetrics>> fonts_;
};

// A paragraph's text, read from the document a slice at a time: a 10^7-character paragraph
// is never copied whole, and an edit reads only the lines it lays out again. Every read goes
// through the reader, wherever in the paragraph the layout starts or looks back. Where one
// stored piece holds the characters wanted, the window is a view of it in the piece's own
// 8 bits or UTF-16, however long; elsewhere it holds a copy of a slice in UTF-16.
class TextWindow {
public:
    TextWindow(TextReader& reader, Position paragraphStart, Position paragraphLength)
        : reader_(reader), paragraphStart_(paragraphStart), paragraphLength_(paragraphLength)
    {
    }

    // The layout keeps everything from here on within reach.
    void KeepFrom(Position offset) { keepFrom_ = offset; }

    // Called for every character the breaker looks at: what the window holds is read inline.
    char16_t At(Position offset)
    {
        Position index = offset - start_;
        if (index < 0 || index >= size_) {
            Refill(offset);
            index = offset - start_;
        }
        return latin1_ != nullptr ? char16_t(static_cast<unsigned char>(latin1_[index])) : utf16_[index];
    }

    // The characters held from offset on, at least one, in one of the two encodings (the
    // other pointer null): the breaker's inner loop runs over them without a call per
    // character. A stored piece may be longer than an int counts: at most that many at a
    // time, and the loop comes back for the rest.
    struct Characters {
        const char* latin1 = nullptr;
        const char16_t* utf16 = nullptr;
        int size = 0;
    };
    Characters Contiguous(Position offset)
    {
        At(offset);
        const Position index = offset - start_;
        const int size = int(std::min<Position>(size_ - index, std::numeric_limits<int>::max()));
        if (latin1_ != nullptr)
            return {latin1_ + index, nullptr, size};
        return {nullptr, utf16_ + index, size};
    }

private:
    // Reads a window holding offset. Going on from the kept text, it holds what is kept and
    // the few words a break usually looks back over before it, and grows as the layout goes
    // on; a longer look back or a jump elsewhere reads a small window around offset. Where
    // one stored piece holds all of that, the window is the rest of that piece instead.
    void Refill(Position offset);

    TextReader& reader_;
    Position paragraphStart_;
    Position paragraphLength_;
    QString copy_;
    const char* latin1_ = nullptr;
    const char16_t* utf16_ = nullptr;
    Position start_ = 0;
    Position size_ = 0;
    Position keepFrom_ = 0;
    int readSize_ = FirstReadSize;
};

// One line as the breaker found it.
struct BrokenLine {
    int length = 0; // characters, trailing blanks included
    Metric metric;
    // Only from the cached-advance path: the paragraph holds something it cannot measure
    // (length and metric are unset); it must go through QTextLayout.
    bool needsShaping = false;
};

// Lays out the lines of one paragraph from a given line start on, at the document's fonts
// and a width. The document must not change while it lives.
class Breaker {
public:
    Breaker(const TextDocument& document, FontTable& fonts, qreal width, int paragraph, const KnownText& known);

    // Needed by the shaped path only: plain Latin text has no right-to-left characters.
    void SetDirection(Qt::LayoutDirection direction) { direction_ = direction; }

    // Whether every piece of the paragraph is in a format the cached advances can measure.
    bool AllRunsCached() const;
    Position Length() const { return length_; }
    // A paragraph that ends with a line separator has an empty last line after it, where the
    // caret goes at the paragraph's end; as QTextEdit shows it, it is as tall as an empty
    // paragraph.
    bool EndsWithLineSeparator();

    // The line starting at from, measured from cached advances (plain Latin text in fonts
    // that need no shaping); lines are asked for in order. Costs the line's characters.
    BrokenLine BreakCached(Position from) { return BreakCached(from, false, LineBox {}); }
    // The line starting at from, through QTextLayout a slice at a time; lines are asked for in
    // order. Costs a slice now and then.
    BrokenLine BreakShaped(Position from);

    // The empty line of a paragraph with no text, or after a line separator that ends one.
    Metric EmptyMetric() const;

private:
    struct Run {
        Position offset;
        int font;
        bool cached;
        QTextCharFormat format;
    };
    struct SliceLine {
        Position start;
        int length;
        Metric metric;
    };

    std::size_t RunIndex(Position offset) const;
    BrokenLine BreakCached(Position from, bool anywhere, LineBox line);
    // A line of blanks and a line separator from start to end (offsets): as tall as the
    // paragraph mark's font and the fonts of every character on it, blanks included.
    Metric SeparatorLineMetric(Position start, Position end) const;
    void LayoutSlice(Position from);
    Metric LineMetric(const QString& text, Position from, const SliceLine& laid, const QTextOption& sliceOption) const;

    const TextDocument& document_;
    FontTable& fonts_;
    qreal width_;
    std::int64_t width64_;
    Position start_; // the paragraph's first position
    Position length_;
    QTextCharFormat mark_; // the paragraph mark's format
    TextReader reader_;
    TextWindow window_;
    std::vector<Run> runs_;
    std::vector<SliceLine> slice_;
    bool sliceReachesEnd_ = false;
    int sliceSize_ = FirstSliceSize;
    std::size_t sliceNext_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

} // namespace layout
