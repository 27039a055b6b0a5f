/*
 * Builds the trunk batch window on the shared BatchWindow frame. Its fields come from TrkBatch's
 * table, and its range covers trunk numbers 1 to extent(), a count that TrunkFamily supplies.
 * prepare fills the range caption and both ends, and the two textChanged slots keep each end
 * within that range. confirm turns the window's state into a TrkBatch::Selection and passes it to
 * TrunkFamily::runBatch.
 */
#include "params/trunks/TfrmUTrkParaEditSetBatch.h"

#include "params/trunks/TrunkFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

QList<BatchField> trunkFields()
{
    QList<BatchField> fields;
    for (int k = 0; k < TrkBatch::FieldCount; ++k) {
        const TrkBatch::Field &t = TrkBatch::field(k);
        BatchField f;
        f.caption = QString::fromUtf16(t.caption);
        f.choices = TrkBatch::choices(k);
        f.editable = t.editable;
        // The first choice is what is offered; value(0) gives an empty text when a field has no
        // choices.
        f.offered = f.choices.value(0);
        // The spare field, whose sub-code is -1, is the only field that is not selectable.
        f.selectable = t.subCode > 0;
        fields.append(f);
    }
    return fields;
}

} // namespace

TfrmUTrkParaEditSetBatch::TfrmUTrkParaEditSetBatch(TrunkFamily *family, QWidget *parent)
    : BatchWindow(family->batchSession(), BatchFamily::Trunks, QStringLiteral("中继参数批处理"), Height, parent),
      m_family(family)
{
    setObjectName(QStringLiteral("TfrmUTrkParaEditSetBatch"));
    setFields(trunkFields(), 3);
    resize(640, Height);
    connect(beginEdit(), &QLineEdit::textChanged, this, &TfrmUTrkParaEditSetBatch::Edit_BeginChange);
    connect(lastEdit(), &QLineEdit::textChanged, this, &TfrmUTrkParaEditSetBatch::Edit_LastIDChange);
}

int TfrmUTrkParaEditSetBatch::extent() const
{
    return m_family->batchExtent();
}

void TfrmUTrkParaEditSetBatch::prepare()
{
    // The extent is read once, so the caption and the last end show the same number.
    const int n = extent();
    setRangeCaption(QStringLiteral("范围设置（中继物理地址1~%1）").arg(n));
    beginEdit()->setText(QStringLiteral("1"));
    lastEdit()->setText(QString::number(n));
}

void TfrmUTrkParaEditSetBatch::Edit_BeginChange()
{
    // Out-of-range begin text falls back to "1"; end text falls back to the full extent.
    keepInRange(beginEdit(), 1, extent(), QStringLiteral("1"));
}

void TfrmUTrkParaEditSetBatch::Edit_LastIDChange()
{
    keepInRange(lastEdit(), 1, extent(), QString::number(extent()));
}

TrkBatch::Selection TfrmUTrkParaEditSetBatch::selection() const
{
    TrkBatch::Selection s;
    // The mode is clamped to 0-2, the values of Read, PcData and SetData.
    s.mode = qBound(0, mode(), 2);
    // Typed numbers count from 1 and are capped at 1000, then shifted to count from 0: "5" becomes
    // trunk 4.
    s.first = qMin(typedNumber(beginEdit()->text()), 1000) - 1;
    s.last = qMin(typedNumber(lastEdit()->text()), 1000) - 1;
    for (int k = 0; k < TrkBatch::FieldCount; ++k) {
        // Unticked or disabled fields add nothing to the selection.
        if (!isTicked(k) || !fieldBox(k)->isEnabled())
            continue;
        const QComboBox *box = selector(k);
        // A typed entry counts as its item only when it is one of them.
        const int choice = box->isEditable() ? box->findText(box->currentText()) : box->currentIndex();
        s.ticks.append(TrkBatch::Tick{k, choice, box->currentText()});
    }
    return s;
}

void TfrmUTrkParaEditSetBatch::confirm()
{
    const BatchPlan plan = m_family->runBatch(selection());
    // The focus moves to the last end only when the plan is refused and asks for it.
    if (plan.refused() && plan.focusLast)
        lastEdit()->setFocus();
}
