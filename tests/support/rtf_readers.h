#pragma once

#include "tests/support/external_tool.h"
#include "tests/support/pane_fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace test_support {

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

// LibreOffice, headless, converts each RTF file to flat ODT (name.fodt) in outDir: one start
// for all (about a second), with a fresh profile in scratchDir, since two instances sharing
// one clash.
ToolRun ConvertToFlatOdt(const QStringList& rtfFiles, const QString& outDir, const QString& scratchDir);

// One RTF file as LibreOffice reads it: converted into scratchDir, then parsed.
ReadBack ReadWithLibreOffice(const QString& rtfPath, const QString& scratchDir);

} // namespace test_support
