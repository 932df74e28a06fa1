#include "lobby/LobbyClient.h"

#include <deque>
#include <map>
#include <mutex>

#include <curl/curl.h>

#include <QFile>
#include <QNetworkCookie>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyCookieJar.h"
#include "lobby/SocketState.h"

namespace {

// The body of a refused reply is read only to be dropped; a lobby that stops
// sending it holds the request no longer than this.
constexpr std::chrono::milliseconds RefusedBodyWait { 2000 };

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

// Failures the client finds itself, under the Windows Sockets numbers the
// lobby's players know.
LobbyFailure socketFailure(int windowsNumber)
{
    return LobbyFailure { LobbyFailure::Kind::Socket, windowsNumber, {} };
}
constexpr int ConnectionTimedOut = 10060;
constexpr int ConnectionReset = 10054;

LobbyFailure failureOf(LobbyFailure::Kind kind)
{
    return LobbyFailure { kind, 0, {} };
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
        return QUrl(
            QStringLiteral("%1://%2:%3").arg(scheme(), host).arg(port) + QString::fromUtf8(path));
    }
};

// A notifier may be the sender of the signal being handled: switch it off at
// once, delete it once control is back in the event loop.
void retire(std::unique_ptr<QSocketNotifier> &notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

} // namespace

struct LobbyClient::Impl
{
    struct Job
    {
        QString url;
        QPointer<QObject> context;
        Handler handler;
        bool closeMarker = false;
    };
    struct CurlSocket
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    LobbyClient *q;
    LobbyTimeouts timeouts;
    std::shared_ptr<LobbyCookieJar> cookies; // shared with the own lane
    std::unique_ptr<LobbyClient> ownLane; // made when first needed
    CURLM *multi = nullptr;
    std::map<curl_socket_t, CurlSocket> curlSockets;
    QTimer curlTimer;

    std::deque<Job> queue;
    std::optional<Job> current;
    bool startScheduled = false;
    bool busy = false;

    // The running exchange.
    Target target;
    QByteArray request;
    qsizetype sent = 0;
    std::unique_ptr<HttpReplyReader> reader;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    QTimer readTimer;
    QTimer deadlineTimer;

    // The connection: a CONNECT_ONLY transfer that stays in the multi handle
    // for as long as the connection is used.
    EasyHandle easy;
    bool connected = false;
    QString connectedHost;
    int connectedPort = 0;
    bool connectedSecure = false;
    QByteArray caFile; // empty: the system's certificate store

    explicit Impl(LobbyClient *client)
        : q(client)
    { }

    void init(LobbyTimeouts timeouts, QByteArray caFile, std::shared_ptr<LobbyCookieJar> cookies);
    LobbyClient &lane();
    void reportIdleIfDone();
    void scheduleNext();
    void startNext();
    void start();
    bool reusable() const;
    void beginConnecting();
    void connectDone(CURLcode code);
    void beginSending();
    void trySend();
    void tryReceive();
    void armReadTimer();
    void completeReply();
    void fail(const LobbyFailure &failure);
    void finish(const LobbyResult &result);
    void stopExchange();
    void dropConnection();
    curl_socket_t socket() const;
    QByteArray requestBytes() const;

    void curlSocketChanged(curl_socket_t s, int what);
    void curlAction(curl_socket_t s, int events);
    void readMultiInfo();
    static int onCurlSocket(CURL *, curl_socket_t s, int what, void *user, void *);
    static int onCurlTimer(CURLM *, long timeoutMs, void *user);
};

int LobbyClient::Impl::onCurlSocket(CURL *, curl_socket_t s, int what, void *user, void *)
{
    static_cast<Impl *>(user)->curlSocketChanged(s, what);
    return 0;
}

int LobbyClient::Impl::onCurlTimer(CURLM *, long timeoutMs, void *user)
{
    auto *d = static_cast<Impl *>(user);
    if (timeoutMs < 0)
        d->curlTimer.stop();
    else
        d->curlTimer.start(int(timeoutMs)); // never call libcurl from inside its callback
    return 0;
}

