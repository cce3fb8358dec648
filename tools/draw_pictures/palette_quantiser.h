#pragma once

#include <QImage>

namespace draw_pictures {

// Reduces an opaque image to an 8-bit indexed image whose colour table has exactly
// `colours` entries, every one of them used. Clusters of the image's own colours are
// merged pairwise (the merge that adds the least squared error first), so the result
// depends on nothing but the pixels. Returns a null image when the source has fewer
// distinct colours than asked for.
QImage QuantiseToPalette(const QImage& source, int colours);

} // namespace draw_pictures
