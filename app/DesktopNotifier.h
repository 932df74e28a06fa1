#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QWidget;

// A notice on the desktop, outside the window: freedesktop notifications over
// D-Bus on Linux, the tray balloon on Windows (the build picks the form).
class DesktopNotifier : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifier)

public:
    using QObject::QObject;
    ~DesktopNotifier() override = default;

    // Shows a notice: a one-line summary and a body, both plain text. `key`
    // comes back with activated() when the user activates the notice.
    virtual void notify(const QString &summary, const QString &body, const QString &key) = 0;

signals:
    void activated(const QString &key);
};

// The platform's form, for the window.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *window);
