#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

// Runs the built tovanel-cli with HOME pointed at a test folder.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QProcessEnvironment cliEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

inline void startCli(QProcess &process, const QString &home, const QStringList &arguments)
{
    process.setProcessEnvironment(cliEnvironment(home));
    process.start(QStringLiteral(TOVANEL_CLI_PATH), arguments);
}

inline CliResult runCli(const QString &home, const QStringList &arguments)
{
    QProcess process;
    startCli(process, home, arguments);
    CliResult result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
