/*
 * Account batch window built on BatchWindow. It supplies the account fields, keeps the range
 * within the family's batch extent and turns the window's state into an AccBatch::Selection for
 * AccountFamily::runBatch. accountFields describes the AccBatch boxes once at construction, and
 * prepare resets the range to the whole extent. modeChosen enables the boxes the mode allows, and
 * selection counts a ticked box only while it is enabled.
 */
#include "params/accounts/TfrmUAccParaEditSetBatch.h"

#include "core/Dialogs.h"
#include "params/accounts/AccountFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

QList<BatchField> accountFields()
{
    QList<BatchField> fields;
    // One field per AccBatch box, in box order, so field k lines up with box k in fieldBox,
    // selector and isTicked.
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        const AccBatch::Box &b = AccBatch::box(k);
        BatchField f;
        f.caption = QString::fromUtf16(b.caption);
        f.choices = AccBatch::choices(b.selector);
        f.selectable = b.selectable;
        // Roam, Seconds, Password and Amount accept typed text besides their listed choices, and
        // Amount offers 0; all other selectors keep the BatchField defaults.
        switch (b.selector) {
        case AccBatch::Selector::Roam:
            f.editable = true; // the lists' two ranges, or an extension number typed in
            break;
        case AccBatch::Selector::Seconds:
        case AccBatch::Selector::Password:
            f.editable = true;
            break;
        case AccBatch::Selector::Amount:
            f.editable = true;
            f.offered = QStringLiteral("0");
            break;
        default:
            break;
        }
        fields.append(f);
    }
    return fields;
}

} // namespace

TfrmUAccParaEditSetBatch::TfrmUAccParaEditSetBatch(AccountFamily *family, QWidget *parent)
    : BatchWindow(family->batchSession(), BatchFamily::Accounts, QStringLiteral("帐号参数批处理"), Height, parent),
      m_family(family)
{
    setObjectName(QStringLiteral("TfrmUAccParaEditSetBatch"));
    setFields(accountFields(), 3);
    resize(620, Height);
    // The first number is checked on every change, the last one only when its edit is left, both
    // against the current extent.
    connect(beginEdit(), &QLineEdit::textChanged, this, &TfrmUAccParaEditSetBatch::Edit_BeginChange);
    connect(lastEdit(), &QLineEdit::editingFinished, this, &TfrmUAccParaEditSetBatch::Edit_LastIDExit);
}

int TfrmUAccParaEditSetBatch::extent() const
{
    // Read anew on each call, so a change in the number of accounts in use shows at the next
    // check.
    return m_family->batchExtent();
}

void TfrmUAccParaEditSetBatch::prepare()
{
    const int n = extent();
    // With 50 accounts the caption ends in 0~49 and the range is filled as 0 to 49.
    setRangeCaption(QStringLiteral("范围设置（帐号物理地址0~%1）").arg(n - 1));
    beginEdit()->setText(QStringLiteral("0"));
    lastEdit()->setText(QString::number(n - 1));
    modeChosen(mode());
}

void TfrmUAccParaEditSetBatch::Edit_BeginChange()
{
    beginChanged(extent());
}

void TfrmUAccParaEditSetBatch::Edit_LastIDExit()
{
    lastLeft(extent());
}

void TfrmUAccParaEditSetBatch::modeChosen(int mode)
{
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        if (QCheckBox *box = fieldBox(k))
            box->setEnabled(AccBatch::enabled(k, AccBatch::Mode(qBound(0, mode, 2))));
    }
}

AccBatch::Selection TfrmUAccParaEditSetBatch::selection() const
{
    AccBatch::Selection s;
    s.mode = AccBatch::Mode(qBound(0, mode(), 2));
    // Typed numbers are clamped to -1..1000000 before the int cast, so overlong input cannot
    // overflow; 99999999, for example, becomes 1000000.
    s.first = int(qBound(qint64(-1), typedNumber(beginEdit()->text()), qint64(1000000)));
    s.last = int(qBound(qint64(-1), typedNumber(lastEdit()->text()), qint64(1000000)));
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        AccBatch::Entry &e = s.boxes[size_t(k)];
        // A box that is ticked but disabled by the current mode goes out as unticked.
        e.ticked = isTicked(k) && fieldBox(k)->isEnabled();
        e.choice = selector(k)->currentIndex();
        e.text = selector(k)->currentText();
    }
    return s;
}

void TfrmUAccParaEditSetBatch::confirm()
{
    const AccBatch::Plan plan = m_family->runBatch(selection());
    // Only a refusal that asks for it moves the focus to the last number; a run, or any other
    // refusal, leaves the focus where it is.
    if (plan.run.refused() && plan.run.focusLast)
        lastEdit()->setFocus();
}
