#include "gui/shell/single_instance.h"

#include "core/io/app_paths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "tovanel.instance", QtWarningMsg)

namespace {

const QByteArray acknowledgement = "ok\n";

// The running process may have taken the lock a moment ago and not listen
// yet, or be busy for a moment; past this it counts as not answering.
constexpr int answerTimeoutMs = 5000;
constexpr int retryPauseMs = 100;

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(dataFolder)
    , m_lock(QDir(dataFolder).filePath(AppPaths::lockFileName()))
{
    // Held for the life of the process: only a holder that is gone makes it stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &dataFolder)
{
    // Socket paths are short: a digest of the user and the folder stands in.
    const QString folder = QFileInfo(dataFolder).canonicalFilePath().isEmpty()
                               ? QDir::cleanPath(QDir(dataFolder).absolutePath())
                               : QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + folder.toUtf8();
    return QStringLiteral("tovanel-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::Claim SingleInstance::claim(const QStringList &arguments)
{
    QDir().mkpath(m_dataFolder);
    const QDeadlineTimer deadline(answerTimeoutMs);
    for (;;) {
        // tryLock removes a lock whose process is gone and takes it.
        if (m_lock.tryLock(0)) {
            listen();
            return Claim::primary;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "cannot lock" << m_lock.fileName() << "- running without the single-instance guard";
            return Claim::unlocked;
        }
        if (handOver(arguments))
            return Claim::handedOver;
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            m_lock.getLockInfo(&pid, nullptr, nullptr);
            qCWarning(lcInstance) << "Tovanel is already running on" << m_dataFolder << "(process" << pid
                                  << ") but does not answer";
            return Claim::noAnswer;
        }
        QThread::msleep(retryPauseMs);
    }
}

void SingleInstance::listen()
{
    const QString name = serverName(m_dataFolder);
    // A socket left by a process that crashed; ours now, since we hold the lock.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        qCWarning(lcInstance) << "cannot listen on" << name << ":" << m_server.errorString();
}

bool SingleInstance::handOver(const QStringList &arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_dataFolder));
    if (!socket.waitForConnected(retryPauseMs * 5))
        return false;
    QDataStream stream(&socket);
    stream << arguments;
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return false;
    // The running process answers once it has taken the arguments.
    while (socket.bytesAvailable() < acknowledgement.size()) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    return socket.read(acknowledgement.size()) == acknowledgement;
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The message may arrive in pieces: read it whole or wait for more.
            QDataStream stream(socket);
            stream.startTransaction();
            QStringList arguments;
            stream >> arguments;
            if (!stream.commitTransaction())
                return;
            socket->write(acknowledgement);
            socket->flush();
            qCInfo(lcInstance) << "another start handed over its arguments:" << arguments;
            emit activationRequested(arguments);
        });
    }
}
