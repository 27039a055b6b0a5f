#include "params/trunks/TfrmUTrkParaEditSetBatch.h"

#include "core/Dialogs.h"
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
        f.offered = f.choices.value(0);
        f.selectable = t.subCode > 0;
        fields.append(f);
    }
    return fields;
}

// A typed trunk number, -1 when there is none.
qint64 typedNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// Keeps a range edit within 1 - extent: empty becomes the fallback, another number shows
// "物理地址超出范围！" (caption "No") and becomes the fallback.
void keepInRange(QLineEdit *edit, int extent, const QString &fallback)
{
    const QString text = edit->text();
    if (text.isEmpty()) {
        edit->setText(fallback);
        return;
    }
    const qint64 n = typedNumber(text);
    if (n < 1 || n > extent) {
        ShowMessage(QStringLiteral("物理地址超出范围！"), QStringLiteral("No"), Prompter::Icon::Warning);
        edit->setText(fallback);
    }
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
    const int n = extent();
    setRangeCaption(QStringLiteral("范围设置（中继物理地址1~%1）").arg(n));
    beginEdit()->setText(QStringLiteral("1"));
    lastEdit()->setText(QString::number(n));
}

void TfrmUTrkParaEditSetBatch::Edit_BeginChange()
{
    keepInRange(beginEdit(), extent(), QStringLiteral("1"));
}

void TfrmUTrkParaEditSetBatch::Edit_LastIDChange()
{
    keepInRange(lastEdit(), extent(), QString::number(extent()));
}

TrkBatch::Selection TfrmUTrkParaEditSetBatch::selection() const
{
    TrkBatch::Selection s;
    s.mode = qBound(0, mode(), 2);
    s.first = int(qBound(qint64(-1), typedNumber(beginEdit()->text()), qint64(1000))) - 1;
    s.last = int(qBound(qint64(-1), typedNumber(lastEdit()->text()), qint64(1000))) - 1;
    for (int k = 0; k < TrkBatch::FieldCount; ++k) {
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
    if (plan.refused() && plan.focusLast)
        lastEdit()->setFocus();
}
