/*
 * Learns what the print spooler is doing from the text that lpstat prints, and finds the written
 * PDFs in the home directory. A test takes SpoolerJobIds before it prints and hands that list to
 * NewJobsNotCancelled afterwards, which looks only at the jobs added since.
 */
#include "tests/support/print_spooler.h"

#include "tests/support/external_tool.h"

#include <QDir>

namespace test_support {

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

namespace {

QString Lpstat(const QStringList& arguments)
{
    return QString::fromUtf8(RunTool(QStringLiteral("lpstat"), arguments).output);
}

} // namespace

QStringList SpoolerJobIds()
{
    QStringList ids;
    // The id is the first field of each line, up to the first blank.
    for (const QString& line : Lpstat({"-W", "all", "-o", "TarvolinPDF"}).split(u'\n', Qt::SkipEmptyParts))
        ids << line.section(u' ', 0, 0);
    return ids;
}

QStringList NewJobsNotCancelled(const QStringList& before)
{
    // The long listing gives each job's state on the lines after its id.
    const QString states = Lpstat({"-W", "all", "-l", "-o", "TarvolinPDF"});
    QStringList found;
    for (const QString& id : SpoolerJobIds()) {
        if (before.contains(id))
            continue;
        // The text starts with the id, so section 0 is empty and section 1 runs up to the next
        // job's id; later entries are cut off.
        const QString entry = states.mid(states.indexOf(id)).section(QStringLiteral("TarvolinPDF-"), 0, 1);
        if (!entry.contains(QStringLiteral("canceled")))
            found << id;
    }
    return found;
}

} // namespace test_support
