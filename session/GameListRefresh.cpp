#include "session/GameListRefresh.h"

#include <QHash>

#include "gamelist/GameListModel.h"
#include "gamelist/GameListReply.h"
#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "session/HostPinger.h"

namespace {

// Echoes that return close together are shown together.
constexpr std::chrono::milliseconds ApplyDelay { 50 };

} // namespace

GameListRefresh::GameListRefresh(LobbyClient &lobby, QString baseUrl, GameListModel &model,
    std::unique_ptr<HostPinger> pinger, QObject *parent)
    : QObject(parent)
    , m_lobby(lobby)
    , m_baseUrl(std::move(baseUrl))
    , m_model(model)
    , m_pinger(pinger ? std::move(pinger) : std::make_unique<IcmpPinger>())
{
    connect(m_pinger.get(), &HostPinger::resultReady, this, &GameListRefresh::pingArrived);
    connect(m_pinger.get(), &HostPinger::finished, this, &GameListRefresh::pingsDone);
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(ApplyDelay);
    connect(&m_applyTimer, &QTimer::timeout, this, &GameListRefresh::applyPings);
    // A row deleted from the list takes its host's result with it.
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex &, int first, int last) {
            for (int &row : m_rowOfHost) {
                if (row > last)
                    row -= last - first + 1;
                else if (row >= first)
                    row = -1;
            }
        });
}

GameListRefresh::~GameListRefresh()
{
    m_lobby.cancel(this);
}

bool GameListRefresh::start(PingScope scope)
{
    if (isRunning())
        return false;
    m_scope = scope;
    m_followUp = false;
    setState(State::Requesting);
    m_lobby.get(LobbyEndpoints::gameList(m_baseUrl), this,
        [this](const LobbyResult &result) { listReceived(result); });
    return true;
}

void GameListRefresh::startOrFollow()
{
    if (!start())
        m_followUp = true;
}

void GameListRefresh::cancel()
{
    m_lobby.cancel(this);
    m_pinger->cancel();
    m_applyTimer.stop();
    m_arrived.clear();
    m_followUp = false;
    m_listRead = false;
    setState(State::Idle);
}

void GameListRefresh::listReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        // The rows and their order stay as they were.
        end();
        emit error(FlowError::of(*result.failure));
        return;
    }
    // The rows are shown with empty pings; the echoes fill them in later. A
    // bad Game_ID ends the reading: the rows read so far stay, the failed
    // record last, and they are pinged all the same.
    ParsedGameList parsed = GameListReply::parse(result.body);
    const std::optional<QString> badGameId = std::move(parsed.badGameId);
    m_rowsDropped = parsed.rowsDropped;
    // Hosts measured in the list before keep their result when only new ones are pinged.
    QHash<QString, PingResult> known;
    if (m_scope == PingScope::NewHosts) {
        for (const GameRow &row : m_model.rows()) {
            if (row.ping.status != PingResult::Status::NotMeasured)
                known.insert(row.address, row.ping);
        }
    }
    m_hosts.clear();
    m_rowOfHost.clear();
    for (size_t row = 0; row < parsed.rows.size(); ++row) {
        GameRow &game = parsed.rows[row];
        if (const auto found = known.constFind(game.address); found != known.cend()) {
            game.ping = *found;
            continue;
        }
        m_hosts.append(game.address);
        m_rowOfHost.push_back(int(row));
    }
    m_model.setRows(std::move(parsed.rows));
    m_listRead = true;
    m_listWhole = !badGameId && !m_rowsDropped;
    if (!badGameId)
        m_lobby.closeConnection();
    emit listRead(!badGameId);

    m_answered = 0;
    m_arrived.clear();
    if (!m_hosts.isEmpty()) {
        setState(State::Pinging);
        emit pingProgress(0, pingsTotal());
        m_pinger->start(m_hosts);
    }
    if (badGameId)
        emit error(FlowError::of(FlowError::Kind::BadGameId, *badGameId));
    if (m_hosts.isEmpty())
        end();
}

void GameListRefresh::pingArrived(int index, PingResult result)
{
    m_arrived.emplace_back(index, result);
    ++m_answered;
    if (!m_applyTimer.isActive())
        m_applyTimer.start();
}

void GameListRefresh::applyPings()
{
    m_applyTimer.stop();
    if (m_arrived.empty())
        return;
    std::vector<std::pair<int, PingResult>> results;
    results.reserve(m_arrived.size());
    for (const auto &[index, result] : m_arrived) {
        if (index >= 0 && size_t(index) < m_rowOfHost.size() && m_rowOfHost[size_t(index)] >= 0)
            results.emplace_back(m_rowOfHost[size_t(index)], result);
    }
    m_model.setPings(results);
    m_arrived.clear();
    // Counted with the table's update, not per echo: each count may change
    // the status line, and a screen reader announces every change of it.
    emit pingProgress(m_answered, pingsTotal());
}

void GameListRefresh::pingsDone()
{
    applyPings();
    end();
}

void GameListRefresh::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void GameListRefresh::end()
{
    setState(State::Idle);
    if (std::exchange(m_listRead, false))
        emit listSettled(m_listWhole);
    emit finished();
    if (std::exchange(m_followUp, false))
        start();
}
