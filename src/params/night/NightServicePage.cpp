/*
 * Builds the night-service page: a read-only, single-selection grid on the family's model and one
 * read button. Enter and double-click both go to GridAutoTimeDblClick, which hands the grid row
 * and column to the family; the button asks the family to read everything. The page keeps no state
 * beyond the family and grid pointers.
 */
#include "params/night/NightServicePage.h"

#include "params/ParamGridPage.h"

#include "core/GridSetup.h"
#include "core/GridView.h"
#include "params/night/NightFamily.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

NightServicePage::NightServicePage(NightFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabAutoTime"));

    auto *grid = new GridView(this);
    m_grid = grid;
    m_grid->setObjectName(QStringLiteral("GridAutoTime"));
    m_grid->setModel(family->model());
    m_grid->setItemDelegate(new ParamCellDelegate(-1, -1, m_grid));
    // In-place editing is off; every edit goes through NightFamily::editCell instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setColumnWidth(NightModel::PeriodColumn, 36);
    m_grid->setColumnWidth(NightModel::LabelColumn, 80);
    m_grid->setColumnWidth(NightModel::BeginColumn, 110);
    m_grid->setColumnWidth(NightModel::EndColumn, 110);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // setUp is called through the GridView pointer because m_grid is held only as a QTableView.
    grid->setUp(GridSetup::AutoTime);
    // The filter lets eventFilter see key presses on the grid before the view handles them.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &NightServicePage::GridAutoTimeDblClick);

    auto *read = new QPushButton(QStringLiteral("参数提取"), this);
    read->setObjectName(QStringLiteral("BitBtn_AutoTime"));
    connect(read, &QPushButton::clicked, this, &NightServicePage::BitBtn_AutoTimeClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(read);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

bool NightServicePage::eventFilter(QObject *watched, QEvent *event)
{
    // GridAutoTimeKeyDown: Enter edits the current cell as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GridAutoTimeDblClick();
            // Returning true consumes Enter, so the view does not also act on the key after the
            // edit has been started.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NightServicePage::GridAutoTimeDblClick()
{
    // Without a current cell this is the title row: the family asks the gate, then stops.
    const QModelIndex current = m_grid->currentIndex();
    // Model row p becomes grid row p + 1 (model row 0 is grid row 1), and grid row 0 stands for
    // the title row when no cell is current.
    m_family->editCell(current.isValid() ? current.row() + 1 : 0, current.column());
}

void NightServicePage::BitBtn_AutoTimeClick()
{
    m_family->readAll();
}
