/*
 * Lists the write ledger's entries through LedgerListModel in a non-modal table and lets the
 * operator resend or dismiss the selected rows. Both actions work on the entry ids of the selected
 * rows and then refresh the model; their buttons are enabled only while rows are selected. The
 * dialog holds the ledger by reference, so the ledger must outlive it.
 */
#include "params/batch/LedgerListDialog.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "params/batch/LedgerListModel.h"
#include "params/batch/WriteLedger.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

LedgerListDialog::LedgerListDialog(WriteLedger &ledger, QWidget *parent)
    : QDialog(parent), m_ledger(ledger)
{
    setObjectName(QStringLiteral("LedgerListDialog"));
    setWindowTitle(QStringLiteral("未确认的设置"));
    setModal(false);
    // The model reads the ledger given here and is parented to the dialog, which deletes it.
    m_model = new LedgerListModel(&ledger, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("GridUnconfirmed"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *note = new QLabel(QStringLiteral("以下设置已发往交换机，但交换机未应答或未接受。"), this);
    note->setObjectName(QStringLiteral("LabelUnconfirmed"));
    m_resend = new QPushButton(QStringLiteral("重发"), this);
    m_resend->setObjectName(QStringLiteral("ButtonResend"));
    m_ignore = new QPushButton(QStringLiteral("忽略"), this);
    m_ignore->setObjectName(QStringLiteral("ButtonIgnore"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    connect(m_resend, &QPushButton::clicked, this, &LedgerListDialog::resendSelected);
    connect(m_ignore, &QPushButton::clicked, this, &LedgerListDialog::ignoreSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_resend);
    buttons->addWidget(m_ignore);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(760, 320);

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LedgerListDialog::updateButtons);
    // A model reset drops the selection without emitting selectionChanged, so the buttons are
    // checked again then as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LedgerListDialog::updateButtons);
    updateButtons();
}

QList<quint64> LedgerListDialog::selectedIds() const
{
    QList<quint64> ids;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        ids.append(m_model->idOf(index.row()));
    // Ids are handled in ascending order, not in the order the rows were selected.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void LedgerListDialog::updateButtons()
{
    const bool any = m_table->selectionModel()->hasSelection();
    m_resend->setEnabled(any);
    m_ignore->setEnabled(any);
}

void LedgerListDialog::resendSelected()
{
    const QList<quint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    // While the ledger has no link, or its link is down, nothing is sent and no entry changes; the
    // operator is told once.
    if (!m_ledger.link() || !m_ledger.link()->isLinkUp()) {
        ShowMessage(QStringLiteral("与交换机的连接已断开，不能重发"), AppInfo::title(), Prompter::Icon::Warning);
        return;
    }
    for (quint64 id : ids) {
        // An entry already sent again with another's command waits for its answer; a
        // refusal of the gate ends the round (the operator has been told once).
        const auto e = m_ledger.entry(id);
        // An id that is no longer in the ledger is skipped as well.
        if (!e || e->state == WriteLedger::State::Pending || e->state == WriteLedger::State::Queued)
            continue;
        if (!m_ledger.resend(id))
            break;
    }
    // The table is refreshed once after the loop, also when the loop ended early, so the entries
    // already resent show their new state.
    m_model->refresh();
}

void LedgerListDialog::ignoreSelected()
{
    for (quint64 id : selectedIds())
        m_ledger.dismiss(id);
    m_model->refresh();
}
