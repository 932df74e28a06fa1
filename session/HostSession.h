#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "lobby/LobbyReplyText.h"
#include "play/GameWatch.h"
#include "play/PlayIntervals.h"
#include "router/GamePortMapping.h"
#include "session/FlowError.h"
#include "session/PortCheck.h"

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
    // The port the game listens on: forwarded by the router and checked by
    // the lobby. None: neither is asked, and the lobby hears what it always did.
    std::optional<GamePort> gamePort {};
};

// Hosting one game: register it with the lobby, start the game, keep the
// registration alive (the next keep-alive 30 s after the previous one has
// ended), watch the game, and withdraw the registration when it ends or the
// window closes. The session owns its registration, its game and its timer.
// With a game port and a port mapping, the router is asked to forward the
// port while the game is registered, and the game starts once the router has
// answered (or its bound is out); the mapping is removed when the game ends,
// before the next Host maps again, and on close. A failed mapping never
// stops hosting. Once the game runs, the lobby is asked to reach a TCP port.
class HostSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostSession)

public:
    enum class State
    {
        Idle,
        Registering, // add_game.php is out (the router may be asked meanwhile)
        Forwarding, // registered; the game starts once the router has answered
        Hosting, // registered, the game runs
        Withdrawing, // remove_host.php is out
    };
    Q_ENUM(State)

    // Without a port mapping, a game port is only checked by the lobby.
    HostSession(LobbyClient &lobby, QString baseUrl, PlayIntervals intervals = {},
        std::unique_ptr<GamePortMapping> portMapping = nullptr, QObject *parent = nullptr);
    ~HostSession() override;

    // Registers a new game and starts it. A registration still held is
    // withdrawn first, so that nothing is left behind in the lobby.
    void host(const HostRequest &request);
    // The close sequence: waits for a registration or withdraw already on the
    // wire, withdraws whatever registration is then held (a game registered
    // meanwhile is not started) and reports closeReady() once that request
    // has ended, or soon when nothing is held. Each request is bounded by the
    // lobby's time-outs; failures are dropped. A port mapping is removed at
    // the same time, and closeReady() waits for that too (the mapper keeps
    // to its bound). Host does nothing afterwards.
    void withdrawForClose();
    // Removes the mapping an earlier run left behind, if the memory holds one.
    void clearLeftoverMapping();

    State state() const { return m_state; }
    // What the last Host asked for.
    const HostRequest &request() const { return m_request; }
    bool isBusy() const
    {
        return m_state == State::Registering || m_state == State::Forwarding
            || m_state == State::Withdrawing;
    }
    const std::optional<LobbyReplyText::RegisteredGame> &registration() const
    {
        return m_registration;
    }
    bool isKeepingAlive() const { return m_keepAliveOn; }
    bool isWatchingGame() const { return m_game.isWatching(); }
    // A port mapping is held, asked for or being removed: a close must wait for it.
    bool holdsPortMapping() const;
    pid_t gamePid() const { return m_game.pid(); }

signals:
    void stateChanged(HostSession::State state);
    // A refusal, a game that cannot start, a failed request or an unreadable reply.
    void error(const FlowError &error);
    // The lobby has answered; the list should show it.
    void listRefreshWanted();
    void closeReady();
    // The router's answer for the game port; its loss while the game runs.
    void portForwarded(const PortMapping &mapping);
    void portNotForwarded(const GamePort &port, const MappingFailure &failure);
    void portMappingLost(const GamePort &port, const MappingFailure &failure);
    // What the lobby found at the game's port, or why it was not asked.
    void portChecked(const PortCheck &check);

private:
    void registerGame();
    void registered(const LobbyResult &result);
    void launchGame();
    void finishClose();
    void closeStepEnded();
    void startForwarding();
    void mapPort();
    void portAnswered();
    void portRemoved();
    // Takes back the mapping of a game that does not run (any longer).
    void releasePort();
    void schedulePortCheck();
    void checkPort();
    void stopPortCheck();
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
    bool m_withdrawnForClose = false;

    std::unique_ptr<GamePortMapping> m_portMapping;
    // The router has answered for this game's port, or none is asked.
    bool m_portSettled = true;
    // The previous game's mapping is being removed; this one is asked after.
    bool m_mapAfterRemoval = false;
    bool m_portRemovedForClose = true;
    QTimer m_portCheckDelay;
    // The check's requests, so that they are cancelled alone.
    QObject m_portCheckContext;
};
