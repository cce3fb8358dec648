#include "print_spooler.h"

#include "external_tool.h"

#include <QDir>

bool PrintSpoolerRunning()
{
    return RunTool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).output.contains("is running");
}

QStringList SpooledPdfs(const QString& nameFilter)
{
    const QDir output(QDir::homePath() + QStringLiteral("/PDF"));
    QStringList paths;
    for (const QString& name : output.entryList({nameFilter}, QDir::Files))
        paths.append(output.filePath(name));
    return paths;
}
