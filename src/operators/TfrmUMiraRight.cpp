/*
 * Builds the operators window as two tabs. The rights page's controls are forwarded to a
 * RightsEditor for operators, rights and the default login. The log page's controls go to a
 * LogBrowser for the operation log. The rights controls change only through the editor's refreshed
 * signal, which syncRights turns into list contents, selections and enabled states. Leaving the
 * rights page by showPage, a tab click or a program-made hide calls the editor's leave. Opening a
 * page calls the editor's show for rights, or the browser's enter and a refill of its lists for
 * the log.
 */
#include "operators/TfrmUMiraRight.h"

#include "operators/LogBrowser.h"
#include "operators/RightsEditor.h"
#include "operators/TFrmUEditRight.h"
#include "core/TextHelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Replaces the items of a list without emitting its signals; selects `current` (none
// when it is not among them).
void fillList(QComboBox *box, const QStringList &items, const QString &current)
{
    // Blocking signals keeps clear and the new selection from firing change signals while the list
    // is rebuilt.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // indexOf gives -1 for text that is not among the items, so a stale name leaves the list with
    // no selection, as an empty current does; with items A, B and current B the index is 1.
    box->setCurrentIndex(current.isEmpty() ? -1 : int(items.indexOf(current)));
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The result of HasSwitch for "rt" is passed on as rightsSwitch; the other constructor does all
// the building.
TfrmUMiraRight::TfrmUMiraRight(QWidget *parent) : TfrmUMiraRight(HasSwitch(QStringLiteral("rt")), parent)
{
}

TfrmUMiraRight::TfrmUMiraRight(bool rightsSwitch, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmUMiraRight"));
    // The editor and the browser are made before the pages, since building the pages takes the
    // editor's tree model and the browser's table model.
    m_editor = new RightsEditor(rightsSwitch, this);
    m_log = new LogBrowser(this);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageRight"));
    m_pages->addTab(buildRightsPage(), QStringLiteral("权限管理"));
    m_pages->addTab(buildLogPage(), QStringLiteral("操作日志"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_editor, &RightsEditor::refreshed, this, &TfrmUMiraRight::syncRights);
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmUMiraRight::pageChanged);
}

QWidget *TfrmUMiraRight::buildRightsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Tab_qxgl"));

    auto *opGroup = new QGroupBox(QStringLiteral("操作者"), page);
    m_op = new QComboBox(opGroup);
    m_op->setObjectName(QStringLiteral("Comb_Op"));
    m_op->setMaxVisibleItems(12);
    m_id = new QLabel(opGroup);
    m_id->setObjectName(QStringLiteral("Label_id"));
    auto *opLayout = new QVBoxLayout(opGroup);
    opLayout->addWidget(m_op);
    opLayout->addWidget(m_id);

    QPushButton *edit = button(QStringLiteral("Btn_Edit"), QStringLiteral("修改操作者信息"), page);
    QPushButton *add = button(QStringLiteral("Btn_Add"), QStringLiteral("增加操作员"), page);
    QPushButton *del = button(QStringLiteral("Btn_Del"), QStringLiteral("删除操作员"), page);

    auto *defGroup = new QGroupBox(QStringLiteral("缺省登录"), page);
    m_noDef = new QRadioButton(QStringLiteral("不设缺省登录者"), defGroup);
    m_noDef->setObjectName(QStringLiteral("RadioBtn_Nodef"));
    m_setDef = new QRadioButton(QStringLiteral("设定缺省登录者为"), defGroup);
    m_setDef->setObjectName(QStringLiteral("RadioBtn_setDef"));
    auto *radios = new QButtonGroup(defGroup);
    radios->addButton(m_noDef);
    radios->addButton(m_setDef);
    m_defOp = new QComboBox(defGroup);
    m_defOp->setObjectName(QStringLiteral("Comb_DefOp"));
    m_saveDef = button(QStringLiteral("btn_def"), QStringLiteral("保存"), defGroup);
    auto *defLayout = new QVBoxLayout(defGroup);
    defLayout->addWidget(m_noDef);
    defLayout->addWidget(m_setDef);
    defLayout->addWidget(m_defOp);
    defLayout->addWidget(m_saveDef);

    QPushButton *post = button(QStringLiteral("Btn_post"), QStringLiteral("保存设置"), page);
    post->setToolTip(QStringLiteral("保存当前选中用户的权限信息"));

    auto *left = new QVBoxLayout;
    left->addWidget(opGroup);
    left->addWidget(edit);
    left->addWidget(add);
    left->addWidget(del);
    left->addWidget(defGroup);
    left->addStretch(1);
    left->addWidget(post);

    m_tree = new QTreeView(page);
    m_tree->setObjectName(QStringLiteral("fcTV_Right"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_editor->tree());
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each reset of the rights tree opens all branches and scrolls back to the top.
    connect(m_editor->tree(), &QAbstractItemModel::modelReset, m_tree, [this] {
        m_tree->expandAll();
        m_tree->scrollToTop();
    });

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(m_tree, 1);

    // The editor is told the operator by its shown text, not by the list index.
    connect(m_op, &QComboBox::activated, this, [this](int i) { m_editor->chooseOperator(m_op->itemText(i)); });
    connect(m_noDef, &QRadioButton::clicked, m_editor, &RightsEditor::clickNoDefault);
    connect(m_setDef, &QRadioButton::clicked, m_editor, &RightsEditor::clickSetDefault);
    connect(m_defOp, &QComboBox::activated, this, [this](int i) { m_editor->chooseDefault(m_defOp->itemText(i)); });
    connect(m_saveDef, &QPushButton::clicked, m_editor, &RightsEditor::saveDefaultButton);
    connect(post, &QPushButton::clicked, m_editor, &RightsEditor::saveRights);
    connect(add, &QPushButton::clicked, this, &TfrmUMiraRight::addOperator);
    connect(edit, &QPushButton::clicked, this, &TfrmUMiraRight::editOperator);
    // Delete goes straight to the editor; add and edit go through this window because they open a
    // dialog.
    connect(del, &QPushButton::clicked, m_editor, &RightsEditor::deleteChosen);
    return page;
}

QWidget *TfrmUMiraRight::buildLogPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Tab_czrz"));

    m_first = new QDateEdit(page);
    m_first->setObjectName(QStringLiteral("dtst"));
    m_last = new QDateEdit(page);
    m_last->setObjectName(QStringLiteral("dtet"));
    for (QDateEdit *d : {m_first, m_last}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_logOp = new QComboBox(page);
    m_logOp->setObjectName(QStringLiteral("Combop"));
    m_kind = new QComboBox(page);
    m_kind->setObjectName(QStringLiteral("comblb"));
    m_code = new QLineEdit(page);
    m_code->setObjectName(QStringLiteral("edit_code"));
    m_code->setMaxLength(8);
    QPushButton *findButton = button(QStringLiteral("btn_Find"), QStringLiteral("查询"), page);
    QPushButton *deleteButton = button(QStringLiteral("Btn_dellog"), QStringLiteral("删除"), page);

    auto *bar = new QHBoxLayout;
    const auto labelled = [&](const QString &text, QWidget *w) {
        bar->addWidget(new QLabel(text, page));
        bar->addWidget(w);
    };
    labelled(QStringLiteral("从"), m_first);
    labelled(QStringLiteral("至"), m_last);
    labelled(QStringLiteral("操作员"), m_logOp);
    labelled(QStringLiteral("类别"), m_kind);
    labelled(QStringLiteral("分机/帐号"), m_code);
    bar->addWidget(findButton);
    bar->addWidget(deleteButton);
    bar->addStretch(1);

    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("wwDBGrid1"));
    m_grid->setModel(m_log->model());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    // Each column holds its number of characters, and never less than its title needs.
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < LogTableModel::ColumnCount; ++c) {
        // With an average character width of 7 pixels, a column of 10 characters gets 10 × 7 + 8 =
        // 78 pixels, unless its header needs more.
        const int width = LogTableModel::columnChars(c) * charWidth + 8;
        m_grid->setColumnWidth(c, qMax(width, m_grid->horizontalHeader()->sectionSizeHint(c)));
    }

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    connect(findButton, &QPushButton::clicked, this, &TfrmUMiraRight::find);
    // Deletion passes the current time; the browser decides which entries go.
    connect(deleteButton, &QPushButton::clicked, this, [this] { m_log->deleteOld(QDateTime::currentDateTime()); });
    return page;
}

