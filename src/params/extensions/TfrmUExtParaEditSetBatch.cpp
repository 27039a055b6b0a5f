/*
 * Adapts the generic batch window to extensions. It builds the field list from ExtBatch's box
 * table, takes the range from the family's extent, and reacts to mode changes, box ticks and range
 * edits. selection() gathers the mode, the range and every box into an ExtBatch::Selection.
 * confirm hands that selection to the family's runBatch.
 */
#include "params/extensions/TfrmUExtParaEditSetBatch.h"

#include "params/extensions/ExtensionFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// One field per ExtBatch box in box order, so field index k is box k, the same index selection()
// reads back.
QList<BatchField> extensionFields()
{
    QList<BatchField> fields;
    for (int k = 0; k < ExtBatch::BoxCount; ++k) {
        const ExtBatch::Box &b = ExtBatch::box(k);
        const ExtBatch::SelectorInfo info = ExtBatch::selectorInfo(b.selector);
        BatchField f;
        f.caption = QString::fromUtf16(b.caption);
        f.choices = info.choices;
        f.editable = info.editable;
        f.offered = info.offered;
        f.maxLength = info.maxLength;
        f.selectable = b.selectable;
        fields.append(f);
    }
    return fields;
}

} // namespace

TfrmUExtParaEditSetBatch::TfrmUExtParaEditSetBatch(ExtensionFamily *family, QWidget *parent)
    : BatchWindow(family->batchSession(), BatchFamily::Extensions, QStringLiteral("分机参数批处理"), Height, parent),
      m_family(family)
{
    setObjectName(QStringLiteral("TfrmUExtParaEditSetBatch"));
    setFields(extensionFields(), 4);
    resize(820, Height);
    // textChanged fires on every keystroke, so the begin value is checked as it is typed; the last
    // value is checked only when editing finishes.
    connect(beginEdit(), &QLineEdit::textChanged, this, &TfrmUExtParaEditSetBatch::Edit_BeginChange);
    connect(lastEdit(), &QLineEdit::editingFinished, this, &TfrmUExtParaEditSetBatch::Edit_LastIDExit);
}

int TfrmUExtParaEditSetBatch::extent() const
{
    return m_family->batchExtent();
}

void TfrmUExtParaEditSetBatch::prepare()
{
    // With an extent of 256, for example, the caption ends "0~255", Begin shows "0" and LastID
    // shows "255".
    const int n = extent();
    setRangeCaption(QStringLiteral("范围设置（分机物理地址0~%1）").arg(n - 1));
    beginEdit()->setText(QStringLiteral("0"));
    lastEdit()->setText(QString::number(n - 1));
}

void TfrmUExtParaEditSetBatch::Edit_BeginChange()
{
    beginChanged(extent());
}

void TfrmUExtParaEditSetBatch::Edit_LastIDExit()
{
    lastLeft(extent());
}

void TfrmUExtParaEditSetBatch::modeChosen(int mode)
{
    // fieldBox may return null, hence the guard; mode 0 disables the cumulative box, and any other
    // mode enables it.
    if (QCheckBox *cumulative = fieldBox(ExtBatch::CumulativeBox))
        cumulative->setEnabled(mode != 0);
}

void TfrmUExtParaEditSetBatch::fieldToggled(int index, bool ticked)
{
    // The wake-up time and count share one command.
    int partner = -1;
    if (index == ExtBatch::WakeTimeBox)
        partner = ExtBatch::WakeCountBox;
    else if (index == ExtBatch::WakeCountBox)
        partner = ExtBatch::WakeTimeBox;
    // The partner is set only when it differs, so a second call arriving for the partner finds the
    // pair already matching and changes nothing.
    if (partner >= 0 && fieldBox(partner)->isChecked() != ticked)
        fieldBox(partner)->setChecked(ticked);
}

ExtBatch::Selection TfrmUExtParaEditSetBatch::selection() const
{
    ExtBatch::Selection s;
    // The mode is clamped into 0-2 before the cast, e.g. 5 becomes 2 and -1 becomes 0.
    s.mode = ExtBatch::Mode(qBound(0, mode(), 2));
    s.first = typedNumber(beginEdit()->text());
    s.last = typedNumber(lastEdit()->text());
    for (int k = 0; k < ExtBatch::BoxCount; ++k) {
        ExtBatch::Entry &e = s.boxes[size_t(k)];
        // A ticked box that is disabled counts as unticked, e.g. the cumulative box in mode 0.
        e.ticked = isTicked(k) && fieldBox(k)->isEnabled();
        e.choice = selector(k)->currentIndex();
        e.text = selector(k)->currentText();
    }
    return s;
}

void TfrmUExtParaEditSetBatch::confirm()
{
    // What focus did or did not do: the range is checked again as it stands.
    const BatchPlan plan = m_family->runBatch(selection());
    // Focus moves to the last field only when the plan both refuses the range and asks for it.
    if (plan.refused() && plan.focusLast)
        lastEdit()->setFocus();
}
