#pragma once

#include <QByteArray>

class QTextDocument;

// Writes the whole document as one RTF document (pure ASCII): a font table of the families
// used, a colour table when a run has a colour, one paragraph per block with each run's
// font and size. Unicode goes out as \uN escapes, so no code page is involved.
QByteArray DocumentToRtf(const QTextDocument& document);
