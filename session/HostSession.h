#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "lobby/LobbyReplyText.h"
#include "play/GameWatch.h"
#include "play/PlayIntervals.h"
#include "session/FlowError.h"

class LobbyClient;
struct LobbyResult;

// What the Host button hands to the session.
struct HostRequest
{
    QString address; // under which the game is offered
    QString description; // sent with every blank as "%20"
    QString password; // only whether there is one goes to the lobby
    QString gamePath;
    QString wineCommand; // for Windows games; empty: `wine` on PATH
};

// Hosting one game: register it with the lobby, start the game, keep the
// registration alive (the next keep-alive 30 s after the previous one has
// ended), watch the game, and withdraw the registration when it ends or the
// window closes. The session owns its registration, its game and its timer.
class HostSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostSession)

public:
    enum class State
    {
        Idle,
        Registering, // add_game.php is out
        Hosting, // registered, the game runs
        Withdrawing, // remove_host.php is out
    };
    Q_ENUM(State)

    HostSession(LobbyClient &lobby, QString baseUrl, PlayIntervals intervals = {},
        QObject *parent = nullptr);
    ~HostSession() override;

    // Registers a new game and starts it. A registration still held is
    // withdrawn first, so that nothing is left behind in the lobby.
    void host(const HostRequest &request);
    // The close sequence: waits for a registration or withdraw already on the
    // wire, withdraws whatever registration is then held (a game registered
    // meanwhile is not started) and reports closeReady() once that request
    // has ended, or soon when nothing is held. Each request is bounded by the
    // lobby's time-outs; failures are dropped. Host does nothing afterwards.
    void withdrawForClose();

    State state() const { return m_state; }
    bool isBusy() const { return m_state == State::Registering || m_state == State::Withdrawing; }
    const std::optional<LobbyReplyText::RegisteredGame> &registration() const
    {
        return m_registration;
    }
    bool isKeepingAlive() const { return m_keepAliveOn; }
    bool isWatchingGame() const { return m_game.isWatching(); }
    pid_t gamePid() const { return m_game.pid(); }

signals:
    void stateChanged(HostSession::State state);
    // A refusal, a game that cannot start, a failed request or an unreadable reply.
    void error(const FlowError &error);
    // The lobby has answered; the list should show it.
    void listRefreshWanted();
    void closeReady();

private:
    void registerGame();
    void registered(const LobbyResult &result);
    void finishClose();
    void launchFailed();
    // Back to idle, telling why the step failed.
    void failAndIdle(const FlowError &failure);
    void lobbyAnswered();
    void gameEnded();
    void sendKeepAlive();
    void startKeepAlive();
    void stopKeepAlive();
    void setState(State state);

    LobbyClient &m_lobby;
    QString m_baseUrl;
    PlayIntervals m_intervals;
    HostRequest m_request;
    State m_state = State::Idle;
    std::optional<LobbyReplyText::RegisteredGame> m_registration;
    GameWatch m_game;
    QTimer m_keepAlive;
    bool m_keepAliveOn = false;
    bool m_closing = false;
};
