#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "app/DesktopNotifier.h"
#include "app/SettingsStore.h"
#include "app/UserDialogs.h"
#include "lobby/LobbyClient.h"
#include "play/PlayIntervals.h"
#include "router/PortMapper.h"
#include "session/HostPinger.h"
#include "session/InviteLink.h"
#include "session/NewGameWatch.h"

class GameGrid;
class GameListModel;
class GameListSortFilterModel;
struct FlowError;
struct GameRow;
class GameListRefresh;
class HostSession;
class JoinSession;
class StartupCheck;
class StatusLine;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// The program's one window: the game path, the host and join groups on the
// left, the list of available games on the right and a status line under it.
// It holds the widgets and wires them to the flows (the game-list refresh,
// the host and the join session), which do the work on the event loop: the
// window never waits.
class MainWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // What tests replace; the product uses the defaults.
    struct Options
    {
        QString lobbyBaseUrl; // empty: environment, settings, built-in default
        LobbyTimeouts lobbyTimeouts;
        PlayIntervals playIntervals;
        std::unique_ptr<UserDialogs> dialogs; // null: real boxes and file dialog
        std::unique_ptr<HostPinger> pinger; // null: ICMP echoes
        // How often the list refreshes itself while new games are watched
        // for; none: NewGameWatch::DefaultInterval.
        std::optional<std::chrono::milliseconds> newGameInterval;
        std::unique_ptr<DesktopNotifier> notifier; // null: the platform's, made when first needed
        // Asks the router to forward the game port; null: NAT-PMP and UPnP-IGD.
        std::unique_ptr<PortMapper> portMapper;
    };

    explicit MainWindow(Options options = {});
    ~MainWindow() override;

    // Runs the show sequence, whose boxes come before the window, and shows
    // the window once it has ended.
    void showWindow();
    // Brings the window to the front, for a second start of the program.
    // Before the show sequence has shown the window, the request waits for it.
    void bringToFront();
    // Opens an invite link: fills the join fields, refreshes the list to learn
    // whether the game needs a password, asks for it and joins. A malformed
    // link only gets a notice. Before the show sequence has shown the window,
    // the link waits for it.
    void openInviteLink(const QString &text);

    const QString &lobbyBaseUrl() const { return m_lobbyBaseUrl; }
    GameListModel &gameList() { return *m_gameList; }
    GameListSortFilterModel &shownGames() { return *m_games; }
    GameListRefresh &gameListRefresh() { return *m_refresh; }
    HostSession &hostSession() { return *m_host; }
    JoinSession &joinSession() { return *m_join; }
    NewGameWatch &newGameWatch() { return *m_watch; }
    QString localAddress() const;

signals:
    // The close has ended (after the withdraw of a hosted game, while the
    // window is already hidden): the program may end now.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void describeControls();
    void setStatusText(const QString &text);
    void placeAnchored(QSize client);
    void fitLeftPanelToTexts();
    void keepOnScreen();
    void wireFlows(std::unique_ptr<PortMapper> portMapper);
    void wirePortReports();
    // Runs `work` from the event loop once the handler now running has
    // returned: what a socket, notifier, process or window message brings
    // may open a box, whose loop must not run inside that handler.
    template <typename Work> void later(Work &&work);

    // The host address offered: the public one, then this machine's own.
    void offerAddresses(const QString &publicAddress);
    // The router's own outside address, offered beside the lobby's answer.
    void offerRouterAddress(const QHostAddress &address);
    // The game port's field as a port; nullopt with a notice when it holds no port.
    bool gamePortToHost(std::optional<GamePort> &port);
    void storeGamePort();
    void endShowSequence();

    void refreshGameList();
    void hostGame();
    void joinGame();
    void browseGamePath();
    void sortByTitle(int column);
    void listRead(bool complete);
    void fillJoinFieldsFromRow(int row, bool clicked);
    void joinFromRow(int row);
    void joinLinkedGame(const InviteLink &link);
    const GameRow *pickListedGame(const std::function<bool(const GameRow &)> &matches);
    void copyInviteLink(int row);
    void showRowMenu(int row, QPoint at);
    void keepHostAtTop(const QString &address, bool keep);
    void watchNewGames(bool on);
    void announceNewGame(const GameRow &game);
    void watchNotifier();
    void showAnnouncedGame(const QString &key);
    void restoreListView();
    void storeListView();
    void updateBusyState();
    // True, and the status line says so, while `busy` holds.
    bool ignorePressWhile(std::function<bool()> busy);

    void showNotice(const QString &text);
    void showFailure(const QString &message);
    void showFlowError(const FlowError &error);
    // Moves the keyboard focus; shows a failure while the window or control cannot take it.
    void focusControl(QWidget *control);

    SettingsStore m_settings;
    QString m_lobbyBaseUrl;
    LobbyClient m_lobby;
    PlayIntervals m_intervals;
    std::unique_ptr<UserDialogs> m_dialogs;
    std::unique_ptr<HostPinger> m_pinger;
    std::unique_ptr<DesktopNotifier> m_notifier;
    NewGameWatch *m_watch = nullptr;
    // Declared after the lobby client they use, so they are destroyed before it.
    std::unique_ptr<StartupCheck> m_startupCheck;
    std::unique_ptr<GameListRefresh> m_refresh;
    std::unique_ptr<HostSession> m_host;
    std::unique_ptr<JoinSession> m_join;
    bool m_showSequenceRunning = false;
    bool m_closeAfterShowSequence = false; // a close came while it ran
    bool m_shown = false;
    bool m_activationPending = false;
    std::optional<QString> m_linkBeforeShow;
    // A link's game, joined once the list has told whether it needs a password.
    std::optional<InviteLink> m_linkWaitingForList;
    bool m_closeRefusedOnce = false;
    bool m_closeApproved = false;
    bool m_closing = false;
    std::function<bool()> m_ignoredPressWhile; // a press was ignored while this held
    // The sort column kept aside while a list cut short stands unsorted.
    std::optional<int> m_suspendedSort;
    // What the router and the lobby's check said about the hosted game's
    // port, kept in the status line while the game is hosted.
    QString m_forwardingReport;
    QString m_portCheckReport;

    QFrame *m_leftPanel = nullptr;
    // The design's 221 pixels, or wider where a translation needs the room.
    int m_leftPanelWidth = 0;
    QFrame *m_rightPanel = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QLineEdit *m_gamePathEdit = nullptr;
    QToolButton *m_browseButton = nullptr;
    QComboBox *m_hostAddressCombo = nullptr;
    QLineEdit *m_gamePortEdit = nullptr;
    QLineEdit *m_hostPasswordEdit = nullptr;
    QLineEdit *m_descriptionEdit = nullptr;
    QPushButton *m_hostButton = nullptr;
    QLineEdit *m_joinAddressEdit = nullptr;
    QLineEdit *m_gameIdEdit = nullptr;
    QLineEdit *m_joinPasswordEdit = nullptr;
    QPushButton *m_joinButton = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QCheckBox *m_hidePasswordedBox = nullptr;
    QCheckBox *m_hideUnreachableBox = nullptr;
    QCheckBox *m_newGamesBox = nullptr;
    GameListModel *m_gameList = nullptr;
    GameListSortFilterModel *m_games = nullptr;
    GameGrid *m_grid = nullptr;
    StatusLine *m_statusLine = nullptr;
    QMenu *m_rowMenu = nullptr;
};
