#pragma once

#include "MainWindow.h"
#include "ScriptedLobby.h"
#include "UserDialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Answers the window's boxes in place of a person, and keeps what they said.
class RecordingDialogs final : public UserDialogs
{
public:
    QStringList notices;
    QStringList failures; // as the error box shows them, full stop rule applied
    int fileDialogsOpened = 0;
    std::deque<std::optional<QString>> fileAnswers; // empty: the user cancels
    std::function<void(const QString &)> onNotice;  // runs while the "box" is open

    void notice(const QString &text) override
    {
        notices << text;
        if (onNotice)
            onNotice(text);
    }
    void failure(const QString &message) override { failures << failureText(message); }
    std::optional<QString> chooseGameFile() override
    {
        ++fileDialogsOpened;
        std::optional<QString> answer;
        if (!fileAnswers.empty()) {
            answer = std::move(fileAnswers.front());
            fileAnswers.pop_front();
        }
        return answer;
    }
};

// The real window against the scripted lobby, with recorded boxes. The lobby
// answers the show sequence by default: "127.0.0.1" as the public address,
// the current title as the newest version and an empty game list.
struct WindowHarness
{
    ScriptedLobby lobby;
    RecordingDialogs *dialogs = nullptr; // owned by the window
    std::unique_ptr<TForm1> window;

    explicit WindowHarness(PlayIntervals intervals = {}, std::optional<QString> baseUrl = std::nullopt,
                           PingHosts pingHosts = {})
    {
        lobby.setRouteBody(QStringLiteral("ip.php"), "127.0.0.1");
        lobby.setRouteBody(QStringLiteral("version.php"), "SkarnelNet v.1.3");
        lobby.setRouteBody(QStringLiteral("send_list.php"), "");
        TForm1::Options options;
        options.lobbyBaseUrl = baseUrl.value_or(lobby.baseUrl());
        options.playIntervals = intervals;
        options.pingHosts = std::move(pingHosts); // empty: the real ICMP probe
        options.lobbyTimeouts = LobbyTimeouts { std::chrono::milliseconds(5000),
                                                std::chrono::milliseconds(5000) };
        auto recording = std::make_unique<RecordingDialogs>();
        dialogs = recording.get();
        options.dialogs = std::move(recording);
        window = std::make_unique<TForm1>(std::move(options));
    }

    template<typename Widget>
    Widget *control(const char *name) const
    {
        return window->findChild<Widget *>(QLatin1String(name));
    }
};
