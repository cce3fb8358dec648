#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace test_support {

struct ToolRun {
    bool ok = false;
    QByteArray output; // standard output
    QString error; // why it failed, with the tool's own error output
};

// Runs a reader program (unrtf, soffice, pdftotext...) to completion.
ToolRun RunTool(const QString& program, const QStringList& arguments);

} // namespace test_support
