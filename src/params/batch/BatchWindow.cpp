/*
 * Builds the frame the batch windows share and keeps it in step with the batch session. The
 * constructor puts the mode, range and field groups inside one content widget and the activity bar
 * in a hidden foot. It then follows the session's signals: a run of this window's family collapses
 * it to the foot, a finished or stopped run closes it, and a link loss relabels it. Derived
 * windows add their fields with setFields and fill in prepare, modeChosen, fieldToggled and
 * confirm; showForStart resets the window to mode 0 and calls prepare before showing it. Layout
 * changes only ever grow the window, through makeRoom.
 */
#include "params/batch/BatchWindow.h"

#include "core/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

BatchWindow::BatchWindow(BatchSession *session, BatchFamily family, const QString &caption, int height,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session), m_family(family), m_caption(caption), m_height(height)
{
    setModal(false);
    setWindowTitle(caption);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("PanelBatch"));

    m_modeGroup = new QGroupBox(QStringLiteral("批处理方式"), m_content);
    m_modeGroup->setObjectName(QStringLiteral("RadioGroup_Check"));
    auto *modeLayout = new QHBoxLayout(m_modeGroup);
    modeLayout->setContentsMargins(6, 2, 6, 2);
    auto *modeButtons = new QButtonGroup(m_modeGroup);
    const QStringList modeTexts{QStringLiteral("读取交换机数据"), QStringLiteral("用电脑数据替换交换机参数"),
                                QStringLiteral("用设置的数据替换交换机参数")};
    for (int i = 0; i < modeTexts.size(); ++i) {
        auto *radio = new QRadioButton(modeTexts.at(i), m_modeGroup);
        radio->setObjectName(QStringLiteral("RadioGroup_Check%1").arg(i));
        modeButtons->addButton(radio, i);
        modeLayout->addWidget(radio);
        m_modes.append(radio);
    }
    // idClicked fires only when the operator clicks, so a mode set in code goes through setMode,
    // which calls applyMode itself.
    connect(modeButtons, &QButtonGroup::idClicked, this, &BatchWindow::applyMode);

    m_rangeGroup = new QGroupBox(m_content);
    m_rangeGroup->setObjectName(QStringLiteral("GroupBox_Range"));
    auto *rangeLayout = new QHBoxLayout(m_rangeGroup);
    rangeLayout->setContentsMargins(6, 2, 6, 2);
    const auto digits = QRegularExpression(QStringLiteral("[0-9]*"));
    m_begin = new QLineEdit(m_rangeGroup);
    m_begin->setObjectName(QStringLiteral("Edit_Begin"));
    m_begin->setValidator(new QRegularExpressionValidator(digits, m_begin));
    m_last = new QLineEdit(m_rangeGroup);
    m_last->setObjectName(QStringLiteral("Edit_LastID"));
    m_last->setValidator(new QRegularExpressionValidator(digits, m_last));
    rangeLayout->addWidget(new QLabel(QStringLiteral("从"), m_rangeGroup));
    rangeLayout->addWidget(m_begin);
    rangeLayout->addWidget(new QLabel(QStringLiteral("到"), m_rangeGroup));
    rangeLayout->addWidget(m_last);

    m_fieldGroup = new QGroupBox(QStringLiteral("参数选择"), m_content);
    m_fieldGroup->setObjectName(QStringLiteral("GroupBox_Para"));
    m_fieldGrid = new QGridLayout(m_fieldGroup);
    m_fieldGrid->setContentsMargins(6, 2, 6, 2);
    m_fieldGrid->setVerticalSpacing(1);

    m_ok = new QPushButton(QStringLiteral("确认"), m_content);
    m_ok->setObjectName(QStringLiteral("BitBtn_ok"));
    // 确认 hands the selection to the derived window, which builds the plan and starts the run; the
    // window collapses only when the session then emits started for this family.
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    m_exit = new QPushButton(QStringLiteral("退出"), m_content);
    m_exit->setObjectName(QStringLiteral("BitBtn_exit"));
    // 退出 goes through the overridden reject, so during this family's run it asks the stop question
    // first.
    connect(m_exit, &QPushButton::clicked, this, &BatchWindow::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_modeGroup, 3);
    top->addWidget(m_rangeGroup, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(2);
    contentLayout->addLayout(top);
    contentLayout->addWidget(m_fieldGroup, 1);
    contentLayout->addLayout(buttons);

    m_foot = new QWidget(this);
    auto *footLayout = new QHBoxLayout(m_foot);
    footLayout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_foot);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, BatchSession::ProgressMaximum);
    m_bar->setTextVisible(false);
    m_label = new QLabel(m_foot);
    m_label->setObjectName(QStringLiteral("LabelProgress"));
    footLayout->addWidget(m_bar, 1);
    footLayout->addWidget(m_label);
    m_foot->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    // The window takes the heights it is given (472, 42 ...), not its layout's.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_foot);

    if (m_session) {
        connect(m_session, &BatchSession::started, this, [this](int state) {
            // Every window hears every start; only the window of the started family collapses.
            if (BatchState::belongsTo(state, m_family))
                collapse();
        });
        auto closeOnEnd = [this](int state) {
            // Calls the base reject, so no stop question is asked for a run that is already over;
            // a window that is already hidden is left alone.
            if (BatchState::belongsTo(state, m_family) && isVisible())
                QDialog::reject(); // the run is over: no question
        };
        connect(m_session, &BatchSession::finished, this, closeOnEnd);
        connect(m_session, &BatchSession::stopped, this, closeOnEnd);
        connect(m_session, &BatchSession::linkDropped, this, [this](int state) {
            if (!BatchState::belongsTo(state, m_family))
                return;
            // The window stays collapsed and open, showing the link-loss text in both its title
            // and its foot label, until the operator closes it or its button calls showForStart
            // again.
            setWindowTitle(BatchSession::linkDroppedCaption());
            m_label->setText(BatchSession::linkDroppedCaption());
        });
        connect(m_session, &BatchSession::progressChanged, this, [this](int value) {
            // Values are ignored while the window is expanded; collapse() copies the current value
            // in, so the bar is never behind.
            if (m_collapsed && m_session->runs(m_family))
                m_bar->setValue(value);
        });
        connect(m_session, &BatchSession::statusChanged, this, &BatchWindow::showStatus);
    }
}

