#pragma once

#include "engine/display_option.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace cli {

// What the command line asks for.
enum class OutputKind { Result, Lines, TextBlock, RtfBlock };

struct CliRequest {
    // The three texts exactly as given, converted and checked as the window's fields are.
    QString firstText;
    QString secondText;
    QString lengthText;
    int displayItemIndex = 0; // as the window's radio group: 0 all, 1 odd, 2 even
    OutputKind output = OutputKind::Result;
    // The file's name as the bytes given (a name need not be UTF-8); empty: standard output.
    std::string outputFile;
};

struct ParsedCommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    CliRequest request;
    QString text; // the help text, or what is wrong with the command line
};

// An argument's bytes as text with nothing lost: valid UTF-8 is decoded, and every byte that
// is not part of valid UTF-8 becomes the lone surrogate U+DC80 + byte, which no valid UTF-8
// decodes to. BytesFromArgument gives the same bytes back.
QString ArgumentFromBytes(std::string_view bytes);
std::string BytesFromArgument(const QString& argument);

// The arguments of main() through ArgumentFromBytes.
QStringList ArgumentsFromMain(int argc, char** argv);

// Reads the arguments (the program's name first) with Qt's command-line parser. An argument
// that starts with '-' and then a digit, a blank, or '$', 'x' or 'X' with more after it is a
// number, not an option, so that negative numbers need no "--" before them.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The one-line hint printed after a usage error.
QString UsageHint();

} // namespace cli
