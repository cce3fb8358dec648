#pragma once

#include <QByteArray>

namespace layout {
class TextDocument;
}

namespace report {

class ByteSink;

// Writes the whole document as one RTF document (see RtfStream) into sink: a font table of
// the families used, a colour table when a run has a colour, one RTF paragraph per
// paragraph with each run's font and size, and flushes the sink. A first pass over the formats alone
// builds the tables; the second streams the text. The document must not change meanwhile.
void WriteDocumentRtf(const layout::TextDocument& document, ByteSink& sink);

// The same, gathered into one array.
QByteArray DocumentToRtf(const layout::TextDocument& document);

} // namespace report
