#include "cli/command_line.h"

#include <QCommandLineParser>

namespace {

// Marks an argument that looks like a negative number so the parser takes it as positional.
const QChar NumberMark(0xe000);

bool LooksLikeNumber(const QString& argument)
{
    if (argument.size() < 2 || argument[0] != QLatin1Char('-'))
        return false;
    const QChar next = argument[1];
    return next.isDigit() || next == QLatin1Char('$') || next == QLatin1Char('x') || next == QLatin1Char('X')
        || next == QLatin1Char(' ');
}

QString Unmarked(QString argument)
{
    if (argument.startsWith(NumberMark))
        argument.remove(0, 1);
    return argument;
}

const char* const Description = R"(Generates the two-seed additive sequence of Tarvolin's Compute: FIRST and
SECOND are the first two terms, and each later term is the sum of the two before it,
in signed 32-bit arithmetic with wrap-around; the sequence has LENGTH + 1 terms.
The three arguments are taken exactly as the window takes its fields: leading blanks,
one sign, decimal digits or hexadecimal after $, x or 0x, within the 32-bit range;
LENGTH must be at least 4.

By default the result text is written alone, as one line: the terms separated by
", " and ended by "." ("." alone when the display option selects no term). With
--block the whole report block of the window is written as plain text, with --rtf
as the RTF that the window's Save writes for a pane holding just that block.
Output is written as it is generated, so any length streams in constant memory.

Exit status: 0 on success, 1 when a check stops the Compute or writing fails,
2 on a usage error.

Examples:
  tarvolin-cli 1 2 10
  tarvolin-cli --display odd -3 '$10' 20
  tarvolin-cli --rtf -o sequence.rtf 1 1 100000)";

} // namespace

QString UsageHint()
{
    return QStringLiteral("usage: tarvolin-cli [-d all|odd|even] [-b|-r] [-o FILE] FIRST SECOND LENGTH"
                          " (--help for more)");
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption display({QStringLiteral("d"), QStringLiteral("display")},
        QStringLiteral("Which terms the result lists: all (the default), odd or even."), QStringLiteral("which"),
        QStringLiteral("all"));
    const QCommandLineOption block({QStringLiteral("b"), QStringLiteral("block")},
        QStringLiteral("Write the whole report block as plain text (LF line ends)."));
    const QCommandLineOption rtf({QStringLiteral("r"), QStringLiteral("rtf")},
        QStringLiteral("Write the whole report block as RTF, as the window's Save does."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write to file, replacing it only once all is written, instead of standard output."),
        QStringLiteral("file"));
    parser.addOptions({display, block, rtf, output});
    parser.addPositionalArgument(QStringLiteral("first"), QStringLiteral("The first term."));
    parser.addPositionalArgument(QStringLiteral("second"), QStringLiteral("The second term."));
    parser.addPositionalArgument(QStringLiteral("length"), QStringLiteral("The sequence length, at least 4."));

    QStringList marked = arguments;
    for (qsizetype i = 1; i < marked.size() && marked[i] != QLatin1String("--"); ++i)
        if (LooksLikeNumber(marked[i]))
            marked[i].prepend(NumberMark);

    ParsedCommandLine parsed;
    const auto usageError = [&](const QString& text) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = text;
        return parsed;
    };
    if (!parser.parse(marked)) {
        QString error = parser.errorText();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1); // it goes on after a semicolon
        return usageError(error);
    }
    if (parser.isSet(help)) {
        parsed.action = ParsedCommandLine::Action::ShowHelp;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        return parsed;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 3)
        return usageError(positional.size() < 3
                              ? QStringLiteral("missing arguments: FIRST, SECOND and LENGTH are needed")
                              : QStringLiteral("too many arguments"));
    CliRequest& request = parsed.request;
    request.firstText = Unmarked(positional[0]);
    request.secondText = Unmarked(positional[1]);
    request.lengthText = Unmarked(positional[2]);

    const QString which = Unmarked(parser.value(display));
    const QStringList displayNames = {QStringLiteral("all"), QStringLiteral("odd"), QStringLiteral("even")};
    request.displayItemIndex = int(displayNames.indexOf(which));
    if (request.displayItemIndex < 0)
        return usageError(QStringLiteral("unknown display option '%1': all, odd or even").arg(which));

    if (parser.isSet(block) && parser.isSet(rtf))
        return usageError(QStringLiteral("--block and --rtf exclude each other"));
    request.output = parser.isSet(rtf)   ? OutputKind::RtfBlock
                   : parser.isSet(block) ? OutputKind::TextBlock
                                         : OutputKind::Result;
    if (parser.isSet(output)) {
        request.outputFile = Unmarked(parser.value(output));
        if (request.outputFile.isEmpty())
            return usageError(QStringLiteral("the output file name is empty"));
    }
    return parsed;
}
