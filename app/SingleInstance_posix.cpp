#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtDebug>

#include "app/SingleInstancePlatform.h"

namespace {

const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");
// "open " and the link, percent-encoded so that it stays on one line.
const QByteArray OpenPrefix = QByteArrayLiteral("open ");
// Anything longer is not one of ours; drop the connection rather than buffer
// it. A cut link fits: each character is at most 3 bytes, each byte 3 encoded.
constexpr qint64 MaxMessageBytes = qint64 { 8 } * 1024;
static_assert(SingleInstance::MaxLinkChars * 9 + 16 < MaxMessageBytes);
// A Unix socket address holds at most 108 bytes with its terminating zero,
// yet QLocalServer refused names of the full 107 ("Name error"): keep clear
// of the bound, the temporary folder serves a longer runtime folder.
constexpr qsizetype MaxSocketPathBytes = 100;
constexpr qsizetype MaxReadableKeyChars = 24;

// A file-name-safe stem: a readable part of the key for whoever lists the
// folder, plus a hash of the whole key so that keys differing only in
// characters we replace (or in the part we cut) never share a lock.
QString fileStem(const QString &keyName)
{
    QString readable;
    for (const QChar c : keyName.left(MaxReadableKeyChars)) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        readable += safe ? c : u'_';
    }
    // A leading dot would hide the file and ".." must never be a name part.
    if (readable.startsWith(u'.'))
        readable.replace(0, 1, u'_');
    const QByteArray hash
        = QCryptographicHash::hash(keyName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("%1-%2-%3")
        .arg(readable, QString::fromLatin1(hash), QString::number(::getuid()));
}

// The per-user runtime folder is private to the user and emptied at logout,
// which is where both the lock and the socket belong. The temporary folder
// stands in when there is none or its path is too long for a socket address.
QString instanceBasePath(const QString &keyName)
{
    const QString stem = fileStem(keyName);
    const auto fits = [&stem](const QString &dir) {
        return !dir.isEmpty()
            && QFile::encodeName(dir + u'/' + stem + QStringLiteral(".sock")).size()
            <= MaxSocketPathBytes;
    };
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!fits(dir))
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!fits(dir))
        dir = QStringLiteral("/tmp");
    QDir().mkpath(dir);
    return dir + u'/' + stem;
}

// The lock file decides who runs; the first copy listens on a local socket
// beside it, where later starts ask for the window or hand over a link.
class PosixInstance final : public SingleInstancePlatform
{
public:
    explicit PosixInstance(SingleInstance &owner)
        : m_owner(owner)
        , m_basePath(instanceBasePath(owner.keyName()))
        , m_serverName(m_basePath + QStringLiteral(".sock"))
        , m_lockFile(m_basePath + QStringLiteral(".lock"))
    {
        // The lock lives as long as the program runs, so age says nothing
        // about staleness; only a dead owner makes it stale.
        m_lockFile.setStaleLockTime(0);
    }

    bool claim() override
    {
        if (m_lockFile.tryLock(0)) {
            listen();
            return true;
        }
        if (m_lockFile.error() == QLockFile::LockFailedError)
            return false;
        qWarning("Cannot create the instance lock %s; running anyway",
            qPrintable(m_lockFile.fileName()));
        return true;
    }

    bool sendActivate() override { return send(ActivateMessage); }

    bool sendLink(const QString &link) override
    {
        return send(OpenPrefix + link.toUtf8().toPercentEncoding() + '\n');
    }

    QString lockFilePath() const override { return m_lockFile.fileName(); }
    QString serverName() const override { return m_serverName; }

private:
    void listen()
    {
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(m_server.get(), &QLocalServer::newConnection, &m_owner,
            [this] { acceptConnections(); });
        // We hold the lock, so a socket file still there belongs to a copy that
        // died without cleaning up and nobody else can be listening on it.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            qWarning("Cannot listen on %s: %s; later starts cannot bring this window forward",
                qPrintable(m_serverName), qPrintable(m_server->errorString()));
        }
    }

    void acceptConnections()
    {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // The server owns the socket; hand it over to deleteLater once done.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, &m_owner,
                [this, socket] { readMessage(socket); });
            // The message may have arrived together with the connection.
            if (socket->bytesAvailable() > 0)
                readMessage(socket);
        }
    }

    // Only reads: what a message asks for is announced from the event loop.
    void readMessage(QLocalSocket *socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(MaxMessageBytes);
            if (line == ActivateMessage) {
                announce(m_owner, std::nullopt);
            } else if (line.startsWith(OpenPrefix) && line.endsWith('\n')) {
                const QByteArray encoded
                    = line.sliced(OpenPrefix.size(), line.size() - OpenPrefix.size() - 1);
                announce(m_owner,
                    QString::fromUtf8(QByteArray::fromPercentEncoding(encoded))
                        .left(SingleInstance::MaxLinkChars));
            }
        }
        if (socket->bytesAvailable() > MaxMessageBytes)
            socket->abort();
    }

    bool send(const QByteArray &message) const
    {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (!socket.waitForConnected(SingleInstance::ActivateTimeoutMs))
            return false;
        socket.write(message);
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(SingleInstance::ActivateTimeoutMs))
                return false;
        }
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(SingleInstance::ActivateTimeoutMs);
        return true;
    }

    SingleInstance &m_owner;
    QString m_basePath;
    QString m_serverName;
    QLockFile m_lockFile;
    // Declared after the lock so that it closes (and removes its socket file)
    // before the lock is released.
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace

std::unique_ptr<SingleInstancePlatform> SingleInstancePlatform::create(SingleInstance &owner)
{
    return std::make_unique<PosixInstance>(owner);
}
