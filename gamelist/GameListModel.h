#pragma once

#include <array>
#include <utility>
#include <vector>

#include <QAbstractTableModel>

#include "gamelist/GameRow.h"

// The listed games, one row each, in the order the lobby sent them; sorting
// and filtering are the proxy's. Cells show what the list has always shown:
// texts cut to 20 characters, the ping as milliseconds or a word, "Yes"/"No".
class GameListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameListModel)

public:
    enum Column : int
    {
        Address,
        Ping,
        GameId,
        Players,
        Password,
        Description,
        ColumnCount
    };

    // A cell shows at most this many characters of a text.
    static constexpr int MaxCellLength = 20;

    explicit GameListModel(QObject *parent = nullptr);
    ~GameListModel() override;

    // Replaces every row (a refresh).
    void setRows(std::vector<GameRow> rows);
    const std::vector<GameRow> &rows() const { return m_rows; }
    const GameRow &row(int row) const { return m_rows.at(std::size_t(row)); }

    // Ping results, for one update of the views: (row, result) pairs. Rows
    // change in place; rows that are gone are skipped.
    void setPings(const std::vector<std::pair<int, PingResult>> &results);

    // A cell's text in English, by which rows sort.
    static QString cellText(const GameRow &row, Column column);
    // What a cell shows: cellText() with its words in the user's language.
    static QString displayText(const GameRow &row, Column column);
    // The same without allocating, for sorting: the view points into the row,
    // at a fixed text, or into the buffer, which must outlive it.
    using CellBuffer = std::array<char16_t, 24>;
    static QStringView cellView(const GameRow &row, Column column, CellBuffer &buffer);
    // A row as a screen reader tells it: "address, ping, players, password,
    // description", the description whole.
    static QString rowAnnouncement(const GameRow &row);
    // The column titles in English, the names the sort is stored under.
    static QString columnTitle(Column column);
    // The titles as the title row shows them, in the user's language.
    static QString columnCaption(Column column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Drops rows until the next refresh; nothing is sent to the lobby.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    std::vector<GameRow> m_rows;
};
