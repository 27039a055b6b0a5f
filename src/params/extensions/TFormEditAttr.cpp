/*
 * Shows the extension attribute choices as a column of buttons. Each button stores its index in
 * m_value and accepts the dialog; cancel rejects and leaves m_value empty. valueButton exposes the
 * buttons by index, the hidden sixth included.
 */
#include "params/extensions/TFormEditAttr.h"

#include <QPushButton>
#include <QVBoxLayout>

TFormEditAttr::TFormEditAttr(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditAttr"));
    setWindowTitle(QStringLiteral("分机属性"));
    auto *layout = new QVBoxLayout(this);
    static const char16_t *const names[] = {u"特权分机", u"普通分机", u"跨组禁止", u"本组禁止", u"关闭", u"调度分机"};
    for (int v = 0; v < 6; ++v) {
        auto *button = new QPushButton(QString::fromUtf16(names[v]), this);
        button->setObjectName(QStringLiteral("BitBtn%1").arg(v));
        button->setAutoDefault(false);
        // v is captured by value, so each button reports its own index, e.g. the third button sets
        // m_value to 2.
        connect(button, &QPushButton::clicked, this, [this, v] {
            m_value = v;
            accept();
        });
        layout->addWidget(button);
        m_buttons[v] = button;
    }
    // The dispatch attribute is kept out of the operator's reach.
    m_buttons[5]->hide();
    m_cancel = new QPushButton(QStringLiteral("取消操作"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_cancel);
}

QPushButton *TFormEditAttr::valueButton(int value) const
{
    // Indexes outside 0-5 give nullptr instead of reading past m_buttons.
    return value >= 0 && value < 6 ? m_buttons[value] : nullptr;
}
