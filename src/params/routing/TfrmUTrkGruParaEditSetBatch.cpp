/*
 * Fits the shared batch frame to the trunk groups. The constructor builds the field list from
 * TrkGroupBatch's field table and wires the two range edits to their range checks. prepare resets
 * the caption and the range before each start; selection gathers the mode, the range and each
 * field's state; confirm hands that to RoutingFamily::runGroupBatch and moves the focus when the
 * plan refuses the range.
 */
#include "params/routing/TfrmUTrkGruParaEditSetBatch.h"

#include "params/routing/RoutingFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The highest group number, the default end of the range.
constexpr int LastGroup = TrkGroupBatch::GroupCount - 1;

QList<BatchField> groupFields()
{
    QList<BatchField> fields;
    for (int f = 0; f < TrkGroupBatch::FieldCount; ++f) {
        const TrkGroupBatch::FieldInfo info = TrkGroupBatch::fieldInfo(f);
        BatchField b;
        b.caption = info.caption;
        b.choices = info.choices;
        b.editable = info.editable;
        b.maxLength = info.maxLength;
        // A field can be ticked only when it is both selectable and shown, so a hidden field never
        // takes part in a batch.
        b.selectable = info.selectable && info.shown;
        b.shown = info.shown;
        fields.append(b);
    }
    return fields;
}

} // namespace

TfrmUTrkGruParaEditSetBatch::TfrmUTrkGruParaEditSetBatch(RoutingFamily *family, QWidget *parent)
    : BatchWindow(family->batchSession(), BatchFamily::TrunkGroups, QStringLiteral("中继组/全局参数批处理"), Height,
                  parent),
      m_family(family)
{
    setObjectName(QStringLiteral("TfrmUTrkGruParaEditSetBatch"));
    setFields(groupFields(), 2);
    resize(560, Height);
    // The start is checked on every change, the end only when its edit is left.
    connect(beginEdit(), &QLineEdit::textChanged, this, &TfrmUTrkGruParaEditSetBatch::Edit_BeginChange);
    connect(lastEdit(), &QLineEdit::editingFinished, this, &TfrmUTrkGruParaEditSetBatch::Edit_LastIDExit);
}

void TfrmUTrkGruParaEditSetBatch::prepare()
{
    setRangeCaption(QStringLiteral("范围设置（中继组号1~%1）").arg(LastGroup));
    beginEdit()->setText(QStringLiteral("0"));
    lastEdit()->setText(QString::number(LastGroup));
}

void TfrmUTrkGruParaEditSetBatch::Edit_BeginChange()
{
    keepInRange(beginEdit(), 0, LastGroup + 1, QStringLiteral("0"));
}

void TfrmUTrkGruParaEditSetBatch::Edit_LastIDExit()
{
    keepInRange(lastEdit(), 0, LastGroup, QString::number(LastGroup));
}

TrkGroupBatch::Selection TfrmUTrkGruParaEditSetBatch::selection() const
{
    TrkGroupBatch::Selection s;
    // The mode is held to 0..2, so any index from the frame maps to one of three modes.
    s.mode = TrkGroupBatch::Mode(qBound(0, mode(), 2));
    s.first = typedNumber(beginEdit()->text());
    s.last = typedNumber(lastEdit()->text());
    for (int f = 0; f < TrkGroupBatch::FieldCount; ++f) {
        TrkGroupBatch::Entry &e = s.fields[size_t(f)];
        // A tick counts only while its box is enabled, so a field the frame disabled is not
        // included.
        e.ticked = isTicked(f) && fieldBox(f)->isEnabled();
        e.choice = selector(f)->currentIndex();
        e.text = selector(f)->currentText();
    }
    return s;
}

void TfrmUTrkGruParaEditSetBatch::confirm()
{
    // The range is checked again as it stands, whatever the focus did.
    const BatchPlan plan = m_family->runGroupBatch(selection());
    // The focus moves only when the plan is refused and asks for it.
    if (plan.refused() && plan.focusLast)
        lastEdit()->setFocus();
}
