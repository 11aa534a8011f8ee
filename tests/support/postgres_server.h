/*
 * The constructor goes through the whole setup, from finding the tools to start(), and gives up at
 * the first step that fails with the reason in m_error; the object exists either way, and
 * isRunning() tells whether it can be used. After that, createDatabase() makes numbered databases,
 * and location() or url() turns a name into what a client connects with. The PostgreSQL tools go
 * through run(), which hands back an error text, empty on success.
 */
#pragma once

// A PostgreSQL server of the test's own: a fresh cluster made by Debian's
// initdb in a temporary folder, started by pg_ctl on a free local port, with
// trust authentication for the user "tovanel". Run as an unprivileged user
// when the test runs as root (PostgreSQL refuses root). Stopped and removed
// by the destructor. Where it cannot start, error() says why and the test
// skips with it.

#include "core/catalog/catalog_location.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

class PostgresServer
{
public:
    PostgresServer()
    {
        m_bin = binFolder();
        if (m_bin.isEmpty()) {
            m_error = QStringLiteral("PostgreSQL's initdb is not installed (Debian package postgresql)");
            return;
        }
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        // QTemporaryDir makes a folder only its owner can enter, so it must belong to nobody
        // before initdb, run as that user, can create the data folder in it.
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_error = QStringLiteral("cannot hand the server's folder to the user nobody");
                return;
            }
            m_runAs = QStringLiteral("nobody");
        }
        m_port = freePort();
        const QString problem = run(QStringLiteral("initdb"), {"-D", dataFolder(), "-U", "tovanel", "--auth=trust",
                                                               "-E", "UTF8", "--no-sync", "--no-instructions"});
        if (!problem.isEmpty()) {
            m_error = QStringLiteral("initdb failed: ") + problem;
            return;
        }
        start();
    }

    ~PostgresServer()
    {
        // The server stops before m_dir is destroyed, as members go only after this body; the
        // folder is not removed from under a running server.
        stop();
    }

    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    QString error() const { return m_error; }
    bool isRunning() const { return m_running; }
    int port() const { return m_port; }

    bool start()
    {
        // The socket goes into the test's own folder, since the default one may not be writable
        // for this user. Turning off fsync and full_page_writes gives up crash recovery for speed,
        // which suits a cluster that is thrown away.
        const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=%2 "
                                               "-c fsync=off -c full_page_writes=off")
                                    .arg(m_port).arg(m_dir.path());
        // With -w the tool returns once the server accepts connections, so a client may connect as
        // soon as this succeeds. Its 30 second limit stays below the 60 seconds run() allows. The
        // -l file takes the server's output, which would otherwise go to the pipe run() reads.
        const QString problem = run(QStringLiteral("pg_ctl"), {"-D", dataFolder(), "-o", options, "-l",
                                                               m_dir.filePath("server.log"), "-w", "-t", "30", "start"});
        if (!problem.isEmpty()) {
            m_error = QStringLiteral("pg_ctl start failed: ") + problem;
            return false;
        }
        m_running = true;
        return true;
    }

    bool stop()
    {
        if (!m_running)
            return true;
        // Cleared before the tool runs, so a failed stop is not tried again by the destructor.
        m_running = false;
        // Fast mode disconnects the clients instead of waiting for them, so a connection a test
        // left open does not hold this up.
        return run(QStringLiteral("pg_ctl"), {"-D", dataFolder(), "-m", "fast", "-w", "stop"}).isEmpty();
    }

    CatalogLocation location(const QString &database) const
    {
        CatalogLocation location;
        location.kind = CatalogLocation::Kind::postgresql;
        location.host = QStringLiteral("127.0.0.1");
        location.port = m_port;
        location.user = QStringLiteral("tovanel");
        location.database = database;
        return location;
    }

    QString url(const QString &database) const
    {
        return QStringLiteral("postgresql://tovanel@127.0.0.1:%1/%2").arg(m_port).arg(database);
    }

    // A fresh, empty database; its name, or empty (with error()) when it
    // cannot be made.
    QString createDatabase()
    {
        // The counter goes up even when the creation fails, so a name is not tried twice:
        // catalog_1, then catalog_2.
        const QString name = QStringLiteral("catalog_%1").arg(++m_databases);
        // A unique name keeps addDatabase() from replacing a connection the test has open.
        const QString connectionName = QUuid::createUuid().toString();
        {
            // The inner block ends the life of db and query before removeDatabase(), which must
            // not run while either still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port);
            db.setUserName(QStringLiteral("tovanel"));
            // CREATE DATABASE needs a connection to some existing database, and initdb always
            // makes this one.
            db.setDatabaseName(QStringLiteral("postgres"));
            QSqlQuery query(db);
            if (!db.open() || !query.exec(QStringLiteral("CREATE DATABASE ") + name)) {
                m_error = QStringLiteral("cannot create a database: ") + (db.isOpen() ? query.lastError().text() : db.lastError().text());
                return {};
            }
        }
        QSqlDatabase::removeDatabase(connectionName);
        return name;
    }

private:
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }

    static QString binFolder()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Compared as numbers so that the newest version comes first: as text, "9" would rank
        // above "17". A folder whose name is not a number counts as 0 and goes last.
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &version : versions) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        return initdb.isEmpty() ? QString() : QFileInfo(initdb).path();
    }

    // Binding to port 0 lets the kernel choose a free port, and getsockname() reads back which.
    // The socket is closed again so that the server can take the port. The result is 0 when a step
    // fails.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    // Runs a PostgreSQL tool (as m_runAs when set); the error, or empty.
    QString run(const QString &tool, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = m_bin + QLatin1Char('/') + tool;
        // The "--" ends runuser's own options, so that -D and the rest reach the PostgreSQL tool.
        if (m_runAs.isEmpty())
            process.start(program, arguments);
        else
            process.start(QStringLiteral("runuser"), QStringList{"-u", m_runAs, "--", program} + arguments);
        // This is also false when the program could not be started, so that case gives the same
        // message.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return tool + QStringLiteral(" did not finish");
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return {};
        // Only the last 600 characters are kept, as a tool's reason for failing tends to stand at
        // the end; merged channels put standard error in here too.
        return QString::fromLocal8Bit(process.readAll()).trimmed().right(600);
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_runAs;
    QString m_error;
    int m_port = 0;
    int m_databases = 0;
    bool m_running = false;
};

} // namespace TestSupport
