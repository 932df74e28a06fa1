#include "GameListRefresh.h"

#include "Failure.h"
#include "GameList.h"
#include "GameListModel.h"
#include "HostPinger.h"
#include "LobbyClient.h"
#include "LobbyEndpoints.h"
#include "Ping.h"

#include <QHash>

namespace {

// Echoes that return close together are shown together.
constexpr std::chrono::milliseconds ApplyDelay{50};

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
}

GameListRefresh::~GameListRefresh()
{
    m_lobby.cancel(this);
}

bool GameListRefresh::start()
{
    if (isRunning())
        return false;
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
    setState(State::Idle);
}

void GameListRefresh::listReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        // The rows and their order stay as they were.
        end();
        emit failed(*result.failure);
        return;
    }
    // The rows are stored with empty pings; the echoes fill them in later.
    QStringList hosts;
    const PingHosts collect = [&hosts](const QStringList &listed) {
        hosts = listed;
        return std::optional<QStringList>(QStringList(listed.size()));
    };
    std::optional<QString> failure;
    try {
        m_model.change([&](GameListTable &table) {
            loadGameList(table, result.body, collect, QString());
        });
    } catch (const Failure &error) {
        // A bad Game_ID ends the reading; the rows read so far stay, unsorted.
        failure = error.message();
    }
    m_sortReapplied = !failure && !m_sortField.isEmpty();
    if (!failure) {
        m_lobby.closeConnection();
        if (!m_sortField.isEmpty())
            m_model.change([this](GameListTable &table) { table.sort(m_sortField, false, m_sortDescending); });
    }

    m_hosts = hosts;
    m_occurrence.assign(size_t(m_hosts.size()), 0);
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < m_hosts.size(); ++i)
        m_occurrence[size_t(i)] = seen[m_hosts.at(i)]++;
    m_answered = 0;
    m_arrived.clear();
    if (!m_hosts.isEmpty()) {
        setState(State::Pinging);
        emit pingProgress(0, pingsTotal());
        m_pinger->start(m_hosts);
    }
    if (failure)
        emit failed(*failure);
    if (m_hosts.isEmpty())
        end();
}

void GameListRefresh::pingArrived(int index, PingResult result)
{
    m_arrived.emplace_back(index, result);
    ++m_answered;
    emit pingProgress(m_answered, pingsTotal());
    if (!m_applyTimer.isActive())
        m_applyTimer.start();
}

// A result belongs to the n-th row of its host's address, counted as the
// hosts were listed; the rows may have been sorted since.
void GameListRefresh::applyPings()
{
    m_applyTimer.stop();
    if (m_arrived.empty())
        return;
    m_model.change([this](GameListTable &table) {
        QHash<QString, QList<int>> rowsOfHost;
        for (int row = 0; row < table.rowCount(); ++row)
            rowsOfHost[table.text(row, GameListTable::IP)].append(row);
        for (const auto &[index, result] : m_arrived) {
            if (index < 0 || index >= m_hosts.size())
                continue;
            const auto rows = rowsOfHost.constFind(m_hosts.at(index));
            const int occurrence = m_occurrence[size_t(index)];
            if (rows != rowsOfHost.cend() && occurrence < rows->size())
                table.setText(rows->at(occurrence), GameListTable::PING, pingResultText(result));
        }
        // A list sorted by its pings takes each new ping to its place.
        if (m_sortReapplied && GameListTable::findField(m_sortField) == GameListTable::PING)
            table.sort(m_sortField, false, m_sortDescending);
    });
    m_arrived.clear();
}

void GameListRefresh::pingsDone()
{
    applyPings();
    end();
}

void GameListRefresh::sortByTitle(const QString &fieldName)
{
    m_sortDescending = !m_sortDescending;
    m_model.change([&](GameListTable &table) { table.sort(fieldName, false, m_sortDescending); });
    m_sortField = fieldName;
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
    emit finished();
    if (std::exchange(m_followUp, false))
        start();
}
