#pragma once

#include <QByteArray>

class QTextDocument;

// The RTF of the whole document as the writer made it before it streamed.
QByteArray ReferenceDocumentToRtf(const QTextDocument& document);
