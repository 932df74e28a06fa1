#pragma once

#include <memory>
#include <optional>

#include <QString>

class QMessageBox;
class QWidget;

// The window's modal boxes and its file dialog, behind one small interface so
// that tests can answer them without a person at the screen.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // A notice with one OK button; returns when it is closed.
    virtual void notice(const QString &text) = 0;
    // The error box for a failure that ended an event handler.
    virtual void failure(const QString &text) = 0;
    // The game-path browse; nullopt when the user cancels.
    virtual std::optional<QString> chooseGameFile() = 0;
    // The password of a game an invite link joins, asked with `prompt`
    // (which names the game); nullopt when the user cancels.
    virtual std::optional<QString> askPassword(const QString &prompt) = 0;
    // A question with Yes (the default) and No; true means yes.
    virtual bool confirm(const QString &title, const QString &question) = 0;
};

// The real boxes, owned by the main window.
class WidgetDialogs final : public UserDialogs
{
public:
    explicit WidgetDialogs(QWidget *window);
    ~WidgetDialogs() override;

    void notice(const QString &text) override;
    void failure(const QString &text) override;
    std::optional<QString> chooseGameFile() override;
    std::optional<QString> askPassword(const QString &prompt) override;
    bool confirm(const QString &title, const QString &question) override;

private:
    QWidget *m_window;
    // Where the browse was last left, for the next one in this run.
    std::optional<QString> m_lastFolder;
    std::optional<QString> m_lastFilter;
};

// The boxes as built, for showing and for inspection. Outside text is always
// shown as plain text.
std::unique_ptr<QMessageBox> makeNoticeBox(QWidget *parent, const QString &text);
std::unique_ptr<QMessageBox> makeFailureBox(QWidget *parent, const QString &message);

// A failure's message as the error box shows it: a full stop is added when the
// last character sorts after '.', so "...window" ends in "window." and
// "...'GamePath'" stays as it is.
QString failureText(const QString &message);
