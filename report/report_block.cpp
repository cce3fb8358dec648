/*
 * Turns one computation's inputs into a list of sized lines, then streams that list as UTF-8 text
 * or as RTF. The result line is only a flagged placeholder in the list. Both writers call
 * writeEntries when they reach it, so the terms go straight to the sink, and both flush the sink
 * at the end.
 */
#include "report/report_block.h"

#include "report/byte_sink.h"
#include "report/rtf_stream.h"

namespace report {

namespace {

void PutUtf8(ByteSink& sink, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sink.Put(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace

QList<ReportLine> ReportBlockLines(
    const QString& firstText, const QString& secondText, const QString& lengthText, engine::DisplayOption option)
{
    QList<ReportLine> lines {
        {QStringLiteral("Start of Fibonacci Sequence."), HeadingSize},
        {QStringLiteral("1st Number : ") + firstText, BodySize},
        {QStringLiteral("2nd Number : ") + secondText, BodySize},
        {QString(), BodySize},
        {QStringLiteral("Condition for the Sequence."), HeadingSize},
        {QStringLiteral("Sequence Length : ") + lengthText, BodySize},
    };
    switch (option) {
    case engine::DisplayOption::All:
        lines.append({QStringLiteral("Standard Sequence"), BodySize});
        break;
    case engine::DisplayOption::OddOnly:
        lines.append({QStringLiteral("Odd result in Sequence only"), BodySize});
        break;
    case engine::DisplayOption::EvenOnly:
        lines.append({QStringLiteral("Even result in Sequence only"), BodySize});
        break;
    // No line is added here, so the block has 12 lines instead of 13.
    case engine::DisplayOption::NoneSelected:
        break;
    }
    lines.append({QString(), BodySize});
    lines.append({QStringLiteral("Sequence generated result : "), HeadingSize});
    lines.append({QString(), BodySize, true});
    // Line breaks go between lines, so three empty lines put exactly three breaks after the
    // result.
    for (int i = 0; i < 3; ++i)
        lines.append({QString(), BodySize});
    return lines;
}

QString ShownResult(const QString& resultText)
{
    if (resultText == QLatin1String("."))
        return QString::fromLatin1(EmptyResultMarker.data(), qsizetype(EmptyResultMarker.size()));
    return resultText;
}

void WriteReportBlockText(ByteSink& sink, const QList<ReportLine>& lines, const ResultEntryWriter& writeEntries)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            sink.Put('\n');
        if (!lines[i].isResult) {
            PutUtf8(sink, lines[i].text);
        } else if (writeEntries([&](std::string_view piece) { sink.Put(piece); })) {
            sink.Put('.');
        } else {
            sink.Put(EmptyResultMarker);
        }
    }
    sink.Flush();
}

void WriteReportBlockRtf(ByteSink& sink, const QList<ReportLine>& lines, const ResultEntryWriter& writeEntries)
{
    // As the pane holds the block: every run in the pane's font at its line's size, and an
    // empty line's mark in the size of the line break before it, which is the same.
    RtfStream rtf(sink, {QString::fromLatin1(ResultPaneFontFamily)}, {});
    for (const ReportLine& line : lines) {
        RtfRunFormat format;
        format.font = 0;
        // RTF counts sizes in half points: a heading of 11 points becomes 22, body text of 10
        // becomes 20.
        format.halfPoints = line.points * 2;
        rtf.BeginParagraph();
        if (!line.isResult) {
            // Without a run, EndParagraph states the format itself, which gives the empty line its
            // size.
            if (!line.text.isEmpty())
                rtf.Run(format, line.text);
        } else if (writeEntries([&](std::string_view piece) { rtf.PlainAsciiRun(format, piece); })) {
            // Same format as the pieces, so the full stop joins their run with no new control
            // words.
            rtf.PlainAsciiRun(format, ".");
        } else {
            rtf.PlainAsciiRun(format, EmptyResultMarker);
        }
        rtf.EndParagraph(format);
    }
    rtf.End();
    // RtfStream::End only writes the closing brace and leaves flushing to its caller.
    sink.Flush();
}

} // namespace report
