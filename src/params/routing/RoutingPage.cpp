/*
 * Builds the routing pages as widgets over RoutingFamily's models. The three grid pages share
 * RoutingGridPage, which shows a model read-only and turns a double-click or Enter into a call of
 * the family's handler for that page, with a grid row counted from 1. The trunk-group page has its
 * own grid and a panel with the read and batch buttons. Buttons connect straight to the family's
 * actions, so the pages keep no data of their own beyond the widgets and the trunk-group batch
 * window, made on first use and kept.
 */
#include "params/routing/RoutingPage.h"

#include "core/GridSetup.h"
#include "core/GridView.h"
#include "params/routing/RoutingFamily.h"
#include "params/routing/TfrmUTrkGruParaEditSetBatch.h"
#include "params/trunks/TrunksPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QTableView *makeGrid(const QString &name, QAbstractItemModel *model, QWidget *parent)
{
    auto *grid = new GridView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // Cells are never edited in place; every change goes through the family's handlers.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The grid set-up of a routing grid (its fixed column); after the page's own widths.
void setUpGrid(QTableView *grid, int number)
{
    // Only a GridView gets the set-up; makeGrid always makes one, so the cast fails only for a
    // grid made elsewhere.
    if (auto *view = qobject_cast<GridView *>(grid))
        view->setUp(number);
}

// The batch window of a run that goes (collapsed to its bar), whatever its family.
BatchWindow *runningBatchWindow()
{
    // A running batch is recognised as a visible window collapsed to its bar; the first such
    // top-level widget is returned.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<BatchWindow *>(w);
        if (window && window->isVisible() && window->isCollapsed())
            return window;
    }
    return nullptr;
}

} // namespace

RoutingGridPage::RoutingGridPage(const QString &name, const QString &gridName, QAbstractItemModel *model,
                                 std::function<void(int, int)> edit, QWidget *parent)
    : QWidget(parent), m_edit(std::move(edit))
{
    setObjectName(name);
    m_grid = makeGrid(gridName, model, this);
    // The filter lets the page see Enter before the table view handles the key.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &RoutingGridPage::editCurrent);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);
}

QPushButton *RoutingGridPage::addButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    m_buttons->addWidget(button);
    return button;
}

bool RoutingGridPage::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's KeyDown: Enter edits the current cell as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editCurrent();
            // The key is consumed so the view does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoutingGridPage::editCurrent()
{
    // Without a current cell this is the title row: the family asks the gate, then stops.
    const QModelIndex current = m_grid->currentIndex();
    // Model row 0 is grid row 1: a current cell at model row 4, column 2 calls the handler with
    // (5, 2). Without a current cell the row is 0 and the column is that of an invalid index, -1.
    m_edit(current.isValid() ? current.row() + 1 : 0, current.column());
}

SmartRoutePage::SmartRoutePage(RoutingFamily *family, QWidget *parent)
    : RoutingGridPage(QStringLiteral("TabSheet4"), QStringLiteral("GridTrkRoute"), family->smartRoutes(),
                      [family](int row, int column) { family->GridTrkRouteDblClick(row, column); }, parent)
{
    grid()->setColumnWidth(0, 50);
    grid()->setColumnWidth(1, 110);
    grid()->setColumnWidth(2, 100);
    grid()->setColumnWidth(3, 90);
    // Called after the widths, as the set-up expects.
    setUpGrid(grid(), GridSetup::TrkRoute);
    QPushButton *read = addButton(QStringLiteral("ButtonRoute"), QStringLiteral("参数提取"));
    connect(read, &QPushButton::clicked, family, &RoutingFamily::ButtonRouteClick);
}

