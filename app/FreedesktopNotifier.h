#pragma once

#include <deque>
#include <optional>

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

#include "app/DesktopNotifier.h"

class QDBusPendingCallWatcher;

// Notices through org.freedesktop.Notifications on the session bus. Every
// call is asynchronous: the window never waits for the notification service,
// and a missing service only means no notice.
class FreedesktopNotifier final : public DesktopNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopNotifier)

public:
    explicit FreedesktopNotifier(QDBusConnection bus, QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    void notify(const QString &summary, const QString &body, const QString &key) override;

    // At most this many notices are remembered for their activation.
    static constexpr int MaxTracked = 64;

private slots:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Notice
    {
        QString summary;
        QString body;
        QString key;
    };
    void askCapabilities();
    void send(const Notice &notice);

    QDBusConnection m_bus;
    std::optional<bool> m_bodyMarkup; // unknown until the service has said
    bool m_askingCapabilities = false;
    std::deque<Notice> m_waiting; // until the capabilities are known
    QHash<uint, QString> m_keys; // notice id -> key
    std::deque<uint> m_order; // oldest first
};
