#pragma once

#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "app/GameGrid.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/UserDialogs.h"
#include "session/GameListRefresh.h"
#include "session/HostPinger.h"
#include "session/HostSession.h"
#include "session/JoinSession.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/ScriptedLobby.h"

// Answers every ping from a table, all at once, on the event loop; a host not
// in the table gives no reply. Records the hosts it was asked for.
class TablePinger final : public HostPinger
{
public:
    QHash<QString, int> roundTrips; // milliseconds by host
    QStringList *record = nullptr;

    void start(const QStringList &hosts) override
    {
        if (record)
            *record << hosts;
        QTimer::singleShot(0, this, [this, hosts] {
            for (int i = 0; i < hosts.size(); ++i) {
                const auto found = roundTrips.constFind(hosts.at(i));
                emit resultReady(i,
                    found == roundTrips.cend() ? PingResult { PingResult::Status::NoReply, {} }
                                               : PingResult { PingResult::Status::Answered,
                                                   std::chrono::milliseconds(*found) });
            }
            emit finished();
        });
    }
    void cancel() override { }
};

// The real window against the scripted lobby, with recorded boxes. The lobby
// answers the show sequence by default: "127.0.0.1" as the public address,
// the current title as the newest version and an empty game list.
struct WindowHarness
{
    ScriptedLobby lobby;
    RecordingDialogs *dialogs = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;

    // pinger: null pings for real; portMapper: null asks the router (for a
    // game port only).
    explicit WindowHarness(PlayIntervals intervals = {},
        const std::optional<QString> &baseUrl = std::nullopt,
        std::unique_ptr<HostPinger> pinger = {},
        std::optional<std::chrono::milliseconds> newGameInterval = std::nullopt,
        std::unique_ptr<PortMapper> portMapper = {})
    {
        lobby.setRouteBody(QStringLiteral("ip.php"), "127.0.0.1");
        lobby.setRouteBody(QStringLiteral("version.php"), "SkarnelNet v.1.3");
        lobby.setRouteBody(QStringLiteral("send_list.php"), "");
        MainWindow::Options options;
        options.lobbyBaseUrl = baseUrl.value_or(lobby.baseUrl());
        options.playIntervals = intervals;
        options.pinger = std::move(pinger);
        options.newGameInterval = newGameInterval;
        options.portMapper = std::move(portMapper);
        options.lobbyTimeouts
            = LobbyTimeouts { std::chrono::milliseconds(5000), std::chrono::milliseconds(5000) };
        auto recording = std::make_unique<RecordingDialogs>();
        dialogs = recording.get();
        options.dialogs = std::move(recording);
        window = std::make_unique<MainWindow>(std::move(options));
    }

    // Runs the show sequence and waits until the window is shown; false when
    // it is not within 10 s.
    [[nodiscard]] bool show()
    {
        window->showWindow();
        return QTest::qWaitFor([this] { return window->isVisible(); }, 10000);
    }

    // Clicks a button and waits until every flow is idle again; false when a
    // flow still runs after 10 s.
    [[nodiscard]] bool click(const char *button)
    {
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
        return waitIdle();
    }

    // The boxes a flow's end brings come from the event loop right after it.
    [[nodiscard]] bool waitIdle()
    {
        const bool idle = QTest::qWaitFor(
            [this] {
                return !window->gameListRefresh().isRunning() && !window->hostSession().isBusy()
                    && !window->joinSession().isBusy();
            },
            10000);
        QCoreApplication::processEvents();
        return idle;
    }

    // Shows the window with `gamePath` as its game path, the lobby answering
    // keep-alives, withdraws and ends of play, and forgets the show
    // sequence's requests and boxes.
    [[nodiscard]] bool openWithGame(const QString &gamePath)
    {
        for (const char *endpoint : { "refresh_game.php", "remove_host.php", "stop_playing.php" })
            lobby.setRouteBody(QLatin1String(endpoint), "");
        if (!show())
            return false;
        control<QLineEdit>(ObjectNames::GamePathEdit)->setText(gamePath);
        lobby.clearRecords();
        dialogs->notices.clear();
        dialogs->failures.clear();
        return true;
    }

    // Clicks the middle of a column's title in the game list.
    void clickTitle(int column) const
    {
        QHeaderView *titles = control<GameGrid>(ObjectNames::GameGrid)->horizontalHeader();
        const QPoint center(
            titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
            titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, center);
    }

    template <typename Widget> Widget *control(const char *name) const
    {
        return window->findChild<Widget *>(QLatin1String(name));
    }
};
