#pragma once

#include <deque>
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/UserDialogs.h"

// Answers the window's boxes in place of a person, and keeps what they said.
class RecordingDialogs final : public UserDialogs
{
public:
    QStringList notices;
    QStringList failures; // as the error box shows them, full stop rule applied
    int fileDialogsOpened = 0;
    std::deque<std::optional<QString>> fileAnswers; // empty: the user cancels
    std::function<void(const QString &)> onNotice; // runs while the "box" is open
    int passwordsAsked = 0;
    QString passwordPrompt; // the last one asked
    std::optional<QString> passwordAnswer; // nullopt: the user cancels
    std::function<void()> onPasswordAsked; // runs while the "box" is open
    QStringList questions; // the title, then the question, of each asked
    bool confirmAnswer = false;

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
    std::optional<QString> askPassword(const QString &prompt) override
    {
        ++passwordsAsked;
        passwordPrompt = prompt;
        if (onPasswordAsked)
            onPasswordAsked();
        return passwordAnswer;
    }
    bool confirm(const QString &title, const QString &question) override
    {
        questions << title << question;
        return confirmAnswer;
    }
};
