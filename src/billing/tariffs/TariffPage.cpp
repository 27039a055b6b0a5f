/*
 * Builds the 本机费率 page: the GridFee grid over the family's model, its cell editors, the 取消操作
 * pop-up menu and the buttons, each wired to a TariffFamily action. The grid is given callbacks
 * that map a row to its csIndex and back, report the editing row, save, and sort by a column.
 * reopen sets read-only from right 76 and reloads the model.
 */
#include "billing/tariffs/TariffPage.h"

#include "billing/tariffs/TariffFamily.h"
#include "billing/tariffs/TitleSort.h"
#include "operators/Operators.h"
#include "params/ParamRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using namespace TariffColumns;

namespace {

// The cell editors of GridFee: digits only in the prefix, no sign in any number, the
// type from its drop-down.
class FeeDelegate : public RowEditDelegate
{
public:
    // Row text colours come from the model's TextColorRole.
    explicit FeeDelegate(TariffPage *page)
        : RowEditDelegate(page, TariffModel::TextColorRole)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() == HeadType) {
            auto *box = new QComboBox(parent);
            // The names are added in type order, so a combo index is the type code.
            box->addItems(TariffCodec::typeNames());
            return box;
        }
        auto *edit = new QLineEdit(parent);
        QString pattern;
        switch (index.column()) {
        // Each pattern also accepts partial input; money allows "123.45" and "12.", but not "1234"
        // or a sign.
        case HeadStr: pattern = QStringLiteral("[0-9]{0,16}"); break;
        case HeadName: edit->setMaxLength(40); break;
        case FirstTimes:
        case TimeLen: pattern = QStringLiteral("[0-9]{0,3}"); break;
        case AddPercent: pattern = QStringLiteral("[0-9]{0,3}%?"); break;
        default:
            if (isMoney(index.column()))
                pattern = QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,2})?");
            break;
        }
        if (!pattern.isEmpty())
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // An unreadable type gives -1, which leaves the combo with no selection.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        else
            RowEditDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // The model is written only when the value differs, so closing an editor without
            // changing it writes nothing.
            if (box->currentIndex() >= 0 && box->currentIndex() != index.data(Qt::EditRole).toInt())
                model->setData(index, box->currentIndex());
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // The text is compared with the EditRole text, for example "5" for 5%, not "5%".
            if (edit->text() != index.data(Qt::EditRole).toString())
                model->setData(index, edit->text());
        }
    }
};

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TariffPage::TariffPage(TariffFamily *family, QWidget *parent)
    : RowEditPage(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabSheet1"));
    setWindowTitle(QStringLiteral("本机费率"));

    TariffModel *model = family->model();
    QTableView *grid = makeGrid(QStringLiteral("GridFee"), model,
                                {[model](int row) { return model->row(row).csIndex; },
                                 [model](int key) { return model->rowOfIndex(key); },
                                 [model] { return model->editingRow(); }, [family] { family->save(); },
                                 [model](int column) { model->sortBy(column, TitleSort::next()); }});
    grid->setItemDelegate(new FeeDelegate(this));
    grid->setColumnHidden(CsIndex, true);
    grid->setColumnHidden(State, true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Double-clicking a locked cell in a writable page calls edit, so TariffRules' refusal tells
    // the operator why the cell is locked.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A cell that takes no typed text (the fixed fields of a default prefix) says why.
        if (!(m_family->model()->flags(index) & Qt::ItemIsEditable) && !isReadOnly())
            m_family->edit(index.row(), index.column());
    });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupFee"));
    QAction *undo = m_popup->addAction(QStringLiteral("取消操作"));
    undo->setObjectName(QStringLiteral("ActionFeeUndo"));
    connect(undo, &QAction::triggered, this, [this] { m_family->undo(currentRow()); });
    // A right-click on a cell first makes it current, so 取消操作 acts on the row under the cursor;
    // outside the rows it keeps the previous current row.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
        const QModelIndex index = grid->indexAt(at);
        if (index.isValid())
            grid->setCurrentIndex(index);
        m_popup->popup(grid->viewport()->mapToGlobal(at));
    });

    QPushButton *read = button(QStringLiteral("费率提取"), QStringLiteral("BtnFeeRead"), this);
    QPushButton *write = button(QStringLiteral("费率下传"), QStringLiteral("BtnFeeWrite"), this);
    QPushButton *add = button(QStringLiteral("增加"), QStringLiteral("BtnFeeAdd"), this);
    QPushButton *edit = button(QStringLiteral("编辑"), QStringLiteral("BtnFeeEdit"), this);
    QPushButton *save = button(QStringLiteral("保存"), QStringLiteral("BtnFeeSave"), this);
    QPushButton *cancel = button(QStringLiteral("取消"), QStringLiteral("BtnFeeCancel"), this);
    QPushButton *remove = button(QStringLiteral("删除"), QStringLiteral("BtnFeeDelete"), this);
    connect(read, &QPushButton::clicked, family, &TariffFamily::readAll);
    connect(write, &QPushButton::clicked, family, &TariffFamily::writeAll);
    // After a successful add, the prefix cell of the new row takes the focus; a refused add
    // changes nothing.
    connect(add, &QPushButton::clicked, this, [this, grid] {
        m_family->add();
        if (m_family->model()->isInserting()) {
            grid->setCurrentIndex(m_family->model()->index(m_family->model()->editingRow(), HeadStr));
            grid->setFocus();
        }
    });
    connect(edit, &QPushButton::clicked, this,
            [this, grid] { m_family->edit(currentRow(), qMax(0, grid->currentIndex().column())); });
    connect(save, &QPushButton::clicked, family, &TariffFamily::save);
    connect(cancel, &QPushButton::clicked, family, &TariffFamily::cancel);
    connect(remove, &QPushButton::clicked, this, [this] { m_family->remove(currentRow()); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {read, write})
        buttons->addWidget(b);
    buttons->addSpacing(20);
    for (QPushButton *b : {add, edit, save, cancel, remove})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
}

void TariffPage::reopen()
{
    // Without right 76 both the model and the grid refuse edits, but the rows are still read.
    const bool readOnly = !HasRight(ParamRights::Tariffs);
    m_family->model()->setReadOnly(readOnly);
    setGridEditable(!readOnly);
    m_family->model()->reload();
}

bool TariffPage::isReadOnly() const
{
    return m_family->model()->isReadOnly();
}

QColor TariffPage::textColorFor(int state)
{
    const QString name = TariffModel::textColor(state);
    // An empty name gives an invalid QColor, which stands for the normal text colour.
    return name.isEmpty() ? QColor() : QColor(name);
}