LobbyClient::LobbyClient(LobbyTimeouts timeouts, QObject *parent)
    : LobbyClient(timeouts, QString(), parent)
{ }

LobbyClient::LobbyClient(LobbyTimeouts timeouts, const QString &testCaFile, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this))
{
    d->init(timeouts, QFile::encodeName(testCaFile), std::make_shared<LobbyCookieJar>());
}

LobbyClient::LobbyClient(LobbyClient &sharedWith)
    : QObject(nullptr)
    , d(std::make_unique<Impl>(this))
{
    d->init(sharedWith.d->timeouts, sharedWith.d->caFile, sharedWith.d->cookies);
}

void LobbyClient::Impl::init(
    LobbyTimeouts settings, QByteArray ca, std::shared_ptr<LobbyCookieJar> jar)
{
    ensureCurlInitialised();
    timeouts = settings;
    caFile = std::move(ca);
    cookies = std::move(jar);
    multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, Impl::onCurlSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, Impl::onCurlTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curlTimer.setSingleShot(true);
    QObject::connect(
        &curlTimer, &QTimer::timeout, q, [this] { curlAction(CURL_SOCKET_TIMEOUT, 0); });
    readTimer.setSingleShot(true);
    QObject::connect(&readTimer, &QTimer::timeout, q,
        [this] { fail(failureOf(LobbyFailure::Kind::ReadTimeout)); });
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, q,
        [this] { fail(failureOf(LobbyFailure::Kind::TooSlow)); });
}

LobbyClient &LobbyClient::Impl::lane()
{
    if (!ownLane) {
        ownLane.reset(new LobbyClient(*q));
        QObject::connect(ownLane.get(), &LobbyClient::idle, q, [this] { reportIdleIfDone(); });
    }
    return *ownLane;
}

LobbyClient::~LobbyClient()
{
    d->ownLane.reset();
    d->queue.clear();
    d->current.reset();
    d->stopExchange();
    d->dropConnection();
    for (auto &[fd, notifiers] : d->curlSockets) {
        retire(notifiers.read);
        retire(notifiers.write);
    }
    curl_multi_cleanup(d->multi);
}

void LobbyClient::get(const QString &url, QObject *context, Handler handler, Lane lane)
{
    if (lane == Lane::Own) {
        LobbyClient &own = d->lane();
        own.get(url, context, std::move(handler));
        // Kept open, the connection would only wait for the next keep-alive.
        own.closeConnection();
        return;
    }
    d->queue.push_back({ url, context, std::move(handler), false });
    d->busy = true;
    d->scheduleNext();
}

void LobbyClient::closeConnection()
{
    if (!isBusy()) {
        d->dropConnection();
        return;
    }
    d->queue.push_back({ QString(), nullptr, {}, true });
}

void LobbyClient::cancel(QObject *context)
{
    if (d->ownLane)
        d->ownLane->cancel(context);
    std::erase_if(d->queue,
        [context](const Impl::Job &job) { return !job.closeMarker && job.context == context; });
    if (d->current && d->current->context == context) {
        d->current.reset();
        d->stopExchange();
        d->dropConnection();
        d->scheduleNext();
    }
}

bool LobbyClient::isBusy() const
{
    return d->current.has_value() || !d->queue.empty() || (d->ownLane && d->ownLane->isBusy());
}

int LobbyClient::sharedQueuePosition(const QObject *context) const
{
    int ahead = 0;
    if (d->current) {
        if (d->current->context == context)
            return 0;
        ++ahead;
    }
    for (const Impl::Job &job : d->queue) {
        if (job.closeMarker)
            continue;
        if (job.context == context)
            return ahead;
        ++ahead;
    }
    return -1;
}

// idle() means both lanes are done.
void LobbyClient::Impl::reportIdleIfDone()
{
    if (!busy && !q->isBusy())
        emit q->idle();
}

bool LobbyClient::isConnected() const
{
    return d->connected && !d->current;
}

void LobbyClient::Impl::scheduleNext()
{
    if (startScheduled)
        return;
    startScheduled = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            startScheduled = false;
            startNext();
        },
        Qt::QueuedConnection);
}

