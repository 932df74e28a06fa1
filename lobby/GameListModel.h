#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <utility>

#include "GameListTable.h"

// Read-only view model of the game list table: six columns titled with the
// field names, a vertical header that marks the current row, and always at
// least one row, as a data grid shows an empty row for an empty table.
class GameListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameListModel)

public:
    static constexpr auto CurrentRowMark = u"\u25B6";

    // Owns a table of its own.
    explicit GameListModel(QObject *parent = nullptr);
    // Shows a table that outlives the model.
    explicit GameListModel(GameListTable &table, QObject *parent = nullptr);
    ~GameListModel() override;

    GameListTable &table() { return *m_table; }
    const GameListTable &table() const { return *m_table; }

    // Runs an operation on the table and refreshes every view afterwards,
    // also when the operation throws (a failed refresh leaves rows behind).
    template <typename Operation> decltype(auto) change(Operation &&operation)
    {
        const ResetGuard guard(*this);
        return std::forward<Operation>(operation)(*m_table);
    }

    // Moves the table's current row and updates the row marker.
    void setCurrentRow(int row);
    // Whether a model row is a row of the table, not the stand-in empty row.
    bool isTableRow(int row) const { return row >= 0 && row < m_table->rowCount(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentRowChanged(int row);

private:
    class ResetGuard final
    {
    public:
        explicit ResetGuard(GameListModel &model)
            : m_model(model)
        {
            m_model.beginResetModel();
        }
        ~ResetGuard() { m_model.endReset(); }
        Q_DISABLE_COPY_MOVE(ResetGuard)

    private:
        GameListModel &m_model;
    };

    void endReset();

    std::unique_ptr<GameListTable> m_ownTable;
    GameListTable *m_table;
    int m_shownCurrent = -1;
};
