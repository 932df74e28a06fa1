#include "LobbyClient.h"

#include "HttpReplyReader.h"

#include <QFile>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <curl/curl.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// The body of a refused reply is read only to be dropped; a lobby that stops
// sending it holds the request no longer than this.
constexpr std::chrono::milliseconds RefusedBodyWait{2000};

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// The lobby's failures keep the wording its players know from the Windows
// client, so Linux errno values are shown under their Windows Sockets numbers.
QString socketError(int number, const char *text)
{
    return QStringLiteral("Socket Error # %1\r\n%2").arg(number).arg(QString::fromUtf8(text));
}

QString socketErrorFromErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return socketError(10061, "Connection refused.");
    case ETIMEDOUT:
        return socketError(10060, "Connection timed out.");
    case ECONNRESET:
    case EPIPE:
        return socketError(10054, "Connection reset by peer.");
    case ENETUNREACH:
        return socketError(10051, "Network is unreachable.");
    case EHOSTUNREACH:
        return socketError(10065, "No route to host.");
    case ECONNABORTED:
        return socketError(10053, "Software caused connection abort.");
    case ENETDOWN:
        return socketError(10050, "Network is down.");
    default:
        return socketError(error, std::strerror(error));
    }
}

// Where one request goes, split as the lobby's client always split it.
struct Target
{
    QString host;
    bool secure = false; // https: TLS with the lobby's certificate verified
    int port = 80;
    QByteArray path; // the request target, from the '/' after the host
    bool valid = false;

    int defaultPort() const { return secure ? 443 : 80; }
    QString scheme() const { return secure ? QStringLiteral("https") : QStringLiteral("http"); }

    // Backslashes become slashes and nothing from a '#' on is sent.
    static Target of(const QString &url)
    {
        QString address = url;
        address.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype hash = address.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            address.truncate(hash);
        Target target;
        const QString plain = QStringLiteral("http://");
        const QString secure = QStringLiteral("https://");
        target.secure = address.startsWith(secure, Qt::CaseInsensitive);
        if (!target.secure && !address.startsWith(plain, Qt::CaseInsensitive))
            return target;
        target.port = target.defaultPort();
        const QString rest = address.mid(target.secure ? secure.size() : plain.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString hostPort = slash < 0 ? rest : rest.left(slash);
        target.path = slash < 0 ? QByteArray("/") : rest.mid(slash).toUtf8();
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        target.host = colon < 0 ? hostPort : hostPort.left(colon);
        if (colon >= 0) {
            bool ok = false;
            target.port = hostPort.mid(colon + 1).toInt(&ok);
            if (!ok || target.port <= 0 || target.port > 65535)
                return target;
        }
        target.valid = !target.host.isEmpty();
        return target;
    }

    QByteArray hostHeader() const
    {
        QByteArray value = host.toUtf8();
        if (port != defaultPort())
            value += ':' + QByteArray::number(port);
        return value;
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("%1://%2:%3").arg(scheme(), host).arg(port) + QString::fromUtf8(path));
    }
};

// Waits until the socket can be read (or written); false on time-out.
bool waitFor(curl_socket_t fd, short events, std::chrono::milliseconds timeout)
{
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, int(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

static_assert(LobbyClient::MaxReplyBytes == HttpReplyReader::MaxBodyBytes);

} // namespace

struct LobbyClient::Impl
{
    LobbyTimeouts timeouts;
    QByteArray caFile; // empty: the system's certificate store
    QNetworkCookieJar cookies;
    EasyHandle easy; // holds the open connection, if any
    QString connectedHost;
    int connectedPort = 0;
    bool connectedSecure = false;

    bool reusable(const Target &target) const;
    QString connect(const Target &target);
    QByteArray requestBytes(const Target &target) const;
};

LobbyClient::LobbyClient(LobbyTimeouts timeouts, const QString &testCaFile)
    : d(std::make_unique<Impl>())
{
    ensureCurlInitialised();
    d->timeouts = timeouts;
    d->caFile = QFile::encodeName(testCaFile);
}

LobbyClient::~LobbyClient() = default;

// A kept connection serves the next request only while it leads to the same
// host and port and the lobby has not closed it meanwhile.
bool LobbyClient::Impl::reusable(const Target &target) const
{
    if (!easy || connectedHost != target.host || connectedPort != target.port || connectedSecure != target.secure)
        return false;
    curl_socket_t fd = CURL_SOCKET_BAD;
    curl_easy_getinfo(easy.get(), CURLINFO_ACTIVESOCKET, &fd);
    if (fd == CURL_SOCKET_BAD)
        return false;
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Opens a TCP connection over IPv4 through libcurl, which resolves the name,
// bounds the attempt and, for https, makes the TLS handshake. Returns the
// failure text, empty on success.
QString LobbyClient::Impl::connect(const Target &target)
{
    easy.reset(curl_easy_init());
    CURL *e = easy.get();
    const QByteArray url = QStringLiteral("%1://%2:%3/").arg(target.scheme(), target.host).arg(target.port).toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Owner tokens cross the wire: a lobby over TLS must prove who it is, and
    // there is deliberately no way to switch that off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_PROXY, ""); // never a proxy, whatever http_proxy says
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connect.count()));
    const CURLcode code = curl_easy_perform(e);
    if (code == CURLE_OK) {
        connectedHost = target.host;
        connectedPort = target.port;
        connectedSecure = target.secure;
        return QString();
    }
    long osError = 0;
    curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osError);
    easy.reset();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return socketError(11001, "Host not found.");
    case CURLE_OPERATION_TIMEDOUT:
        return socketErrorFromErrno(ETIMEDOUT);
    default:
        break;
    }
    if (osError != 0)
        return socketErrorFromErrno(int(osError));
    return QString::fromUtf8(curl_easy_strerror(code));
}

