#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class SingleInstancePlatform;

// Lets one copy of the program run per executable file name and per user.
//
// On Windows (SingleInstance_win.cpp) a named mutex decides who runs, and a
// later start reaches the first through a message-only window named after the
// same key. On Linux (SingleInstance_posix.cpp) the lock file decides who runs: it is created
// atomically, so of any number of simultaneous starts exactly one gets it. The winner then listens
// on a local socket named after the same key, through which later starts ask it to come to the
// front. A lock left behind by a crashed copy is taken over because the process recorded in it no
// longer runs.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // Bound on each blocking step of sendActivate().
    static constexpr int ActivateTimeoutMs = 2000;

    // keyName: what makes two starts "the same program"; empty means
    // defaultKeyName(). Nothing is locked until isFirstInstance() is called.
    explicit SingleInstance(const QString &keyName = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The running executable's file name, e.g. "skarnelnet".
    static QString defaultKeyName();

    // Takes the lock on first call and, if it was free, starts listening for
    // later starts. The answer is fixed from then on. A lock that cannot be
    // created at all (unwritable folder) counts as first: better two copies
    // than none.
    bool isFirstInstance();

    // For a copy that is not first: asks the running copy to show its window.
    // Blocks for at most a few seconds; false if the running copy could not be
    // reached (for instance it is still starting up).
    bool sendActivate();
    // The same, handing a link for the running copy to open. A text longer
    // than MaxLinkChars is cut there (no link is that long).
    bool sendLink(const QString &link);

    static constexpr qsizetype MaxLinkChars = 512;

    QString keyName() const { return m_keyName; }
    // Linux: the full paths of the lock and the socket, for diagnostics and
    // tests; empty on Windows, where neither is a file.
    QString lockFilePath() const;
    QString serverName() const;

signals:
    // Both come from the event loop, never from inside the handler that read
    // the request, so a slot may open a box.
    // In the first copy: a later start asked for the window to be shown.
    void activationRequested();
    // In the first copy: a later start was given this link (after activationRequested()).
    void linkReceived(const QString &link);

private:
    QString m_keyName;
    // The system's lock and channel (app/SingleInstancePlatform.h).
    std::unique_ptr<SingleInstancePlatform> m_platform;
    std::optional<bool> m_first;
};