void TfrmUMiraRight::syncRights()
{
    // The operator list shows a selection only while the editor has a chosen slot, and the default
    // list only when a default login is set.
    fillList(m_op, m_editor->operatorNames(), m_editor->chosenSlot() >= 0 ? m_editor->chosenName() : QString());
    m_id->setText(m_editor->label());
    fillList(m_defOp, m_editor->operatorNames(), m_editor->noDefaultLogin() ? QString() : m_editor->defaultLoginName());
    {
        // Setting the check with signals blocked means no toggle signals go out while the editor's
        // state is being shown.
        const QSignalBlocker a(m_noDef);
        const QSignalBlocker b(m_setDef);
        (m_editor->noDefaultLogin() ? m_noDef : m_setDef)->setChecked(true);
    }
    // Both radios and the default list share one enabled state from the editor; the save button is
    // not touched here.
    const bool enabled = m_editor->defaultControlsEnabled();
    m_noDef->setEnabled(enabled);
    m_setDef->setEnabled(enabled);
    m_defOp->setEnabled(enabled);
}

void TfrmUMiraRight::showPage(int page)
{
    // Any value other than LogPage opens the rights page, so 5 or -1 behave like RightsPage.
    const int index = page == LogPage ? LogPage : RightsPage;
    if (m_pages->currentIndex() != index) {
        // Blocking the tab signal keeps pageChanged from running for this switch, since the
        // opening is done below.
        const QSignalBlocker block(m_pages);
        // Leave runs before the tab switch, and only when moving away from the rights page.
        if (m_lastPage == RightsPage)
            m_editor->leave();
        m_pages->setCurrentIndex(index);
    }
    m_lastPage = index;
    // The opening runs even when the page was already current; only this path resets the log
    // dates.
    if (index == RightsPage)
        openRightsPage();
    else
        openLogPage(true);
}

