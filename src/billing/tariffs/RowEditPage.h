#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QTableView;

// What the tariff and destination pages share: a grid whose rows are edited in place as
// in a data grid. Enter moves to the next column, from the last to the first column of
// the next row; the current row stays on its table row when the rows are read again;
// leaving the edited row saves it; a click on a column title sorts by that column.
class RowEditPage : public QWidget
{
    Q_OBJECT
public:
    QTableView *grid() const { return m_grid; }

public Q_SLOTS:
    void moveNext();

protected:
    // How the page reaches its model's rows.
    struct Rows
    {
        std::function<int(int row)> keyOfRow;  // the table key of a grid row
        std::function<int(int key)> rowOfKey;  // -1 when not shown
        std::function<int()> editingRow;       // -1 when none is edited
        std::function<void()> save;            // saves the edited row
        std::function<void(int column)> sort;  // a click on a column title
    };

    explicit RowEditPage(QWidget *parent = nullptr);

    // Builds the grid (with the object name) on the model.
    QTableView *makeGrid(const QString &name, QAbstractItemModel *model, const Rows &rows);
    // Typing edits cells unless the page is read-only.
    void setGridEditable(bool editable);
    int currentRow() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid = nullptr;
    Rows m_rows;
    int m_keptKey = -1;
    int m_keptColumn = 0;
};

// The cell editors' common part: Enter takes the value and moves on; the text is drawn in
// the colour the model gives under colorRole ("#RRGGBB").
class RowEditDelegate : public QStyledItemDelegate
{
public:
    RowEditDelegate(RowEditPage *page, int colorRole);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    RowEditPage *m_page;
    int m_colorRole;
};
