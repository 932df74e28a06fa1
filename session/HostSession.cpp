#include "session/HostSession.h"

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "play/GameArguments.h"
#include "play/GameProcess.h"
#include "play/WineLaunch.h"

HostSession::HostSession(
    LobbyClient &lobby, QString baseUrl, PlayIntervals intervals, QObject *parent)
    : QObject(parent)
    , m_lobby(lobby)
    , m_baseUrl(std::move(baseUrl))
    , m_intervals(intervals)
{
    m_keepAlive.setSingleShot(true);
    m_keepAlive.setInterval(m_intervals.keepAlive);
    connect(&m_keepAlive, &QTimer::timeout, this, &HostSession::sendKeepAlive);
    connect(&m_game, &GameWatch::gameEnded, this, &HostSession::gameEnded);
}

HostSession::~HostSession()
{
    m_lobby.cancel(this);
}

void HostSession::host(const HostRequest &request)
{
    if (isBusy() || m_closing)
        return;
    // A Windows game with no Wine to start it is never offered to the lobby.
    if (wineNeeded(request.gamePath, request.wineCommand)) {
        emit error(FlowError::of(FlowError::Kind::WineNeeded));
        return;
    }
    m_request = request;
    if (!m_registration) {
        registerGame();
        return;
    }
    // The earlier game keeps running, no longer registered or watched.
    stopKeepAlive();
    m_game.drop();
    const LobbyReplyText::RegisteredGame held = *std::exchange(m_registration, std::nullopt);
    setState(State::Withdrawing);
    m_lobby.get(LobbyEndpoints::removeHost(m_baseUrl, held.gameId, held.token), this,
        [this](const LobbyResult &) {
            if (m_closing)
                finishClose();
            else
                registerGame();
        });
}

void HostSession::registerGame()
{
    setState(State::Registering);
    m_lobby.get(LobbyEndpoints::addGame(m_baseUrl, m_request.address, m_request.description,
                    !m_request.password.isEmpty()),
        this, [this](const LobbyResult &result) { registered(result); });
}

void HostSession::registered(const LobbyResult &result)
{
    if (m_closing) {
        // The window is gone: a game the lobby has just registered is
        // withdrawn at once and never started; nothing is shown.
        const QString reply = LobbyReplyText::text(result.body);
        if (result.succeeded() && !LobbyReplyText::isRefusal(reply))
            m_registration = LobbyReplyText::usableRegistration(reply);
        finishClose();
        return;
    }
    if (!result.succeeded()) {
        failAndIdle(FlowError::of(*result.failure));
        return;
    }
    const QString reply = LobbyReplyText::text(result.body);
    if (LobbyReplyText::isRefusal(reply)) {
        m_registration.reset();
        emit error(FlowError::of(FlowError::Kind::HostRefused, reply));
        lobbyAnswered();
        return;
    }
    m_registration = LobbyReplyText::usableRegistration(reply);
    if (!m_registration) {
        failAndIdle(FlowError::of(FlowError::Kind::UnreadableReply, reply));
        return;
    }
    startKeepAlive();
    if (!m_game.watch(startGame(planGameLaunch(
            m_request.gamePath, hostGameArguments(m_request.password), m_request.wineCommand)))) {
        launchFailed();
        return;
    }
    setState(State::Hosting);
    lobbyAnswered();
}

void HostSession::failAndIdle(const FlowError &failure)
{
    setState(State::Idle);
    emit error(failure);
}

void HostSession::launchFailed()
{
    // The keep-alive ends here, even if the lobby cannot hear of it.
    stopKeepAlive();
    setState(State::Withdrawing);
    const LobbyReplyText::RegisteredGame held = *m_registration;
    m_lobby.get(LobbyEndpoints::removeHost(m_baseUrl, held.gameId, held.token), this,
        [this](const LobbyResult &result) {
            if (m_closing) {
                if (result.succeeded())
                    m_registration.reset();
                finishClose();
                return;
            }
            if (!result.succeeded()) {
                // Still registered: the close sequence withdraws it again.
                failAndIdle(FlowError::of(*result.failure));
                return;
            }
            m_registration.reset();
            lobbyAnswered();
        });
    // Said once the withdraw is under way: a box shown for it must not keep a
    // game that nobody hosts listed.
    emit error(FlowError::of(FlowError::Kind::GameNotStarted));
}

void HostSession::lobbyAnswered()
{
    m_lobby.closeConnection();
    setState(m_game.isWatching() ? State::Hosting : State::Idle);
    emit listRefreshWanted();
}

void HostSession::gameEnded()
{
    stopKeepAlive();
    if (!m_registration) {
        setState(State::Idle);
        emit listRefreshWanted();
        return;
    }
    const LobbyReplyText::RegisteredGame held = *m_registration;
    setState(State::Withdrawing);
    // Nobody needs to hear of a failure: the lobby expires the entry itself.
    m_lobby.get(LobbyEndpoints::removeHost(m_baseUrl, held.gameId, held.token), this,
        [this](const LobbyResult &) {
            m_registration.reset();
            if (m_closing) {
                finishClose();
                return;
            }
            setState(State::Idle);
            emit listRefreshWanted();
        });
}

void HostSession::withdrawForClose()
{
    if (m_closing)
        return;
    m_closing = true;
    stopKeepAlive();
    m_game.drop(); // the game outlives the window
    // A registration or withdraw on the wire is waited for: its answer
    // decides what is left to withdraw, and cutting it off could leave a
    // game in the lobby that nobody hosts.
    if (!isBusy())
        finishClose();
}

void HostSession::finishClose()
{
    if (!m_registration) {
        setState(State::Idle);
        QMetaObject::invokeMethod(this, &HostSession::closeReady, Qt::QueuedConnection);
        return;
    }
    const LobbyReplyText::RegisteredGame held = *std::exchange(m_registration, std::nullopt);
    setState(State::Withdrawing);
    // After the shared lane's requests asked for before it; a keep-alive still
    // on its own lane is answered as the lobby sees fit. Failures are dropped.
    m_lobby.get(LobbyEndpoints::removeHost(m_baseUrl, held.gameId, held.token), this,
        [this](const LobbyResult &) {
            setState(State::Idle);
            emit closeReady();
        });
}

void HostSession::startKeepAlive()
{
    m_keepAliveOn = true;
    m_keepAlive.start();
}

void HostSession::stopKeepAlive()
{
    m_keepAliveOn = false;
    m_keepAlive.stop();
}

// The next keep-alive is counted from the end of this one. It takes its own
// lane, so a list request that hangs cannot hold it past its time and let the
// lobby expire the game.
void HostSession::sendKeepAlive()
{
    if (!m_keepAliveOn || !m_registration)
        return;
    m_lobby.get(
        LobbyEndpoints::refreshGame(m_baseUrl, m_registration->gameId, m_registration->token), this,
        [this](const LobbyResult &) {
            if (m_keepAliveOn)
                m_keepAlive.start();
        },
        LobbyClient::Lane::Own);
}

void HostSession::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
