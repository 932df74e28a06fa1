#include "session/HostSession.h"

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "play/GameArguments.h"
#include "play/GameProcess.h"
#include "play/WineLaunch.h"
#include "router/GamePortMapping.h"

HostSession::HostSession(LobbyClient &lobby, QString baseUrl, PlayIntervals intervals,
    std::unique_ptr<GamePortMapping> portMapping, QObject *parent)
    : QObject(parent)
    , m_lobby(lobby)
    , m_baseUrl(std::move(baseUrl))
    , m_intervals(intervals)
    , m_portMapping(std::move(portMapping))
{
    m_keepAlive.setSingleShot(true);
    m_keepAlive.setInterval(m_intervals.keepAlive);
    connect(&m_keepAlive, &QTimer::timeout, this, &HostSession::sendKeepAlive);
    connect(&m_game, &GameWatch::gameEnded, this, &HostSession::gameEnded);
    m_portCheckDelay.setSingleShot(true);
    m_portCheckDelay.setInterval(m_intervals.portCheckDelay);
    connect(&m_portCheckDelay, &QTimer::timeout, this, &HostSession::checkPort);
    if (!m_portMapping)
        return;
    connect(
        m_portMapping.get(), &GamePortMapping::mapped, this, [this](const PortMapping &mapping) {
            emit portForwarded(mapping);
            portAnswered();
        });
    connect(
        m_portMapping.get(), &GamePortMapping::failed, this, [this](const MappingFailure &failure) {
            emit portNotForwarded(m_request.gamePort.value_or(GamePort {}), failure);
            portAnswered();
        });
    connect(
        m_portMapping.get(), &GamePortMapping::lost, this, [this](const MappingFailure &failure) {
            emit portMappingLost(m_request.gamePort.value_or(GamePort {}), failure);
        });
    connect(m_portMapping.get(), &GamePortMapping::removed, this, &HostSession::portRemoved);
}

// The mapping's own destructor hands a mapping still held to the mapper's
// bounded removal.
HostSession::~HostSession()
{
    m_lobby.cancel(&m_portCheckContext);
    m_lobby.cancel(this);
}

bool HostSession::holdsPortMapping() const
{
    return m_portMapping && m_portMapping->state() != GamePortMapping::State::Idle;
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
    stopPortCheck();
    startForwarding();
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
        releasePort();
        failAndIdle(FlowError::of(*result.failure));
        return;
    }
    const QString reply = LobbyReplyText::text(result.body);
    if (LobbyReplyText::isRefusal(reply)) {
        releasePort();
        m_registration.reset();
        emit error(FlowError::of(FlowError::Kind::HostRefused, reply));
        lobbyAnswered();
        return;
    }
    m_registration = LobbyReplyText::usableRegistration(reply);
    if (!m_registration) {
        releasePort();
        failAndIdle(FlowError::of(FlowError::Kind::UnreadableReply, reply));
        return;
    }
    startKeepAlive();
    if (!m_portSettled) {
        // Listed already; the game starts once the router has answered.
        m_lobby.closeConnection();
        setState(State::Forwarding);
        emit listRefreshWanted();
        return;
    }
    launchGame();
}

void HostSession::launchGame()
{
    const bool listed = m_state == State::Forwarding;
    if (!m_game.watch(startGame(planGameLaunch(
            m_request.gamePath, hostGameArguments(m_request.password), m_request.wineCommand)))) {
        launchFailed();
        return;
    }
    setState(State::Hosting);
    if (!listed)
        lobbyAnswered();
    schedulePortCheck();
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
    releasePort();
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
    stopPortCheck();
    releasePort();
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
    stopPortCheck();
    m_game.drop(); // the game outlives the window
    // The removal runs beside the withdraw; a mapping still being asked for
    // is abandoned, and the mapper takes back what the router grants after all.
    m_mapAfterRemoval = false;
    if (holdsPortMapping()) {
        m_portRemovedForClose = false;
        m_portMapping->remove();
    }
    // A registration or withdraw on the wire is waited for: its answer
    // decides what is left to withdraw, and cutting it off could leave a
    // game in the lobby that nobody hosts.
    if (m_state != State::Registering && m_state != State::Withdrawing)
        finishClose();
}

void HostSession::finishClose()
{
    if (!m_registration) {
        setState(State::Idle);
        m_withdrawnForClose = true;
        QMetaObject::invokeMethod(this, &HostSession::closeStepEnded, Qt::QueuedConnection);
        return;
    }
    const LobbyReplyText::RegisteredGame held = *std::exchange(m_registration, std::nullopt);
    setState(State::Withdrawing);
    // After the shared lane's requests asked for before it; a keep-alive still
    // on its own lane is answered as the lobby sees fit. Failures are dropped.
    m_lobby.get(LobbyEndpoints::removeHost(m_baseUrl, held.gameId, held.token), this,
        [this](const LobbyResult &) {
            setState(State::Idle);
            m_withdrawnForClose = true;
            closeStepEnded();
        });
}

void HostSession::closeStepEnded()
{
    if (m_withdrawnForClose && m_portRemovedForClose)
        emit closeReady();
}

void HostSession::clearLeftoverMapping()
{
    if (m_portMapping)
        m_portMapping->clearLeftover();
}

// The previous game's mapping goes first: the router holds one per port.
void HostSession::startForwarding()
{
    m_mapAfterRemoval = false;
    m_portSettled = !(m_request.gamePort && m_portMapping);
    if (!m_portMapping)
        return;
    using MappingState = GamePortMapping::State;
    const MappingState held = m_portMapping->state();
    if (held == MappingState::Mapped || held == MappingState::Mapping)
        m_portMapping->remove();
    if (m_portSettled)
        return;
    if (m_portMapping->state() == MappingState::Removing)
        m_mapAfterRemoval = true;
    else
        mapPort();
}

void HostSession::mapPort()
{
    MappingRequest request;
    request.port = *m_request.gamePort;
    m_portMapping->map(request);
}

void HostSession::portAnswered()
{
    m_portSettled = true;
    if (m_state == State::Forwarding && !m_closing)
        launchGame();
}

void HostSession::portRemoved()
{
    if (std::exchange(m_mapAfterRemoval, false) && !m_closing) {
        mapPort();
        return;
    }
    if (m_closing && !std::exchange(m_portRemovedForClose, true))
        closeStepEnded();
}

void HostSession::releasePort()
{
    m_mapAfterRemoval = false;
    m_portSettled = true;
    if (!holdsPortMapping() || m_portMapping->state() == GamePortMapping::State::Removing)
        return;
    m_portMapping->remove();
}

// A UDP port needs the game's own protocol to be checked: said at once.
void HostSession::schedulePortCheck()
{
    if (!m_request.gamePort)
        return;
    if (!m_request.gamePort->carriesTcp()) {
        emit portChecked({ PortCheck::Outcome::UdpOnly, *m_request.gamePort, {}, {} });
        return;
    }
    m_portCheckDelay.start();
}

void HostSession::checkPort()
{
    if (m_state != State::Hosting || !m_registration || !m_request.gamePort)
        return;
    const GamePort port = *m_request.gamePort;
    m_lobby.get(LobbyEndpoints::checkPort(
                    m_baseUrl, m_registration->gameId, m_registration->token, port.number),
        &m_portCheckContext, [this, port](const LobbyResult &result) {
            emit portChecked(PortCheck::fromReply(port, result));
        });
}

void HostSession::stopPortCheck()
{
    m_portCheckDelay.stop();
    m_lobby.cancel(&m_portCheckContext);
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