void LobbyClient::Impl::startNext()
{
    if (current)
        return;
    while (!queue.empty()) {
        Job job = std::move(queue.front());
        queue.pop_front();
        if (job.closeMarker) {
            dropConnection();
            continue;
        }
        if (!job.context)
            continue; // its owner is gone
        current = std::move(job);
        start();
        return;
    }
    if (busy) {
        busy = false;
        reportIdleIfDone();
    }
}

void LobbyClient::Impl::start()
{
    target = Target::of(current->url);
    reader = std::make_unique<HttpReplyReader>();
    deadlineTimer.start(timeouts.total);
    if (!target.valid) {
        fail({ LobbyFailure::Kind::Transport, 0,
            QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)) });
        return;
    }
    if (reusable()) {
        beginSending();
        return;
    }
    dropConnection();
    beginConnecting();
}

curl_socket_t LobbyClient::Impl::socket() const
{
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (easy)
        curl_easy_getinfo(easy.get(), CURLINFO_ACTIVESOCKET, &fd);
    return fd;
}

// A kept connection serves the next request only while it leads to the same
// host and port and the lobby has not closed it meanwhile.
bool LobbyClient::Impl::reusable() const
{
    if (!connected || connectedHost != target.host || connectedPort != target.port
        || connectedSecure != target.secure)
        return false;
    const curl_socket_t fd = socket();
    if (fd == CURL_SOCKET_BAD)
        return false;
    return connectionIsIdle(qintptr(fd));
}

// libcurl resolves the name, connects over IPv4, bounds the attempt and, for
// https, makes the TLS handshake.
void LobbyClient::Impl::beginConnecting()
{
    easy.reset(curl_easy_init());
    CURL *e = easy.get();
    const QByteArray url
        = QStringLiteral("%1://%2:%3/").arg(target.scheme(), target.host).arg(target.port).toUtf8();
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
    curl_multi_add_handle(multi, e);
}

void LobbyClient::Impl::connectDone(CURLcode code)
{
    if (code == CURLE_OK) {
        connected = true;
        connectedHost = target.host;
        connectedPort = target.port;
        connectedSecure = target.secure;
        beginSending();
        return;
    }
    long osError = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &osError);
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        fail(LobbyFailure { LobbyFailure::Kind::HostNotFound, 11001, {} });
    else if (code == CURLE_OPERATION_TIMEDOUT)
        fail(socketFailure(ConnectionTimedOut));
    else if (osError != 0)
        fail(windowsSocketFailure(osError));
    else
        fail({ LobbyFailure::Kind::Transport, 0, QString::fromUtf8(curl_easy_strerror(code)) });
}

void LobbyClient::Impl::beginSending()
{
    const curl_socket_t fd = socket();
    // libcurl has let go of the socket; make sure none of its notifiers is left on.
    if (auto found = curlSockets.find(fd); found != curlSockets.end()) {
        retire(found->second.read);
        retire(found->second.write);
        curlSockets.erase(found);
    }
    readable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    writable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
    readable->setEnabled(false);
    writable->setEnabled(false);
    QObject::connect(readable.get(), &QSocketNotifier::activated, q, [this] { tryReceive(); });
    QObject::connect(writable.get(), &QSocketNotifier::activated, q, [this] { trySend(); });
    request = requestBytes();
    sent = 0;
    armReadTimer();
    trySend();
}

void LobbyClient::Impl::trySend()
{
    while (sent < request.size()) {
        size_t n = 0;
        const CURLcode code = curl_easy_send(
            easy.get(), request.constData() + sent, size_t(request.size() - sent), &n);
        if (code == CURLE_AGAIN) {
            writable->setEnabled(true);
            return;
        }
        if (code != CURLE_OK) {
            fail(socketFailure(ConnectionReset));
            return;
        }
        sent += qsizetype(n);
    }
    writable->setEnabled(false);
    readable->setEnabled(true);
    armReadTimer();
    tryReceive();
}

