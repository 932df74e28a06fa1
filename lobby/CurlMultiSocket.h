#pragma once

#include <functional>
#include <map>
#include <memory>

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

// libcurl's multi-socket interface on the event loop of the thread it lives
// in, as libcurl's multi-event example keeps it: every socket libcurl asks to
// watch gets a read and a write QSocketNotifier, its timer is a QTimer, and a
// transfer that ends is reported to `finished`. Nothing else: what a transfer
// does is its owner's business.
class CurlMultiSocket final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlMultiSocket)

public:
    using Finished = std::function<void(CURL *easy, CURLcode result)>;

    explicit CurlMultiSocket(Finished finished, QObject *parent = nullptr);
    ~CurlMultiSocket() override;

    // Starts a transfer; its end is reported to `finished`, never inside this call.
    void add(CURL *easy);
    // Takes a transfer out, ended or not; `finished` is not called for it.
    void remove(CURL *easy);
    // Stops watching a socket that libcurl has handed over to its transfer's
    // owner (a CONNECT_ONLY transfer, once connected).
    void release(curl_socket_t socket);

private:
    struct Watch
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);

    CURLM *m_multi = nullptr;
    std::map<curl_socket_t, Watch> m_watches;
    QTimer m_timer;
    Finished m_finished;
};
