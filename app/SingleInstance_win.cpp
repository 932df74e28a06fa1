#include "app/SingleInstance.h"

#include "Version.h"

#include <windows.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QtDebug>

SingleInstance::SingleInstance(const QString &keyName, QObject *parent)
    : QObject(parent)
    , m_keyName(keyName.isEmpty() ? defaultKeyName() : keyName)
    , m_lockFile(QString())
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKeyName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SingleInstance::isFirstInstance()
{
    if (m_checked)
        return m_first;
    m_checked = true;

    // A backslash would name a namespace; the file name never holds one.
    QString name = m_keyName;
    name.replace(u'\\', u'_');
    const HANDLE mutex
        = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex)
        m_namedMutex.reset(mutex, [](void *handle) { ::CloseHandle(handle); });
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        m_first = false;
    } else if (!mutex && error == ERROR_ACCESS_DENIED) {
        m_first = false; // held by a copy running with other rights
    } else {
        if (!mutex)
            qWarning("Cannot create the instance mutex (error %lu); running anyway", error);
        m_first = true;
    }
    if (!m_first)
        m_namedMutex.reset();
    return m_first;
}

bool SingleInstance::sendActivate()
{
    const std::wstring title = QString::fromLatin1(ApplicationTitle).toStdWString();
    const HWND window = ::FindWindowW(nullptr, title.c_str());
    if (!window)
        return false;
    if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    return true;
}

// Later starts bring the window forward themselves: nothing to listen for.
void SingleInstance::listen() { }
void SingleInstance::acceptConnections() { }
void SingleInstance::readMessage(QLocalSocket *) { }
