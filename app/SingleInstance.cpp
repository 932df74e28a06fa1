/*
 * Wraps the system-specific part made by SingleInstancePlatform::create. It keeps the first
 * claim() answer so that the lock is taken at most once, and it cuts links to MaxLinkChars before
 * sending them. It also defines announce(), which turns one received message into the owner's
 * signals on the event loop.
 */
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/SingleInstancePlatform.h"

SingleInstance::SingleInstance(const QString &keyName, QObject *parent)
    : QObject(parent)
    , m_keyName(keyName.isEmpty() ? defaultKeyName() : keyName)
    , m_platform(SingleInstancePlatform::create(*this))
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKeyName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SingleInstance::isFirstInstance()
{
    // Only the first call reaches claim(); every later call returns the stored answer.
    if (!m_first)
        m_first = m_platform->claim();
    return *m_first;
}

bool SingleInstance::sendActivate()
{
    return m_platform->sendActivate();
}

bool SingleInstance::sendLink(const QString &link)
{
    return m_platform->sendLink(link.left(MaxLinkChars));
}

QString SingleInstance::lockFilePath() const
{
    return m_platform->lockFilePath();
}

QString SingleInstance::serverName() const
{
    return m_platform->serverName();
}

void SingleInstancePlatform::announce(SingleInstance &owner, std::optional<QString> link)
{
    // Queued on the owner: dropped if the owner goes before the loop runs it.
    QMetaObject::invokeMethod(
        &owner,
        [&owner, link = std::move(link)] {
            emit owner.activationRequested();
            // activationRequested always comes first; linkReceived follows only when a link was
            // given.
            if (link)
                emit owner.linkReceived(*link);
        },
        Qt::QueuedConnection);
}
