// The document layout: every paragraph's lines at one width, laid out again edit by edit (a
// paragraph wholly, or from a few lines before the change until the old lines resume), the
// running sums over paragraphs, the queries by line, y and position, and painting a line.

#include "layout/document_layout.h"

#include "layout/line_breaker.h"
#include "layout/paragraph_lines.h"
#include "layout/text_document.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>

namespace layout {

namespace {

// Lines laid out between two progress reports of a whole layout: about a millisecond.
constexpr int LinesBetweenProgress = 1024;

} // namespace

DocumentLayout::DocumentLayout(TextDocument& document, qreal width, QPaintDevice* device, const Progress& progress)
    : document_(&document), device_(device), width_(width), fonts_(std::make_unique<FontTable>(device))
{
    connect(document_, &TextDocument::Changed, this, &DocumentLayout::OnTextChange);
    if (progress)
        progress_ = &progress;
    Relayout();
    progress_ = nullptr;
}

DocumentLayout::~DocumentLayout() = default;

void DocumentLayout::SetWidth(qreal width)
{
    if (width == width_)
        return;
    const int oldLineCount = LineCount();
    const qreal oldHeight = Height();
    width_ = width;
    for (int b = 0; b < int(blocks_.size()); ++b)
        LayoutBlockFully(b, KnownText {});
    dirtyFrom_ = 0;
    EmitAllChanged(oldLineCount, oldHeight);
}

void DocumentLayout::Relayout()
{
    const int oldLineCount = LineCount();
    const qreal oldHeight = Height();
    fonts_->Clear();
    blocks_.clear();
    blocks_.resize(std::size_t(document_->ParagraphCount()));
    for (int b = 0; b < int(blocks_.size()); ++b)
        LayoutBlockFully(b, KnownText {});
    dirtyFrom_ = 0;
    EmitAllChanged(oldLineCount, oldHeight);
}

void DocumentLayout::EmitAllChanged(int oldLineCount, qreal oldHeight)
{
    LayoutChange change;
    change.removedLines = oldLineCount;
    change.addedLines = LineCount();
    change.heightChange = Height() - oldHeight;
    if (edit_ != nullptr)
        change.edit = *edit_;
    emit Changed(change);
}

void DocumentLayout::LayoutBlockFully(int block, const KnownText& known)
{
    ParagraphLines& lines = blocks_[std::size_t(block)];
    lines = ParagraphLines {};
    Breaker breaker(*document_, *fonts_, width_, block, known);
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
        lines.direction = ScanDirection(*document_, block, true, lines.directionDecidedAt);
        breaker.SetDirection(lines.direction);
    };
    lines.cached = breaker.AllRunsCached();
    if (lines.cached)
        lines.direction = ScanDirection(*document_, block, false, lines.directionDecidedAt);
    else
        useShaping();
    // The cached-advance path may find what it cannot measure anywhere in the paragraph: then
    // the paragraph is laid out again from its start through QTextLayout.
    const Position start = document_->Paragraph(block).first;
    const auto layoutLines = [&] {
        for (Position from = 0; from < lines.length;) {
            const BrokenLine line = lines.cached ? breaker.BreakCached(from) : breaker.BreakShaped(from);
            if (line.needsShaping)
                return false;
            lines.starts.push_back(std::uint32_t(from));
            lines.metric.push_back(lines.MetricIndex(line.metric));
            from += std::max(1, line.length);
            // A few milliseconds of lines between two reports.
            if (progress_ && ++linesSinceProgress_ >= LinesBetweenProgress) {
                linesSinceProgress_ = 0;
                (*progress_)(std::uint64_t(start) + std::uint64_t(from));
            }
        }
        return true;
    };
    if (!layoutLines()) {
        lines.starts.clear();
        lines.metric.clear();
        lines.metrics.clear();
        useShaping();
        layoutLines();
    }
    if (breaker.EndsWithLineSeparator()) {
        lines.starts.push_back(std::uint32_t(lines.length));
        lines.metric.push_back(lines.MetricIndex(breaker.EmptyMetric()));
    }
    lines.UpdateTops(0);
}

