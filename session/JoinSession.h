#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "play/GameWatch.h"
#include "session/FlowError.h"

class LobbyClient;
struct LobbyResult;

// What the Join button hands to the session.
struct JoinRequest
{
    QString gameId; // the game chosen in the list
    QString address; // passed to the game as it stands; nothing is asked for a malformed one
    QString password;
    QString gamePath;
    QString wineCommand; // for Windows games; empty: `wine` on PATH
};

// Joining one game: ask the lobby whether it can be joined, start the game,
// watch it, and tell the lobby when it has ended. The session owns its game.
class JoinSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JoinSession)

public:
    enum class State
    {
        Idle,
        Checking, // check_game.php is out
        Playing, // the joined game runs
        Reporting, // stop_playing.php is out
    };
    Q_ENUM(State)

    JoinSession(LobbyClient &lobby, QString baseUrl, QObject *parent = nullptr);
    ~JoinSession() override;

    void join(const JoinRequest &request);

    State state() const { return m_state; }
    bool isBusy() const { return m_state == State::Checking || m_state == State::Reporting; }
    const std::optional<QString> &joinedGameId() const { return m_joinedGameId; }
    bool isWatchingGame() const { return m_game.isWatching(); }
    pid_t gamePid() const { return m_game.pid(); }

signals:
    void stateChanged(JoinSession::State state);
    // A refusal, a game that cannot start, a failed request or an unreadable reply.
    void error(const FlowError &error);
    void listRefreshWanted();

private:
    void checked(const LobbyResult &result);
    void lobbyAnswered();
    void gameEnded();
    void settle();
    void setState(State state);

    LobbyClient &m_lobby;
    QString m_baseUrl;
    JoinRequest m_request;
    State m_state = State::Idle;
    std::optional<QString> m_joinedGameId;
    GameWatch m_game;
};
