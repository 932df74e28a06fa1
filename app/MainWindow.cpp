#include "app/MainWindow.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "Version.h"
#include "app/GameGrid.h"
#include "app/LocalAddress.h"
#include "app/UserTexts.h"
#include "gamelist/GameListModel.h"
#include "gamelist/GameListReply.h"
#include "gamelist/GameListSortFilterModel.h"
#include "lobby/LobbyConfig.h"
#include "router/GamePortMapping.h"
#include "router/RouterPortMapper.h"
#include "session/GameListRefresh.h"
#include "session/HostPinger.h"
#include "session/HostSession.h"
#include "session/JoinSession.h"
#include "session/StartupCheck.h"

MainWindow::MainWindow(Options options)
    : m_lobbyBaseUrl(options.lobbyBaseUrl.isEmpty()
            ? LobbyConfig::baseUrl(m_settings.readLobbyBaseUrl())
            : options.lobbyBaseUrl)
    , m_lobby(options.lobbyTimeouts)
    , m_intervals(options.playIntervals)
    , m_dialogs(std::move(options.dialogs))
    , m_pinger(std::move(options.pinger))
    , m_notifier(std::move(options.notifier))
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<WidgetDialogs>(this);
    buildLayout();
    describeControls();
    m_watch = new NewGameWatch(
        *m_games, options.newGameInterval.value_or(NewGameWatch::DefaultInterval), this);
    wireFlows(std::move(options.portMapper));
    if (m_notifier)
        watchNotifier();
    restoreListView();
    // On the mapper's worker: neither the show sequence nor the window waits.
    m_host->clearLeftoverMapping();
}

MainWindow::~MainWindow() = default;

template <typename Work> void MainWindow::later(Work &&work)
{
    QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
}

