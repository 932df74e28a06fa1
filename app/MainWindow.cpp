#include "MainWindow.h"

#include "GameGrid.h"
#include "GameListModel.h"
#include "GameListRefresh.h"
#include "GameListReply.h"
#include "GameListSortFilterModel.h"
#include "HandlerGuard.h"
#include "HostPinger.h"
#include "HostSession.h"
#include "JoinSession.h"
#include "LobbyConfig.h"
#include "LobbyEndpoints.h"
#include "LocalAddress.h"
#include "Version.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

MainWindow::MainWindow(Options options)
    : m_lobbyBaseUrl(options.lobbyBaseUrl.isEmpty() ? LobbyConfig::baseUrl(m_settings.readLobbyBaseUrl())
                                                    : options.lobbyBaseUrl)
    , m_lobby(new LobbyClient(options.lobbyTimeouts, this))
    , m_intervals(options.playIntervals)
    , m_dialogs(std::move(options.dialogs))
    , m_pinger(std::move(options.pinger))
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<WidgetDialogs>(this);
    buildLayout();
    wireFlows();
    restoreListView();
}

MainWindow::~MainWindow()
{
    // The flows use the lobby client, so they go first.
    delete m_refresh;
    delete m_host;
    delete m_join;
}

template<typename Handler>
void MainWindow::guarded(Handler &&handler)
{
    runGuarded(*m_dialogs, std::forward<Handler>(handler));
}

void MainWindow::wireFlows()
{
    m_refresh = new GameListRefresh(*m_lobby, m_lobbyBaseUrl, *m_gameList, std::move(m_pinger), this);
    m_host = new HostSession(*m_lobby, m_lobbyBaseUrl, m_intervals, this);
    m_join = new JoinSession(*m_lobby, m_lobbyBaseUrl, this);

    connect(m_refreshButton, &QPushButton::clicked, this, [this] { guarded([this] { refreshGameList(); }); });
    connect(m_hostButton, &QPushButton::clicked, this, [this] { guarded([this] { hostGame(); }); });
    connect(m_joinButton, &QPushButton::clicked, this, [this] { guarded([this] { joinGame(); }); });
    connect(m_browseButton, &QToolButton::clicked, this, [this] { guarded([this] { browseGamePath(); }); });
    connect(m_grid, &GameGrid::rowChosen, this,
            [this](int row, bool clicked) { guarded([&] { fillJoinFieldsFromRow(row, clicked); }); });
    connect(m_grid, &GameGrid::joinRequested, this, [this](int row) { guarded([&] { joinFromRow(row); }); });
    connect(m_grid, &GameGrid::titleClicked, this, [this](int column) { sortByTitle(column); });

    // The filter applies as the player types.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_games->setFilterText(text);
        m_grid->showCurrentRow();
    });
    connect(m_hidePasswordedBox, &QCheckBox::toggled, m_games, &GameListSortFilterModel::setHidePassworded);
    connect(m_hideUnreachableBox, &QCheckBox::toggled, m_games, &GameListSortFilterModel::setHideUnreachable);
    new QShortcut(QKeySequence::Find, this, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });
    new QShortcut(QKeySequence(Qt::Key_Escape), m_filterEdit, m_filterEdit, &QLineEdit::clear,
                  Qt::WidgetShortcut);

    connect(m_refresh, &GameListRefresh::failed, this, &MainWindow::showFailure);
    connect(m_host, &HostSession::notice, this, &MainWindow::showNotice);
    connect(m_host, &HostSession::failed, this, &MainWindow::showFailure);
    connect(m_join, &JoinSession::notice, this, &MainWindow::showNotice);
    connect(m_join, &JoinSession::failed, this, &MainWindow::showFailure);
    connect(m_host, &HostSession::listRefreshWanted, m_refresh, &GameListRefresh::startOrFollow);
    connect(m_join, &JoinSession::listRefreshWanted, m_refresh, &GameListRefresh::startOrFollow);
    connect(m_host, &HostSession::closeReady, this, [this] {
        m_closeApproved = true;
        close();
    });

    connect(m_refresh, &GameListRefresh::stateChanged, this, &MainWindow::updateBusyState);
    connect(m_refresh, &GameListRefresh::pingProgress, this, &MainWindow::updateBusyState);
    connect(m_host, &HostSession::stateChanged, this, &MainWindow::updateBusyState);
    connect(m_join, &JoinSession::stateChanged, this, &MainWindow::updateBusyState);
}

// The status line says what runs; a button whose request is running waits.
void MainWindow::updateBusyState()
{
    m_refreshButton->setEnabled(!m_refresh->isRunning());
    m_hostButton->setEnabled(!m_host->isBusy());
    m_joinButton->setEnabled(!m_join->isBusy());

    QString text;
    if (m_host->state() == HostSession::State::Registering)
        text = QStringLiteral("Registering game…");
    else if (m_host->state() == HostSession::State::Withdrawing)
        text = QStringLiteral("Withdrawing game…");
    else if (m_join->state() == JoinSession::State::Checking)
        text = QStringLiteral("Checking game…");
    else if (m_join->state() == JoinSession::State::Reporting)
        text = QStringLiteral("Telling the lobby the game has ended…");
    else if (m_refresh->state() == GameListRefresh::State::Requesting)
        text = QStringLiteral("Refreshing game list…");
    else if (m_refresh->state() == GameListRefresh::State::Pinging && m_refresh->rowsDropped())
        text = QStringLiteral(
            "Pings answered: %1 of %2; only the first %3 of the lobby's games are shown")
                   .arg(m_refresh->pingsAnswered())
                   .arg(m_refresh->pingsTotal())
                   .arg(GameListReply::MaxRows);
    else if (m_refresh->state() == GameListRefresh::State::Pinging)
        text = QStringLiteral("Pings answered: %1 of %2").arg(m_refresh->pingsAnswered()).arg(m_refresh->pingsTotal());
    else if (m_refresh->rowsDropped())
        text = QStringLiteral("Only the first %1 of the lobby's games are shown.")
                   .arg(GameListReply::MaxRows);
    m_statusLine->setText(text);
}

