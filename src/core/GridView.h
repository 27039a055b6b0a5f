#pragma once

#include <QStringList>
#include <QTableView>

// The table view of the parameter grids. Its first fixedColumns() columns stay in place when
// the grid scrolls sideways (a second view without scroll bars lies over them, sharing the
// model and the selection); the other columns can be moved and resized by the user, but not
// into or out of the fixed part. A double-click on a fixed cell is the grid's double-click.
//
// setUp() applies a grid's set-up (GridSetup): fixed columns, header and row heights, and
// for keyed grids the hidden columns, found by the key the model gives under
// GridSetup::KeyRole. The page calls it when it is made, and the main window again each
// time it opens the extension, account or trunk page.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    // Does nothing for a number that names no grid; false then.
    bool setUp(int gridNumber);
    // The set-up of the number last given, again (the main window's page opening).
    bool setUpAgain() { return setUp(m_grid); }
    int gridNumber() const { return m_grid; }

    int fixedColumns() const { return m_fixed; }
    void setFixedColumns(int count);
    // The view that lies over the fixed columns.
    QTableView *fixedView() const { return m_fixedView; }

    // Keys a family keeps out of sight besides those the set-up hides (keyed grids).
    void setKeptHidden(const QStringList &keys) { m_keptHidden = keys; }

    // True while a cell's editor is open.
    bool isEditing() const { return state() == EditingState; }

    // The model column of a key (GridSetup::KeyRole); -1 when no column has it.
    int columnOfKey(const QString &key) const;

    void setModel(QAbstractItemModel *model) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    void syncFixedView();
    void placeFixedView();
    int fixedWidth() const;

    QTableView *m_fixedView;
    int m_fixed = 0;
    int m_grid = 0;
    QStringList m_keptHidden;
    bool m_undoingMove = false;
};