void MainWindow::wireFlows(std::unique_ptr<PortMapper> portMapper)
{
    if (!portMapper)
        portMapper = std::make_unique<RouterPortMapper>();
    m_startupCheck = std::make_unique<StartupCheck>(
        m_lobby, m_lobbyBaseUrl, QString::fromLatin1(ApplicationTitle));
    m_refresh = std::make_unique<GameListRefresh>(
        m_lobby, m_lobbyBaseUrl, *m_gameList, std::move(m_pinger));
    m_host = std::make_unique<HostSession>(m_lobby, m_lobbyBaseUrl, m_intervals,
        std::make_unique<GamePortMapping>(std::move(portMapper), m_settings));
    m_join = std::make_unique<JoinSession>(m_lobby, m_lobbyBaseUrl);

    connect(m_refreshButton, &QPushButton::clicked, this, &MainWindow::refreshGameList);
    connect(m_hostButton, &QPushButton::clicked, this, &MainWindow::hostGame);
    connect(m_joinButton, &QPushButton::clicked, this, &MainWindow::joinGame);
    connect(m_browseButton, &QToolButton::clicked, this, &MainWindow::browseGamePath);
    connect(m_grid, &GameGrid::rowChosen, this, &MainWindow::fillJoinFieldsFromRow);
    connect(m_grid, &GameGrid::joinRequested, this, &MainWindow::joinFromRow);
    connect(m_grid, &GameGrid::titleClicked, this, [this](int column) { sortByTitle(column); });
    connect(m_grid, &GameGrid::copyRequested, this, &MainWindow::copyInviteLink);
    connect(m_grid, &GameGrid::contextMenuRequested, this, &MainWindow::showRowMenu);
    // A click on a game with a password puts the focus into its edit: Enter
    // there joins the game, with the password typed so far or none.
    connect(m_joinPasswordEdit, &QLineEdit::returnPressed, this, &MainWindow::joinGame);

    // The filter applies as the player types.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_games->setFilterText(text);
        m_grid->showCurrentRow();
    });
    connect(m_hidePasswordedBox, &QCheckBox::toggled, m_games,
        &GameListSortFilterModel::setHidePassworded);
    connect(m_hideUnreachableBox, &QCheckBox::toggled, m_games,
        &GameListSortFilterModel::setHideUnreachable);
    connect(m_newGamesBox, &QCheckBox::toggled, this, &MainWindow::watchNewGames);
    connect(m_watch, &NewGameWatch::refreshWanted, this,
        [this] { m_refresh->start(GameListRefresh::PingScope::NewHosts); });
    connect(m_watch, &NewGameWatch::newGame, this, &MainWindow::announceNewGame);
    new QShortcut(QKeySequence::Find, this, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });
    new QShortcut(QKeySequence(Qt::Key_Escape), m_filterEdit, m_filterEdit, &QLineEdit::clear,
        Qt::WidgetShortcut);

    // The start-up check's results come from the lobby's socket handler: each
    // is taken up, and its box opened, from the event loop.
    connect(m_startupCheck.get(), &StartupCheck::publicAddressKnown, this,
        [this](const QString &address) { later([this, address] { offerAddresses(address); }); });
    connect(m_startupCheck.get(), &StartupCheck::versionChecked, this, [this](bool newer) {
        later([this, newer] {
            if (newer)
                showNotice(UserTexts::newVersionAvailable(
                    LobbyConfig::projectPageAddress(m_lobbyBaseUrl)));
            endShowSequence();
        });
    });
    connect(m_startupCheck.get(), &StartupCheck::error, this, [this](const FlowError &error) {
        later([this, error] {
            showFlowError(error);
            endShowSequence();
        });
    });

    connect(m_refresh.get(), &GameListRefresh::listRead, this, &MainWindow::listRead);
    m_watch->follow(*m_refresh);
    // A link's game waits for the next list; a list that cannot be had drops
    // it, with the join fields filled for a Join by hand.
    connect(m_refresh.get(), &GameListRefresh::error, this, [this](const FlowError &error) {
        m_linkWaitingForList.reset();
        later([this, error] { showFlowError(error); });
    });
    connect(m_host.get(), &HostSession::error, this,
        [this](const FlowError &error) { later([this, error] { showFlowError(error); }); });
    connect(m_join.get(), &JoinSession::error, this, [this](const FlowError &error) {
        later([this, error] {
            showFlowError(error);
            if (error.kind == FlowError::Kind::BadJoinAddress)
                focusControl(m_joinAddressEdit);
        });
    });
    connect(m_host.get(), &HostSession::listRefreshWanted, m_refresh.get(),
        &GameListRefresh::startOrFollow);
    connect(m_join.get(), &JoinSession::listRefreshWanted, m_refresh.get(),
        &GameListRefresh::startOrFollow);
    connect(m_host.get(), &HostSession::closeReady, this, [this] {
        m_closeApproved = true;
        close();
    });

    connect(m_refresh.get(), &GameListRefresh::stateChanged, this, &MainWindow::updateBusyState);
    connect(m_refresh.get(), &GameListRefresh::pingProgress, this, &MainWindow::updateBusyState);
    connect(m_host.get(), &HostSession::stateChanged, this, &MainWindow::updateBusyState);
    connect(m_join.get(), &JoinSession::stateChanged, this, &MainWindow::updateBusyState);
    wirePortReports();
}

// None of these is a failure: hosting goes on, and the status line tells.
void MainWindow::wirePortReports()
{
    const auto report = [this](QString &kept, const QString &text) {
        kept = text;
        updateBusyState();
    };
    connect(m_host.get(), &HostSession::portForwarded, this,
        [this, report](const PortMapping &mapping) {
            offerRouterAddress(mapping.externalAddress);
            report(m_forwardingReport, UserTexts::portForwarded(mapping));
        });
    connect(m_host.get(), &HostSession::portNotForwarded, this,
        [this, report](const GamePort &port, const MappingFailure &failure) {
            report(m_forwardingReport, UserTexts::portNotForwarded(port, failure));
        });
    connect(
        m_host.get(), &HostSession::portMappingLost, this, [this, report](const GamePort &port) {
            report(m_forwardingReport, UserTexts::portMappingLost(port));
        });
    connect(m_host.get(), &HostSession::portChecked, this, [this, report](const PortCheck &check) {
        report(m_portCheckReport, UserTexts::portCheck(check));
        // The one result the player must act on; the check's answer comes
        // from the lobby's socket handler.
        if (check.outcome == PortCheck::Outcome::Unreachable)
            later(
                [this, port = check.port] { showNotice(UserTexts::portUnreachableNotice(port)); });
    });
    // What was said of a game that is no longer hosted is no longer true.
    connect(m_host.get(), &HostSession::stateChanged, this, [this](HostSession::State state) {
        if (state != HostSession::State::Idle)
            return;
        m_forwardingReport.clear();
        m_portCheckReport.clear();
        updateBusyState();
    });
}

