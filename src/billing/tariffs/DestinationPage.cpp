/*
 * Builds the destination page: a grid on the family's DestModel with its own cell editors, a radio
 * group for the class filter, a search box, a live probe box, and buttons that hand every action
 * to DestinationFamily. The radio group and the model stay in step both ways: a click calls
 * setFilter, and the model's filterChanged signal checks the matching button again, so a filter
 * the family changes itself (as find does) also shows on the page. The grid identifies rows by
 * csId through the lambdas given to makeGrid, which is how RowEditPage keeps the cursor and saves
 * the edited row. reopen must run before the page is used, since it decides read-only mode and
 * loads the rows.
 */
#include "billing/tariffs/DestinationPage.h"

#include "billing/tariffs/DestinationFamily.h"
#include "billing/tariffs/TitleSort.h"
#include "operators/Operators.h"
#include "params/ParamRights.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace DestColumns;

namespace {

// The cell editors of GridDest: the prefix at most ten characters, the class from a
// drop-down of Type showing code and name.
class DestDelegate : public RowEditDelegate
{
public:
    // The colour role given to the base class is the model's TextColorRole, so each cell's text is
    // drawn in the colour DestModel supplies for it.
    DestDelegate(DestinationPage *page, DestModel *model)
        : RowEditDelegate(page, DestModel::TextColorRole), m_model(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The class column gets a drop-down whose items read as code, a space and the name, with
        // the code as item data; setEditorData and setModelData match on that code, not on the
        // text.
        if (index.column() == TypeName) {
            auto *box = new QComboBox(parent);
            for (const CallType &t : m_model->types())
                box->addItem(QString::number(t.code) + QLatin1Char(' ') + t.name, t.code);
            return box;
        }
        auto *edit = new QLineEdit(parent);
        // Every other column is a plain line edit, limited to 10 characters for the prefix and 50
        // for anything else.
        edit->setMaxLength(index.column() == Pre ? 10 : 50);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // findData gives -1 when the stored code is not among the model's types, which leaves the
        // drop-down with no selection.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toInt()));
        else
            RowEditDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // A value reaches setData only when it differs from the cell's current edit value, so
        // opening and closing a cell without a change never passes through the model's editor.
        // With no selection (index -1) nothing is written.
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->currentIndex() >= 0 && box->currentData() != index.data(Qt::EditRole))
                model->setData(index, box->currentData());
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (edit->text() != index.data(Qt::EditRole).toString())
                model->setData(index, edit->text());
        }
    }

private:
    DestModel *m_model;
};

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The position in this list is the class code: index 0 to 9 becomes the radio button id in the
// constructor, so the order must match the classes 0-9 used by the filter.
QStringList DestinationPage::classNames()
{
    return {QStringLiteral("国际"),   QStringLiteral("国内"), QStringLiteral("异地手机"), QStringLiteral("本地手机"),
            QStringLiteral("本地网"), QStringLiteral("市话"), QStringLiteral("特服"),     QStringLiteral("呼入"),
            QStringLiteral("港澳台"), QStringLiteral("本局内部")};
}

