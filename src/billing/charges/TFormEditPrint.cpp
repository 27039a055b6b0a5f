/*
 * Collects print choices with radio buttons in three layers. Detail and statistics form one
 * exclusive group, each has its own pair of forms beneath it, and an output group's button ids are
 * the Output values. The constructor checks buttons from a PrintChoices and choices() reads them
 * back, so a dialog opened with an earlier result shows the same state. reportKind maps the
 * booleans to one of four ReportKinds.
 */
#include "billing/charges/TFormEditPrint.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormEditPrint::TFormEditPrint(const PrintChoices &choices, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditPrint"));
    setWindowTitle(QStringLiteral("打印"));

    const auto radio = [this](const QString &text, const QString &name, QWidget *owner) {
        auto *r = new QRadioButton(text, owner);
        r->setObjectName(name);
        return r;
    };

    // What: the records, or the statistics.
    auto *what = new QGroupBox(QStringLiteral("内容"), this);
    m_detail = radio(QStringLiteral("详细话单"), QStringLiteral("RadioDetail"), what);
    m_simple = radio(QStringLiteral("简洁方式（有表格线，但无服务费）"), QStringLiteral("RadioSimple"), what);
    m_full = radio(QStringLiteral("详尽方式（有服务费，但无表格线）"), QStringLiteral("RadioFull"), what);
    m_statistics = radio(QStringLiteral("话单统计"), QStringLiteral("RadioStatistics"), what);
    m_callers = radio(QStringLiteral("主叫统计"), QStringLiteral("RadioCallers"), what);
    m_classes = radio(QStringLiteral("分类统计"), QStringLiteral("RadioClasses"), what);
    // Each pair is a separate exclusive group, so the form of the kind not chosen keeps its
    // checked member and is only disabled, not lost.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_detail);
    kinds->addButton(m_statistics);
    auto *detailForms = new QButtonGroup(this);
    detailForms->addButton(m_simple);
    detailForms->addButton(m_full);
    auto *statForms = new QButtonGroup(this);
    statForms->addButton(m_callers);
    statForms->addButton(m_classes);
    auto *whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(m_detail);
    for (QRadioButton *r : {m_simple, m_full}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(r);
        whatLayout->addLayout(row);
    }
    whatLayout->addWidget(m_statistics);
    for (QRadioButton *r : {m_callers, m_classes}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(r);
        whatLayout->addLayout(row);
    }

    // Where to.
    auto *where = new QGroupBox(QStringLiteral("输出"), this);
    m_outputs = new QButtonGroup(this);
    auto *whereLayout = new QHBoxLayout(where);
    // The enum values become the button ids, so choices() converts checkedId straight back to an
    // Output.
    const std::pair<Output, const char *> outputs[] = {
        {Output::Preview, "打印预览"}, {Output::Pdf, "PDF文件"}, {Output::Text, "文本文件"}, {Output::Csv, "CSV文件"}};
    // Matches outputs entry by entry: the i-th name belongs to the i-th output.
    const char *names[] = {"RadioPreview", "RadioPdf", "RadioText", "RadioCsv"};
    int i = 0;
    for (const auto &[id, text] : outputs) {
        QRadioButton *r = radio(QString::fromUtf8(text), QLatin1String(names[i++]), where);
        m_outputs->addButton(r, int(id));
        whereLayout->addWidget(r);
    }

    m_department = new QLineEdit(choices.department, this);
    m_department->setObjectName(QStringLiteral("EditDepartment"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门名"), m_department);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(where);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The sub-choices follow their group.
    const auto follow = [this] {
        m_simple->setEnabled(m_detail->isChecked());
        m_full->setEnabled(m_detail->isChecked());
        m_callers->setEnabled(m_statistics->isChecked());
        m_classes->setEnabled(m_statistics->isChecked());
    };
    // Only m_detail is connected. It shares an exclusive group with m_statistics, so any switch
    // between the two also toggles m_detail.
    connect(m_detail, &QRadioButton::toggled, this, follow);

    (choices.statistics ? m_statistics : m_detail)->setChecked(true);
    (choices.full ? m_full : m_simple)->setChecked(true);
    (choices.byClass ? m_classes : m_callers)->setChecked(true);
    if (QAbstractButton *b = m_outputs->button(int(choices.output)))
        b->setChecked(true);
    // Called once directly, because the checks above need not toggle m_detail; for example, it
    // stays unchecked when statistics is chosen, and the sub-choices would not match.
    follow();
}

TFormEditPrint::PrintChoices TFormEditPrint::choices() const
{
    PrintChoices c;
    c.statistics = m_statistics->isChecked();
    c.full = m_full->isChecked();
    c.byClass = m_classes->isChecked();
    c.output = Output(m_outputs->checkedId());
    // The department is stored trimmed.
    c.department = m_department->text().trimmed();
    return c;
}

ReportKind TFormEditPrint::reportKind(const PrintChoices &c)
{
    // Statistics with byClass gives CallerClass, and statistics alone gives CallerSummary.
    // Otherwise full picks DetailFull over DetailSimple; full is ignored for statistics and
    // byClass for details.
    if (c.statistics)
        return c.byClass ? ReportKind::CallerClass : ReportKind::CallerSummary;
    return c.full ? ReportKind::DetailFull : ReportKind::DetailSimple;
}
