#include "ui/WidgetPrompter.h"

#include "ui/InputDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

bool WidgetPrompter::message(const QString &text, const QString &caption, Icon icon, Buttons buttons, bool defaultNo)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        break;
    case Buttons::OkCancel:
        yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        no = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    case Buttons::YesNo:
        yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        break;
    }
    box.setDefaultButton(defaultNo && no ? no : yes);
    if (no)
        box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool WidgetPrompter::input(const QString &caption, const QString &prompt, const QString &note, QString &value,
                           bool password)
{
    InputDialog dialog(caption, prompt, note, value, password, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.value();
    return true;
}
