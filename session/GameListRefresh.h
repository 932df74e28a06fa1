#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "probe/PingResult.h"
#include "session/FlowError.h"

class GameListModel;
class HostPinger;
class LobbyClient;
struct LobbyResult;

// One refresh of the game list: the list request, the rows read from the
// reply, then one ping per row, each filled in as its echo returns. The list
// shows as soon as the lobby has answered; sorting and filtering are the
// views' (GameListSortFilterModel).
//
// Only one refresh runs at a time: start() while one runs starts none, but a
// refresh asked for by a flow (after hosting, joining or a game's end) then
// follows once the running one has ended.
class GameListRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameListRefresh)

public:
    enum class State
    {
        Idle,
        Requesting, // waiting for the lobby's list
        Pinging, // the list is shown, echoes are out
    };
    Q_ENUM(State)

    // pinger: null means ICMP echoes.
    GameListRefresh(LobbyClient &lobby, QString baseUrl, GameListModel &model,
        std::unique_ptr<HostPinger> pinger = {}, QObject *parent = nullptr);
    ~GameListRefresh() override;

    // Which hosts a refresh pings.
    enum class PingScope
    {
        AllHosts,
        NewHosts, // only hosts the list before had no result for; the others keep theirs
    };

    // Starts a refresh; false, and nothing started, while one runs.
    bool start(PingScope scope = PingScope::AllHosts);
    // Starts a refresh now, or right after the running one.
    void startOrFollow();
    // Drops the running refresh without further signals.
    void cancel();

    State state() const { return m_state; }
    bool isRunning() const { return m_state != State::Idle; }
    int pingsAnswered() const { return m_answered; }
    int pingsTotal() const { return int(m_hosts.size()); }
    // The list shown holds only the first GameListReply::MaxRows games of
    // the lobby's reply.
    bool rowsDropped() const { return m_rowsDropped; }

signals:
    void stateChanged(GameListRefresh::State state);
    // At most once per batch of echoes applied to the model.
    void pingProgress(int answered, int total);
    // The lobby's list is in the model. Not complete when a record with a bad
    // game id ended the reading: the rows before it and that record are shown.
    void listRead(bool complete);
    // The list request failed, or a record of the list could not be read.
    void error(const FlowError &error);
    // The list this refresh read is in the model with every echo that
    // returned, just before finished(): the moment to compare it with the
    // list before. whole is false when the list was cut short (a bad game id
    // ended the reading, or the lobby sent more than MaxRows games).
    void listSettled(bool whole);
    // Back to Idle, whatever the outcome.
    void finished();

private:
    void listReceived(const LobbyResult &result);
    void pingArrived(int index, PingResult result);
    void applyPings();
    void pingsDone();
    void setState(State state);
    void end();

    LobbyClient &m_lobby;
    QString m_baseUrl;
    GameListModel &m_model;
    std::unique_ptr<HostPinger> m_pinger;
    State m_state = State::Idle;
    PingScope m_scope = PingScope::AllHosts;
    bool m_followUp = false;
    bool m_rowsDropped = false;
    // A list was read by the running refresh, and whether all of it.
    bool m_listRead = false;
    bool m_listWhole = false;
    QStringList m_hosts;
    // The model row of each pinged host; -1 once the row was removed from the list.
    std::vector<int> m_rowOfHost;
    int m_answered = 0;
    // Results not yet in the table: applied together, so a burst of echoes
    // costs the view one update.
    std::vector<std::pair<int, PingResult>> m_arrived;
    QTimer m_applyTimer;
};