void MainWindow::showWindow()
{
    if (m_showSequenceRunning || m_shown)
        return;
    m_showSequenceRunning = true;
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    bool pathRead = false;
    guarded([&] {
        m_gamePathEdit->setText(m_settings.readGamePath());
        pathRead = true;
    });
    if (!pathRead) {
        endShowSequence();
        return;
    }
    m_lobby->get(LobbyEndpoints::publicAddress(m_lobbyBaseUrl), this,
                 [this](const LobbyResult &result) { publicAddressReceived(result); });
}

void MainWindow::publicAddressReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        showFailure(*result.failure);
        endShowSequence();
        return;
    }
    const QString publicAddress = LobbyReply::text(result.body);
    m_hostAddressCombo->addItem(publicAddress);
    m_hostAddressCombo->setEditText(publicAddress);
    m_hostAddressCombo->addItem(localAddress());
    m_lobby->get(LobbyEndpoints::version(m_lobbyBaseUrl), this,
                 [this](const LobbyResult &reply) { versionReceived(reply); });
}

void MainWindow::versionReceived(const LobbyResult &result)
{
    if (!result.succeeded()) {
        showFailure(*result.failure);
        endShowSequence();
        return;
    }
    if (LobbyReply::text(result.body) != windowTitle())
        showNotice(QStringLiteral("New version available at ") + LobbyConfig::projectPageAddress(m_lobbyBaseUrl));
    m_lobby->closeConnection();
    endShowSequence();
}

void MainWindow::endShowSequence()
{
    m_showSequenceRunning = false;
    show();
    m_refreshButton->setFocus();
    m_shown = true;
    if (std::exchange(m_activationPending, false))
        bringToFront();
}

void MainWindow::bringToFront()
{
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
        return;
    }
    if (!m_closing) {
        storeListView();
        bool stored = false;
        guarded([&] {
            try {
                m_settings.writeGamePath(m_gamePathEdit->text());
            } catch (const Failure &) {
                // A store that cannot be written must not trap the user in the
                // window: the first close is refused with the error, a second goes on.
                if (!m_closeRefusedOnce) {
                    m_closeRefusedOnce = true;
                    throw;
                }
            }
            stored = true;
        });
        if (!stored) {
            event->ignore();
            return;
        }
    }
    if (!m_host->registration()) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_closing)
        return;
    m_closing = true;
    m_refresh->cancel();
    m_lobby->cancel(m_join);
    hide();
    m_host->withdrawForClose();
}

void MainWindow::refreshGameList()
{
    m_refresh->start();
}

void MainWindow::hostGame()
{
    if (m_hostAddressCombo->currentText().isEmpty()) {
        showNotice(QStringLiteral("Give your IP addres!"));
        focusControl(m_hostAddressCombo);
        return;
    }
    if (m_gamePathEdit->text().isEmpty()) {
        showNotice(QStringLiteral("Select game path!"));
        browseGamePath();
        return;
    }
    m_host->host({ m_hostAddressCombo->currentText(), m_descriptionEdit->text(), m_hostPasswordEdit->text(),
                   m_gamePathEdit->text(), m_settings.readWineCommand() });
}

void MainWindow::joinGame()
{
    if (m_gamePathEdit->text().isEmpty()) {
        showNotice(QStringLiteral("Select game path!"));
        browseGamePath();
        return;
    }
    if (m_gameIdEdit->text().isEmpty()) {
        showNotice(QStringLiteral("Select game from: Available games list."));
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
    m_gamePathEdit->setText(*path);
    m_settings.writeGamePath(m_gamePathEdit->text());
}

void MainWindow::sortByTitle(int column)
{
    m_games->sortByTitleClick(column);
    m_grid->showCurrentRow();
}

void MainWindow::fillJoinFieldsFromRow(int row, bool clicked)
{
    const GameRow &game = m_games->game(row);
    const QString address = GameListModel::cellText(game, GameListModel::Address);
    const QString gameId = GameListModel::cellText(game, GameListModel::GameId);
    // A password typed for this very game stays; another game starts without.
    if (address != m_joinAddressEdit->text() || gameId != m_gameIdEdit->text())
        m_joinPasswordEdit->clear();
    m_joinAddressEdit->setText(address);
    m_gameIdEdit->setText(gameId);
    // The prompt is a placeholder: a Join without a password sends none.
    m_joinPasswordEdit->setPlaceholderText(game.hasPassword ? QStringLiteral("Give password!") : QString());
    if (game.hasPassword && clicked)
        focusControl(m_joinPasswordEdit);
}

void MainWindow::joinFromRow(int row)
{
    fillJoinFieldsFromRow(row, false);
    joinGame();
}

void MainWindow::restoreListView()
{
    const SettingsStore::GameListView view = m_settings.readGameListView();
    m_filterEdit->setText(view.filter);
    m_hidePasswordedBox->setChecked(view.hidePassworded);
    m_hideUnreachableBox->setChecked(view.hideUnreachable);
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
    if (m_games->sortColumn() >= 0)
        view.sortColumn = GameListModel::columnTitle(GameListModel::Column(m_games->sortColumn()));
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
    if (!control->isVisible() || !control->isEnabled())
        throw Failure(QStringLiteral("Cannot focus a disabled or invisible window"));
    activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}
