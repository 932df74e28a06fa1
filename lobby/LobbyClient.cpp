/*
 * Spreads requests over two LobbyQueue lanes that share one cookie jar. The shared lane keeps its
 * connection between requests. After each request on the own lane, a close is queued, so that
 * lane's connection ends with the request. Cancelling and the busy check cover both lanes, and
 * idle() fires only when a lane's drained signal finds both lanes idle.
 */
#include "lobby/LobbyClient.h"

#include <QFile>

#include "lobby/LobbyCookieJar.h"
#include "lobby/LobbyQueue.h"

LobbyClient::LobbyClient(LobbyTimeouts timeouts, QObject *parent)
    : LobbyClient(timeouts, QString(), parent)
{ }

// Members are built in declaration order, so the cookie jar exists before either queue takes a
// reference to it.
LobbyClient::LobbyClient(LobbyTimeouts timeouts, const QString &testCaFile, QObject *parent)
    : QObject(parent)
    , m_cookies(std::make_unique<LobbyCookieJar>())
    , m_shared(std::make_unique<LobbyQueue>(timeouts, QFile::encodeName(testCaFile), *m_cookies))
    , m_own(std::make_unique<LobbyQueue>(timeouts, QFile::encodeName(testCaFile), *m_cookies))
{
    connect(m_shared.get(), &LobbyQueue::drained, this, &LobbyClient::laneDrained);
    connect(m_own.get(), &LobbyQueue::drained, this, &LobbyClient::laneDrained);
}

LobbyClient::~LobbyClient() = default;

void LobbyClient::get(const QString &url, QObject *context, Handler handler, Lane lane)
{
    if (lane == Lane::Own) {
        m_own->enqueue(url, context, std::move(handler));
        // Kept open, the connection would only wait for the next keep-alive.
        m_own->closeWhenDone();
        return;
    }
    m_shared->enqueue(url, context, std::move(handler));
}

void LobbyClient::closeConnection()
{
    m_shared->closeWhenDone();
}

void LobbyClient::cancel(QObject *context)
{
    // The same context may have requests in both lanes, so both are searched.
    m_own->cancel(context);
    m_shared->cancel(context);
}

bool LobbyClient::isBusy() const
{
    return m_shared->isBusy() || m_own->isBusy();
}

int LobbyClient::sharedQueuePosition(const QObject *context) const
{
    return m_shared->position(context);
}

bool LobbyClient::isConnected() const
{
    // Only the shared lane counts here, because the own lane closes its connection after every
    // request.
    return m_shared->keepsConnection();
}

// idle() means both lanes are done.
void LobbyClient::laneDrained()
{
    if (m_shared->isIdle() && m_own->isIdle())
        emit idle();
}
