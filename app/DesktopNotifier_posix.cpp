/*
 * Sends desktop notices over D-Bus and maps the ids the service returns back to the caller's keys.
 * notify() trims and flattens the texts, then either sends at once or queues the notice while one
 * GetCapabilities call learns whether the server reads the body as markup; that reply flushes the
 * queue through send(). Each Notify reply puts its id into a bounded id-to-key table, which
 * ActionInvoked reads to emit activated() and NotificationClosed prunes.
 */
#include "app/DesktopNotifier.h"

#include <deque>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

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

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");
// The waiting queue and the texts are bounded whatever the lobby sends.
constexpr std::size_t MaxWaiting = 16;
constexpr qsizetype MaxSummaryChars = 120;
constexpr qsizetype MaxBodyChars = 200;

// One line of plain text: control characters become blanks.
QString oneLine(const QString &text, qsizetype maxChars)
{
    // Cut first, so the loop sees at most maxChars UTF-16 units: a 300-character summary keeps
    // 120.
    QString line = text.left(maxChars);
    for (QChar &c : line) {
        // Tabs, newlines and other control characters, and the Unicode line and paragraph
        // separators, become blanks, so "a\nb" shows as "a b".
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent)
    : DesktopNotifier(parent)
    , m_bus(std::move(bus))
{
    // The service's signals are subscribed by name; ids not in the key table are ignored when they
    // arrive.
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::notify(const QString &summary, const QString &body, const QString &key)
{
    // The texts are bounded before queueing, so the waiting queue holds at most 16 short notices.
    Notice notice { oneLine(summary, MaxSummaryChars), oneLine(body, MaxBodyChars), key };
    if (m_bodyMarkup.has_value()) {
        send(notice);
        return;
    }
    // A full queue drops its oldest: the 17th waiting notice pushes out the first.
    if (m_waiting.size() >= MaxWaiting)
        m_waiting.pop_front();
    m_waiting.push_back(std::move(notice));
    // Returns at once while a capability call is already out.
    askCapabilities();
}

// Servers that read the body as markup would take a "<" in it for a tag.
void FreedesktopNotifier::askCapabilities()
{
    if (m_askingCapabilities)
        return;
    // Keeps one call in flight; the reply handler clears it whatever the outcome.
    m_askingCapabilities = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            // Deferred, since the watcher is still emitting the signal being handled.
            call->deleteLater();
            m_askingCapabilities = false;
            const QDBusPendingReply<QStringList> reply = *call;
            if (reply.isError()) {
                // No service: the notices are dropped, and the next one asks again.
                m_waiting.clear();
                return;
            }
            // Only a successful reply sets this; after that notify() never queues again.
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
            // exchange empties the queue before sending, and send() does not touch it.
            for (const Notice &notice : std::exchange(m_waiting, {}))
                send(notice);
        });
}

void FreedesktopNotifier::send(const Notice &notice)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QStringLiteral("skarnelnet") } };
    // Arguments in order: app name, replaces-id 0 for a new notice, icon name, summary, body,
    // actions as id/label pairs, hints, and an expire timeout of -1 for the server's default.
    call << QStringLiteral("SkarnelNet") << uint(0) << QStringLiteral("skarnelnet")
         << notice.summary
         << (m_bodyMarkup.value_or(false) ? notice.body.toHtmlEscaped() : notice.body)
         << QStringList { DefaultAction, tr("Show game") } << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, key = notice.key](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isError())
                return;
            const uint id = reply.value();
            // A reused id keeps its place in the order; only its key is replaced.
            if (!m_keys.contains(id))
                m_order.push_back(id);
            m_keys.insert(id, key);
            // Past 64 ids the oldest is forgotten: the 65th reply drops the first, whose
            // activation then emits nothing.
            while (m_order.size() > std::size_t(MaxTracked)) {
                m_keys.remove(m_order.front());
                m_order.pop_front();
            }
        });
}

void FreedesktopNotifier::actionInvoked(uint id, const QString &action)
{
    const auto found = m_keys.constFind(id);
    // Only the default action, a click on the notice, of a tracked notice reports its key.
    if (action == DefaultAction && found != m_keys.cend())
        emit activated(*found);
}

void FreedesktopNotifier::notificationClosed(uint id, uint)
{
    // Untracked ids skip the linear erase from the order.
    if (m_keys.remove(id) > 0)
        std::erase(m_order, id);
}

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *)
{
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus());
}

#include "DesktopNotifier_posix.moc"