// The status line says what runs. The buttons stay enabled: a disabled
// button would throw the keyboard focus into the next field, where the next
// key would replace its text. A press while its flow runs is ignored, and the
// status line says so until that flow has ended.
void MainWindow::updateBusyState()
{
    if (m_ignoredPressWhile && !m_ignoredPressWhile())
        m_ignoredPressWhile = nullptr;

    // The lobby answers one request at a time, in the order asked: the
    // lobby client's queue says which is on the wire and which wait behind
    // it. A flow that has just said it asks, but whose request is not queued
    // yet, is about to join the end of the queue.
    struct Ask
    {
        int place;
        QString running;
        QString waiting;
    };
    const auto placeOf = [this](const QObject *flow) {
        const int place = m_lobby.sharedQueuePosition(flow);
        return place < 0 ? std::numeric_limits<int>::max() : place;
    };
    std::vector<Ask> asks;
    if (m_host->state() == HostSession::State::Registering)
        asks.push_back({ placeOf(m_host.get()), tr("Registering game…"), tr("registering game") });
    else if (m_host->state() == HostSession::State::Withdrawing)
        asks.push_back({ placeOf(m_host.get()), tr("Withdrawing game…"), tr("withdrawing game") });
    if (m_join->state() == JoinSession::State::Checking)
        asks.push_back({ placeOf(m_join.get()), tr("Checking game…"), tr("checking game") });
    else if (m_join->state() == JoinSession::State::Reporting)
        asks.push_back({ placeOf(m_join.get()), tr("Telling the lobby the game has ended…"),
            tr("telling the lobby the game has ended") });
    if (m_refresh->state() == GameListRefresh::State::Requesting)
        asks.push_back(
            { placeOf(m_refresh.get()), tr("Refreshing game list…"), tr("refreshing game list") });
    std::stable_sort(
        asks.begin(), asks.end(), [](const Ask &a, const Ask &b) { return a.place < b.place; });

    QStringList parts;
    for (const Ask &ask : asks)
        parts << (parts.isEmpty() ? ask.running : tr("Waiting: ") + ask.waiting);
    if (m_refresh->state() == GameListRefresh::State::Pinging)
        parts << tr("Pings answered: %1 of %2")
                     .arg(m_refresh->pingsAnswered())
                     .arg(m_refresh->pingsTotal());
    if (m_host->state() == HostSession::State::Forwarding)
        parts << UserTexts::askingRouter(m_host->request().gamePort.value_or(GamePort {}));
    if (m_refresh->rowsDropped())
        parts << (parts.isEmpty() ? tr("Only the first %1 of the lobby's games are shown.")
                                  : tr("only the first %1 of the lobby's games are shown"))
                     .arg(GameListReply::MaxRows);
    QString text = parts.join(QStringLiteral("; "));
    if (m_ignoredPressWhile && !text.isEmpty())
        text += tr(" (already running)");
    // The check's finding first: it settles what the router's answer only promised.
    for (const QString *report : { &m_portCheckReport, &m_forwardingReport }) {
        if (!report->isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + *report;
    }
    setStatusText(text);
}

bool MainWindow::ignorePressWhile(std::function<bool()> busy)
{
    if (!busy())
        return false;
    m_ignoredPressWhile = std::move(busy);
    updateBusyState();
    return true;
}

void MainWindow::showWindow()
{
    if (m_showSequenceRunning || m_shown)
        return;
    m_showSequenceRunning = true;
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    std::optional<SettingsError> pathError;
    m_gamePathEdit->setText(m_settings.readGamePath(&pathError));
    m_gamePortEdit->setText(m_settings.readGamePort());
    if (pathError) {
        showFailure(UserTexts::settingsError(*pathError));
        endShowSequence();
        return;
    }
    m_startupCheck->start();
}

void MainWindow::offerAddresses(const QString &publicAddress)
{
    m_hostAddressCombo->addItem(publicAddress);
    m_hostAddressCombo->setEditText(publicAddress);
    m_hostAddressCombo->addItem(localAddress());
}

void MainWindow::offerRouterAddress(const QHostAddress &address)
{
    if (address.isNull() || m_hostAddressCombo->findText(address.toString()) >= 0)
        return;
    // The address typed or chosen stays: the running game is registered under it.
    const QString chosen = m_hostAddressCombo->currentText();
    m_hostAddressCombo->insertItem(std::min(1, m_hostAddressCombo->count()), address.toString());
    m_hostAddressCombo->setEditText(chosen);
}

void MainWindow::endShowSequence()
{
    m_showSequenceRunning = false;
    if (m_closeAfterShowSequence) {
        close();
        return;
    }
    keepOnScreen();
    show();
    m_refreshButton->setFocus();
    m_shown = true;
    if (std::exchange(m_activationPending, false))
        bringToFront();
    if (const std::optional<QString> link = std::exchange(m_linkBeforeShow, std::nullopt))
        openInviteLink(*link);
    if (m_watch->isOn())
        m_refresh->start(GameListRefresh::PingScope::NewHosts);
}

// The list read first after switching on is what counts as seen.
void MainWindow::watchNewGames(bool on)
{
    m_watch->setOn(on);
    if (on && m_shown && !m_closing)
        m_refresh->start(GameListRefresh::PingScope::NewHosts);
}

void MainWindow::announceNewGame(const GameRow &game)
{
    // The player looking at the window sees the game in the list.
    if (isVisible() && !isMinimized() && isActiveWindow())
        return;
    // Made at the first notice: a program that never announces never opens the bus.
    if (!m_notifier) {
        m_notifier = makeDesktopNotifier(this);
        watchNotifier();
    }
    m_notifier->notify(UserTexts::newGameAnnouncement(game.address, game.description), game.address,
        NewGameWatch::keyOf(game));
}

void MainWindow::watchNotifier()
{
    // Activated from a D-Bus message or a tray balloon's window message.
    connect(m_notifier.get(), &DesktopNotifier::activated, this, &MainWindow::showAnnouncedGame,
        Qt::QueuedConnection);
}

void MainWindow::showAnnouncedGame(const QString &key)
{
    bringToFront();
    pickListedGame([&key](const GameRow &game) { return NewGameWatch::keyOf(game) == key; });
}

// The first listed game that matches becomes the current row, when the view
// shows it; nullptr when none is listed.
const GameRow *MainWindow::pickListedGame(const std::function<bool(const GameRow &)> &matches)
{
    const std::vector<GameRow> &rows = m_gameList->rows();
    const auto listed = std::find_if(rows.begin(), rows.end(), matches);
    if (listed == rows.end())
        return nullptr;
    const int shownRow
        = m_games->mapFromSource(m_gameList->index(int(listed - rows.begin()), 0)).row();
    if (shownRow >= 0)
        m_grid->pickRow(shownRow);
    return &*listed;
}

void MainWindow::openInviteLink(const QString &text)
{
    if (m_closing)
        return;
    if (!m_shown) {
        m_linkBeforeShow = text;
        return;
    }
    const std::optional<InviteLink> link = InviteLink::parse(text);
    if (!link) {
        showNotice(UserTexts::unusableInviteLink(text));
        return;
    }
    m_joinAddressEdit->setText(link->address);
    m_gameIdEdit->setText(link->gameId);
    m_joinPasswordEdit->clear();
    m_joinPasswordEdit->setPlaceholderText(QString());
    m_linkWaitingForList = link;
    m_refresh->startOrFollow();
}

void MainWindow::joinLinkedGame(const InviteLink &link)
{
    const auto isLinkedId = [&link](const GameRow &game) {
        return game.gameId && QString::number(*game.gameId) == link.gameId;
    };
    const GameRow *listed = pickListedGame(
        [&](const GameRow &game) { return game.address == link.address && isLinkedId(game); });
    // The link names a host and a game: the lobby's game of that id under
    // another host is not the one the link was made for.
    const std::vector<GameRow> &rows = m_gameList->rows();
    if (const auto other = std::find_if(rows.begin(), rows.end(), isLinkedId);
        !listed && other != rows.end()) {
        showNotice(UserTexts::inviteLinkElsewhere(link.toString(), other->address));
        return;
    }
    if (listed && listed->hasPassword) {
        const std::optional<QString> password = m_dialogs->askPassword(
            UserTexts::linkPasswordPrompt(listed->address, listed->description));
        // The player may have closed the window while the box was open: a
        // closed or closing window starts nothing.
        if (!password || m_closing || !isVisible())
            return;
        m_joinPasswordEdit->setText(*password);
    }
    // The fields may have been filled from the list in the meantime.
    m_joinAddressEdit->setText(link.address);
    m_gameIdEdit->setText(link.gameId);
    joinGame();
}

namespace {

// None for a game that no link can name (no id, or not an IPv4 address).
std::optional<QString> inviteLinkOf(const GameRow &game)
{
    return InviteLink::format(
        game.address, game.gameId ? QString::number(*game.gameId) : QString());
}

} // namespace

void MainWindow::copyInviteLink(int row)
{
    if (const std::optional<QString> link = inviteLinkOf(m_games->game(row)))
        QGuiApplication::clipboard()->setText(*link);
}

void MainWindow::showRowMenu(int row, QPoint at)
{
    // The menu acts on the game as it was when opened, whatever the list does meanwhile.
    const GameRow &game = m_games->game(row);
    const std::optional<QString> link = inviteLinkOf(game);
    const QString address = game.address;
    if (!m_rowMenu) {
        m_rowMenu = new QMenu(this);
        m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
        m_rowMenu->setAccessibleName(tr("Game"));
    }
    m_rowMenu->clear();
    QAction *copy = m_rowMenu->addAction(tr("Copy invite link"), this,
        [link] { QGuiApplication::clipboard()->setText(link.value_or(QString())); });
    copy->setObjectName(QStringLiteral("copyLinkAction"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(link.has_value());
    QAction *favourite = m_rowMenu->addAction(tr("Keep this host at the top"));
    favourite->setObjectName(QStringLiteral("keepAtTopAction"));
    favourite->setCheckable(true);
    favourite->setChecked(m_games->favouriteHosts().contains(address));
    connect(favourite, &QAction::toggled, this,
        [this, address](bool keep) { keepHostAtTop(address, keep); });
    m_rowMenu->popup(at);
}

void MainWindow::bringToFront()
{
    // A window that is closing stays closed.
    if (m_closing)
        return;
    if (!m_shown) {
        m_activationPending = true;
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Stores the game path, withdraws a hosted game and closes; the withdraw goes
// out while the window is already hidden, bounded by the lobby's time-outs.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeApproved) {
        event->accept();
        emit closed();
        return;
    }
    // The show sequence ends first (its boxes, its lobby requests); the
    // close waits for it and is run then, and the window is never shown.
    if (m_showSequenceRunning) {
        m_closeAfterShowSequence = true;
        event->ignore();
        return;
    }
    if (!m_closing) {
        storeListView();
        storeGamePort();
        // A store that cannot be written must not trap the user in the
        // window: the first close is refused with the error, a second goes on.
        const std::optional<SettingsError> error = m_settings.writeGamePath(m_gamePathEdit->text());
        if (error && !std::exchange(m_closeRefusedOnce, true)) {
            showFailure(UserTexts::settingsError(*error));
            event->ignore();
            return;
        }
    }
    // A registration held or still being answered is withdrawn first.
    if (!m_host->registration() && !m_host->isBusy() && !m_host->holdsPortMapping()) {
        event->accept();
        emit closed();
        return;
    }
    event->ignore();
    if (m_closing)
        return;
    m_closing = true;
    m_watch->setOn(false);
    m_refresh->cancel();
    m_lobby.cancel(m_join.get());
    hide();
    m_host->withdrawForClose();
}

void MainWindow::refreshGameList()
{
    if (ignorePressWhile([this] { return m_refresh->isRunning(); }))
        return;
    m_refresh->start();
}

void MainWindow::hostGame()
{
    if (ignorePressWhile([this] { return m_host->isBusy(); }))
        return;
    if (m_hostAddressCombo->currentText().isEmpty()) {
        showNotice(UserTexts::hostAddressNeeded());
        focusControl(m_hostAddressCombo);
        return;
    }
    if (m_gamePathEdit->text().isEmpty()) {
        showNotice(UserTexts::gamePathNeeded());
        browseGamePath();
        return;
    }
    std::optional<GamePort> port;
    if (!gamePortToHost(port))
        return;
    storeGamePort();
    m_forwardingReport.clear();
    m_portCheckReport.clear();
    m_host->host({ m_hostAddressCombo->currentText(), m_descriptionEdit->text(),
        m_hostPasswordEdit->text(), m_gamePathEdit->text(), m_settings.readWineCommand(), port });
    updateBusyState();
}

bool MainWindow::gamePortToHost(std::optional<GamePort> &port)
{
    const QString text = m_gamePortEdit->text();
    if (text.trimmed().isEmpty())
        return true;
    port = GamePort::fromText(text);
    if (port)
        return true;
    showNotice(UserTexts::unusableGamePort(text));
    focusControl(m_gamePortEdit);
    return false;
}

// As GamePort writes it; a text that is no port leaves the stored one as it was.
void MainWindow::storeGamePort()
{
    const QString text = m_gamePortEdit->text();
    if (text.trimmed().isEmpty()) {
        m_settings.writeGamePort(QString());
    } else if (const std::optional<GamePort> port = GamePort::fromText(text)) {
        m_settings.writeGamePort(port->toText());
    }
}

void MainWindow::joinGame()
{
    if (ignorePressWhile([this] { return m_join->isBusy(); }))
        return;
    if (m_gamePathEdit->text().isEmpty()) {
        showNotice(UserTexts::gamePathNeeded());
        browseGamePath();
        return;
    }
    if (m_gameIdEdit->text().isEmpty()) {
        showNotice(UserTexts::gameNotChosen());
        m_refresh->startOrFollow();
        return;
    }
    m_join->join({ m_gameIdEdit->text(), m_joinAddressEdit->text(), m_joinPasswordEdit->text(),
        m_gamePathEdit->text(), m_settings.readWineCommand() });
}

void MainWindow::browseGamePath()
{
    const std::optional<QString> path = m_dialogs->chooseGameFile();
    if (!path)
        return;
    // The dialog answers with '/' on Windows too.
    m_gamePathEdit->setText(QDir::toNativeSeparators(*path));
    if (const std::optional<SettingsError> error = m_settings.writeGamePath(m_gamePathEdit->text()))
        showFailure(UserTexts::settingsError(*error));
}

void MainWindow::sortByTitle(int column)
{
    m_suspendedSort.reset();
    m_games->sortByTitleClick(column);
    m_grid->showCurrentRow();
}

// A list cut short by a bad record stands in the lobby's order with the
// failed record last, as read; the sort comes back with the next full list.
void MainWindow::listRead(bool complete)
{
    if (const std::optional<InviteLink> link = std::exchange(m_linkWaitingForList, std::nullopt))
        later([this, link = *link] { joinLinkedGame(link); });
    const Qt::SortOrder order
        = m_games->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (!complete) {
        if (m_games->sortColumn() >= 0)
            m_suspendedSort = m_games->sortColumn();
        if (m_suspendedSort)
            m_games->sort(-1, order);
    } else if (m_suspendedSort) {
        m_games->sort(*std::exchange(m_suspendedSort, std::nullopt), order);
    }
    m_grid->showCurrentRow();
}

void MainWindow::fillJoinFieldsFromRow(int row, bool clicked)
{
    const GameRow &game = m_games->game(row);
    const QString address = GameListModel::cellText(game, GameListModel::Address);
    const QString gameId = GameListModel::cellText(game, GameListModel::GameId);
    // A game without a password empties the field; a password typed for this
    // very game stays, and another game starts without.
    if (!game.hasPassword || address != m_joinAddressEdit->text() || gameId != m_gameIdEdit->text())
        m_joinPasswordEdit->clear();
    m_joinAddressEdit->setText(address);
    m_gameIdEdit->setText(gameId);
    // The prompt is a placeholder: a Join without a password sends none.
    m_joinPasswordEdit->setPlaceholderText(game.hasPassword ? tr("Give password!") : QString());
    if (game.hasPassword && clicked)
        focusControl(m_joinPasswordEdit);
}

void MainWindow::joinFromRow(int row)
{
    fillJoinFieldsFromRow(row, false);
    joinGame();
}

void MainWindow::keepHostAtTop(const QString &address, bool keep)
{
    QSet<QString> hosts = m_games->favouriteHosts();
    if (keep)
        hosts.insert(address);
    else
        hosts.remove(address);
    m_games->setFavouriteHosts(hosts);
    m_grid->showCurrentRow();
    QStringList stored = hosts.values();
    stored.sort();
    // Kept at once: a favourite is no reason to keep the window open either.
    m_settings.writeFavouriteHosts(stored);
}

void MainWindow::restoreListView()
{
    const QStringList favourites = m_settings.readFavouriteHosts();
    m_games->setFavouriteHosts(QSet<QString>(favourites.begin(), favourites.end()));
    const SettingsStore::GameListView view = m_settings.readGameListView();
    m_filterEdit->setText(view.filter);
    m_hidePasswordedBox->setChecked(view.hidePassworded);
    m_hideUnreachableBox->setChecked(view.hideUnreachable);
    m_newGamesBox->setChecked(view.notifyNewGames);
    if (!view.columns.isEmpty())
        m_grid->horizontalHeader()->restoreState(view.columns);
    for (int column = 0; column < GameListModel::ColumnCount; ++column) {
        if (GameListModel::columnTitle(GameListModel::Column(column)) == view.sortColumn)
            m_games->sort(column, view.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void MainWindow::storeListView()
{
    SettingsStore::GameListView view;
    view.filter = m_filterEdit->text();
    view.hidePassworded = m_hidePasswordedBox->isChecked();
    view.hideUnreachable = m_hideUnreachableBox->isChecked();
    view.notifyNewGames = m_newGamesBox->isChecked();
    const int sortColumn = m_suspendedSort.value_or(m_games->sortColumn());
    if (sortColumn >= 0)
        view.sortColumn = GameListModel::columnTitle(GameListModel::Column(sortColumn));
    view.sortDescending = m_games->sortDescending();
    view.columns = m_grid->horizontalHeader()->saveState();
    // The list's look is no reason to keep the window open.
    m_settings.writeGameListView(view);
}

QString MainWindow::localAddress() const
{
    return localIpv4Address();
}

void MainWindow::showNotice(const QString &text)
{
    m_dialogs->notice(text);
}

void MainWindow::showFailure(const QString &message)
{
    m_dialogs->failure(message);
}

void MainWindow::focusControl(QWidget *control)
{
    if (!control->isVisible() || !control->isEnabled()) {
        showFailure(UserTexts::cannotFocus());
        return;
    }
    activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showFlowError(const FlowError &error)
{
    const QString text = UserTexts::flowError(error);
    if (UserTexts::boxFor(error) == UserTexts::Box::Notice)
        showNotice(text);
    else
        showFailure(text);
}
