/*
 * Builds the account page, a GridView over the family's model with three buttons below it, and
 * routes every user action to AccountFamily. Double-click and Enter reach GridAccDblClick and
 * AccountFamily::editCell. The exception is Enter on a cell the model flags editable, which is
 * edited in place. The family gets the roaming and deposit dialogs through the askers set here.
 * Export and batch first ask the family whether to act, and the batch window is made once and kept
 * in m_batchWindow for later clicks.
 */
#include "params/accounts/AccountsPage.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/GridSetup.h"
#include "params/ParamGridPage.h"
#include "params/TFormEditCre.h"
#include "params/accounts/AccountFamily.h"
#include "params/accounts/TFormRoam.h"
#include "params/accounts/TfrmUAccParaEditSetBatch.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

AccountsPage::AccountsPage(AccountFamily *family, QWidget *parent)
    : QWidget(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabAcc"));

    m_grid = new GridView(this);
    m_grid->setObjectName(QStringLiteral("GridAcc"));
    m_grid->setModel(family->model());
    // The delegate is given the model's TickRole and TextColorRole, so the model must supply those
    // roles for the ticks and font colours to appear.
    m_grid->setItemDelegate(new ParamCellDelegate(AccountModel::TickRole, AccountModel::TextColorRole, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The filter lets eventFilter see Enter before the table handles the key itself; without it
    // Enter would not start an edit.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &AccountsPage::GridAccDblClick);

    // The edits of the roaming range and of the deposit ask with their dialogs.
    family->setRoamAsker([this](const AccEdit::RoamChoice &current, int digits) {
        return TFormRoam::ask(current, digits, this);
    });
    family->setDepositAsker([this](const QString &initial) { return TFormEditCre::ask(initial, this); });

    m_read = new QPushButton(QStringLiteral("参数提取"), this);
    m_read->setObjectName(QStringLiteral("ButtonAccRead"));
    // Reading goes straight to the family; the page adds no check of its own.
    connect(m_read, &QPushButton::clicked, this, [this] { m_family->readAll(); });

    m_export = new QPushButton(QStringLiteral("数据导出"), this);
    m_export->setObjectName(QStringLiteral("ButtonAccExport"));
    connect(m_export, &QPushButton::clicked, this, &AccountsPage::ButtonAccExportClick);

    m_batch = new QPushButton(QStringLiteral("批处理"), this);
    m_batch->setObjectName(QStringLiteral("ButtonAccSetAll"));
    connect(m_batch, &QPushButton::clicked, this, &AccountsPage::ButtonAccSetAllClick);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_read);
    bottom->addWidget(m_export);
    bottom->addWidget(m_batch);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    setUpColumns();
    // The column set-up is applied again whenever the model resets, not only once at construction.
    connect(family->model(), &QAbstractItemModel::modelReset, this, &AccountsPage::setUpColumns);
}

void AccountsPage::setUpColumns()
{
    // The grid set-up (grid 32): fixed column, hidden columns, movable columns. Only Info is
    // editable (the model says so); it is edited in place.
    m_grid->setUp(GridSetup::Acc);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
}

bool AccountsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid edits the current cell as a double-click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex current = m_grid->currentIndex();
            // An editable cell opens its inline editor; any other cell, or no valid cell, goes to
            // the family's edit. Enter is consumed either way, so the table does not act on it as
            // well.
            if (current.isValid() && (current.flags() & Qt::ItemIsEditable))
                m_grid->edit(current);
            else
                GridAccDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountsPage::GridAccDblClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell, as in an empty grid, nothing is edited.
    if (!current.isValid())
        return;
    // The index carries the model column, not its visual position, so dragging columns around does
    // not change which field AccGrid::keyOf picks.
    m_family->editCell(current.row(), AccGrid::keyOf(current.column()));
}

void AccountsPage::ButtonAccExportClick()
{
    // When the family refuses the export, no file dialog appears.
    if (!m_family->exportAllowed())
        return;
    // A test's asker replaces the dialog; the dialog proposes a CSV file in the home directory.
    const QString path = m_exportPath ? m_exportPath()
                                      : QFileDialog::getSaveFileName(this, QStringLiteral("数据导出"),
                                                                     QDir::home().filePath(QStringLiteral("帐号参数.csv")),
                                                                     QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    // exportGrid reports a failure through error, which is appended to the warning text.
    if (!m_family->exportGrid(path, &error))
        ShowMessage(QStringLiteral("数据导出失败：") + error, AppInfo::title(), Prompter::Icon::Warning);
}

void AccountsPage::ButtonAccSetAllClick()
{
    // Nothing returns without emitting batchRequested; Raise and Open both emit it.
    switch (m_family->openBatch()) {
    case AccountFamily::BatchOpening::Nothing:
        return;
    case AccountFamily::BatchOpening::Raise:
        // Raise only brings an existing window forward; if none has been made yet nothing is
        // shown, but the signal still fires.
        if (m_batchWindow)
            m_batchWindow->bringToFront();
        break;
    case AccountFamily::BatchOpening::Open:
        // The window is created on the first Open and reused afterwards, shown again through
        // showForStart each time.
        if (!m_batchWindow)
            m_batchWindow = new TfrmUAccParaEditSetBatch(m_family, this);
        m_batchWindow->showForStart();
        break;
    }
    Q_EMIT batchRequested();
}
