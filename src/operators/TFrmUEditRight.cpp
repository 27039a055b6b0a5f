/*
 * Shows one operator's work number, name and a password entered twice, all filled from a
 * RightsEditor::OperatorForm. When OK is pressed, the typed values go to the editor. The editor
 * decides the result: the dialog closes as accepted only when submitOperator returns true, and run
 * reports that outcome.
 */
#include "operators/TFrmUEditRight.h"

#include "operators/PasswordHash.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmUEditRight::TFrmUEditRight(RightsEditor &editor, const RightsEditor::OperatorForm &form, QWidget *parent)
    : QDialog(parent), m_editor(editor), m_form(form)
{
    setObjectName(QStringLiteral("TFrmUEditRight"));
    setWindowTitle(QStringLiteral("操作者信息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *id = new QLabel(form.workNumber, this);
    id->setObjectName(QStringLiteral("Panel_ID"));
    id->setFrameShape(QFrame::Panel);
    id->setFrameShadow(QFrame::Sunken);
    m_name = new QLineEdit(form.name, this);
    m_name->setObjectName(QStringLiteral("Edit_Name"));
    // When the form says the name cannot change, the field still shows it but refuses typing.
    m_name->setReadOnly(!form.nameEditable);
    m_pass1 = new QLineEdit(this);
    m_pass1->setObjectName(QStringLiteral("Edit_pass1"));
    m_pass2 = new QLineEdit(this);
    m_pass2->setObjectName(QStringLiteral("Edit_pass2"));
    for (QLineEdit *e : {m_pass1, m_pass2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(PasswordHash::MaxLength);
        // Stored passwords cannot be shown; empty fields keep the present one.
        if (form.hasPassword)
            e->setPlaceholderText(QStringLiteral("不修改请留空"));
    }

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Btn_Ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    cancel->setAutoDefault(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("工号："), id);
    fields->addRow(QStringLiteral("姓名："), m_name);
    fields->addRow(QStringLiteral("密码："), m_pass1);
    fields->addRow(QStringLiteral("密码确认："), m_pass2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TFrmUEditRight::submit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The fixed operators' names cannot change: start in the password field.
    if (form.nameEditable)
        m_name->setFocus();
    else
        m_pass1->setFocus();
}

void TFrmUEditRight::submit()
{
    // A false result leaves the dialog open with the fields as typed, so the operator can correct
    // them.
    if (m_editor.submitOperator(m_form, m_name->text(), m_pass1->text(), m_pass2->text()))
        accept();
}

bool TFrmUEditRight::run(RightsEditor &editor, const RightsEditor::OperatorForm &form, QWidget *parent)
{
    TFrmUEditRight dialog(editor, form, parent);
    // The dialog lives on the stack and is gone when run returns; only acceptance counts as
    // stored.
    return dialog.exec() == QDialog::Accepted;
}
