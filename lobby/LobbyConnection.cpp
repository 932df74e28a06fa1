/*
 * Runs one request at a time over a socket that libcurl only opens. CurlMultiSocket reports the
 * end of connecting to finished(), and the request and reply then move through curl_easy_send and
 * curl_easy_recv on this class's own notifiers. Every exchange ends in completeReply() or fail(),
 * which clear the exchange state through stopExchange() and then hand the result to finish().
 * finish() runs the stored handler exactly once. A kept connection is reused by the next exchange
 * only if reusable() still accepts it.
 */
#include "lobby/LobbyConnection.h"

#include <algorithm>

#include "lobby/LobbyCookieJar.h"
#include "lobby/RetiredNotifier.h"
#include "lobby/SocketFailure.h"
#include "lobby/SocketState.h"

namespace {

// The body of a refused reply is read only to be dropped; a lobby that stops
// sending it holds the request no longer than this.
constexpr std::chrono::milliseconds RefusedBodyWait { 2000 };

// A failure with no code and no detail, used for the kinds raised by the timers or by the cookie
// cap.
LobbyFailure failureOf(LobbyFailure::Kind kind)
{
    return LobbyFailure { kind, 0, {} };
}

// A Transport failure that carries libcurl's own text for the code.
LobbyFailure curlFailure(CURLcode code)
{
    return LobbyFailure { LobbyFailure::Kind::Transport, 0,
        QString::fromUtf8(curl_easy_strerror(code)) };
}

} // namespace

LobbyConnection::LobbyConnection(
    LobbyTimeouts timeouts, QByteArray caFile, LobbyCookieJar &cookies, QObject *parent)
    : QObject(parent)
    , m_timeouts(timeouts)
    , m_caFile(std::move(caFile))
    , m_cookies(cookies)
    , m_curl([this](CURL *easy, CURLcode result) { finished(easy, result); })
{
    // The read timer is restarted on every arrival of data. The deadline timer starts once per
    // exchange and spans connecting, sending and receiving.
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this,
        [this] { fail(failureOf(LobbyFailure::Kind::ReadTimeout)); });
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this,
        [this] { fail(failureOf(LobbyFailure::Kind::TooSlow)); });
}

LobbyConnection::~LobbyConnection()
{
    // The handler is dropped first, so tearing down never runs it.
    m_done = {};
    stopExchange();
    close();
}

void LobbyConnection::exchange(const QString &url, LobbyHandler done)
{
    m_done = std::move(done);
    m_target = LobbyTarget::of(url);
    m_reader = std::make_unique<HttpReplyReader>();
    // The deadline starts before any check, and fail() stops it again. An address that is not
    // valid fails within this call, so `done` runs before exchange() returns.
    m_deadlineTimer.start(m_timeouts.total);
    if (!m_target.valid) {
        fail(curlFailure(CURLE_UNSUPPORTED_PROTOCOL));
        return;
    }
    if (reusable()) {
        beginSending();
        return;
    }
    // Drops a kept connection that leads to another server or that the lobby has closed, before a
    // new one is opened.
    close();
    beginConnecting();
}

void LobbyConnection::abort()
{
    m_done = {};
    stopExchange();
    close();
}

void LobbyConnection::close()
{
    retire(m_readable);
    retire(m_writable);
    if (m_easy) {
        // The transfer stays in the multi handle while the connection is in use, so it is taken
        // out before the easy handle is freed.
        m_curl.remove(m_easy.get());
        m_easy.reset();
    }
    m_connected = false;
    m_connectedTo = {};
}

curl_socket_t LobbyConnection::socket() const
{
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (m_easy)
        curl_easy_getinfo(m_easy.get(), CURLINFO_ACTIVESOCKET, &fd);
    return fd;
}

// A kept connection serves the next request only while it leads to the same
// host and port and the lobby has not closed it meanwhile.
bool LobbyConnection::reusable() const
{
    if (!m_connected || !m_connectedTo.sameServer(m_target))
        return false;
    const curl_socket_t fd = socket();
    // Even with the same server, the socket must still be known and connectionIsIdle() must accept
    // it.
    return fd != CURL_SOCKET_BAD && connectionIsIdle(qintptr(fd));
}

// libcurl resolves the name, connects over IPv4, bounds the attempt and, for
// https, makes the TLS handshake.
void LobbyConnection::beginConnecting()
{
    m_easy.reset(curl_easy_init());
    CURL *e = m_easy.get();
    const QByteArray url = m_target.serverUrl();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    // With CONNECT_ONLY, libcurl stops after connecting (and after the TLS handshake for https),
    // which leaves the socket to curl_easy_send and curl_easy_recv.
    curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Owner tokens cross the wire: a lobby over TLS must prove who it is, and
    // there is deliberately no way to switch that off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, m_caFile.constData());
        // The default directory store is cleared as well, so only the given file is trusted.
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_PROXY, ""); // never a proxy, whatever http_proxy says
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connect.count()));
    m_curl.add(e);
}

void LobbyConnection::finished(CURL *easy, CURLcode result)
{
    // CurlMultiSocket reports every transfer it ends. Only this connection's own handle counts,
    // and only while an exchange is still connecting; a result that arrives after abort() is
    // ignored.
    if (m_easy && easy == m_easy.get() && isExchanging() && !m_connected)
        connectDone(result);
}