DirectionPrefixPage::DirectionPrefixPage(RoutingFamily *family, QWidget *parent)
    : RoutingGridPage(QStringLiteral("TabSheet8"), QStringLiteral("GridAutoWay"), family->directions(),
                      [family](int row, int column) { family->GridAutoWayDblClick(row, column); }, parent)
{
    // The model's column constants keep these widths on the right columns whatever their order.
    grid()->setColumnWidth(TrkAutoWayModel::NumberColumn, 50);
    grid()->setColumnWidth(TrkAutoWayModel::RouteColumn, 90);
    setUpGrid(grid(), GridSetup::AutoWay);
    connect(addButton(QStringLiteral("Button6"), QStringLiteral("参数提取")), &QPushButton::clicked, family,
            &RoutingFamily::Button6Click);
    connect(addButton(QStringLiteral("Button7"), QStringLiteral("全部清除")), &QPushButton::clicked, family,
            &RoutingFamily::Button7Click);
    connect(addButton(QStringLiteral("Button8"), QStringLiteral("用电脑数据替换")), &QPushButton::clicked, family,
            &RoutingFamily::Button8Click);
}

VirtualRoutePage::VirtualRoutePage(RoutingFamily *family, QWidget *parent)
    : RoutingGridPage(QStringLiteral("TabSheet3"), QStringLiteral("GridRouter"), family->virtualRoutes(),
                      [family](int row, int column) { family->GridRouterDblClick(row, column); }, parent)
{
    grid()->setColumnWidth(0, 50);
    grid()->setColumnWidth(1, 150);
    grid()->setColumnWidth(2, 60);
    setUpGrid(grid(), GridSetup::Router);
    QPushButton *read = addButton(QStringLiteral("BintRouter"), QStringLiteral("参数提取"));
    connect(read, &QPushButton::clicked, family, &RoutingFamily::BintRouterClick);
}

TrunkGroupPage::TrunkGroupPage(RoutingFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabTrkGroup"));
    RouteTableModel *groups = family->groups();
    m_grid = makeGrid(QStringLiteral("GridTrkGroup"), groups, this);
    // Columns the model reports as not shown are hidden; the model itself keeps every column.
    for (int c = 0; c < groups->columnCount(); ++c)
        m_grid->setColumnHidden(c, !groups->isColumnShown(c));
    // The columns as wide as their titles and values, so that the page holds them all.
    m_grid->resizeColumnsToContents();
    // Column 0 keeps at least 40 pixels even when its contents are narrower.
    m_grid->setColumnWidth(0, qMax(40, m_grid->columnWidth(0)));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel15"));
    auto *batch = new QPushButton(QStringLiteral("批处理"), panel);
    batch->setObjectName(QStringLiteral("Button3"));
    // The batch button goes through the page, not straight to the family, because the page owns
    // the window and acts on the family's answer.
    connect(batch, &QPushButton::clicked, this, &TrunkGroupPage::Button3Click);
    auto *read = new QPushButton(QStringLiteral("参数提取"), panel);
    read->setObjectName(QStringLiteral("ButtonDownGroupTrk"));
    connect(read, &QPushButton::clicked, this, &TrunkGroupPage::ButtonDownGroupTrkClick);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(read);
    buttons->addWidget(batch);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(panel);
}

void TrunkGroupPage::Button3Click()
{
    // The family weighs the right, the link, the session and any running batch and says what to
    // do.
    switch (m_family->openGroupBatch()) {
    case RoutingFamily::BatchOpening::Nothing:
        return;
    case RoutingFamily::BatchOpening::Raise:
        // When no window matches, Raise does nothing.
        if (BatchWindow *running = runningBatchWindow())
            running->bringToFront();
        return;
    case RoutingFamily::BatchOpening::Open:
        if (!m_batchWindow)
            m_batchWindow = new TfrmUTrkGruParaEditSetBatch(m_family, this);
        m_batchWindow->showForStart();
        return;
    }
}

void TrunkGroupPage::ButtonDownGroupTrkClick()
{
    m_family->ButtonDownGroupTrkClick();
}

void addRoutingPages(TrunksPage *trunks, RoutingFamily *family)
{
    // Each page takes the same family, so all of them show and edit the same models.
    trunks->addSubPage(new DirectionPrefixPage(family), QStringLiteral("局向字头"));
    trunks->addSubPage(new SmartRoutePage(family), QStringLiteral("智能路由"));
    trunks->addSubPage(new TrunkGroupPage(family), QStringLiteral("中继组参数"));
}
