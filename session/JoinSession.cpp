/*
 * Takes one join through its states. join() checks the request and asks check_game. checked()
 * either reports a refusal or starts the game under m_game. The watch's gameEnded then leads to
 * stop_playing. Every lobby callback ends in settle() or lobbyAnswered(), so the state returns to
 * Playing while a game is watched and to Idle otherwise.
 */
#include "session/JoinSession.h"

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "lobby/LobbyReplyText.h"
#include "play/GameArguments.h"
#include "play/GameProcess.h"
#include "play/WineLaunch.h"
#include "session/JoinAddress.h"

JoinSession::JoinSession(LobbyClient &lobby, QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_lobby(lobby)
    , m_baseUrl(std::move(baseUrl))
{
    connect(&m_game, &GameWatch::gameEnded, this, &JoinSession::gameEnded);
}

JoinSession::~JoinSession()
{
    m_lobby.cancel(this);
}

void JoinSession::join(const JoinRequest &request)
{
    // Only an outstanding lobby request blocks a join; Playing is not busy, so a new join can
    // start while a game runs.
    if (isBusy())
        return;
    // Nothing is asked of the lobby for a game that cannot be started, nor
    // for one the game would be sent nowhere to.
    if (!JoinAddress::isJoinable(request.address)) {
        emit error(FlowError::of(FlowError::Kind::BadJoinAddress, request.address));
        return;
    }
    if (wineNeeded(request.gamePath, request.wineCommand)) {
        emit error(FlowError::of(FlowError::Kind::WineNeeded));
        return;
    }
    m_request = request;
    // Set before the request goes out, so isBusy() holds off any other join until the reply comes.
    setState(State::Checking);
    m_lobby.get(LobbyEndpoints::checkGame(m_baseUrl, request.gameId), this,
        [this](const LobbyResult &result) { checked(result); });
}

void JoinSession::checked(const LobbyResult &result)
{
    if (!result.succeeded()) {
        // settle() rather than lobbyAnswered(): a failed request leaves the connection as it is
        // and asks for no list refresh.
        settle();
        emit error(FlowError::of(*result.failure));
        return;
    }
    const QString reply = LobbyReplyText::text(result.body);
    if (LobbyReplyText::isRefusal(reply)) {
        emit error(FlowError::of(FlowError::Kind::JoinRefused, LobbyReplyText::refusalText(reply)));
        // A refusal is still an answer, so the connection is closed and the list refreshed.
        lobbyAnswered();
        return;
    }
    if (reply.isEmpty()) {
        settle();
        emit error(FlowError::of(FlowError::Kind::UnreadableReply, reply));
        return;
    }
    const QString gameId = m_request.gameId;
    // A game that cannot start leaves the game watched before as it was.
    if (m_game.watch(startGame(planGameLaunch(m_request.gamePath,
            joinGameArguments(m_request.address, m_request.password), m_request.wineCommand)))) {
        m_joinedGameId = gameId;
        lobbyAnswered();
        return;
    }
    // The game did not start: stop_playing goes out for the id just checked, and the state stays
    // Reporting until that reply arrives.
    setState(State::Reporting);
    m_lobby.get(
        LobbyEndpoints::stopPlaying(m_baseUrl, gameId), this, [this](const LobbyResult &stopped) {
            if (!stopped.succeeded()) {
                settle();
                emit error(FlowError::of(*stopped.failure));
                return;
            }
            lobbyAnswered();
        });
    // Said once the lobby is being told, so that no box holds the message back.
    emit error(FlowError::of(FlowError::Kind::GameNotStarted));
}

void JoinSession::lobbyAnswered()
{
    m_lobby.closeConnection();
    settle();
    emit listRefreshWanted();
}

void JoinSession::gameEnded()
{
    // With no joined id recorded, the stop request carries an empty id.
    const QString gameId = m_joinedGameId.value_or(QString());
    setState(State::Reporting);
    // Nobody needs to hear of a failure here.
    m_lobby.get(LobbyEndpoints::stopPlaying(m_baseUrl, gameId), this, [this](const LobbyResult &) {
        m_joinedGameId.reset();
        settle();
        emit listRefreshWanted();
    });
}

void JoinSession::settle()
{
    // After a failed check while an earlier game still runs, the session goes back to Playing, not
    // Idle.
    setState(m_game.isWatching() ? State::Playing : State::Idle);
}

void JoinSession::setState(State state)
{
    // An unchanged state is not signalled; settle() from Idle to Idle emits nothing.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
