#pragma once

#include "GameList.h"
#include "LobbyClient.h"
#include "LobbyState.h"
#include "PlayIntervals.h"
#include "SettingsStore.h"
#include "UserDialogs.h"

#include <QWidget>

#include <memory>

class GameGrid;
class GameListModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SwitchTimer;

// The program's one window: the game path, the host and join groups on the
// left, the list of available games on the right. Every control keeps the
// name of the window's design (Button1, Edit7, JvDBGrid1, ...), also as its
// objectName, and each handler is named after its control and event.
//
// The handlers run on the UI thread and block it while the lobby answers, so
// requests never overlap. A failure that leaves a handler run by an event is
// shown in the error box; a handler run "as a click" from another handler
// passes its failure on to that handler.
class TForm1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // What tests replace; the product uses the defaults.
    struct Options
    {
        QString lobbyBaseUrl;                // empty: environment, settings, built-in default
        LobbyTimeouts lobbyTimeouts;
        PlayIntervals playIntervals;
        std::unique_ptr<UserDialogs> dialogs; // null: real boxes and file dialog
        PingHosts pingHosts;                 // null: the ICMP probe
    };

    explicit TForm1(Options options = {});
    ~TForm1() override;

    // Runs the show sequence, whose boxes come before the window, then shows it.
    void showWindow();
    // Brings the window to the front, for a second start of the program.
    // Before the show sequence has shown the window, the request waits for it.
    void bringToFront();

    LobbyState &state() { return m_state; }
    const QString &lobbyBaseUrl() const { return m_lobbyBaseUrl; }
    GameListModel &gameList() { return *m_gameList; }

    // Window, settings and browse.
    void FormShow();
    bool FormCloseQuery();
    void SpeedButton1Click();
    QString GetLocalAddress() const;

    // Game list.
    void Button1Click();
    void JvDBGrid1TitleClick(const QString &fieldName);
    void JvDBGrid1CellClick();

    // Hosting and joining.
    void Button2Click();
    void Button3Click();
    void Timer1Timer();
    void HostTimerTimer();
    void ClientTimerTimer();
    void LaunchHostGame();
    void LaunchJoinGame();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    // The panels and the grid follow the window's size.
    void placeAnchored(QSize client);
    void connectHandlers();
    template<typename Handler>
    void guarded(Handler &&handler);

    // The lobby, with the busy cursor while it blocks the window.
    QByteArray lobbyGet(const QString &url);
    QString lobbyText(const QString &url);
    void lobbyDisconnect();

    void ShowNotice(const QString &text);
    // Moves the keyboard focus; fails while the window or control cannot take it.
    void focusControl(QWidget *control);
    // For requests whose failure nobody needs to hear of: a watched game's
    // end and the withdraw on close. The lobby expires stale entries itself.
    void sendIgnoringFailure(const QString &url);

    SettingsStore m_settings;
    QString m_lobbyBaseUrl;
    LobbyClient IdHTTP1;
    LobbyState m_state;
    PlayIntervals m_intervals;
    std::unique_ptr<UserDialogs> m_dialogs;
    PingHosts m_pingHosts;
    bool m_closeRefusedOnce = false;
    bool m_shown = false;
    bool m_activationPending = false;

    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    GameListModel *m_gameList = nullptr; // holds JvMemoryData1
    GameGrid *JvDBGrid1 = nullptr;
    SwitchTimer *Timer1 = nullptr;
    SwitchTimer *HostTimer = nullptr;
    SwitchTimer *ClientTimer = nullptr;
};
