#pragma once

#include <QStyledItemDelegate>

// What the grids of the parameter pages share: the cell delegate that draws the tick
// picture centred in a cell whose model says so (an otherwise empty cell), and the text in
// the font colour that the model gives ("#RRGGBB").
class ParamCellDelegate : public QStyledItemDelegate
{
public:
    // tickRole: bool, draw the tick; colorRole: QString, the font colour (empty: normal);
    // -1 for a grid without them. The background of an unconfirmed write comes from
    // CellMarks::BackColorRole in every grid.
    ParamCellDelegate(int tickRole, int colorRole, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_tickRole;
    int m_colorRole;
};
