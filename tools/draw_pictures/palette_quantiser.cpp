/*
 * Reduces an image to a fixed number of colours by merging, starting with one cluster for each
 * distinct colour and joining the cheapest pair until the wanted number is left. Clusters stay in
 * one vector at fixed indices: a merged one is not removed but linked to the cluster that took it
 * in, while a separate list holds the indices still in play. Once merging ends, following the
 * links from a source colour's own cluster gives its table entry, and the pixels are then written
 * by lookup.
 */
#include "tools/draw_pictures/palette_quantiser.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace draw_pictures {

namespace {

// Sums weighted by pixel count are kept instead of means, so a merge is plain addition and
// rounding happens only when a colour is read out. The count must be above zero before a mean is
// taken; each cluster starts with at least one pixel.
struct Cluster {
    double count = 0;
    double r = 0, g = 0, b = 0; // sums
    int mergedInto = -1; // -1 while alive

    double MeanR() const { return r / count; }
    double MeanG() const { return g / count; }
    double MeanB() const { return b / count; }
};

// The squared error that merging two clusters adds (Ward's criterion).
double MergeCost(const Cluster& a, const Cluster& b)
{
    const double dr = a.MeanR() - b.MeanR();
    const double dg = a.MeanG() - b.MeanG();
    const double db = a.MeanB() - b.MeanB();
    // One pixel and three pixels whose means differ by 4 in red alone cost 1 * 3 / 4 * 16 = 12:
    // the joint mean lies 3 from the first and 1 from the others, and 9 + 3 * 1 = 12.
    return a.count * b.count / (a.count + b.count) * (dr * dr + dg * dg + db * db);
}

// Follows the links to the cluster that is still alive. A link leads to a lower index, so the walk
// ends.
int Root(const std::vector<Cluster>& clusters, int i)
{
    while (clusters[std::size_t(i)].mergedInto >= 0)
        i = clusters[std::size_t(i)].mergedInto;
    return i;
}

QRgb Rounded(const Cluster& c)
{
    const auto channel = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    return qRgb(channel(c.MeanR()), channel(c.MeanG()), channel(c.MeanB()));
}

} // namespace

QImage QuantiseToPalette(const QImage& source, int colours)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);

    // Distinct colours in a fixed order (sorted by value), with their pixel counts.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The top byte is forced to opaque so that it can't split one colour into two keys. The
        // lookup in the last loop must apply the same mask to find its key.
        for (int x = 0; x < image.width(); ++x)
            ++counts[row[x] | 0xff000000u];
    }
    std::vector<QRgb> distinct(counts.keyBegin(), counts.keyEnd());
    // QHash gives its keys in no dependable order, and cluster indices, which settle ties, follow
    // from this one.
    std::sort(distinct.begin(), distinct.end());
    // A pixel index is one byte, hence the limit of 256. An image without pixels also leaves here,
    // having no colours.
    if (int(distinct.size()) < colours || colours < 1 || colours > 256)
        return {};

    std::vector<Cluster> clusters;
    clusters.reserve(distinct.size());
    for (QRgb c : distinct) {
        const double n = counts.value(c);
        clusters.push_back({n, n * qRed(c), n * qGreen(c), n * qBlue(c), -1});
    }

    std::vector<int> alive(distinct.size());
    for (std::size_t i = 0; i < alive.size(); ++i)
        alive[i] = int(i);

    // Merge the cheapest pair until `colours` clusters are left. Ties go to the lowest
    // indices, so the result is the same on every run. A merge whose rounded mean would
    // equal another cluster's colour is passed over, so the table stays all distinct.
    const auto mergedColour = [&](int a, int b) {
        Cluster merged = clusters[std::size_t(a)];
        const Cluster& other = clusters[std::size_t(b)];
        merged.count += other.count;
        merged.r += other.r;
        merged.g += other.g;
        merged.b += other.b;
        return Rounded(merged);
    };
    while (int(alive.size()) > colours) {
        // Holds cluster indices, which stay valid, and not positions in the alive list. It starts
        // empty for each merge, since the last merge may have removed the colour that a pair
        // clashed with.
        std::set<std::pair<int, int>> passedOver;
        for (;;) {
            double best = std::numeric_limits<double>::infinity();
            std::size_t bestA = 0, bestB = 0;
            // Each search looks at every living pair again, 4950 of them for 100 clusters, so the
            // running time climbs steeply with the number of distinct colours.
            for (std::size_t a = 0; a < alive.size(); ++a) {
                for (std::size_t b = a + 1; b < alive.size(); ++b) {
                    const double cost = MergeCost(clusters[std::size_t(alive[a])], clusters[std::size_t(alive[b])]);
                    if (cost < best && !passedOver.count({alive[a], alive[b]})) {
                        best = cost;
                        bestA = a;
                        bestB = b;
                    }
                }
            }
            // No pair is left that avoids a duplicate colour, so the result is a null image here
            // too.
            if (!std::isfinite(best))
                return {};
            const QRgb colour = mergedColour(alive[bestA], alive[bestB]);
            bool clash = false;
            for (std::size_t k = 0; k < alive.size() && !clash; ++k)
                clash = k != bestA && k != bestB && Rounded(clusters[std::size_t(alive[k])]) == colour;
            if (clash) {
                passedOver.insert({alive[bestA], alive[bestB]});
                continue;
            }
            Cluster& into = clusters[std::size_t(alive[bestA])];
            Cluster& from = clusters[std::size_t(alive[bestB])];
            into.count += from.count;
            into.r += from.r;
            into.g += from.g;
            into.b += from.b;
            // The higher index is folded into the lower one, and erasing keeps the list ascending;
            // the tie rule and the downward links both rest on that.
            from.mergedInto = alive[bestA];
            alive.erase(alive.begin() + std::ptrdiff_t(bestB));
            break;
        }
    }

    // The table runs from light to dark, so the paper white comes first.
    std::vector<int> order = alive;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const QRgb ca = Rounded(clusters[std::size_t(a)]);
        const QRgb cb = Rounded(clusters[std::size_t(b)]);
        // Integer weights that sum to 1000 keep the comparison exact; white gives 255000. Equal
        // lightness falls back to the colour value, which is distinct for each entry, so the order
        // is fully determined.
        const int la = qRed(ca) * 299 + qGreen(ca) * 587 + qBlue(ca) * 114;
        const int lb = qRed(cb) * 299 + qGreen(cb) * 587 + qBlue(cb) * 114;
        return la != lb ? la > lb : ca < cb;
    });
    QHash<int, int> indexOfCluster;
    QList<QRgb> table;
    for (int cluster : order) {
        indexOfCluster.insert(cluster, int(table.size()));
        table.append(Rounded(clusters[std::size_t(cluster)]));
    }

    // Links are followed once per distinct colour here, not once per pixel below.
    QHash<QRgb, int> indexOfColour;
    for (std::size_t i = 0; i < distinct.size(); ++i)
        indexOfColour.insert(distinct[i], indexOfCluster.value(Root(clusters, int(i))));

    QImage result(image.size(), QImage::Format_Indexed8);
    result.setColorTable(table);
    // A new QImage has a default resolution, so the source's is carried over.
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = uchar(indexOfColour.value(in[x] | 0xff000000u));
    }
    return result;
}

} // namespace draw_pictures
