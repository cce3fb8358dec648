#pragma once

#include "pane_fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ReadBack {
    QList<Paragraph> paragraphs;
    QString error; // empty when the reader's output was understood
};

// unrtf --html: every paragraph and line break is a <br>, so its lines come back as
// paragraphs; sizes from its <font size> buckets and font-size spans; colours not read.
ReadBack ParseUnrtfHtml(const QByteArray& html);

// LibreOffice's flat ODT (fodt): paragraphs, tabs, line breaks, spaces, and per character
// the font size, font family and colour of the automatic styles.
ReadBack ParseFlatOdt(const QByteArray& fodt);
