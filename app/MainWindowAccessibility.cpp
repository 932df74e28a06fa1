// What the window tells a screen reader, and the keys that reach every action.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "app/GameGrid.h"
#include "app/MainWindow.h"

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
    describe(m_refreshButton, QStringLiteral("Refresh game list"),
        QStringLiteral("Asks the lobby for the open games and pings their hosts (F5)"));
    describe(m_gamePathEdit, QStringLiteral("Game path"), QStringLiteral("The game's executable"));
    describe(m_browseButton, QStringLiteral("Choose the game path"),
        QStringLiteral("Opens a file dialog to choose the game's executable (Ctrl+O)"));
    describe(m_hostAddressCombo, QStringLiteral("Your IP"),
        QStringLiteral("The address under which your game is offered"));
    // The focus is in the combo box's own edit, which a reader would name by its text.
    describe(m_hostAddressCombo->lineEdit(), QStringLiteral("Your IP"),
        QStringLiteral("The address under which your game is offered"));
    describe(m_hostPasswordEdit, QStringLiteral("Password for hosting (optional)"),
        QStringLiteral("Password of the game you host"));
    describe(m_descriptionEdit, QStringLiteral("Description (optional)"),
        QStringLiteral("Description of the game you host, at most 50 characters"));
    describe(m_hostButton, QStringLiteral("Host"),
        QStringLiteral("Registers your game with the lobby and starts it (Alt+H)"));
    describe(m_joinAddressEdit, QStringLiteral("IP to join"),
        QStringLiteral("Address of the host to join, filled from the chosen game"));
    describe(m_gameIdEdit, QStringLiteral("Game ID"),
        QStringLiteral("Lobby id of the chosen game, filled from the list"));
    describe(m_joinPasswordEdit, QStringLiteral("Password for joining (optional)"),
        QStringLiteral("Password of the game you join"));
    describe(m_joinButton, QStringLiteral("Join"),
        QStringLiteral("Asks the lobby for the chosen game and starts it (Alt+J)"));
    describe(m_filterEdit, QStringLiteral("Filter games"),
        QStringLiteral("Shows the games whose address or description holds the text "
                       "(Ctrl+F; Esc clears it)"));
    describe(m_hidePasswordedBox, m_hidePasswordedBox->text(),
        QStringLiteral("Hides games that need a password"));
    describe(m_hideUnreachableBox, m_hideUnreachableBox->text(),
        QStringLiteral("Hides games whose host gave no reply to the ping"));
    describe(m_newGamesBox, m_newGamesBox->text(),
        QStringLiteral("Refreshes the list every minute and tells you on the desktop about "
                       "new games while you are elsewhere"));
    describe(m_grid, QStringLiteral("Available games"),
        QStringLiteral("Enter joins the game, Ctrl+C copies its invite link, the Menu key or "
                       "Shift+F10 opens its menu, Ctrl+Delete hides it"));
    // The line's text is its name, so that a change is told as one.
    m_statusLine->setAccessibleDescription(QStringLiteral("Status"));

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
    if (text == m_statusLine->text())
        return;
    m_statusLine->setText(text);
    // Told as a change of the line's name, which screen readers announce.
    QAccessibleEvent changed(m_statusLine, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}
