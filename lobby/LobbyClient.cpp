#include "LobbyClient.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct ShareDeleter
{
    void operator()(CURLSH *share) const { curl_share_cleanup(share); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using ShareHandle = std::unique_ptr<CURLSH, ShareDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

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

QString hostNotFound()
{
    return socketError(11001, "Host not found.");
}

int statusCodeOf(const QByteArray &statusLine)
{
    const QList<QByteArray> words = statusLine.split(' ');
    if (words.size() < 2)
        return -1;
    bool ok = false;
    const int code = words.at(1).toInt(&ok);
    return ok ? code : -1;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// What one exchange has seen so far; filled by libcurl's callbacks.
struct Exchange
{
    LobbyTimeouts timeouts;
    QByteArray statusLine;
    int status = -1;
    bool expectStatusLine = true;
    bool headersComplete = false;
    bool keepAlive = false;
    bool hasLocation = false;
    bool requestSent = false;
    Clock::time_point lastArrival = Clock::now();
    QByteArray body;
    QString failure; // set when a callback stops the transfer on purpose

    bool replyRefused() const { return !isSuccess(status) || hasLocation; }
};

size_t onHeaderLine(char *data, size_t size, size_t count, void *user)
{
    auto *x = static_cast<Exchange *>(user);
    const size_t length = size * count;
    x->lastArrival = Clock::now();
    QByteArray line(data, qsizetype(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.size() > LobbyClient::MaxLineLength) {
        x->failure = QStringLiteral("Max line length exceeded.");
        return 0;
    }
    if (x->expectStatusLine) {
        // A fresh status line, also after an interim "100 Continue".
        x->statusLine = line;
        x->status = statusCodeOf(line);
        x->expectStatusLine = false;
        x->headersComplete = false;
        x->keepAlive = false;
        x->hasLocation = false;
        return length;
    }
    if (line.isEmpty()) {
        x->headersComplete = true;
        x->expectStatusLine = x->status >= 100 && x->status <= 199;
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if ((name == "connection" || name == "proxy-connection") && value.toLower() == "keep-alive")
        x->keepAlive = true;
    else if (name == "location" && !value.isEmpty())
        x->hasLocation = true;
    return length;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *x = static_cast<Exchange *>(user);
    const size_t length = size * count;
    x->lastArrival = Clock::now();
    if (x->replyRefused()) {
        // Redirects are not followed and error pages are not shown: stop here.
        x->failure = QString::fromLatin1(x->statusLine);
        return 0;
    }
    if (x->body.size() + qsizetype(length) > LobbyClient::MaxReplyBytes) {
        x->failure = QStringLiteral("The lobby's reply is too large (over %1 MiB).")
                             .arg(LobbyClient::MaxReplyBytes / (1024 * 1024));
        return 0;
    }
    x->body.append(data, qsizetype(length));
    return length;
}

int onRequestReady(void *user, char *, char *, int, int)
{
    auto *x = static_cast<Exchange *>(user);
    x->requestSent = true;
    x->lastArrival = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// libcurl calls this at least once a second, also while nothing arrives.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *x = static_cast<Exchange *>(user);
    if (x->requestSent && Clock::now() - x->lastArrival > x->timeouts.read) {
        x->failure = QStringLiteral("Read Timeout");
        return 1;
    }
    return 0;
}

// The request target's two fixed rewrites: backslashes become slashes and
// nothing from a '#' on is sent.
QString requestAddress(const QString &url)
{
    QString address = url;
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash);
    return address;
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    return host;
}

} // namespace

struct LobbyClient::Impl
{
    LobbyTimeouts timeouts;
    QByteArray caFile; // empty: the system's store
    ShareHandle share;
    EasyHandle easy; // holds the open connection, if any
    bool keptOpen = false;

    EasyHandle newEasy() const;
    QString failureOf(CURLcode code, const Exchange &x) const;
};

LobbyClient::LobbyClient(LobbyTimeouts timeouts, const QString &testCaFile)
    : d(std::make_unique<Impl>())
{
    ensureCurlInitialised();
    d->timeouts = timeouts;
    d->caFile = QFile::encodeName(testCaFile);
    // Cookies live in the share, so they outlive a closed connection.
    d->share.reset(curl_share_init());
    curl_share_setopt(d->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

LobbyClient::~LobbyClient() = default;

EasyHandle LobbyClient::Impl::newEasy() const
{
    EasyHandle handle(curl_easy_init());
    CURL *e = handle.get();
    curl_easy_setopt(e, CURLOPT_SHARE, share.get());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // cookie engine on, memory only
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Owner tokens cross the wire: a lobby over TLS must prove who it is.
    // There is deliberately no way to switch this off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_PROXY, ""); // never a proxy, whatever http_proxy says
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connect.count()));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onRequestReady);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    return handle;
}

QString LobbyClient::Impl::failureOf(CURLcode code, const Exchange &x) const
{
    if (!x.failure.isEmpty())
        return x.failure;
    long osError = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &osError);

    if (!x.statusLine.isEmpty() && !x.headersComplete) {
        // The lobby closed the connection inside the header block.
        return isSuccess(x.status) ? QStringLiteral("Undefined situation")
                                   : QString::fromLatin1(x.statusLine);
    }
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return hostNotFound();
    case CURLE_OPERATION_TIMEDOUT:
        return x.requestSent ? QStringLiteral("Read Timeout") : socketErrorFromErrno(ETIMEDOUT);
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Connection Closed Gracefully.");
    case CURLE_OUT_OF_MEMORY:
        if (!x.headersComplete) // libcurl's own cap on one header line
            return QStringLiteral("Max line length exceeded.");
        break;
    default:
        break;
    }
    if (osError != 0)
        return socketErrorFromErrno(int(osError));
    if (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR)
        return socketErrorFromErrno(ECONNRESET);
    return QString::fromUtf8(curl_easy_strerror(code));
}