void LobbyClient::Impl::tryReceive()
{
    char buffer[16384];
    while (current && !reader->isFinished()) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(easy.get(), buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN)
            return;
        if (code != CURLE_OK) {
            fail(socketFailure(ConnectionReset));
            return;
        }
        if (n == 0)
            reader->closed();
        else
            reader->feed(QByteArrayView(buffer, qsizetype(n)));
        armReadTimer();
    }
    if (current)
        completeReply();
}

// Each wait for data has its bound; a refused reply's body gets a short one.
void LobbyClient::Impl::armReadTimer()
{
    const auto wait = reader && reader->isDrainingRefusedReply()
        ? std::min(RefusedBodyWait, timeouts.read)
        : timeouts.read;
    readTimer.start(wait);
}

void LobbyClient::Impl::completeReply()
{
    if (!cookies->storeFromReply(reader->cookieHeaders(), target.url())) {
        fail(failureOf(LobbyFailure::Kind::TooManyCookies));
        return;
    }
    if (const std::optional<LobbyFailure> failure = reader->failure()) {
        fail(*failure);
        return;
    }
    const bool keep = reader->keepsConnection();
    LobbyResult result { reader->body(), std::nullopt };
    stopExchange();
    if (!keep)
        dropConnection();
    finish(result);
}

void LobbyClient::Impl::fail(const LobbyFailure &failure)
{
    stopExchange();
    dropConnection();
    finish(LobbyResult { QByteArray(), failure });
}

void LobbyClient::Impl::finish(const LobbyResult &result)
{
    std::optional<Job> job = std::exchange(current, std::nullopt);
    scheduleNext();
    if (job && job->context && job->handler)
        job->handler(result);
}

void LobbyClient::Impl::stopExchange()
{
    readTimer.stop();
    deadlineTimer.stop();
    retire(readable);
    retire(writable);
    reader.reset();
}

void LobbyClient::Impl::dropConnection()
{
    retire(readable);
    retire(writable);
    if (easy) {
        curl_multi_remove_handle(multi, easy.get());
        easy.reset();
    }
    connected = false;
    connectedHost.clear();
    connectedPort = 0;
}

QByteArray LobbyClient::Impl::requestBytes() const
{
    QByteArray bytes = "GET " + target.path
        + " HTTP/1.0\r\n"
          "Connection: keep-alive\r\n"
          "Content-Type: text/html\r\n"
          "Proxy-Connection: CLOSE\r\n"
          "Host: "
        + target.hostHeader()
        + "\r\n"
          "Accept: text/html, */*\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    const QList<QNetworkCookie> stored = cookies->cookiesForUrl(target.url());
    if (!stored.isEmpty()) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : stored)
            pairs << cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        bytes += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    return bytes + "\r\n";
}

void LobbyClient::Impl::curlSocketChanged(curl_socket_t s, int what)
{
    if (what == CURL_POLL_REMOVE) {
        if (auto found = curlSockets.find(s); found != curlSockets.end()) {
            retire(found->second.read);
            retire(found->second.write);
            curlSockets.erase(found);
        }
        return;
    }
    CurlSocket &entry = curlSockets[s];
    const auto ensure
        = [&](std::unique_ptr<QSocketNotifier> &notifier, QSocketNotifier::Type type, int event) {
              if (!notifier) {
                  notifier = std::make_unique<QSocketNotifier>(qintptr(s), type);
                  QObject::connect(notifier.get(), &QSocketNotifier::activated, q,
                      [this, s, event] { curlAction(s, event); });
              }
          };
    ensure(entry.read, QSocketNotifier::Read, CURL_CSELECT_IN);
    ensure(entry.write, QSocketNotifier::Write, CURL_CSELECT_OUT);
    entry.read->setEnabled(what & CURL_POLL_IN);
    entry.write->setEnabled(what & CURL_POLL_OUT);
}

void LobbyClient::Impl::curlAction(curl_socket_t s, int events)
{
    int running = 0;
    curl_multi_socket_action(multi, s, events, &running);
    readMultiInfo();
}

void LobbyClient::Impl::readMultiInfo()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && easy && message->easy_handle == easy.get() && current
            && !connected)
            connectDone(message->data.result);
    }
}
