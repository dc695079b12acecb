#pragma once
// The command-line program beside this application: dispatch records are written and replayed
// by it, so that a record made from the desktop is the same computation an auditor replays.

#include <QString>
#include <QStringList>

/// The orvane program: beside this application, in the build tree's cli folder, or on PATH;
/// empty when none is found.
QString CommandLineProgramPath();
/// Sets the program to run (tests point it at the one they were built with).
void SetCommandLineProgramPath(const QString& path);

struct ProgramRun {
    bool started = false;
    int exitCode = -1;
    QString out, err;
    QString failure;  // why it did not run to its end
};

/// Runs the program with arguments in workDir, waiting at most timeoutMs.
ProgramRun RunCommandLineProgram(const QStringList& arguments, const QString& workDir,
                                 int timeoutMs = 120000);
