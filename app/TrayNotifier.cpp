/*
 * Shows each notice as the tray icon's balloon, and shows the icon itself at the first notice; a
 * click on a balloon emits activated with the key of the last notice.
 */
#include "app/TrayNotifier.h"

#include <QSystemTrayIcon>

TrayNotifier::TrayNotifier(const QIcon &icon, QObject *parent)
    : DesktopNotifier(parent)
    , m_tray(new QSystemTrayIcon(icon, this))
{
    m_tray->setToolTip(QStringLiteral("SkarnelNet"));
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] { emit activated(m_lastKey); });
}

TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::notify(const QString &summary, const QString &body, const QString &key)
{
    // A newer notice overwrites the key, so a click on an older balloon still reports the newest
    // key.
    m_lastKey = key;
    if (!m_tray->isVisible())
        m_tray->show();
    // The balloon shows plain text.
    m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
}
