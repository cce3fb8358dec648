#pragma once

#include <QByteArray>

class QTextDocument;

// The RTF of the whole document as the writer made it before it streamed.
QByteArray ReferenceDocumentToRtf(const QTextDocument& document);

// The fallback byte after \uN: the character in code page 1252 as the system's converter
// gives it, '?' for controls, surrogates and what 1252 lacks; -1 when the system has no
// converter for 1252.
int Cp1252Fallback(char16_t unit);