void TfrmUMiraRight::setTabsVisible(bool visible)
{
    m_pages->tabBar()->setVisible(visible);
}

void TfrmUMiraRight::pageChanged(int index)
{
    // This runs on a tab click; leave is called only when moving from the rights page to another
    // page.
    if (m_lastPage == RightsPage && index != RightsPage)
        m_editor->leave();
    m_lastPage = index;
    if (index == RightsPage)
        openRightsPage();
    else
        openLogPage(false);
}

void TfrmUMiraRight::openRightsPage()
{
    m_editor->show();
}

void TfrmUMiraRight::openLogPage(bool setDays)
{
    if (setDays) {
        const QDate today = QDate::currentDate();
        m_first->setDate(LogBrowser::defaultFirstDay(today));
        m_last->setDate(LogBrowser::defaultLastDay(today));
    }
    m_log->enter();
    // The operator list is refilled and keeps the name shown before, if the browser still lists
    // it.
    fillList(m_logOp, m_log->operatorNames(), m_logOp->currentText());
    const QString kind = m_kind->currentText();
    const QSignalBlocker block(m_kind);
    m_kind->clear();
    m_kind->addItem(QString()); // no kind: every kind
    for (const LogKind &k : m_log->kinds())
        m_kind->addItem(k.name, k.key);
    // The earlier kind is kept by its text; when it is gone, findText gives -1 and the blank first
    // entry is chosen.
    m_kind->setCurrentIndex(qMax(0, m_kind->findText(kind)));
}

void TfrmUMiraRight::find()
{
    LogFilter filter;
    filter.firstDay = m_first->date();
    filter.lastDay = m_last->date();
    // With no operator selected, the filter gets an empty name.
    filter.op = m_logOp->currentIndex() >= 0 ? m_logOp->currentText() : QString();
    const QVariant kind = m_kind->currentData();
    // The blank first kind carries no data, so its invalid QVariant leaves filter.kind unset.
    if (kind.isValid())
        filter.kind = kind.toInt();
    filter.code = m_code->text();
    m_log->find(filter);
}

void TfrmUMiraRight::addOperator()
{
    // An empty result from prepareAdd opens no dialog; the dialog's own result is not used here.
    if (const auto form = m_editor->prepareAdd())
        TFrmUEditRight::run(*m_editor, *form, this);
}

void TfrmUMiraRight::editOperator()
{
    if (const auto form = m_editor->prepareEdit())
        TFrmUEditRight::run(*m_editor, *form, this);
}

void TfrmUMiraRight::hideEvent(QHideEvent *event)
{
    // Another window taking the display area leaves the page; minimizing does not.
    if (!event->spontaneous() && m_pages->currentIndex() == RightsPage)
        m_editor->leave();
    QWidget::hideEvent(event);
}
