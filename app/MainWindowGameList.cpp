// The game list: refresh from the lobby, sort by a title click, and copy a
// clicked row into the join fields.
#include "MainWindow.h"

#include "BusyCursor.h"
#include "GameGrid.h"
#include "GameListModel.h"
#include "LobbyEndpoints.h"
#include "Ping.h"

#include <QLineEdit>

void TForm1::Button1Click()
{
    const QByteArray reply = lobbyGet(LobbyEndpoints::gameList(m_lobbyBaseUrl));
    {
        const BusyCursor busy; // every host is pinged before the list shows
        m_gameList->change([&](GameListTable &table) {
            loadGameList(table, reply, m_pingHosts, PingUnavailableText);
        });
    }
    lobbyDisconnect();
    // The reloaded list keeps the order of the last title click.
    if (!m_state.SortFieldName.isEmpty()) {
        m_gameList->change([this](GameListTable &table) {
            table.sort(m_state.SortFieldName, false, m_state.SortDescending);
        });
    }
}

void TForm1::JvDBGrid1TitleClick(const QString &fieldName)
{
    // One direction flag for all columns: every title click reverses it.
    m_state.SortDescending = !m_state.SortDescending;
    m_gameList->change([&](GameListTable &table) { table.sort(fieldName, false, m_state.SortDescending); });
    m_state.SortFieldName = fieldName;
}

void TForm1::JvDBGrid1CellClick()
{
    const GameListTable &table = m_gameList->table();
    const QString address = table.fieldText(QStringLiteral("IP"));
    Edit2->setText(address);
    Edit5->setText(table.fieldText(QStringLiteral("Game_ID")));
    if (table.fieldText(QStringLiteral("Password")) == QLatin1String("Yes")) {
        Edit6->setText(QStringLiteral("Give password!"));
        focusControl(Edit6);
        Edit6->selectAll(); // typing replaces the prompt
    } else {
        Edit6->clear();
    }
}
