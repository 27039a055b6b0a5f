/*
 * Puts the Prompter interface onto Qt dialogs. message() builds a modal box on each call, parented
 * to the active window, and reports whether its affirmative button was pressed. input() runs
 * InputDialog and writes the value back only on acceptance. inform() reuses one parentless,
 * non-modal box that deletes itself when closed, and the QPointer then forgets it.
 */
#include "ui/WidgetPrompter.h"

#include "ui/InputDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The trailing return after the switch covers a value outside the listed enumerators, which the
// default-less switch would otherwise fall out of.
QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::None: return QMessageBox::NoIcon;
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Critical: return QMessageBox::Critical;
    case Prompter::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// A closed inform box has already deleted itself and the QPointer reads null, so only a box still
// standing is destroyed here. Deleting null does nothing.
WidgetPrompter::~WidgetPrompter()
{
    delete m_informBox.data();
}

bool WidgetPrompter::message(const QString &text, const QString &caption, Icon icon, Buttons buttons, bool defaultNo)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(boxIcon(icon));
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
    // defaultNo only matters when a negative button exists. With Buttons::Ok the single OK button
    // stays the default.
    box.setDefaultButton(defaultNo && no ? no : yes);
    // Escape then counts as the negative button, so dismissing the box reads as No or Cancel.
    if (no)
        box.setEscapeButton(no);
    box.exec();
    // True only when the affirmative button was the one clicked. Any other way out returns false.
    return box.clickedButton() == yes;
}

bool WidgetPrompter::input(const QString &caption, const QString &prompt, const QString &note, QString &value,
                           bool password)
{
    // value supplies the dialog's starting text and, only on acceptance, receives the result. On
    // cancel it stays untouched.
    InputDialog dialog(caption, prompt, note, value, password, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.value();
    return true;
}

void WidgetPrompter::inform(const QString &text, const QString &caption, Icon icon)
{
    // No parent: the box must not go with whatever window happens to be active, and it
    // never blocks one.
    if (!m_informBox) {
        // Built only when no box stands. WA_DeleteOnClose frees it when dismissed, the QPointer
        // resets to null, and the next notice builds a fresh box.
        m_informBox = new QMessageBox;
        m_informBox->setAttribute(Qt::WA_DeleteOnClose);
        m_informBox->setWindowModality(Qt::NonModal);
        m_informBox->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    }
    m_informBox->setWindowTitle(caption);
    m_informBox->setText(text);
    m_informBox->setIcon(boxIcon(icon));
    // raise() after show() brings forward a box that already stands behind other windows, now with
    // the new text.
    m_informBox->show();
    m_informBox->raise();
}
