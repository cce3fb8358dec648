/*
 * Runs a program and blocks until it ends. ok becomes true only after a normal exit with code 0;
 * each earlier return fills error instead.
 */
#include "tests/support/external_tool.h"

#include <QProcess>
#include <QStandardPaths>

namespace test_support {

ToolRun RunTool(const QString& program, const QStringList& arguments)
{
    ToolRun run;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        run.error = program + " is not installed (tools/install-deps.sh installs it)";
        return run;
    }
    QProcess process;
    process.start(program, arguments);
    // Generous: a cold LibreOffice start is the slowest thing here, a few seconds.
    if (!process.waitForFinished(180000)) {
        // Reap the killed process before the QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        run.error = program + " did not finish";
        return run;
    }
    // Read before the exit check, so a failed run still carries what it printed to standard
    // output.
    run.output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.error = QStringLiteral("%1 failed (exit code %2): %3")
                        .arg(program)
                        .arg(process.exitCode())
                        .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return run;
    }
    run.ok = true;
    return run;
}

} // namespace test_support
