/*
 * Finds the orvane executable and runs it as a child process, blocking the caller until it ends or
 * its time is up. A path set by the caller wins over the search. A run that does not reach a
 * normal end is told in failure, but a nonzero exit code is not, so callers test both.
 */
#include "command_line_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString& ChosenPath() {
    static QString path;
    return path;
}

}  // namespace

QString CommandLineProgramPath() {
    if (!ChosenPath().isEmpty())
        return ChosenPath();
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(QStringLiteral("orvane")), here.filePath(QStringLiteral("../cli/orvane"))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    // Empty when PATH has none either, which RunCommandLineProgram tests for.
    return QStandardPaths::findExecutable(QStringLiteral("orvane"));
}

void SetCommandLineProgramPath(const QString& path) {
    ChosenPath() = path;
}

ProgramRun RunCommandLineProgram(const QStringList& arguments, const QString& workDir,
                                 int timeoutMs) {
    ProgramRun run;
    const QString program = CommandLineProgramPath();
    if (program.isEmpty()) {
        run.failure = QStringLiteral(
            "The command-line program orvane was not found beside this application or on PATH.");
        return run;
    }
    QProcess process;
    process.setWorkingDirectory(workDir);
    // A program that reads its input meets end of file at once instead of waiting until the
    // timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    // The program is started directly with its arguments, never through a shell.
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        run.failure = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        return run;
    }
    run.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before its QProcess is destroyed; exitCode
        // stays -1.
        process.kill();
        process.waitForFinished();
        run.failure = QStringLiteral("%1 did not finish in time").arg(program);
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    // The exit code means something only after a normal exit, though the output gathered so far is
    // returned either way.
    if (process.exitStatus() != QProcess::NormalExit) {
        run.failure = QStringLiteral("%1 stopped abnormally").arg(program);
        return run;
    }
    run.exitCode = process.exitCode();
    return run;
}
