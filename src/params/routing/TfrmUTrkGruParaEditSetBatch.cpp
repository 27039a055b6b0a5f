#include "params/routing/TfrmUTrkGruParaEditSetBatch.h"

#include "core/Dialogs.h"
#include "params/routing/RoutingFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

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
        b.selectable = info.selectable && info.shown;
        b.shown = info.shown;
        fields.append(b);
    }
    return fields;
}

void showOutOfRange()
{
    ShowMessage(QStringLiteral("物理地址超出范围！"), QStringLiteral("No"), Prompter::Icon::Warning);
}

// A typed number, -1 when there is none.
qint64 typedNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : -1;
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
    const QString text = beginEdit()->text();
    if (text.isEmpty()) {
        beginEdit()->setText(QStringLiteral("0"));
        return;
    }
    const qint64 n = typedNumber(text);
    if (n < 0 || n > LastGroup + 1) {
        showOutOfRange();
        beginEdit()->setText(QStringLiteral("0"));
    }
}

void TfrmUTrkGruParaEditSetBatch::Edit_LastIDExit()
{
    const QString last = QString::number(LastGroup);
    const QString text = lastEdit()->text();
    if (text.isEmpty()) {
        lastEdit()->setText(last);
        return;
    }
    const qint64 n = typedNumber(text);
    if (n < 0 || n > LastGroup) {
        showOutOfRange();
        lastEdit()->setText(last);
    }
}

TrkGroupBatch::Selection TfrmUTrkGruParaEditSetBatch::selection() const
{
    TrkGroupBatch::Selection s;
    s.mode = TrkGroupBatch::Mode(qBound(0, mode(), 2));
    s.first = int(qBound(qint64(-1), typedNumber(beginEdit()->text()), qint64(1000000)));
    s.last = int(qBound(qint64(-1), typedNumber(lastEdit()->text()), qint64(1000000)));
    for (int f = 0; f < TrkGroupBatch::FieldCount; ++f) {
        TrkGroupBatch::Entry &e = s.fields[size_t(f)];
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
    if (plan.refused() && plan.focusLast)
        lastEdit()->setFocus();
}
