#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>

class QSortFilterProxyModel;
class QTableView;
class WakeUpRecorder;

// Draws a cell's text in the colour its model gives under colorRole ("#RRGGBB"), and in
// bold where boldRole is true (when given).
class ColorTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ColorTextDelegate(int colorRole, int boldRole, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_colorRole;
    int m_boldRole;
};

// Makes each shown column of the grid as wide as its title needs (with the room of a sort
// arrow) or as the sample of its widest value, in bold where `bold`, whichever is wider;
// columns without a sample keep their title's width. Returns the columns' total width.
int fitColumnsToSamples(QTableView *grid, const QHash<int, QString> &widest, bool bold);

// "叫醒记录": today's wake-up attempts, read-only, sorted by a click on a column title.
// Status 1 is red, everything else fuchsia. It opens at the top left corner of the
// screen, stays on top, and comes to the front with every wake-up report; a failure that
// used the last attempt also beeps.
class TfrmUWakeRecord : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUWakeRecord(WakeUpRecorder &wakeUps, QWidget *parent = nullptr);

    // Shows the window at the top left and brings it to the front.
    void showAtTopLeft();

    QTableView *grid() const { return m_grid; }
    QSortFilterProxyModel *sorted() const { return m_sorted; }

private:
    void fitColumns();

    WakeUpRecorder &m_wakeUps;
    QSortFilterProxyModel *m_sorted = nullptr;
    QTableView *m_grid = nullptr;
};
