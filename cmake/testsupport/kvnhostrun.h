#pragma once

// Runs the component host, halvera-host, as a user would from the command line.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kvn::testing {

/** What one run of halvera-host printed. */
struct HostRun
{
    int exitCode = -1;
    QByteArray output; ///< standard output, byte for byte
    QStringList out;   ///< its non-empty lines
    QString err;
};

/** Runs @p host with @p arguments on the offscreen platform; @p environment adds to or
 *  overrides the test's own variables. A run that does not finish within @p timeoutMs is
 *  killed and reported with exit code -1. */
inline HostRun runHost(const QString &host, const QStringList &arguments,
                       const QProcessEnvironment &environment = {}, int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    variables.insert(environment);
    process.setProcessEnvironment(variables);
    process.start(host, arguments);
    HostRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("halvera-host did not finish");
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace kvn::testing
