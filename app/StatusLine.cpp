#include "app/StatusLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QShowEvent>

namespace {

// The line for assistive technology: a notification named by its text.
// Qt's AT-SPI bridge drops Alert events and a reader speaks the name changes
// of a label only where the focus is; a notification that becomes showing is
// spoken wherever the focus is.
class StatusLineAccessible final : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(StatusLine *line)
        : QAccessibleWidget(line, QAccessible::Notification)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const StatusLine *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *statusLineAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        return new StatusLineAccessible(static_cast<StatusLine *>(object));
    return nullptr;
}

} // namespace

StatusLine::StatusLine(QWidget *parent, std::chrono::milliseconds spell)
    : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusLineAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    hide();
    m_spell.setSingleShot(true);
    m_spell.setInterval(spell);
    connect(&m_spell, &QTimer::timeout, this, [this] {
        if (m_held)
            announce();
    });
}

void StatusLine::setStatus(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    // Readers that keep names learn the new one before they are told.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    if (text.isEmpty()) {
        m_held = false;
        hide();
        return;
    }
    if (isHidden()) {
        // Showing tells a reader by itself (while the window is shown).
        show();
        m_held = false;
        m_spell.start();
    } else if (m_spell.isActive()) {
        m_held = true;
    } else {
        announce();
    }
}

void StatusLine::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // Qt tells a reader of each widget that it shows (not of one the window
    // system shows again).
    if (!event->spontaneous())
        emit told(text());
}

void StatusLine::announce()
{
    m_held = false;
    m_spell.start();
    if (!isVisible())
        return;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit told(text());
}