QByteArray LobbyClient::LobbyGet(const QString &url)
{
    const QString address = requestAddress(url);
    const QUrl parsed(address, QUrl::TolerantMode);

    if (!d->easy)
        d->easy = d->newEasy();
    CURL *e = d->easy.get();

    // The headers in the lobby's expected order. The empty "Host:" first
    // suppresses libcurl's own Host line, so ours keeps its place.
    const QByteArray headerLines[] = {
        "Host:",
        "Connection: keep-alive",
        "Content-Type: text/html",
        "Proxy-Connection: CLOSE",
        "Host: " + hostHeader(parsed),
        "Accept: text/html, */*",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
    };
    curl_slist *raw = nullptr;
    for (const QByteArray &line : headerLines)
        raw = curl_slist_append(raw, line.constData());
    const HeaderList headers(raw);

    Exchange x;
    x.timeouts = d->timeouts;
    const QByteArray urlBytes = address.toUtf8();
    curl_easy_setopt(e, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &x);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &x);

    const CURLcode code = curl_easy_perform(e);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);

    // A body cut short of its announced length is returned as it came.
    const bool shortBody = code == CURLE_PARTIAL_FILE && x.headersComplete && x.failure.isEmpty();
    const bool headersCutOff = !x.statusLine.isEmpty() && !x.headersComplete;
    if ((code != CURLE_OK && !shortBody) || headersCutOff) {
        const QString message = d->failureOf(code, x);
        LobbyDisconnect();
        throw LobbyError(message);
    }
    if (x.replyRefused()) {
        LobbyDisconnect();
        throw LobbyError(QString::fromLatin1(x.statusLine));
    }
    d->keptOpen = x.keepAlive && !shortBody;
    if (!d->keptOpen)
        LobbyDisconnect();
    return x.body;
}

void LobbyClient::LobbyDisconnect()
{
    // Dropping the handle closes its connection; cookies stay in the share.
    d->easy.reset();
    d->keptOpen = false;
}

bool LobbyClient::isConnected() const
{
    return d->keptOpen;
}
