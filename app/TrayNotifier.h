#pragma once

#include "app/DesktopNotifier.h"

class QSystemTrayIcon;

// Notices as the tray icon's balloon (Windows). The icon shows from the first
// notice on; a click on the balloon activates the notice shown last.
class TrayNotifier final : public DesktopNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayNotifier)

public:
    explicit TrayNotifier(const QIcon &icon, QObject *parent = nullptr);
    ~TrayNotifier() override;

    void notify(const QString &summary, const QString &body, const QString &key) override;

private:
    QSystemTrayIcon *m_tray;
    QString m_lastKey;
};
