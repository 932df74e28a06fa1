#pragma once

#include <QTableView>

#include <functional>
#include <set>

class GameListModel;
class QHeaderView;

// The game list grid: a title row that reports clicks (a moved column counts
// as a click where it is dropped, a resize does not), an indicator column that
// marks the current row, single-cell navigation without editing, and Ctrl+Delete
// to remove the current row after a confirmation.
class GameGrid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameGrid)

public:
    static constexpr int RowHeight = 17;
    static constexpr int IndicatorWidth = 12;
    // Width of a column without a set width while the table is closed.
    static constexpr int DefaultColumnWidth = 64;

    // Asked before a row is deleted; true means yes. Replaceable so that the
    // modal box does not block tests.
    using Question
        = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

    explicit GameGrid(QWidget *parent = nullptr);
    ~GameGrid() override;

    void setGameListModel(GameListModel *model);
    GameListModel *gameListModel() const { return m_model; }

    void setDeleteQuestion(Question question) { m_question = std::move(question); }

    // The width a column without a set width gets while the table is open.
    int openTableColumnWidth(int column) const;

signals:
    void titleClicked(const QString &fieldName);
    // A release of the left button over a data cell.
    void cellClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyColumnWidths();
    void showTableCurrentRow();
    void onTitleReleased(int logicalIndex);

    GameListModel *m_model = nullptr;
    Question m_question;
    // Columns whose width the user has dragged keep it from then on.
    std::set<int> m_userSized;
    bool m_settingWidths = false;
    int m_currentColumn = -1; // column of the current cell before a reset
    bool m_syncingCurrent = false;
};