DestinationPage::DestinationPage(DestinationFamily *family, QWidget *parent)
    : RowEditPage(parent), m_family(family)
{
    setObjectName(QStringLiteral("TabSheet5"));
    setWindowTitle(QStringLiteral("话单字头"));
    DestModel *model = family->model();

    // The grid's row key is csId, used both to map a row to its key and back through rowOfId;
    // saving goes through the family, not the model, so a save also passes its checks. A click on
    // a column title sorts by that column in the order TitleSort::next() gives.
    QTableView *grid = makeGrid(QStringLiteral("GridDest"), model,
                                {[model](int row) { return model->row(row).csId; },
                                 [model](int key) { return model->rowOfId(key); },
                                 [model] { return model->editingRow(); }, [family] { family->save(); },
                                 [model](int column) { model->sortBy(column, TitleSort::next()); }});
    grid->setItemDelegate(new DestDelegate(this, model));
    // The raw class code column stays hidden; the class is edited through the TypeName column and
    // its drop-down.
    grid->setColumnHidden(Type, true);

    // "分类": every class, or one of the ten.
    auto *classBox = new QGroupBox(QStringLiteral("分类"), this);
    classBox->setObjectName(QStringLiteral("RadioGroupDestType"));
    auto *classRow = new QHBoxLayout(classBox);
    m_filter = new QButtonGroup(this);
    auto *all = new QRadioButton(QStringLiteral("全部"), classBox);
    all->setChecked(true);
    // "全部" uses the id AllClasses (100), not -1, because the ids 0-9 belong to the classes; the
    // click handler below turns 100 into -1 for setFilter.
    m_filter->addButton(all, AllClasses);
    classRow->addWidget(all);
    const QStringList names = classNames();
    for (int c = 0; c < names.size(); ++c) {
        auto *radio = new QRadioButton(names.at(c), classBox);
        m_filter->addButton(radio, c);
        classRow->addWidget(radio);
    }
    classRow->addStretch(1);
    connect(m_filter, &QButtonGroup::idClicked, this,
            [this](int id) { m_family->setFilter(id == AllClasses ? -1 : id); });
    // Example: find resets the filter to every class, the model emits filterChanged(-1), and
    // button(100), which is "全部", becomes checked. A class with no button gives a null pointer and
    // nothing changes.
    connect(model, &DestModel::filterChanged, this, [this](int callClass) {
        if (QAbstractButton *b = m_filter->button(callClass < 0 ? AllClasses : callClass))
            b->setChecked(true);
    });

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("EditFindDest"));
    m_find->setPlaceholderText(QStringLiteral("回车查找字头"));
    m_find->setMaximumWidth(140);
    connect(m_find, &QLineEdit::returnPressed, this, &DestinationPage::findEnter);

    m_probe = new QLineEdit(this);
    m_probe->setObjectName(QStringLiteral("EditProbeNumber"));
    m_probe->setPlaceholderText(QStringLiteral("试查号码"));
    m_probe->setMaxLength(32);
    m_probe->setMaximumWidth(160);
    m_probeResult = new QLabel(this);
    m_probeResult->setObjectName(QStringLiteral("LabelProbeResult"));
    connect(m_probe, &QLineEdit::returnPressed, this, &DestinationPage::probeEnter);
    // The probe runs on every keystroke as well as on Enter, so the result label always matches
    // the text in the box.
    connect(m_probe, &QLineEdit::textChanged, this, &DestinationPage::probeEnter);

    QPushButton *add = button(QStringLiteral("新增"), QStringLiteral("BtnDestAdd"), this);
    QPushButton *edit = button(QStringLiteral("编辑"), QStringLiteral("BtnDestEdit"), this);
    QPushButton *remove = button(QStringLiteral("删除"), QStringLiteral("BtnDestDelete"), this);
    QPushButton *save = button(QStringLiteral("保存"), QStringLiteral("BtnDestSave"), this);
    QPushButton *cancel = button(QStringLiteral("取消"), QStringLiteral("BtnDestCancel"), this);
    QPushButton *importCsv = button(QStringLiteral("导入CSV"), QStringLiteral("BtnDestImport"), this);
    QPushButton *exportCsv = button(QStringLiteral("导出CSV"), QStringLiteral("BtnDestExport"), this);
    connect(add, &QPushButton::clicked, this, [this, grid] {
        m_family->add();
        // The add may not produce a new row (the family can refuse it), so the cursor moves only
        // when the model really is inserting; the new row is at index editingRow(), one past the
        // stored rows, and the cursor lands on its prefix cell.
        if (m_family->model()->isInserting()) {
            grid->setCurrentIndex(m_family->model()->index(m_family->model()->editingRow(), Pre));
            grid->setFocus();
        }
    });
    // Edit and delete act on the grid's current row, which is -1 when no cell is current.
    connect(edit, &QPushButton::clicked, this, [this] { m_family->edit(currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] { m_family->remove(currentRow()); });
    // Save and cancel go straight to the family, with the family as the receiving context.
    connect(save, &QPushButton::clicked, family, &DestinationFamily::save);
    connect(cancel, &QPushButton::clicked, family, &DestinationFamily::cancel);
    connect(importCsv, &QPushButton::clicked, this, &DestinationPage::chooseImportFile);
    connect(exportCsv, &QPushButton::clicked, this, &DestinationPage::chooseExportFile);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {add, edit, remove, save, cancel})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(m_find);
    buttons->addStretch(1);
    buttons->addWidget(importCsv);
    buttons->addWidget(exportCsv);

    auto *probeRow = new QHBoxLayout;
    probeRow->addWidget(new QLabel(QStringLiteral("试查号码"), this));
    probeRow->addWidget(m_probe);
    probeRow->addWidget(m_probeResult, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(classBox);
    layout->addWidget(grid, 1);
    layout->addLayout(probeRow);
    layout->addLayout(buttons);
}

void DestinationPage::reopen()
{
    // The right is read on every reopen, so a change of operator or rights takes effect the next
    // time the page is opened. The model refuses typed values and the grid stops opening editors,
    // then the rows are read again.
    const bool readOnly = !HasRight(ParamRights::Destinations);
    m_family->model()->setReadOnly(readOnly);
    setGridEditable(!readOnly);
    m_family->model()->reload();
}

void DestinationPage::findEnter()
{
    // When nothing matches, the search box keeps the focus with its text selected, so the operator
    // can type a new search at once; otherwise the cursor goes to the prefix cell of the found row
    // and the grid scrolls to it.
    const QString text = m_find->text().trimmed();
    const int row = m_family->find(text);
    if (row < 0) {
        m_find->setFocus();
        m_find->selectAll();
        return;
    }
    grid()->setCurrentIndex(m_family->model()->index(row, Pre));
    grid()->scrollTo(grid()->currentIndex());
}

void DestinationPage::probeEnter()
{
    // The result text comes entirely from the family's probe, so the label shows whatever it
    // returns, including an empty string.
    m_probeResult->setText(m_family->probe(m_probe->text()));
}

void DestinationPage::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入话单字头"), QString(),
                                                      QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    // A cancelled dialog returns an empty path, and then nothing is imported.
    if (!path.isEmpty())
        m_family->importCsv(path);
}

void DestinationPage::chooseExportFile()
{
    // An asker set through setExportPathAsker replaces the save dialog, whose suggested name is
    // "Dest.csv"; either way an empty path means cancelled, and then no file is written.
    const QString path = m_exportPath ? m_exportPath()
                                      : QFileDialog::getSaveFileName(this, QStringLiteral("导出话单字头"),
                                                                     QStringLiteral("Dest.csv"),
                                                                     QStringLiteral("CSV 文件 (*.csv)"));
    if (!path.isEmpty())
        m_family->exportCsv(path);
}