void LobbyConnection::connectDone(CURLcode code)
{
    if (code == CURLE_OK) {
        m_connected = true;
        m_connectedTo = m_target;
        beginSending();
        return;
    }
    long osError = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &osError);
    // The checks run in order: a failed look-up, then libcurl's connect time-out, then any OS
    // error number, and only then libcurl's own text.
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        fail(LobbyFailure { LobbyFailure::Kind::HostNotFound, WsaHostNotFound, {} });
    else if (code == CURLE_OPERATION_TIMEDOUT)
        fail(socketFailure(WsaConnectionTimedOut));
    else if (osError != 0)
        fail(windowsSocketFailure(osError));
    else
        fail(curlFailure(code));
}

void LobbyConnection::beginSending()
{
    const curl_socket_t fd = socket();
    // libcurl has let go of the socket; make sure none of its notifiers is left on.
    m_curl.release(fd);
    // Both notifiers start disabled. trySend() turns on writing only when the socket would block,
    // and switches to reading once every byte is out.
    m_readable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    m_writable = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    connect(m_readable.get(), &QSocketNotifier::activated, this, [this] { tryReceive(); });
    connect(m_writable.get(), &QSocketNotifier::activated, this, [this] { trySend(); });
    // The request is rebuilt on every exchange, so the Cookie header reflects what the jar holds
    // now.
    m_request = m_target.requestBytes(m_cookies.cookiesForUrl(m_target.url()));
    m_sent = 0;
    // Armed before sending, so a send that never makes progress is bounded too.
    armReadTimer();
    trySend();
}

void LobbyConnection::trySend()
{
    // Partial sends move m_sent forward. For example, 200 of 300 bytes are sent, then CURLE_AGAIN
    // arrives: the write notifier resumes at offset 200.
    while (m_sent < m_request.size()) {
        size_t n = 0;
        const CURLcode code = curl_easy_send(
            m_easy.get(), m_request.constData() + m_sent, size_t(m_request.size() - m_sent), &n);
        if (code == CURLE_AGAIN) {
            m_writable->setEnabled(true);
            return;
        }
        if (code != CURLE_OK) {
            // Any other send error is reported as a reset connection.
            fail(socketFailure(WsaConnectionReset));
            return;
        }
        m_sent += qsizetype(n);
    }
    m_writable->setEnabled(false);
    m_readable->setEnabled(true);
    armReadTimer();
    // Bytes may already be waiting, so reading starts at once rather than waiting for the
    // notifier.
    tryReceive();
}

void LobbyConnection::tryReceive()
{
    char buffer[16384];
    while (isExchanging() && !m_reader->isFinished()) {
        size_t n = 0;
        const CURLcode code = curl_easy_recv(m_easy.get(), buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN)
            return;
        if (code != CURLE_OK) {
            fail(socketFailure(WsaConnectionReset));
            return;
        }
        // A read of zero bytes means the lobby closed. The reader decides whether the reply was
        // complete.
        if (n == 0)
            m_reader->closed();
        else
            m_reader->feed(QByteArrayView(buffer, qsizetype(n)));
        // Checked after each arrival, so a reply that turns out to be refused gets the short wait
        // from then on.
        armReadTimer();
    }
    // The loop also ends when a read failure has ended the exchange; only a finished reader leads
    // to completeReply().
    if (isExchanging())
        completeReply();
}

// Each wait for data has its bound; a refused reply's body gets a short one.
void LobbyConnection::armReadTimer()
{
    // With read at 10000 ms, a refused body waits 2000 ms; with read at 1000 ms, it waits 1000 ms.
    const auto wait = m_reader && m_reader->isDrainingRefusedReply()
        ? std::min(RefusedBodyWait, m_timeouts.read)
        : m_timeouts.read;
    m_readTimer.start(wait);
}

void LobbyConnection::completeReply()
{
    // Cookies are stored before the status is checked, so a refused reply whose header block ended
    // still sets them. Going over a cap fails even a good reply.
    if (!m_cookies.storeFromReply(m_reader->cookieHeaders(), m_target.url())) {
        fail(failureOf(LobbyFailure::Kind::TooManyCookies));
        return;
    }
    if (const std::optional<LobbyFailure> failure = m_reader->failure()) {
        fail(*failure);
        return;
    }
    // Both values are taken before stopExchange(), because it destroys the reader.
    const bool keep = m_reader->keepsConnection();
    LobbyResult result { m_reader->body(), std::nullopt };
    stopExchange();
    // The connection is closed before `done` runs, so a handler that starts the next exchange
    // finds the final state.
    if (!keep)
        close();
    finish(result);
}

void LobbyConnection::fail(const LobbyFailure &failure)
{
    stopExchange();
    close();
    finish(LobbyResult { QByteArray(), failure });
}

void LobbyConnection::finish(const LobbyResult &result)
{
    // The handler is cleared before it is called. Inside it, isExchanging() is false and a new
    // exchange may start, and it can never run twice.
    if (LobbyHandler done = std::exchange(m_done, {}))
        done(result);
}

void LobbyConnection::stopExchange()
{
    m_readTimer.stop();
    m_deadlineTimer.stop();
    retire(m_readable);
    retire(m_writable);
    m_reader.reset();
}
