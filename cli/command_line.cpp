/*
 * Turns the argument vector of main into a ParsedCommandLine: a usage error with its text, a
 * request for help or version, or a filled CliRequest. ArgumentsFromMain decodes the raw bytes to
 * QString and keeps a byte that is not valid UTF-8 as a lone surrogate, so that BytesFromArgument
 * can later give such a byte back in the output file's name. ParseCommandLine marks arguments that
 * look like negative numbers before QCommandLineParser sees them, and takes the mark off again
 * wherever a value or positional is read. The three numbers stay text here; neither their syntax
 * nor their range is checked.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>

namespace cli {

namespace {

// Lone surrogates that stand for the bytes 0x80 to 0xFF outside valid UTF-8.
constexpr char16_t EscapedByteBase = 0xdc00;

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t ValidSequenceLength(std::string_view bytes)
{
    // Through unsigned char, since plain char may be signed and a byte such as 0xe2 would then
    // compare as negative. Reading at(0) makes non-empty bytes a precondition.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the second byte's range, narrowed against overlong forms,
    unsigned char high = 0xbf; // surrogates and values above U+10FFFF
    // 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms; together
    // with stray continuation bytes they end in the 0 below.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // E0 A0 80 is U+0800, the first value that needs three bytes, and ED A0 80 would be
        // U+D800. Refusing encoded surrogates matters here: a lone low surrogate in decoded text
        // then stands for an escaped byte.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off at the end of the argument returns 0 before
    // at(1) could read past it.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xbf)
            return 0;
    return length;
}

// Marks an argument that looks like a negative number so the parser takes it as positional.
const QChar NumberMark(0xe000);

// True for "-3", "- 3" and "-$10". A "-x" of two characters is left to the parser as an option,
// while "-x1F" counts as a hexadecimal number.
bool LooksLikeNumber(const QString& argument)
{
    if (argument.size() < 2 || argument[0] != QLatin1Char('-'))
        return false;
    const QChar next = argument[1];
    return next.isDigit() || next == QLatin1Char(' ')
        || (argument.size() > 2 && (next == QLatin1Char('$') || next == QLatin1Char('x') || next == QLatin1Char('X')));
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
--lines each term is written on a line of its own, with nothing else (no line at
all when no term is selected), for sort, awk or paste. With --block the whole
report block of the window is written as plain text, with --rtf as the RTF that
the window's Save writes for a pane holding just that block. Output is written as
it is generated, so any length streams in constant memory.

Exit status: 0 on success, 1 when a check stops the Compute or writing fails,
2 on a usage error.)";

// After the options in --help, and so the man page's EXAMPLES section: help2man joins the
// lines of a paragraph, so a blank line keeps each example on a line of its own there.
const char* const Examples = R"(
Examples:
  tarvolin-cli 1 2 10

  tarvolin-cli --display odd -3 '$10' 20

  tarvolin-cli --lines 1 1 90 | sort -n | tail -n 3

  tarvolin-cli --rtf -o sequence.rtf 1 1 100000
)";

// A display option's name, as the window's radio group orders them.
const QStringList DisplayNames = {QStringLiteral("all"), QStringLiteral("odd"), QStringLiteral("even")};

} // namespace

QString ArgumentFromBytes(std::string_view bytes)
{
    QString text;
    // Enough without growing: no sequence gives more UTF-16 units than it has bytes, as four bytes
    // become two units.
    text.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t length = ValidSequenceLength(bytes);
        if (length == 0) {
            // Just one byte is escaped, then decoding tries again at the next. E2 82 41 becomes
            // U+DCE2, U+DC82 and "A", so a broken sequence does not swallow the valid text after
            // it. ASCII never gets here, so the unit lies between 0xdc80 and 0xdcff.
            text.append(QChar(char16_t(EscapedByteBase + static_cast<unsigned char>(bytes[0]))));
            bytes.remove_prefix(1);
        } else {
            text.append(QString::fromUtf8(bytes.data(), qsizetype(length)));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

std::string BytesFromArgument(const QString& argument)
{
    std::string bytes;
    bytes.reserve(std::size_t(argument.size()));
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i].unicode();
        // A surrogate pair has to be converted as a whole and its low half skipped, because that
        // half may fall in the escape range: U+1F480 is D83D DC80, and its second unit taken alone
        // would come out as the byte 0x80.
        const bool pairs = QChar::isHighSurrogate(unit) && i + 1 < argument.size() && argument[i + 1].isLowSurrogate();
        if (unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xff) {
            bytes.push_back(static_cast<char>(unit - EscapedByteBase));
        } else {
            const QByteArray utf8 = argument.mid(i, pairs ? 2 : 1).toUtf8();
            bytes.append(utf8.constData(), std::size_t(utf8.size()));
            i += pairs ? 1 : 0;
        }
    }
    return bytes;
}

// The program's name stays at index 0, where QCommandLineParser expects it and where
// ParseCommandLine's marking loop skips it.
QStringList ArgumentsFromMain(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(ArgumentFromBytes(argv[i]));
    return arguments;
}

QString UsageHint()
{
    return QStringLiteral("usage: tarvolin-cli [-d all|odd|even] [-l|-b|-r] [-o FILE] FIRST SECOND LENGTH"
                          " (--help for more)");
}

// The checks run in a fixed order and the first that fails gives the message. Help and version are
// answered before the positional arguments are counted, so they work without them, but a parse
// failure such as an unknown option comes before both.
ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    // Short options may be joined, so "-10" would be read as the options 1 and 0; the marking
    // below prevents that.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption display({QStringLiteral("d"), QStringLiteral("display")},
        QStringLiteral("Which terms the result lists: all (the default), odd or even."), QStringLiteral("which"),
        QStringLiteral("all"));
    const QCommandLineOption lines({QStringLiteral("l"), QStringLiteral("lines")},
        QStringLiteral("Write one term per line, with no separator and no final full stop."));
    const QCommandLineOption block({QStringLiteral("b"), QStringLiteral("block")},
        QStringLiteral("Write the whole report block as plain text (LF line ends)."));
    const QCommandLineOption rtf({QStringLiteral("r"), QStringLiteral("rtf")},
        QStringLiteral("Write the whole report block as RTF, as the window's Save does."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write to file, replacing it only once all is written, instead of standard output"
                       " (- is standard output)."),
        QStringLiteral("file"));
    parser.addOptions({display, lines, block, rtf, output});
    parser.addPositionalArgument(QStringLiteral("first"), QStringLiteral("The first term."));
    parser.addPositionalArgument(QStringLiteral("second"), QStringLiteral("The second term."));
    parser.addPositionalArgument(QStringLiteral("length"), QStringLiteral("The sequence length, at least 4."));

    // Works on a copy and stops at "--", after which the parser takes everything as positional
    // anyway. The loop can't tell an option's value from a positional, so the "-5" in "-o -5" is
    // marked too; hence Unmarked on option values as well.
    QStringList marked = arguments;
    for (qsizetype i = 1; i < marked.size() && marked[i] != QLatin1String("--"); ++i)
        if (LooksLikeNumber(marked[i]))
            marked[i].prepend(NumberMark);

    ParsedCommandLine parsed;
    // Returns a copy of parsed, with whatever request fields were filled before the error; the
    // caller should go by action.
    const auto usageError = [&](const QString& text) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.text = text;
        return parsed;
    };
    // parse() reports failure by its result, whereas process() would print a message and end the
    // program itself.
    if (!parser.parse(marked)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // The names come without dashes, so they are put back by length: one letter gets "-",
            // a longer name "--".
            const QString& name = unknown.first();
            return usageError(QStringLiteral("unknown option '%1%2'")
                                  .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        QString error = parser.errorText();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1); // it goes on after a semicolon
        // Indexing needs a non-empty string, and chopping the full stop may have left none.
        if (!error.isEmpty())
            error[0] = error[0].toLower();
        return usageError(error);
    }
    // --help-all is the help option's third name: the same text, as there are no others.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parsed.action = ParsedCommandLine::Action::ShowHelp;
        parsed.text = parser.helpText() + QString::fromUtf8(Examples);
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        return parsed;
    }

    // The display option's value first: a forgotten value takes FIRST as the value, and
    // then the count of the numbers would be the wrong thing to blame.
    CliRequest& request = parsed.request;
    const QString which = Unmarked(parser.value(display));
    // An exact, case-sensitive match: "all", "odd" and "even" give 0, 1 and 2, and anything else
    // gives -1. The index depends on the order of DisplayNames.
    request.displayItemIndex = int(DisplayNames.indexOf(which));
    if (request.displayItemIndex < 0)
        return usageError(
            QStringLiteral("the value of --display is missing or wrong: '%1' (all, odd or even)").arg(which));

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 3)
        return usageError(positional.size() < 3
                              ? QStringLiteral("missing arguments: FIRST, SECOND and LENGTH are needed")
                              : QStringLiteral("too many arguments: '%1' after LENGTH").arg(Unmarked(positional[3])));
    request.firstText = Unmarked(positional[0]);
    request.secondText = Unmarked(positional[1]);
    request.lengthText = Unmarked(positional[2]);

    // Counts the kinds, not the occurrences, so "-l -l" passes and "-l -r" is refused. With at
    // most one set, the order of the tests below does not matter.
    if (int(parser.isSet(lines)) + int(parser.isSet(block)) + int(parser.isSet(rtf)) > 1)
        return usageError(QStringLiteral("--lines, --block and --rtf exclude each other"));
    request.output = parser.isSet(rtf)   ? OutputKind::RtfBlock
                   : parser.isSet(block) ? OutputKind::TextBlock
                   : parser.isSet(lines) ? OutputKind::Lines
                                         : OutputKind::Result;
    if (parser.isSet(output)) {
        const QString file = Unmarked(parser.value(output));
        if (file.isEmpty())
            return usageError(QStringLiteral("the output file name is empty"));
        // A file name is bytes to the system, so it is turned back from the decoded text. For "-"
        // outputFile keeps its initial value, just as without the option.
        if (file != QLatin1String("-"))
            request.outputFile = BytesFromArgument(file);
    }
    return parsed;
}

} // namespace cli
