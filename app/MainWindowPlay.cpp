// Hosting and joining: register or check the game with the lobby, start the
// game, keep a hosted registration alive, and tell the lobby when it ends.
#include "MainWindow.h"

#include "GameArguments.h"
#include "LobbyEndpoints.h"
#include "SwitchTimer.h"
#include "WineLaunch.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// The game id held while nothing is hosted or joined; a refusal, a failed start and an ended game
// each put it back.
const QString NoGame = QStringLiteral("0");
}

// Host: the address and the game path must be filled, and the wineNeeded check must pass, before
// the lobby is asked; each missing piece only gets a notice, and a missing path also opens the
// file choice. Whatever the lobby answers, the list is refreshed afterwards.
void TForm1::Button2Click()
{
    if (ComboBox1->currentText().isEmpty()) {
        ShowNotice(QStringLiteral("Give your IP addres!"));
        focusControl(ComboBox1);
        return;
    }
    if (Edit7->text().isEmpty()) {
        ShowNotice(QStringLiteral("Select game path!"));
        SpeedButton1Click();
        return;
    }
    if (wineNeeded(Edit7->text(), m_settings.readWineCommand())) {
        ShowNotice(QString::fromUtf8(WineNeededNotice));
        return;
    }
    // The lobby learns only whether a password is set; the password text itself goes into the
    // game's arguments in LaunchHostGame.
    const QString reply = lobbyText(LobbyEndpoints::addGame(m_lobbyBaseUrl, ComboBox1->currentText(),
                                                            Edit4->text(), !Edit3->text().isEmpty()));
    // A refusal leaves nothing registered, so the id and token are reset and no keep-alive starts.
    if (LobbyReply::isRefusal(reply)) {
        ShowNotice(QStringLiteral("Error in creating game!\n\r") + reply);
        m_state.HostedGameId = NoGame;
        m_state.HostMd5Sum.clear();
    } else {
        const LobbyReply::Registration registration = LobbyReply::registration(reply);
        m_state.HostedGameId = registration.gameId;
        m_state.HostMd5Sum = registration.token;
        // The keep-alive starts before the launch; LaunchHostGame switches it off again if the
        // game does not start.
        Timer1->setEnabled(true);
        LaunchHostGame();
    }
    lobbyDisconnect();
    Button1Click();
}

// Keep-alive for the hosted registration, sent with the id and token that Button2Click stored; a
// lobby failure only disconnects, and the timer runs on.
void TForm1::Timer1Timer()
{
    // Switched off during the request, so the next keep-alive comes a full
    // period after this one has ended.
    Timer1->setEnabled(false);
    try {
        lobbyGet(LobbyEndpoints::refreshGame(m_lobbyBaseUrl, m_state.HostedGameId, m_state.HostMd5Sum));
    } catch (const LobbyError &) {
        lobbyDisconnect();
    }
    Timer1->setEnabled(true);
}

// Join: the lobby is asked about the game id taken from the list, and only then does the game
// start with the join address and password.
void TForm1::Button3Click()
{
    if (Edit7->text().isEmpty()) {
        ShowNotice(QStringLiteral("Select game path!"));
        SpeedButton1Click();
        return;
    }
    // An empty id means no row was chosen; the list is refreshed so that one can be.
    if (Edit5->text().isEmpty()) {
        ShowNotice(QStringLiteral("Select game from: Available games list."));
        Button1Click();
        return;
    }
    if (wineNeeded(Edit7->text(), m_settings.readWineCommand())) {
        ShowNotice(QString::fromUtf8(WineNeededNotice));
        return;
    }
    const QString reply = lobbyText(LobbyEndpoints::checkGame(m_lobbyBaseUrl, Edit5->text()));
    if (LobbyReply::isRefusal(reply)) {
        ShowNotice(LobbyReply::refusalText(reply));
    } else {
        // Stored before the launch so that LaunchJoinGame and ClientTimerTimer can tell the lobby
        // which game was left.
        m_state.JoinedGameId = Edit5->text();
        LaunchJoinGame();
    }
    lobbyDisconnect();
    Button1Click();
}

// On a failed start the lobby registration is removed at once and both timers stop, so no
// keep-alive runs for a game that never started.
void TForm1::LaunchHostGame()
{
    m_state.GameProcess = startGame(planGameLaunch(
        Edit7->text(), hostGameArguments(Edit3->text()), m_settings.readWineCommand()));
    if (m_state.GameProcess.isValid()) {
        HostTimer->setEnabled(true);
        return;
    }
    ShowNotice(QStringLiteral("Check path!"));
    lobbyGet(LobbyEndpoints::removeHost(m_lobbyBaseUrl, m_state.HostedGameId, m_state.HostMd5Sum));
    m_state.HostedGameId = NoGame;
    m_state.HostMd5Sum.clear();
    HostTimer->setEnabled(false);
    Timer1->setEnabled(false);
}

void TForm1::LaunchJoinGame()
{
    m_state.GameProcess = startGame(planGameLaunch(Edit7->text(),
        joinGameArguments(Edit2->text(), Edit6->text()), m_settings.readWineCommand()));
    if (m_state.GameProcess.isValid()) {
        ClientTimer->setEnabled(true);
        return;
    }
    ShowNotice(QStringLiteral("Check path!"));
    lobbyGet(LobbyEndpoints::stopPlaying(m_lobbyBaseUrl, m_state.JoinedGameId));
    m_state.JoinedGameId = NoGame;
    ClientTimer->setEnabled(false);
}

// Polls the hosted game: each tick returns early until the process has ended; then the keep-alive
// stops, the lobby drops the registration and the list is refreshed.
void TForm1::HostTimerTimer()
{
    // A failed wait (no game to wait on) counts as a game still running.
    if (m_state.GameProcess.waitForExit(m_intervals.exitWait) != GameProcess::WaitResult::Ended)
        return;
    HostTimer->setEnabled(false);
    Timer1->setEnabled(false);
    sendIgnoringFailure(LobbyEndpoints::removeHost(m_lobbyBaseUrl, m_state.HostedGameId, m_state.HostMd5Sum));
    m_state.HostedGameId = NoGame;
    m_state.HostMd5Sum.clear();
    Button1Click();
}

// The join counterpart of HostTimerTimer: once the process has ended, it tells the lobby the
// player has left and resets the joined id.
void TForm1::ClientTimerTimer()
{
    if (m_state.GameProcess.waitForExit(m_intervals.exitWait) != GameProcess::WaitResult::Ended)
        return;
    ClientTimer->setEnabled(false);
    sendIgnoringFailure(LobbyEndpoints::stopPlaying(m_lobbyBaseUrl, m_state.JoinedGameId));
    m_state.JoinedGameId = NoGame;
    Button1Click();
}
