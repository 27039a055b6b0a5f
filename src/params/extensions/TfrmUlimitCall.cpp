#include "params/extensions/TfrmUlimitCall.h"

#include "params/extensions/CallLimitEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmUlimitCall::TfrmUlimitCall(CallLimitEditor &editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TfrmUlimitCall"));
    setWindowTitle(QStringLiteral("通话限时"));

    const QStringList headers = CallLimitEditor::headers();
    m_grid = new QTableWidget(1, int(headers.size()), this);
    m_grid->setObjectName(QStringLiteral("GridLimit"));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { m_editor.editSlot(column); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenuLimit"));
    QAction *all = m_menu->addAction(QStringLiteral("全设"));
    all->setObjectName(QStringLiteral("N_SetAll"));
    QAction *none = m_menu->addAction(QStringLiteral("全清"));
    none->setObjectName(QStringLiteral("N_ClearAll"));
    connect(all, &QAction::triggered, this, [this] { m_editor.setAll(); });
    connect(none, &QAction::triggered, this, [this] { m_editor.clearAll(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("BitBtnClose"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(560, 130);

    connect(&editor, &CallLimitEditor::changed, this, &TfrmUlimitCall::refresh);
    refresh();
}

void TfrmUlimitCall::refresh()
{
    const QStringList cells = m_editor.cells();
    for (int k = 0; k < m_grid->columnCount(); ++k) {
        auto *item = new QTableWidgetItem(cells.value(k));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(0, k, item);
    }
}
