#pragma once

#include "layout/document_layout.h"

#include <QFont>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <ostream>
#include <random>
#include <vector>

// A document set up as the result pane sets up its own: Tahoma 8 points, no shaping.
std::unique_ptr<QTextDocument> PaneDocument();

// Appends text at the end in the given point size (0: the format sets no size).
void Append(QTextDocument& document, const QString& text, int points);

// A report block as the Compute command writes it, with the given result line.
void AppendReportBlock(QTextDocument& document, const QString& result);

// The engine's result line of count terms for seeds 1 and 2: "1, 2, 3, 5, 8, ...".
QString ResultLine(int count);

// Width in pixels of text in the pane's font at the given size.
qreal TextWidth(const QString& text, int points);

// Line starts and heights of one paragraph.
struct BlockShape {
    std::vector<int> starts;
    std::vector<qreal> heights;
    bool operator==(const BlockShape&) const = default;
};

// As our layout breaks each paragraph.
std::vector<BlockShape> ShapeOf(const layout::DocumentLayout& layout, const QTextDocument& document);

// As QTextLayout breaks each paragraph, fed the same text, formats and width.
std::vector<BlockShape> QtShapeOf(const QTextDocument& document, qreal width);

std::string Describe(const std::vector<BlockShape>& shapes);

// Readable failure messages.
void PrintTo(const BlockShape& shape, std::ostream* out);