QByteArray LobbyClient::Impl::requestBytes(const Target &target) const
{
    QByteArray request = "GET " + target.path + " HTTP/1.0\r\n"
                         "Connection: keep-alive\r\n"
                         "Content-Type: text/html\r\n"
                         "Proxy-Connection: CLOSE\r\n"
                         "Host: " + target.hostHeader() + "\r\n"
                         "Accept: text/html, */*\r\n"
                         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    const QList<QNetworkCookie> stored = cookies.cookiesForUrl(target.url());
    if (!stored.isEmpty()) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : stored)
            pairs << cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        request += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    return request + "\r\n";
}

QByteArray LobbyClient::LobbyGet(const QString &url)
{
    const Target target = Target::of(url);
    if (!target.valid) {
        LobbyDisconnect();
        throw LobbyError(QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)));
    }
    if (!d->reusable(target)) {
        LobbyDisconnect();
        const QString failure = d->connect(target);
        if (!failure.isEmpty())
            throw LobbyError(failure);
    }
    CURL *e = d->easy.get();
    curl_socket_t fd = CURL_SOCKET_BAD;
    curl_easy_getinfo(e, CURLINFO_ACTIVESOCKET, &fd);

    const auto failWith = [this](const QString &message) {
        LobbyDisconnect();
        throw LobbyError(message);
    };

    const QByteArray request = d->requestBytes(target);
    qsizetype sent = 0;
    while (sent < request.size()) {
        size_t n = 0;
        const CURLcode code = curl_easy_send(e, request.constData() + sent, size_t(request.size() - sent), &n);
        if (code == CURLE_AGAIN) {
            if (!waitFor(fd, POLLOUT, d->timeouts.read))
                failWith(QStringLiteral("Read Timeout"));
            continue;
        }
        if (code != CURLE_OK)
            failWith(socketErrorFromErrno(ECONNRESET));
        sent += qsizetype(n);
    }

    HttpReplyReader reader;
    char buffer[16384];
    while (!reader.isFinished()) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(e, buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN) {
            const auto wait = reader.isDrainingRefusedReply() ? std::min(RefusedBodyWait, d->timeouts.read)
                                                              : d->timeouts.read;
            if (!waitFor(fd, POLLIN, wait))
                failWith(QStringLiteral("Read Timeout"));
            continue;
        }
        if (code != CURLE_OK)
            failWith(socketErrorFromErrno(ECONNRESET));
        if (n == 0)
            reader.closed();
        else
            reader.feed(QByteArrayView(buffer, qsizetype(n)));
    }

    QList<QNetworkCookie> received;
    for (const QByteArray &header : reader.cookieHeaders())
        received << QNetworkCookie::parseCookies(header);
    if (!received.isEmpty())
        d->cookies.setCookiesFromUrl(received, target.url());

    if (const std::optional<QString> failure = reader.failure())
        failWith(*failure);
    if (!reader.keepsConnection())
        LobbyDisconnect();
    return reader.body();
}

void LobbyClient::LobbyDisconnect()
{
    d->easy.reset();
    d->connectedHost.clear();
    d->connectedPort = 0;
}

bool LobbyClient::isConnected() const
{
    return d->easy != nullptr;
}