void BatchWindow::setFields(const QList<BatchField> &fields, int columns)
{
    m_fields = fields;
    const auto entryKeys = QRegularExpression(QStringLiteral("[0-9.\\-]*"));
    // Fields fill column by column. Rows is the ceiling of fields over columns: 10 fields in 3
    // columns give 4 rows, and field 5 lands in row 1 with its box in grid column 2 and its
    // selector in column 3. qMax keeps both divisions off zero.
    const int rows = (int(fields.size()) + columns - 1) / qMax(1, columns);
    for (int i = 0; i < fields.size(); ++i) {
        const BatchField &f = fields.at(i);
        auto *box = new QCheckBox(f.caption, m_fieldGroup);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        box->setEnabled(f.selectable);
        box->setVisible(f.shown);
        auto *selector = new QComboBox(m_fieldGroup);
        selector->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        selector->setEditable(f.editable);
        selector->addItems(f.choices);
        if (f.editable) {
            // Entries accept only digits, '.' and '-'; the validator is parented to its combo box.
            selector->lineEdit()->setValidator(new QRegularExpressionValidator(entryKeys, selector));
            if (f.maxLength > 0)
                selector->lineEdit()->setMaxLength(f.maxLength);
        }
        selector->setMinimumWidth(70);
        const int row = i % qMax(1, rows);
        const int column = 2 * (i / qMax(1, rows));
        m_fieldGrid->addWidget(box, row, column);
        m_fieldGrid->addWidget(selector, row, column + 1);
        m_boxes.append(box);
        m_selectors.append(selector);
        // Ticking a field in mode 2 enables its selector; in modes 0 and 1 the selectors are
        // hidden and stay disabled. The derived rule in fieldToggled runs after this, including
        // for the unticks that applyMode causes.
        connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
            if (mode() == 2)
                m_selectors.at(i)->setEnabled(ticked);
            fieldToggled(i, ticked);
        });
    }
}

void BatchWindow::setRangeCaption(const QString &caption)
{
    m_rangeGroup->setTitle(caption);
}

void BatchWindow::keepInRange(QLineEdit *edit, qint64 min, qint64 max, const QString &reset)
{
    const QString text = edit->text();
    if (text.isEmpty()) {
        edit->setText(reset);
        return;
    }
    const qint64 n = typedNumber(text);
    // typedNumber gives -1 for text that is not a number, which lies below a min of 0 and so is
    // reported and reset.
    if (n < min || n > max) {
        ShowMessage(QStringLiteral("物理地址超出范围！"), QStringLiteral("No"), Prompter::Icon::Warning);
        edit->setText(reset);
    }
}

int BatchWindow::typedNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Clamping before the int cast keeps a long run of digits from wrapping: "99999999999" becomes
    // 1000000, still above any smaller max.
    return ok ? int(qBound(qint64(-1), n, qint64(1000000))) : -1;
}

void BatchWindow::beginChanged(int extent)
{
    // 从 accepts 0 … extent: with extent 256, "256" stays and "257" is reset to "0".
    keepInRange(m_begin, 0, extent, QStringLiteral("0"));
}

