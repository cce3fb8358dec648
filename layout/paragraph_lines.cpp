// The lines of one paragraph: the running tops that turn a
// line into a y and a y into a line without adding up every line before it.

#include "layout/paragraph_lines.h"

namespace layout {

std::int64_t ParagraphLines::LineTop(std::size_t line) const
{
    const std::size_t k = line / TopStride;
    std::int64_t top = strideTop[k];
    // One line height throughout (a result line): no need to add them up.
    if (metrics.size() == 1)
        return top + std::int64_t(line - k * TopStride) * metrics[0].pitch;
    for (std::size_t i = k * TopStride; i < line; ++i)
        top += LinePitch(i);
    return top;
}

std::size_t ParagraphLines::LineAtY(std::int64_t y) const
{
    auto stride = std::upper_bound(strideTop.begin(), strideTop.end(), y);
    const std::size_t k = std::size_t(std::max<std::ptrdiff_t>(0, (stride - strideTop.begin()) - 1));
    std::int64_t top = strideTop[k];
    std::size_t line = k * TopStride;
    if (metrics.size() == 1 && metrics[0].pitch > 0) {
        const std::int64_t height = metrics[0].pitch;
        const std::size_t skip = std::size_t(std::max<std::int64_t>(0, (y - top) / height));
        line = std::min(line + skip, starts.size() - 1);
        top = strideTop[k] + std::int64_t(line - k * TopStride) * height;
    }
    while (line + 1 < starts.size() && top + LinePitch(line) <= y) {
        top += LinePitch(line);
        ++line;
    }
    return line;
}

void ParagraphLines::ShiftTops(std::size_t from, std::size_t to, std::int64_t heightDelta)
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

void ParagraphLines::UpdateTops(std::size_t fromLine)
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

} // namespace layout
