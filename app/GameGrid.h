#pragma once

#include <memory>

#include <QTableView>

#include "gamelist/CurrentGame.h"

class GameListSortFilterModel;
class UserDialogs;

// The game list grid: a title row that reports clicks (a moved column counts
// as a click where it is dropped, a resize does not), an indicator column that
// marks the current row, single-cell navigation without editing, Ctrl+Delete
// to remove the current row after a confirmation, and double-click or Enter
// to join the current game. The current game is followed by its id through
// refreshes, sorts and filters.
class GameGrid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameGrid)

public:
    static constexpr int RowHeight = 17;
    static constexpr int IndicatorWidth = 12;

    explicit GameGrid(QWidget *parent = nullptr);
    ~GameGrid() override;

    void setGames(GameListSortFilterModel *games);
    GameListSortFilterModel *games() const { return m_games; }

    // Where the question before a row is deleted goes: the window's boxes (or
    // a test's answers). Until one is set, the grid asks with boxes of its own.
    void setDialogs(UserDialogs *dialogs) { m_dialogs = dialogs; }

    // The width of a column the design gives no width: 20 digits of the font.
    int digitsColumnWidth(int column) const;

    // The row of the game the player picked last, -1 when it is not shown.
    int currentGameRow() const;
    // Brings the current row into view.
    void showCurrentRow();
    // Makes a row the current one, as the arrow keys would.
    void pickRow(int row);

signals:
    // A column title was clicked.
    void titleClicked(int column);
    // The player picked a row: a click on a cell (clicked), or a key that
    // moved the current row.
    void rowChosen(int row, bool clicked);
    // A double-click on a cell, or Enter on the current row.
    void joinRequested(int row);
    // Ctrl+C on the current row.
    void copyRequested(int row);
    // The row's context menu: a right click on a row, the Menu key or Shift+F10
    // on the current row. `at` is in global coordinates.
    void contextMenuRequested(int row, QPoint at);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyDesignWidths();
    // The design's PING width, or wider where the font needs it for "Firewalled".
    int pingColumnWidth();
    // A column's title in the header's font; a translated one as the header
    // draws it, for a title longer than the design's to get its room.
    int titleWidth(int column) const;
    int drawnTitleWidth(int column) const;
    // False when the picked game is not shown.
    bool restoreCurrentGame();
    void makeLastReadGameCurrent();
    // Moves the current cell to a row, in the column last used.
    void setCurrentRow(int row);
    void choose(int row, bool clicked);

    UserDialogs &dialogs();

    GameListSortFilterModel *m_games = nullptr;
    UserDialogs *m_dialogs = nullptr;
    std::unique_ptr<UserDialogs> m_ownDialogs; // made when first needed
    CurrentGame m_current;
    bool m_afterDoubleClick = false; // its release is no second pick
    int m_currentColumn = -1; // of the current cell before a refresh
};
