#pragma once

// The lines of one paragraph as the document layout stores them: line starts, a small table
// of distinct line metrics with an index per line, and running tops; and the line box that
// merges the fonts on a line into its metric. Internal to the layout library (layout/): not
// meant for use outside it.

#include "layout/line_starts.h"
#include "layout/text_document.h"

#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace layout {

// Widths and heights are kept as Qt's text engine keeps them: in 1/64 pixel.
inline constexpr std::int64_t Unit = 64;
// Lines per stored running top inside a paragraph.
inline constexpr int TopStride = 256;

inline std::int64_t ToUnits(qreal pixels)
{
    // As QFixed::fromReal: truncated toward zero.
    return static_cast<std::int64_t>(pixels * qreal(Unit));
}

inline qreal FromUnits(std::int64_t units)
{
    return qreal(units) / qreal(Unit);
}

// A line's height, ascent and pitch, in units.
struct Metric {
    std::int64_t height = 0; // whole pixels
    std::int64_t ascent = 0;
    std::int64_t pitch = 0; // whole pixels to the next line of the paragraph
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

// Line starts are kept as 32-bit offsets into their paragraph: a paragraph holds at most
// this many characters (a result line of some 3·10^8 terms).
inline constexpr Position LongestParagraph = std::numeric_limits<std::uint32_t>::max();

// The lines of one paragraph: about six bytes a line, as a paragraph holds few distinct metrics.
struct ParagraphLines {
    LineStarts starts; // offset of each line's first character in the paragraph
    std::vector<std::uint16_t> metric; // per line: index into metrics
    std::vector<Metric> metrics; // the distinct line heights, ascents and pitches
    std::vector<std::int64_t> strideTop; // top of every TopStride-th line, from the paragraph's top
    std::int64_t height = 0; // the lines' pitches added up
    Position length = 0; // characters, separator excluded: at most LongestParagraph
    bool cached = false; // broken from cached advances
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Position directionDecidedAt = -1; // offset of the character that decided it, -1 for the format

    // Index of m in metrics, added if new. More than 65536 distinct metrics do not fit the
    // per-line index: the caller checks metrics.size() after a pass.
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
    // Top of a line from the paragraph's top: a stored running top and the pitches after it.
    std::int64_t LineTop(std::size_t line) const;
    // The line whose band holds y (from the paragraph's top); clamped to the first or last.
    std::size_t LineAtY(std::int64_t y) const;
    // Lines [from, to) changed heights by heightDelta in all, their number did not.
    void ShiftTops(std::size_t from, std::size_t to, std::int64_t heightDelta);
    // The running tops and the height again, from the line changed first on.
    void UpdateTops(std::size_t fromLine);
};

} // namespace layout