bool DocumentLayout::LayoutBlockIncrementally(int block, Position changeStart, Position removedChars,
    Position addedChars, const KnownText& known, LayoutChange& change)
{
    ParagraphLines& lines = blocks_[std::size_t(block)];
    if (lines.length == 0)
        return false;
    const Position paragraphStart = document_->Paragraph(block).first;
    Breaker breaker(*document_, *fonts_, width_, block, known);
    const Position newLength = breaker.Length();
    const Position delta = newLength - lines.length;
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
        if (lines.directionDecidedAt >= changeStart) {
            Position decidedAt = 0;
            const Qt::LayoutDirection direction = ScanDirection(*document_, block, true, decidedAt);
            // A new direction moves every line of the paragraph, also those before the edit.
            if (direction != lines.direction)
                return false;
            lines.directionDecidedAt = decidedAt;
        }
        breaker.SetDirection(lines.direction);
    }

    // A change can move the break at the end of the line before it (its last word may now fit
    // or not), and a word running over several lines decides the lines it started on.
    const auto& starts = lines.starts;
    std::size_t first = starts.UpperBound(std::uint32_t(changeStart));
    first = first >= 2 ? first - 2 : 0;
    for (int back = 0; back < 3 && first > 0; ++back) {
        const Position before = Position(starts[first]) - 1;
        if (document_->CharacterAt(paragraphStart + before) == QLatin1Char(' '))
            break;
        --first;
    }

    std::vector<std::uint32_t> newStarts;
    std::vector<std::uint16_t> newMetric;
    std::size_t resume = starts.size(); // first old line kept
    std::size_t old = first + 1;
    for (Position from = starts[first]; from < newLength;) {
        const BrokenLine line = lines.cached ? breaker.BreakCached(from) : breaker.BreakShaped(from);
        // What the cached advances cannot measure came in: the paragraph is laid out fully.
        if (line.needsShaping)
            return false;
        newStarts.push_back(std::uint32_t(from));
        newMetric.push_back(lines.MetricIndex(line.metric));
        from += std::max(1, line.length);
        if (from >= changeStart + addedChars && from < newLength) {
            const std::int64_t oldFrom = from - delta;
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
    if (lines.metrics.size() > std::numeric_limits<std::uint16_t>::max())
        return false;

    // The lines laid out again before the change that came out as they were (same start, end
    // and metric, text all before the change) are no change: a keystroke repaints its own line.
    std::size_t same = 0;
    while (same + 1 < newStarts.size() && first + same + 1 < resume && newStarts[same] == starts[first + same]
           && newStarts[same + 1] == starts[first + same + 1] && newStarts[same + 1] <= std::uint32_t(changeStart)
           && newMetric[same] == lines.metric[first + same])
        ++same;
    change.firstLine = int(first + same);
    change.removedLines = int(resume - first - same);
    change.addedLines = int(newStarts.size() - same);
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

void DocumentLayout::OnTextChange(const TextChange& edit)
{
    // Every notice this change causes carries it, for whoever follows the text through the layout.
    edit_ = &edit;
    const auto done = qScopeGuard([this] { edit_ = nullptr; });
    const Position from = edit.from;
    const Position removed = edit.removed;
    const Position added = edit.added;
    const int oldCount = int(blocks_.size());
    const int newCount = document_->ParagraphCount();
    const Position end = document_->Length();
    const int first = document_->ParagraphIndexAt(std::clamp<Position>(from, 0, end));
    const int lastNew = document_->ParagraphIndexAt(std::clamp<Position>(from + added, 0, end));
    if (first < 0 || lastNew < first) {
        Relayout();
        return;
    }
    const auto [firstStart, firstEnd] = document_->Paragraph(first);
    // The inserted characters as the edit gave them, trusted inside one paragraph only: there
    // they are stored as given (a line break in them would have made new paragraphs, and
    // CR LF would have made the count shorter).
    KnownText known;
    if (!edit.inserted.isEmpty() && edit.inserted.size() == added && first == lastNew)
        known = {from, edit.inserted};
    const int lastOld = lastNew - (newCount - oldCount);
    if (lastOld < first - 1 || lastOld >= oldCount) {
        Relayout();
        return;
    }
    // Nothing before the first paragraph changes: its running sums hold before and after.
    UpdateSums(std::size_t(first));
    const int blockFirstLine = blockFirstLine_[std::size_t(first)];
    const std::int64_t blockTop = blockTop64_[std::size_t(first)];
    LayoutChange change;
    change.firstBlock = first;
    const auto finish = [&](std::int64_t heightChange) {
        const ParagraphLines& lines = blocks_[std::size_t(first)];
        change.top = FromUnits(blockTop + lines.LineTop(std::size_t(change.firstLine)));
        change.firstLine += blockFirstLine;
        change.heightChange = FromUnits(heightChange);
        dirtyFrom_ = std::min(dirtyFrom_, std::size_t(first));
        change.edit = edit;
        emit Changed(change);
    };
    if (first == lastNew && lastOld == first) {
        const std::int64_t oldBottom = blocks_[std::size_t(first)].Bottom();
        if (LayoutBlockIncrementally(first, from - firstStart, removed, added, known, change)) {
            finish(blocks_[std::size_t(first)].Bottom() - oldBottom);
            return;
        }
    }
    const auto linesAndBottom = [&](int firstOf, int lastOf) {
        std::pair<int, std::int64_t> sum {0, 0};
        for (int b = firstOf; b <= lastOf; ++b) {
            sum.first += int(blocks_[std::size_t(b)].starts.size());
            sum.second += blocks_[std::size_t(b)].Bottom();
        }
        return sum;
    };
    const auto [oldLines, oldBottom] = linesAndBottom(first, lastOld);
    change = LayoutChange {};
    change.firstBlock = first;
    // Paragraphs were split, joined or changed across breaks. The first one keeps its text
    // up to the change, as if everything after it had been replaced: a break added at the end
    // of a long result line costs a line or two, not the line again. The others are new.
    if (lastOld >= first) {
        blocks_.erase(blocks_.begin() + (first + 1), blocks_.begin() + (lastOld + 1));
        blocks_.insert(blocks_.begin() + (first + 1), std::size_t(lastNew - first), ParagraphLines {});
        const Position changeStart = from - firstStart;
        const Position oldLength = blocks_[std::size_t(first)].length;
        const Position newLength = firstEnd - firstStart;
        if (changeStart > oldLength || changeStart > newLength
            || !LayoutBlockIncrementally(
                first, changeStart, oldLength - changeStart, newLength - changeStart, known, change)) {
            change.firstLine = 0;
            LayoutBlockFully(first, known);
        }
    } else {
        blocks_.insert(blocks_.begin() + first, std::size_t(lastNew - first + 1), ParagraphLines {});
        LayoutBlockFully(first, known);
    }
    for (int b = first + 1; b <= lastNew; ++b)
        LayoutBlockFully(b, KnownText {});
    // The first paragraph's replaced lines ran to its end, so every old line from there to the
    // last old paragraph's end was replaced.
    const auto [newLines, newBottom] = linesAndBottom(first, lastNew);
    change.removedLines = oldLines - change.firstLine;
    change.addedLines = newLines - change.firstLine;
    finish(newBottom - oldBottom);
}

void DocumentLayout::UpdateSums(std::size_t upTo) const
{
    const std::size_t count = blocks_.size();
    if (blockTop64_.size() != count + 1) {
        blockTop64_.resize(count + 1);
        blockFirstLine_.resize(count + 1);
        dirtyFrom_ = 0;
    }
    if (dirtyFrom_ == 0) {
        blockTop64_[0] = 0;
        blockFirstLine_[0] = 0;
    }
    // The sums up to dirtyFrom_ (inclusive) hold; those of paragraphs up to upTo are added.
    for (const std::size_t end = std::min(count, upTo); dirtyFrom_ < end; ++dirtyFrom_) {
        const std::size_t b = dirtyFrom_;
        blockTop64_[b + 1] = blockTop64_[b] + blocks_[b].Bottom();
        blockFirstLine_[b + 1] = blockFirstLine_[b] + int(blocks_[b].starts.size());
    }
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

DocumentLayout::Line DocumentLayout::LineAt(int index) const
{
    index = std::clamp(index, 0, LineCount() - 1);
    const int block = FindBlockOfLine(index);
    const ParagraphLines& lines = blocks_[std::size_t(block)];
    const int k = index - blockFirstLine_[std::size_t(block)];
    const std::size_t uk = std::size_t(k);
    const Position start = lines.starts[uk];
    const Position next = uk + 1 < lines.starts.size() ? Position(lines.starts[uk + 1]) : lines.length;
    const Metric& metric = lines.metrics[lines.metric[uk]];
    Line line;
    line.block = block;
    line.position = document_->Paragraph(block).first + start;
    // A line holds what fits the width: far fewer characters than an int counts.
    line.length = int(next - start);
    line.top = FromUnits(blockTop64_[std::size_t(block)] + lines.LineTop(uk));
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
    const std::int64_t inBlock = y64 - blockTop64_[std::size_t(block)];
    return blockFirstLine_[std::size_t(block)] + int(blocks_[std::size_t(block)].LineAtY(inBlock));
}

int DocumentLayout::LineIndexForPosition(Position position) const
{
    UpdateSums();
    const int b = std::clamp(document_->ParagraphIndexAt(position), 0, int(blocks_.size()) - 1);
    const auto offset = std::uint32_t(std::max<Position>(0, position - document_->Paragraph(b).first));
    const std::size_t next = blocks_[std::size_t(b)].starts.UpperBound(offset);
    return blockFirstLine_[std::size_t(b)] + std::max(0, int(next) - 1);
}

std::vector<Position> DocumentLayout::BlockLineStarts(int block) const
{
    const LineStarts& starts = blocks_.at(std::size_t(block)).starts;
    std::vector<Position> out(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        out[i] = starts[i];
    return out;
}

std::unique_ptr<QTextLayout> DocumentLayout::ShapeLine(const Line& line) const
{
    const Position end = line.position + line.length;
    auto shaped = std::make_unique<QTextLayout>(document_->Text(line.position, end), document_->DefaultFont(), device_);
    QList<QTextLayout::FormatRange> formats;
    document_->VisitFormats(line.position, end, [&](Position from, Position to, const QTextCharFormat& format) {
        formats.append({int(from - line.position), int(to - from), format});
    });
    QTextOption option = document_->DefaultTextOption();
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(blocks_[std::size_t(line.block)].direction);
    // Paragraphs have no alignment of their own: lines start at the leading edge.
    option.setAlignment(Qt::AlignLeft);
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

qreal DocumentLayout::XForPosition(Position position) const
{
    return CharacterEdges(position).first;
}

std::pair<qreal, qreal> DocumentLayout::CharacterEdges(Position position) const
{
    const int index = LineIndexForPosition(position);
    const Line line = LineAt(index);
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return {0, 0};
    const QTextLine shapedLine = shaped->lineAt(0);
    const qreal x = shapedLine.cursorToX(int(std::clamp<Position>(position - line.position, 0, line.length)));
    const bool nextOnLine = position < line.position + line.length && LineIndexForPosition(position + 1) == index;
    return {x, nextOnLine ? shapedLine.cursorToX(int(position + 1 - line.position)) : x};
}

Position DocumentLayout::PositionAt(const QPointF& point) const
{
    const Line line = LineAt(LineIndexAtY(point.y()));
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return line.position;
    return line.position + std::clamp(shaped->lineAt(0).xToCursor(point.x()), 0, line.length);
}

void DocumentLayout::DrawLine(
    QPainter& painter, const Line& line, const QPointF& origin, const QList<FormatSpan>& selections) const
{
    const std::unique_ptr<QTextLayout> shaped = ShapeLine(line);
    if (shaped->lineCount() == 0)
        return;
    QList<QTextLayout::FormatRange> local;
    for (const FormatSpan& span : selections) {
        const Position from = std::max(span.from, line.position);
        const Position to = std::min(span.to, line.position + line.length);
        // Clipped to the line: offsets inside one line's layout.
        if (from < to)
            local.append({int(from - line.position), int(to - from), span.format});
    }
    // Baselines follow the stored line, whose height the view stacked.
    const qreal shift = line.ascent - shaped->lineAt(0).ascent();
    shaped->draw(&painter, origin + QPointF(0, shift), local);
}

} // namespace layout
