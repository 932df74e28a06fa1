#include "app/SingleInstance.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtDebug>

namespace {

const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");
// "open " and the link, percent-encoded so that it stays on one line.
const QByteArray OpenPrefix = QByteArrayLiteral("open ");
// Anything longer is not one of ours; drop the connection rather than buffer
// it. A cut link fits: each character is at most 3 bytes, each byte 3 encoded.
constexpr qint64 MaxMessageBytes = qint64 { 8 } * 1024;
static_assert(SingleInstance::MaxLinkChars * 9 + 16 < MaxMessageBytes);
// A Unix socket address holds at most 108 bytes with its terminating zero.
constexpr qsizetype MaxSocketPathBytes = 107;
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

} // namespace

SingleInstance::SingleInstance(const QString &keyName, QObject *parent)
    : QObject(parent)
    , m_keyName(keyName.isEmpty() ? defaultKeyName() : keyName)
    , m_basePath(instanceBasePath(m_keyName))
    , m_serverName(m_basePath + QStringLiteral(".sock"))
    , m_lockFile(m_basePath + QStringLiteral(".lock"))
{
    // The lock lives as long as the program runs, so age says nothing about
    // staleness; only a dead owner makes it stale.
    m_lockFile.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKeyName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SingleInstance::isFirstInstance()
{
    if (m_checked)
        return m_first;
    m_checked = true;

    if (m_lockFile.tryLock(0)) {
        m_first = true;
        listen();
    } else if (m_lockFile.error() == QLockFile::LockFailedError) {
        m_first = false;
    } else {
        qWarning("Cannot create the instance lock %s; running anyway",
            qPrintable(m_lockFile.fileName()));
        m_first = true;
    }
    return m_first;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // We hold the lock, so a socket file still there belongs to a copy that
    // died without cleaning up and nobody else can be listening on it.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning("Cannot listen on %s: %s; later starts cannot bring this window forward",
            qPrintable(m_serverName), qPrintable(m_server->errorString()));
    }
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The server owns the socket; hand it over to deleteLater once done.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // The message may have arrived together with the connection.
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MaxMessageBytes);
        if (line == ActivateMessage) {
            emit activationRequested();
        } else if (line.startsWith(OpenPrefix) && line.endsWith('\n')) {
            const QByteArray encoded
                = line.sliced(OpenPrefix.size(), line.size() - OpenPrefix.size() - 1);
            emit activationRequested();
            emit linkReceived(
                QString::fromUtf8(QByteArray::fromPercentEncoding(encoded)).left(MaxLinkChars));
        }
    }
    if (socket->bytesAvailable() > MaxMessageBytes)
        socket->abort();
}

bool SingleInstance::sendActivate()
{
    return send(ActivateMessage);
}

bool SingleInstance::sendLink(const QString &link)
{
    return send(OpenPrefix + link.left(MaxLinkChars).toUtf8().toPercentEncoding() + '\n');
}

bool SingleInstance::send(const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(ActivateTimeoutMs))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(ActivateTimeoutMs))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ActivateTimeoutMs);
    return true;
}
