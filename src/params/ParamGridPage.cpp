/*
 * Draws the parameter grids' cells. initStyleOption first recolours the text from the colour role
 * and the background from CellMarks::BackColorRole. The base delegate then paints the cell as
 * usual, and paint overlays a tick when the model's tick role is true.
 */
#include "params/ParamGridPage.h"

#include "params/CellMarks.h"

#include <QPainter>
#include <QPainterPath>

ParamCellDelegate::ParamCellDelegate(int tickRole, int colorRole, QObject *parent)
    : QStyledItemDelegate(parent), m_tickRole(tickRole), m_colorRole(colorRole)
{
}

void ParamCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (m_tickRole < 0 || !index.data(m_tickRole).toBool())
        return;
    const QRect r = option.rect;
    // The tick is at most 12 pixels and leaves 2 pixels on each side: a 10x10 cell gives side 6,
    // and a side of 2 or less draws nothing.
    const int side = qMin(12, qMin(r.width(), r.height()) - 4);
    if (side <= 2)
        return;
    const QRectF box(r.center().x() - side / 2.0, r.center().y() - side / 2.0, side, side);
    QPainterPath tick;
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.4, box.bottom());
    tick.lineTo(box.right(), box.top());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    // On a selected row the tick takes the highlighted-text colour so that it stays visible
    // against the highlight; otherwise it is black.
    painter->setPen(QPen(selected ? option.palette.highlightedText().color() : QColor(0, 0, 0), 2));
    painter->drawPath(tick);
    painter->restore();
}

void ParamCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString color = m_colorRole < 0 ? QString() : index.data(m_colorRole).toString();
    if (!color.isEmpty())
        option->palette.setColor(QPalette::Text, QColor(color));
    // An unconfirmed write: its own background (the tooltip comes with Qt::ToolTipRole).
    const QString back = index.data(CellMarks::BackColorRole).toString();
    if (!back.isEmpty())
        option->backgroundBrush = QColor(back);
}
