#pragma once

#include "report/byte_sink.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace report {

// A run's character properties as RTF states them; font and colour are table indexes.
struct RtfRunFormat {
    qsizetype font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    qsizetype colour = 0; // 0 is the reader's automatic colour, n the table's nth entry
    bool operator==(const RtfRunFormat&) const = default;
};

struct RtfColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const RtfColour&) const = default;
};

// Writes one RTF document (pure ASCII) into a sink as it goes: the header with its font and
// colour tables first, then paragraphs of runs, each run stating its font and size. Anything
// beyond ASCII goes out as a \uN escape, followed for readers that take no Unicode by the
// character's byte in code page 1252 ('?' for what it lacks). Nothing is held but the sink's
// buffer, so a document of any size streams.
//
// A control word swallows one following blank, so a delimiting blank is written only when
// literal text follows one: a text that starts with a blank keeps it.
class RtfStream {
public:
    // Writes the header: fonts (at least one, the first being the default) and colours.
    RtfStream(ByteSink& sink, const QStringList& fonts, const QList<RtfColour>& colours);

    // Starts a paragraph.
    void BeginParagraph();
    // Text in a run of the given format; the format is stated only where it changes
    // within the paragraph.
    void Run(const RtfRunFormat& format, QStringView text);
    // Text known to hold only printable ASCII other than \, { and } (digits, blanks and
    // punctuation), in the current run: written exactly as Run would write it, without
    // looking at each character. For long generated text.
    void PlainAsciiRun(const RtfRunFormat& format, std::string_view text);
    // Ends the paragraph. A paragraph without runs states markFormat, the format of its
    // paragraph mark, which gives an empty line its height.
    void EndParagraph(const RtfRunFormat& markFormat);
    // Ends the document; the caller flushes the sink.
    void End();

private:
    void Raw(std::string_view text);
    void Word(std::string_view word);
    void Word(std::string_view word, std::int64_t value);
    void Text(QStringView text, bool inFontTable = false);
    void Unicode(char16_t unit);
    void Literal(char ch);
    void Format(const RtfRunFormat& format);

    ByteSink& out_;
    bool pendingDelimiter_ = false;
    bool wroteFormat_ = false;
    RtfRunFormat current_;
};

} // namespace report
