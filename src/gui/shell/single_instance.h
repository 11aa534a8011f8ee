#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// One Tovanel per data folder. The first start holds a lock file in the data
// folder for its whole life and listens on a local socket named after the
// folder; a later start finds the lock held, hands its arguments over the
// socket and steps aside, so two processes never run one job list. A lock
// left by a process that is gone is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        primary,    // this process owns the data folder
        unlocked,   // the lock file cannot be made (a read-only folder): run without it
        handedOver, // another process owns it and has taken the arguments: exit
        noAnswer,   // another process owns it but did not answer: exit
    };

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Blocks for at most a few seconds while another process is asked.
    Claim claim(const QStringList &arguments);

    QString lockFilePath() const { return m_lock.fileName(); }
    // The local socket's name for `dataFolder`: the same for every start of
    // this user against the same folder.
    static QString serverName(const QString &dataFolder);

signals:
    // A later start handed over its arguments: show the window.
    void activationRequested(const QStringList &arguments);

private:
    void listen();
    bool handOver(const QStringList &arguments) const;
    void receive();

    QString m_dataFolder;
    QLockFile m_lock;
    QLocalServer m_server;
};