void BatchWindow::lastLeft(int extent)
{
    // 到 accepts 0 … extent - 1 and falls back to its top value: with extent 256, "300" or an empty
    // edit becomes "255".
    keepInRange(m_last, 0, extent - 1, QString::number(extent - 1));
}

QCheckBox *BatchWindow::fieldBox(int index) const
{
    // An index outside the fields gives nullptr; isTicked relies on that.
    return m_boxes.value(index, nullptr);
}

QComboBox *BatchWindow::selector(int index) const
{
    return m_selectors.value(index, nullptr);
}

bool BatchWindow::isTicked(int index) const
{
    const QCheckBox *box = fieldBox(index);
    return box && box->isChecked();
}

int BatchWindow::mode() const
{
    for (int i = 0; i < m_modes.size(); ++i) {
        if (m_modes.at(i)->isChecked())
            return i;
    }
    // With no radio checked, as before any mode is chosen, mode 0 is reported.
    return 0;
}

void BatchWindow::setMode(int mode)
{
    // Out-of-range modes are ignored. Checking the radio in code does not emit idClicked, so
    // applyMode is called here to give the same effect as a click.
    if (mode < 0 || mode >= m_modes.size())
        return;
    m_modes.at(mode)->setChecked(true);
    applyMode(mode);
}

void BatchWindow::applyMode(int mode)
{
    m_rangeGroup->setEnabled(true);
    // Unticking a ticked box emits toggled, so fieldToggled runs for it while mode() already
    // reports the new mode; every selector is then disabled, whatever that handler did.
    for (int i = 0; i < m_boxes.size(); ++i) {
        m_boxes.at(i)->setChecked(false);
        QComboBox *selector = m_selectors.at(i);
        selector->setVisible(mode == 2 && m_fields.at(i).shown);
        selector->setEnabled(false);
    }
    // The family's hook runs after the reset, so its own rules override the defaults.
    modeChosen(mode);
    // A collapsed window keeps its collapsed height; makeRoom is not allowed to measure it and
    // grow it.
    if (!m_collapsed)
        makeRoom();
}

void BatchWindow::makeRoom()
{
    // The window keeps the size it is given, but never cuts its texts: where the captions,
    // the range title or the shown selectors want more width, or the rows more height than
    // it has, it grows. (Captions of radio buttons and check boxes would shrink to nothing,
    // so the width is their preferred one.)
    const int needWidth = sizeHint().width();
    // Width comes from the preferred size and height from the minimum one; each dimension only
    // grows, so a window already large enough keeps its size.
    const int needHeight = minimumSizeHint().height();
    if (needWidth > width() || needHeight > height())
        resize(qMax(width(), needWidth), qMax(height(), needHeight));
}

void BatchWindow::showForStart()
{
    // expand comes first, so the content is shown and its height is restored before the selectors
    // are reset and measured; the title then replaces the working or link-loss caption.
    expand();
    setWindowTitle(m_caption);
    for (int i = 0; i < m_selectors.size(); ++i) {
        QComboBox *selector = m_selectors.at(i);
        if (m_fields.at(i).editable)
            selector->setEditText(m_fields.at(i).offered);
        else if (selector->count() > 0)
            selector->setCurrentIndex(0);
    }
    // Mode 0 unticks every field and hides the selectors before prepare fills in the range.
    setMode(0);
    prepare();
    makeRoom(); // the range title names the family's range now
    move(Left, Top);
    show();
    bringToFront();
}

void BatchWindow::bringToFront()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void BatchWindow::expand()
{
    m_collapsed = false;
    m_foot->hide();
    m_bar->setValue(0);
    m_content->show();
    resize(width(), m_height);
    makeRoom();
}

void BatchWindow::collapse()
{
    m_collapsed = true;
    setWindowTitle(BatchSession::workingCaption());
    m_content->hide();
    // progressChanged was ignored while expanded, so the bar starts from the session's current
    // value.
    m_bar->setValue(m_session ? m_session->progress() : 0);
    m_foot->show();
    // m_collapsed must already be true here, or showStatus writes nothing.
    showStatus();
    resize(width(), CollapsedHeight);
    // Keeps the horizontal position the window had and puts its top back at Top.
    move(x(), Top);
}

void BatchWindow::showStatus()
{
    // Only the collapsed window of the running family writes its label, so after a link loss the
    // caption set by linkDropped stays.
    if (!m_collapsed || !m_session || !m_session->runs(m_family))
        return;
    // The no-answer notice replaces the progress text once a reading run has gone noAnswerMs
    // without an echo.
    m_label->setText(m_session->noAnswer() ? BatchSession::noAnswerText() : m_session->progressText());
}

void BatchWindow::reject()
{
    // Closing during the family's run asks first; No keeps the window and the run.
    if (m_session && m_session->runs(m_family) && !m_session->confirmStop())
        return;
    QDialog::reject();
}
