#pragma once

#include "engine/display_option.h"

#include <QString>
#include <QStringList>

// What the command line asks for.
enum class OutputKind { Result, TextBlock, RtfBlock };

struct CliRequest {
    // The three texts exactly as given, converted and checked as the window's fields are.
    QString firstText;
    QString secondText;
    QString lengthText;
    int displayItemIndex = 0; // as the window's radio group: 0 all, 1 odd, 2 even
    OutputKind output = OutputKind::Result;
    QString outputFile; // empty: standard output
};

struct ParsedCommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    CliRequest request;
    QString text; // the help text, or what is wrong with the command line
};

// Reads the arguments (the program's name first) with Qt's command-line parser. An argument
// that starts with '-' and then a digit, '$', 'x', 'X' or a blank is a number, not an option,
// so that negative numbers need no "--" before them.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The one-line hint printed after a usage error.
QString UsageHint();
