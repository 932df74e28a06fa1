#include "app/BlockedCloseFilter.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// A box that keeps opening another as it is put away gives up after this many
// rounds; the window closes over whatever is left.
constexpr int MaxRounds = 8;

// Closes the open popups and rejects the open modal dialogs. Whether any was open.
bool dismissOpenBoxes()
{
    bool found = false;
    for (int popups = 0; popups < MaxRounds; ++popups) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        found = true;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal()) {
            dialog->reject();
            found = true;
        }
    }
    return found;
}

} // namespace

BlockedCloseFilter::BlockedCloseFilter(QWidget &window)
    : m_window(&window)
    , m_closeMessage(WindowCloseMessage::create())
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseFilter::~BlockedCloseFilter() = default; // the base class uninstalls it

bool BlockedCloseFilter::nativeEventFilter(
    const QByteArray &eventType, void *message, qintptr *result)
{
    if (!m_window || !m_window->internalWinId()
        || !m_closeMessage->isCloseOf(m_window->internalWinId(), eventType, message)
        || !isBlocked())
        return false;
    if (result)
        *result = 0;
    // One sequence answers every request that comes while it runs. It starts
    // from the event loop: the boxes' own loops end once this handler is done.
    if (!std::exchange(m_closePending, true)) {
        m_rounds = 0;
        QTimer::singleShot(0, &m_context, [this] { dismissBoxesThenClose(); });
    }
    return true;
}

bool BlockedCloseFilter::isBlocked() const
{
    const QWindow *modal = QGuiApplication::modalWindow();
    return modal && modal != m_window->windowHandle();
}

void BlockedCloseFilter::dismissBoxesThenClose()
{
    if (!m_window) {
        m_closePending = false;
        return;
    }
    // A box put away may lead straight to the next one (a notice, then the
    // file dialog): that is put away in the next round.
    if (dismissOpenBoxes() && ++m_rounds < MaxRounds) {
        QTimer::singleShot(0, &m_context, [this] { dismissBoxesThenClose(); });
        return;
    }
    m_closePending = false;
    m_window->close();
}
