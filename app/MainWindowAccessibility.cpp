// What the window tells a screen reader, and the keys that reach every action.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "app/GameGrid.h"
#include "app/MainWindow.h"
#include "app/StatusLine.h"

namespace {

void describe(QWidget *control, const QString &name, const QString &description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

} // namespace

void MainWindow::describeControls()
{
    // Names are the texts of the labels beside the controls; the two password
    // fields say which they are.
    describe(m_refreshButton, tr("Refresh game list"),
        tr("Asks the lobby for the open games and pings their hosts (F5)"));
    describe(m_gamePathEdit, tr("Game path"), tr("The game's executable"));
    describe(m_browseButton, tr("Choose the game path"),
        tr("Opens a file dialog to choose the game's executable (Ctrl+O)"));
    describe(m_hostAddressCombo, tr("Your IP"), tr("The address under which your game is offered"));
    // The focus is in the combo box's own edit, which a reader would name by its text.
    describe(m_hostAddressCombo->lineEdit(), tr("Your IP"),
        tr("The address under which your game is offered"));
    const QString gamePortHelp = tr("The port your game listens on, forwarded by the router "
                                    "while you host: a number such as 7777 for TCP and UDP, "
                                    "or 7777/tcp or 7777/udp for one only; empty: none");
    describe(m_gamePortEdit, tr("Game port"), gamePortHelp);
    m_gamePortEdit->setToolTip(gamePortHelp);
    describe(m_hostPasswordEdit, tr("Password for hosting (optional)"),
        tr("Password of the game you host"));
    describe(m_descriptionEdit, tr("Description (optional)"),
        tr("Description of the game you host, at most 50 characters"));
    describe(
        m_hostButton, tr("Host"), tr("Registers your game with the lobby and starts it (Alt+H)"));
    describe(m_joinAddressEdit, tr("IP to join"),
        tr("Address of the host to join, filled from the chosen game"));
    describe(m_gameIdEdit, tr("Game ID"), tr("Lobby id of the chosen game, filled from the list"));
    describe(m_joinPasswordEdit, tr("Password for joining (optional)"),
        tr("Password of the game you join"));
    describe(
        m_joinButton, tr("Join"), tr("Asks the lobby for the chosen game and starts it (Alt+J)"));
    describe(m_filterEdit, tr("Filter games"),
        tr("Shows the games whose address or description holds the text "
           "(Ctrl+F; Esc clears it)"));
    describe(
        m_hidePasswordedBox, m_hidePasswordedBox->text(), tr("Hides games that need a password"));
    describe(m_hideUnreachableBox, m_hideUnreachableBox->text(),
        tr("Hides games whose host gave no reply to the ping"));
    describe(m_newGamesBox, m_newGamesBox->text(),
        tr("Refreshes the list every minute and tells you on the desktop about "
           "new games while you are elsewhere"));
    describe(m_grid, tr("Available games"),
        tr("Enter joins the game, Ctrl+C copies its invite link, the Menu key or "
           "Shift+F10 opens its menu, Ctrl+Delete hides it"));
    // The line's text is its name; StatusLine tells each change.
    m_statusLine->setAccessibleDescription(tr("Status"));

    const auto shortcut = [this](const QKeySequence &keys, QAbstractButton *button) {
        new QShortcut(keys, this, button, &QAbstractButton::click);
    };
    shortcut(QKeySequence(Qt::Key_F5), m_refreshButton);
    shortcut(QKeySequence(Qt::ALT | Qt::Key_H), m_hostButton);
    shortcut(QKeySequence(Qt::ALT | Qt::Key_J), m_joinButton);
    shortcut(QKeySequence(QKeySequence::Open), m_browseButton);
}

void MainWindow::setStatusText(const QString &text)
{
    m_statusLine->setStatus(text);
    // A line longer than the list is wide (a router's long answer, a long
    // translation) is read whole on hover.
    m_statusLine->setToolTip(text);
}
