#include "app/DesktopNotifier.h"

#include <QSystemTrayIcon>
#include <QWidget>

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
    m_lastKey = key;
    if (!m_tray->isVisible())
        m_tray->show();
    // The balloon shows plain text.
    m_tray->showMessage(summary, body, QSystemTrayIcon::Information);
}

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *window)
{
    return std::make_unique<TrayNotifier>(window->windowIcon());
}

#include "DesktopNotifier_win.moc"
