/*
 * Builds the window side of one charging table: a grid view over the family's model, an every-row
 * check box and a read button. A double-click or Enter on the grid calls gridDblClick(), which
 * passes the current cell and the check box's state to ChargeTableFamily::editCell(). The read
 * button calls readAll(). periodNames() and gradeNames() supply the object names and texts for the
 * two pages.
 */
#include "billing/discounts/ChargeTablePage.h"

#include "params/CellMarks.h"

#include "billing/discounts/ChargeTableFamily.h"
#include "core/GridView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

class ChargeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Colours are applied in rising priority: text colour from TextColorRole, then a
    // button-coloured background for fixed columns, then a CellMarks background that overrides
    // both.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString color = index.data(ChargeTableModel::TextColorRole).toString();
        if (!color.isEmpty())
            option->palette.setColor(QPalette::Text, QColor(color));
        if (index.data(ChargeTableModel::FixedRole).toBool())
            option->backgroundBrush = option->palette.button();
        const QString back = index.data(CellMarks::BackColorRole).toString();
        if (!back.isEmpty())
            option->backgroundBrush = QColor(back);
    }
};

} // namespace

ChargeTablePage::Names ChargeTablePage::periodNames()
{
    return {QStringLiteral("TabSheet2"), QStringLiteral("折价时段"), QStringLiteral("GridPabxTime"),
            QStringLiteral("CheckPabxTimeAll"), QStringLiteral("批量设置"), QStringLiteral("BtnPabxTimeRead")};
}

ChargeTablePage::Names ChargeTablePage::gradeNames()
{
    return {QStringLiteral("TabCre"), QStringLiteral("押金策略"), QStringLiteral("GridCre"), QStringLiteral("CheckCreAll"),
            QStringLiteral("全部设置"), QStringLiteral("BtnCreRead")};
}

ChargeTablePage::ChargeTablePage(ChargeTableFamily *family, const Names &names, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(names.page);
    setWindowTitle(names.title);

    auto *grid = new GridView(this);
    m_grid = grid;
    m_grid->setObjectName(names.grid);
    m_grid->setModel(family->model());
    m_grid->setItemDelegate(new ChargeDelegate(m_grid));
    // Built-in editing is off; every change goes through the family and the exchange, and a cell
    // changes only when the model emits dataChanged.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    // The grid set-up id comes from the model's layout, so the same page class serves both tables.
    grid->setUp(family->model()->layout().grid);
    // The filter lets Return and Enter edit the current cell just as a double-click does.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &ChargeTablePage::gridDblClick);

    m_everyRow = new QCheckBox(names.everyRowText, this);
    m_everyRow->setObjectName(names.everyRow);
    m_read = new QPushButton(QStringLiteral("参数提取"), this);
    m_read->setObjectName(names.read);
    connect(m_read, &QPushButton::clicked, family, &ChargeTableFamily::readAll);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_everyRow);
    bottom->addStretch(1);
    bottom->addWidget(m_read);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
}

void ChargeTablePage::gridDblClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell, a double-click or Enter does nothing.
    if (!current.isValid())
        return;
    m_family->editCell(current.row(), current.column(), m_everyRow->isChecked());
}

bool ChargeTablePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            gridDblClick();
            // Returning true keeps the key from reaching the view.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
