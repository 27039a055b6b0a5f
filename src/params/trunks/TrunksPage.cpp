/*
 * Builds the trunk page: a tab widget whose first tab holds the grid on the family's model, the
 * batch button and a hidden full-read button, with further tabs added through addSubPage.
 * Double-click or Enter on a cell hands the row and the column key to TrunkFamily::editCell, while
 * the description column is edited in place through the model's setData. The batch button follows
 * TrunkFamily::openBatch and then ignores, raises or shows the batch window, which is created once
 * and kept.
 */
#include "params/trunks/TrunksPage.h"

#include "core/GridSetup.h"
#include "core/GridView.h"

#include "params/ParamGridPage.h"
#include "params/trunks/TfrmUTrkParaEditSetBatch.h"
#include "params/trunks/TrunkFamily.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TrunksPage::TrunksPage(TrunkFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabTrk"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageTrk"));
    m_general = new QWidget(m_pages);
    m_general->setObjectName(QStringLiteral("TabGenTrk"));

    m_grid = new GridView(m_general);
    m_grid->setObjectName(QStringLiteral("GridTrkEx"));
    m_grid->setModel(family->model());
    // The delegate draws the tick and the font colour from the model's two extra roles.
    m_grid->setItemDelegate(new ParamCellDelegate(TrunkModel::TickRole, TrunkModel::TextColorRole, m_grid));
    // Only the description is edited in place (the model allows no other column).
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The filter lets Enter open the same edit as a double-click.
    m_grid->installEventFilter(this);
    // The slot reads the view's current index rather than the clicked one.
    connect(m_grid, &QTableView::doubleClicked, this, &TrunksPage::GridTrkExDblClick);

    m_batch = new QPushButton(QStringLiteral("批处理"), m_general);
    m_batch->setObjectName(QStringLiteral("Button2"));
    connect(m_batch, &QPushButton::clicked, this, &TrunksPage::Button2Click);

    // The batch is the usual way to read the trunks; this full read stays hidden.
    m_read = new QPushButton(QStringLiteral("参数提取"), m_general);
    m_read->setObjectName(QStringLiteral("ButtonDownTrkEx"));
    m_read->hide();
    connect(m_read, &QPushButton::clicked, this, &TrunksPage::ButtonDownTrkExClick);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_read);
    bottom->addWidget(m_batch);
    auto *general = new QVBoxLayout(m_general);
    general->addWidget(m_grid, 1);
    general->addLayout(bottom);
    m_pages->addTab(m_general, QStringLiteral("一般中继参数"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    setUpColumns();
    // LoadTrkPara resets the model, so section sizes and hidden columns are applied again after
    // each reset.
    connect(family->model(), &QAbstractItemModel::modelReset, this, &TrunksPage::setUpColumns);
}

void TrunksPage::addSubPage(QWidget *page, const QString &title)
{
    if (page)
        m_pages->addTab(page, title);
}

void TrunksPage::setUpColumns()
{
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setMinimumSectionSize(24);
    // The grid set-up (grid 42: fixed column, hidden columns); the columns the family keeps
    // out of sight stay hidden too.
    QStringList kept;
    // Columns marked hidden in TrkGrid are passed on so the grid set-up keeps them out of sight.
    for (int c = 0; c < TrkGrid::columnCount(); ++c) {
        if (TrkGrid::column(c).hidden)
            kept << QLatin1String(TrkGrid::column(c).key);
    }
    m_grid->setKeptHidden(kept);
    // setKeptHidden runs first, so the set-up already has the columns to keep hidden.
    m_grid->setUp(GridSetup::TrkEx);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
}

bool TrunksPage::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid (GridTrkExKeyDown) edits the current cell as a double-click does.
    // (While the description is edited in place, its editor has the keys.)
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed, so the view does not also act on it.
            GridTrkExDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrunksPage::GridTrkExDblClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // Without a current cell nothing is edited.
    if (!current.isValid())
        return;
    // The row is the trunk number, and the column key tells editCell which setting to edit.
    m_family->editCell(current.row(), QLatin1String(TrkGrid::column(current.column()).key));
}

void TrunksPage::ButtonDownTrkExClick()
{
    m_family->readAll();
}

void TrunksPage::Button2Click()
{
    switch (m_family->openBatch()) {
    case TrunkFamily::BatchOpening::Nothing:
        return;
    case TrunkFamily::BatchOpening::Raise:
        // Without a window there is nothing to raise.
        if (m_batchWindow)
            m_batchWindow->bringToFront();
        return;
    case TrunkFamily::BatchOpening::Open:
        // The window is created on the first opening, parented to the page and reused afterwards.
        if (!m_batchWindow)
            m_batchWindow = new TfrmUTrkParaEditSetBatch(m_family, this);
        m_batchWindow->showForStart();
        return;
    }
}
