/*
 * Drives libcurl's multi interface from the Qt event loop. libcurl reports through onSocket which
 * sockets to watch and through onTimer when to wake. These become QSocketNotifiers and one
 * single-shot QTimer. Each firing calls act, which passes the event to curl_multi_socket_action
 * and reports every finished transfer to the owner's callback. The object itself is libcurl's
 * callback data, so the static callbacks reach this instance.
 */
#include "lobby/CurlMultiSocket.h"

#include <mutex>

#include <QPointer>

#include "lobby/RetiredNotifier.h"

namespace {

void ensureCurlInitialised()
{
    static std::once_flag once;
    // call_once makes the global setup run exactly once, on whichever thread first builds a
    // client.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlMultiSocket::CurlMultiSocket(Finished finished, QObject *parent)
    : QObject(parent)
    , m_finished(std::move(finished))
{
    ensureCurlInitialised();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiSocket::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiSocket::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells libcurl that its timer, not a socket, woke it.
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMultiSocket::~CurlMultiSocket()
{
    for (auto &[socket, watch] : m_watches) {
        retire(watch.read);
        retire(watch.write);
    }
    curl_multi_cleanup(m_multi);
}

void CurlMultiSocket::add(CURL *easy)
{
    curl_multi_add_handle(m_multi, easy);
}

void CurlMultiSocket::remove(CURL *easy)
{
    curl_multi_remove_handle(m_multi, easy);
}

void CurlMultiSocket::release(curl_socket_t socket)
{
    watch(socket, CURL_POLL_REMOVE);
}

int CurlMultiSocket::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMultiSocket *>(self)->watch(socket, what);
    return 0;
}

int CurlMultiSocket::onTimer(CURLM *, long timeoutMs, void *self)
{
    QTimer &timer = static_cast<CurlMultiSocket *>(self)->m_timer;
    // A negative timeout means that libcurl wants no timer at all.
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(timeoutMs)); // never call libcurl from inside its callback
    return 0;
}

void CurlMultiSocket::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        if (auto found = m_watches.find(socket); found != m_watches.end()) {
            retire(found->second.read);
            retire(found->second.write);
            m_watches.erase(found);
        }
        return;
    }
    // operator[] adds an entry the first time a socket is seen. Both notifiers are made once and
    // are afterwards only switched: CURL_POLL_IN enables read and disables write, and
    // CURL_POLL_INOUT enables both.
    Watch &entry = m_watches[socket];
    const auto ensure
        = [&](std::unique_ptr<QSocketNotifier> &notifier, QSocketNotifier::Type type, int event) {
              if (!notifier) {
                  notifier = std::make_unique<QSocketNotifier>(qintptr(socket), type);
                  connect(notifier.get(), &QSocketNotifier::activated, this,
                      [this, socket, event] { act(socket, event); });
              }
          };
    ensure(entry.read, QSocketNotifier::Read, CURL_CSELECT_IN);
    ensure(entry.write, QSocketNotifier::Write, CURL_CSELECT_OUT);
    entry.read->setEnabled(what & CURL_POLL_IN);
    entry.write->setEnabled(what & CURL_POLL_OUT);
}

void CurlMultiSocket::act(curl_socket_t socket, int events)
{
    int running = 0;
    // libcurl may call onSocket and onTimer during this call, changing m_watches and the timer.
    curl_multi_socket_action(m_multi, socket, events, &running);
    // The owner told of an end may go on to end the whole client.
    const QPointer<CurlMultiSocket> alive(this);
    int left = 0;
    // curl_multi_info_read returns null once its queue is empty, and only done messages are
    // reported. When the callback has destroyed this object, the loop stops before m_multi is
    // touched again.
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        m_finished(message->easy_handle, message->data.result);
        if (!alive)
            return;
    }
}
