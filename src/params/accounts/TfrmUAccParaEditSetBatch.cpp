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
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        const AccBatch::Box &b = AccBatch::box(k);
        BatchField f;
        f.caption = QString::fromUtf16(b.caption);
        f.choices = AccBatch::choices(b.selector);
        f.selectable = b.selectable;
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

TfrmUAccParaEditSetBatch::TfrmUAccParaEditSetBatch(AccountFamily *family, QWidget *parent)
    : BatchWindow(family->batchSession(), BatchFamily::Accounts, QStringLiteral("帐号参数批处理"), Height, parent),
      m_family(family)
{
    setObjectName(QStringLiteral("TfrmUAccParaEditSetBatch"));
    setFields(accountFields(), 3);
    resize(620, Height);
    connect(beginEdit(), &QLineEdit::textChanged, this, &TfrmUAccParaEditSetBatch::Edit_BeginChange);
    connect(lastEdit(), &QLineEdit::editingFinished, this, &TfrmUAccParaEditSetBatch::Edit_LastIDExit);
}

int TfrmUAccParaEditSetBatch::extent() const
{
    return m_family->batchExtent();
}

void TfrmUAccParaEditSetBatch::prepare()
{
    const int n = extent();
    setRangeCaption(QStringLiteral("范围设置（帐号物理地址0~%1）").arg(n - 1));
    beginEdit()->setText(QStringLiteral("0"));
    lastEdit()->setText(QString::number(n - 1));
    modeChosen(mode());
}

void TfrmUAccParaEditSetBatch::Edit_BeginChange()
{
    const QString text = beginEdit()->text();
    if (text.isEmpty()) {
        beginEdit()->setText(QStringLiteral("0"));
        return;
    }
    const qint64 n = typedNumber(text);
    if (n < 0 || n > extent()) {
        showOutOfRange();
        beginEdit()->setText(QStringLiteral("0"));
    }
}

void TfrmUAccParaEditSetBatch::Edit_LastIDExit()
{
    const QString last = QString::number(extent() - 1);
    const QString text = lastEdit()->text();
    if (text.isEmpty()) {
        lastEdit()->setText(last);
        return;
    }
    const qint64 n = typedNumber(text);
    if (n < 0 || n > extent() - 1) {
        showOutOfRange();
        lastEdit()->setText(last);
    }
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
    s.first = int(qBound(qint64(-1), typedNumber(beginEdit()->text()), qint64(1000000)));
    s.last = int(qBound(qint64(-1), typedNumber(lastEdit()->text()), qint64(1000000)));
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        AccBatch::Entry &e = s.boxes[size_t(k)];
        e.ticked = isTicked(k) && fieldBox(k)->isEnabled();
        e.choice = selector(k)->currentIndex();
        e.text = selector(k)->currentText();
    }
    return s;
}

void TfrmUAccParaEditSetBatch::confirm()
{
    const AccBatch::Plan plan = m_family->runBatch(selection());
    if (plan.run.refused() && plan.run.focusLast)
        lastEdit()->setFocus();
}
