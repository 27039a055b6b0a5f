/*
 * Each ExtDialogs question is answered by opening the matching window modally over the active
 * window and returning what it holds once closed. install() registers one static instance with
 * ExtDialogs, so extension editing uses these windows.
 */
#include "params/extensions/ExtEditDialog.h"

#include "params/TFormEditCre.h"
#include "params/extensions/TFormEditAttr.h"
#include "params/extensions/TfrmUSelectACaller.h"
#include "params/extensions/TfrmUextCall.h"
#include "params/extensions/TfrmUgroupCaller.h"
#include "params/extensions/TfrmUlimitCall.h"

#include <QApplication>

std::optional<int> ExtEditDialog::askAttribute()
{
    TFormEditAttr dialog(QApplication::activeWindow());
    dialog.exec();
    // The result of exec() is not used, so whether the operator cancelled is read only from
    // value().
    return dialog.value();
}

std::optional<ExtEdit::HotLineChoice> ExtEditDialog::askHotLine(const ExtEdit::HotLineChoice &start)
{
    TfrmUextCall dialog(QApplication::activeWindow());
    // The start choice is set before exec(), so the dialog opens on it rather than on its own
    // defaults.
    dialog.setChoice(start);
    dialog.exec();
    return dialog.answer();
}

std::optional<ExtEdit::ForwardChoice> ExtEditDialog::askForward(const ExtEdit::ForwardChoice &start)
{
    TfrmUSelectACaller dialog(QApplication::activeWindow());
    dialog.setChoice(start);
    dialog.exec();
    return dialog.answer();
}

std::optional<DepositEntry> ExtEditDialog::askDeposit(const QString &balance)
{
    return TFormEditCre::ask(balance, QApplication::activeWindow());
}

void ExtEditDialog::editCallLimits(CallLimitEditor &editor)
{
    TfrmUlimitCall dialog(editor, QApplication::activeWindow());
    dialog.exec();
}

void ExtEditDialog::editGroupCalls(GroupCallEditor &editor)
{
    TfrmUgroupCaller dialog(editor, QApplication::activeWindow());
    dialog.exec();
}

void ExtEditDialog::install()
{
    // install() hands over only an address, so the object must outlive every later question. A
    // function-local static does, and calling install() again registers the same object.
    static ExtEditDialog dialogs;
    ExtDialogs::install(&dialogs);
}
