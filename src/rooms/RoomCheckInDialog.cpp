/*
 * Collects the check-in details for one room and hands them back as a RoomDesk::CheckIn through
 * request(); the dialog itself changes nothing on the desk. The deposit button is live only in
 * deposit mode. It opens TFormEditCre seeded from the desk's depositStart and keeps the returned
 * entry in m_deposit for request() to pass on.
 */
#include "rooms/RoomCheckInDialog.h"

#include "params/TFormEditCre.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

RoomCheckInDialog::RoomCheckInDialog(RoomDesk &desk, int physical, QWidget *parent)
    : QDialog(parent), m_desk(desk), m_physical(physical)
{
    setObjectName(QStringLiteral("RoomCheckInDialog"));
    setWindowTitle(QStringLiteral("入住 %1").arg(desk.flexible(physical)));

    m_guest = new QLineEdit(this);
    m_guest->setObjectName(QStringLiteral("EditGuest"));
    m_guest->setMaxLength(50);
    m_depositButton = new QPushButton(QStringLiteral("押金..."), this);
    m_depositButton->setObjectName(QStringLiteral("ButtonDeposit"));
    m_depositButton->setEnabled(desk.inDepositMode(physical));
    m_depositShown = new QLabel(desk.inDepositMode(physical) ? QStringLiteral("无") : QStringLiteral("(非押金方式)"), this);
    m_depositShown->setObjectName(QStringLiteral("LabelDeposit"));
    m_wakeUp = new QLineEdit(this);
    m_wakeUp->setObjectName(QStringLiteral("EditWakeUp"));
    m_wakeUp->setPlaceholderText(QStringLiteral("HH:mm"));
    // Limits input to at most five digits or colons; hour and minute ranges are not checked here.
    m_wakeUp->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]{0,5}")), m_wakeUp));
    m_paying = new QComboBox(this);
    m_paying->setObjectName(QStringLiteral("ComboPayingRoom"));
    // -1 is the data for "not charged to another room"; request() passes it on as payingRoom.
    m_paying->addItem(QStringLiteral("(不计入)"), -1);
    // Offers only other rooms with a current stay whose payingStay is 0, each shown as its
    // flexible number and guest, with the physical number as data.
    for (int p : desk.rooms()) {
        const auto s = desk.currentStay(p);
        if (p != physical && s && s->payingStay == 0)
            m_paying->addItem(desk.flexible(p) + QStringLiteral("  ") + s->guest, p);
    }

    auto *deposit = new QHBoxLayout;
    deposit->addWidget(m_depositButton);
    deposit->addWidget(m_depositShown, 1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("客人姓名"), m_guest);
    form->addRow(QStringLiteral("押金"), deposit);
    form->addRow(QStringLiteral("叫醒时间"), m_wakeUp);
    form->addRow(QStringLiteral("费用计入房间"), m_paying);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("入住"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_depositButton, &QPushButton::clicked, this, [this] {
        const auto entry = TFormEditCre::ask(m_desk.depositStart(m_physical), this);
        // Cancelling the form keeps any deposit chosen before.
        if (!entry)
            return;
        m_deposit = entry;
        // The label shows whether the entry sets or adds to the deposit, followed by the entry's
        // text.
        m_depositShown->setText((entry->action == DepositEntry::Action::Set ? QStringLiteral("设置 ￥")
                                                                             : QStringLiteral("增加 ￥"))
                                + entry->text);
    });
}

RoomDesk::CheckIn RoomCheckInDialog::request() const
{
    RoomDesk::CheckIn r;
    r.guest = m_guest->text();
    // m_deposit stays empty unless the deposit form returned an entry; the wake-up text is passed
    // on as typed.
    r.deposit = m_deposit;
    r.wakeUp = m_wakeUp->text();
    r.payingRoom = m_paying->currentData().toInt();
    return r;
}
