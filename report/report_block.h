#pragma once

#include "engine/display_option.h"

#include <QList>
#include <QString>
#include <QStringView>

class ByteSink;

#include <functional>
#include <string_view>

namespace report {

// The report block that a Compute writes: the window appends it to the result pane, the
// command-line program writes it as plain text or RTF. One description, so they agree.

// The result pane's font, which the block's sizes apply to: Tahoma, 8 points.
inline constexpr char ResultPaneFontFamily[] = "Tahoma";
constexpr int ResultPaneFontPoints = 8;

// Character sizes of the block, in points.
constexpr int HeadingSize = 11;
constexpr int BodySize = 10;

// What the result line shows for the empty result text ".".
inline constexpr std::string_view EmptyResultMarker = "No result to be diplayed.";

// One line of the block: its text and its size. The result line's text is not held here: it
// is the result text, or the marker for the empty result, and may be far too long to copy.
struct ReportLine {
    QString text;
    int points = BodySize;
    bool isResult = false;
};

// The block's lines, separated by line breaks, each break in the size of the line it ends.
// After the result line come the closing breaks, three at the body size, so the last line
// is the empty one where the next block starts. The three field texts are as typed.
QList<ReportLine> ReportBlockLines(
    const QString& firstText, const QString& secondText, const QString& lengthText, engine::DisplayOption option);

// The text the result line shows for a result text.
QString ShownResult(const QString& resultText);

// Streams the result line's text: calls put with each piece of the selected terms' entries
// (ASCII, ", " between them, no final ".") and returns whether any term was selected.
using ResultEntryWriter = std::function<bool(const std::function<void(std::string_view piece)>& put)>;

// The block as plain text in UTF-8, lines ended by LF: the pane's text after this block went
// into an empty pane. The result is streamed, so a block of any length costs one buffer.
void WriteReportBlockText(ByteSink& sink, const QList<ReportLine>& lines, const ResultEntryWriter& writeEntries);

// The block as RTF, byte for byte what Save writes for a pane that holds just this block
// after one Compute into an empty pane: the pane's font, each line a paragraph in its size.
void WriteReportBlockRtf(ByteSink& sink, const QList<ReportLine>& lines, const ResultEntryWriter& writeEntries);

} // namespace report
