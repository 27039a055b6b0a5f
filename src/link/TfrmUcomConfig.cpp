/*
 * Builds the "通信设置" dialog's controls in the constructor and keeps them in step with a
 * LinkSettings object held by reference. loadFromSettings() fills the controls from
 * ComConfigValuesFrom() when the dialog is built and again each time it is shown. values() reads
 * them back into a ComConfigValues, with list positions and radio ids standing for the settings.
 * bint_saveClick() hands those values to SaveComConfig() and, only when the result is Saved,
 * closes the dialog and emits the signals the result asks for. updateLinkGroups() and
 * updateRelayGroups() enable the group boxes that match the chosen connection and relay modes.
 */
#include "link/TfrmUcomConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// values() stores the list position of each item, so the order of the items is part of the saved
// settings.
QComboBox *makeList(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// Position 0 is "Com1", so a stored comNum of 2 selects "Com3".
QStringList portItems()
{
    QStringList items;
    for (int n = 1; n <= LinkSettings::kPortCount; ++n)
        items << QStringLiteral("Com%1").arg(n);
    return items;
}

// Position i shows LinkSettings::baudRate(i), so the saved index maps back to the rate through the
// same table.
QStringList baudItems()
{
    QStringList items;
    for (int i = 0; i < LinkSettings::baudRateCount(); ++i)
        items << QString::number(LinkSettings::baudRate(i));
    return items;
}

// These are saved by position: index 0 is "pEven" and index 2 is "pNone", so reordering them
// changes the meaning of stored values.
const QStringList kParityItems = {QStringLiteral("pEven"), QStringLiteral("pMark"), QStringLiteral("pNone"),
                                  QStringLiteral("pOdd"), QStringLiteral("pSpace")};
// Index 0 is 5 data bits and index 3 is 8; for stop bits, index 0 is 1 and index 1 is 2.
const QStringList kDataBitsItems = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
const QStringList kStopBitsItems = {QStringLiteral("1"), QStringLiteral("2")};

// A titled group of radio buttons (a radio group): the box gets the name, the buttons
// name_0, name_1, ... and ids 0, 1, ... in the returned button group.
QButtonGroup *makeRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent,
                             QGroupBox **boxOut = nullptr)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    // The button group is a child of the box, which is how groupOf() gets the box back from it.
    auto *group = new QButtonGroup(box);
    group->setObjectName(name + QStringLiteral("_group"));
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), box);
        // For example, the second button of "Rz_Check" is named "Rz_Check_1" and has id 1.
        button->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    if (boxOut)
        *boxOut = box;
    return group;
}

// Checking a button of an exclusive QButtonGroup unchecks the others. An id without a button, say
// 7 in a three-button group, falls back to id 0, and a group without buttons is left as it is.
void checkId(QButtonGroup *group, int id)
{
    if (QAbstractButton *b = group->button(id))
        b->setChecked(true);
    else if (QAbstractButton *first = group->button(0))
        first->setChecked(true);
}

// Out-of-range indexes fall back to the first item: -1 or 9 on a four-item list both select index
// 0.
void setIndex(QComboBox *box, int index)
{
    box->setCurrentIndex((index >= 0 && index < box->count()) ? index : 0);
}

QGroupBox *groupOf(QButtonGroup *group)
{
    // This is null unless the group was made by makeRadioGroup(), whose box is the group's parent.
    return qobject_cast<QGroupBox *>(group->parent());
}

} // namespace

// The settings are held by reference, so they must outlive the dialog.
TfrmUcomConfig::TfrmUcomConfig(LinkSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("TfrmUcomConfig"));
    setWindowTitle(QStringLiteral("通信设置"));
    setModal(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // Page "通信参数".
    auto *linkPage = new QWidget(m_pages);
    linkPage->setObjectName(QStringLiteral("TabSheet1"));
    auto *linkLayout = new QVBoxLayout(linkPage);

    auto *modeBox = new QGroupBox(QStringLiteral("通信连接方式设定"), linkPage);
    auto *modeLayout = new QHBoxLayout(modeBox);
    m_rs232 = new QCheckBox(QStringLiteral("RS232串口连接"), modeBox);
    m_rs232->setObjectName(QStringLiteral("CheckBoxRS232"));
    m_tcp = new QCheckBox(QStringLiteral("远程网络TCP/IP连接"), modeBox);
    m_tcp->setObjectName(QStringLiteral("CheckBoxTCP"));
    modeLayout->addWidget(m_rs232);
    modeLayout->addWidget(m_tcp);
    linkLayout->addWidget(modeBox);

    auto *linkRow = new QHBoxLayout;
    m_comGroup = new QGroupBox(QStringLiteral("主机联机串口模式设置"), linkPage);
    m_comGroup->setObjectName(QStringLiteral("GroupBox_com"));
    auto *comForm = new QFormLayout(m_comGroup);
    m_comNum = makeList(QStringLiteral("CB_ComNum"), portItems(), m_comGroup);
    m_baud = makeList(QStringLiteral("CB_Baud"), baudItems(), m_comGroup);
    m_parity = makeList(QStringLiteral("CB_Parity"), kParityItems, m_comGroup);
    m_dataBits = makeList(QStringLiteral("CB_DataBits"), kDataBitsItems, m_comGroup);
    m_stopBits = makeList(QStringLiteral("CB_StopBits"), kStopBitsItems, m_comGroup);
    // This is a single disabled choice that is not kept as a member, and values() never reads it.
    auto *hardware = makeList(QStringLiteral("CB_Hardware"), {QStringLiteral("无硬件控制")}, m_comGroup);
    hardware->setEnabled(false);
    comForm->addRow(QStringLiteral("串口号"), m_comNum);
    comForm->addRow(QStringLiteral("波特率"), m_baud);
    comForm->addRow(QStringLiteral("校验位"), m_parity);
    comForm->addRow(QStringLiteral("数据位"), m_dataBits);
    comForm->addRow(QStringLiteral("停止位"), m_stopBits);
    comForm->addRow(QStringLiteral("硬  件"), hardware);
    linkRow->addWidget(m_comGroup);

    m_tcpGroup = new QGroupBox(QStringLiteral("网络连接设置"), linkPage);
    m_tcpGroup->setObjectName(QStringLiteral("GroupBox_TCP"));
    auto *tcpForm = new QFormLayout(m_tcpGroup);
    m_address = new QLineEdit(m_tcpGroup);
    m_address->setObjectName(QStringLiteral("AddEdit"));
    m_port = new QLineEdit(m_tcpGroup);
    m_port->setObjectName(QStringLiteral("PortExit"));
    // Only the length is capped, and values() passes the port on as the raw text.
    m_port->setMaxLength(8);
    tcpForm->addRow(QStringLiteral("IP地址"), m_address);
    tcpForm->addRow(QStringLiteral("端口"), m_port);
    linkRow->addWidget(m_tcpGroup, 0, Qt::AlignTop);
    linkLayout->addLayout(linkRow);

    // Ids 0, 1 and 2 follow the order of the three titles and are what values() stores as
    // checkMode.
    m_checkMode = makeRadioGroup(QStringLiteral("Rz_Check"), QStringLiteral("参数开机校验方式"),
                                 {QStringLiteral("从不校验"), QStringLiteral("启动时联机校验一次"),
                                  QStringLiteral("每次联机时自动校验")},
                                 linkPage);
    linkLayout->addWidget(groupOf(m_checkMode));
    m_restart = new QCheckBox(QStringLiteral("保存时同时重新联机"), linkPage);
    m_restart->setObjectName(QStringLiteral("CheckBox_Restart"));
    linkLayout->addWidget(m_restart);
    linkLayout->addStretch();
    m_pages->addTab(linkPage, QStringLiteral("通信参数"));

    // Page "转发设置".
    auto *relayPage = new QWidget(m_pages);
    relayPage->setObjectName(QStringLiteral("TabSheet2"));
    auto *relayLayout = new QVBoxLayout(relayPage);
    auto *relayTop = new QHBoxLayout;
    // Id 1 is the serial relay and id 2 the network relay; updateRelayGroups() enables the
    // matching settings group by these ids.
    m_relayMode = makeRadioGroup(QStringLiteral("Rad_trance"), QStringLiteral("转发方式"),
                                 {QStringLiteral("不转发"), QStringLiteral("串口转发"), QStringLiteral("网络转发")},
                                 relayPage);
    // The box is returned through boxOut so that updateRelayGroups() can enable the whole content
    // choice apart from the buttons.
    m_relayContent = makeRadioGroup(QStringLiteral("Rad_Mode"), QStringLiteral("转发模式"),
                                    {QStringLiteral("转发原始话单"), QStringLiteral("转发已计算话单")}, relayPage,
                                    &m_relayContentBox);
    relayTop->addWidget(groupOf(m_relayMode));
    relayTop->addWidget(m_relayContentBox);
    relayLayout->addLayout(relayTop);

    auto *relayRow = new QHBoxLayout;
    m_relayComGroup = new QGroupBox(QStringLiteral("串口转发设置"), relayPage);
    m_relayComGroup->setObjectName(QStringLiteral("Grp_TranceCom"));
    auto *relayComForm = new QFormLayout(m_relayComGroup);
    m_relayComNum = makeList(QStringLiteral("CB_ComNum_Trance"), portItems(), m_relayComGroup);
    m_relayBaud = makeList(QStringLiteral("CB_Baud_Trance"), baudItems(), m_relayComGroup);
    m_relayParity = makeList(QStringLiteral("CB_Parity_Trance"), kParityItems, m_relayComGroup);
    m_relayDataBits = makeList(QStringLiteral("CB_DataBits_trance"), kDataBitsItems, m_relayComGroup);
    m_relayStopBits = makeList(QStringLiteral("CB_StopBits_trance"), kStopBitsItems, m_relayComGroup);
    relayComForm->addRow(QStringLiteral("串口号"), m_relayComNum);
    relayComForm->addRow(QStringLiteral("波特率"), m_relayBaud);
    relayComForm->addRow(QStringLiteral("校验位"), m_relayParity);
    relayComForm->addRow(QStringLiteral("数据位"), m_relayDataBits);
    relayComForm->addRow(QStringLiteral("停止位"), m_relayStopBits);
    relayRow->addWidget(m_relayComGroup);

    m_relayTcpGroup = new QGroupBox(QStringLiteral("网络转发设置"), relayPage);
    m_relayTcpGroup->setObjectName(QStringLiteral("Grp_TcpTranc"));
    auto *relayTcpForm = new QFormLayout(m_relayTcpGroup);
    m_relayAddress = new QLineEdit(m_relayTcpGroup);
    m_relayAddress->setObjectName(QStringLiteral("AddEdit_trance"));
    m_relayPort = new QLineEdit(m_relayTcpGroup);
    m_relayPort->setObjectName(QStringLiteral("PortExit_Trance"));
    m_relayPort->setMaxLength(8);
    relayTcpForm->addRow(QStringLiteral("IP地址"), m_relayAddress);
    relayTcpForm->addRow(QStringLiteral("端口"), m_relayPort);
    relayRow->addWidget(m_relayTcpGroup, 0, Qt::AlignTop);
    relayLayout->addLayout(relayRow);
    relayLayout->addStretch();
    m_pages->addTab(relayPage, QStringLiteral("转发设置"));

    // Buttons below the pages.
    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("保存设置"), this);
    m_save->setObjectName(QStringLiteral("bint_save"));
    // With autoDefault off, neither button becomes the dialog's default, so pressing Enter in a
    // line edit does not save or close.
    m_save->setAutoDefault(false);
    m_exit = new QPushButton(QStringLiteral("退出"), this);
    m_exit->setObjectName(QStringLiteral("bint_exit"));
    m_exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The two connection kinds exclude each other: ticking one unticks the other, and
    // unticking one ticks the other, so that exactly one of them is always chosen.
    connect(m_rs232, &QCheckBox::toggled, this, [this](bool on) {
        // Each handler sets the other box to the opposite value, which fires that box's handler
        // once. That handler tries to set the first box to the state it already has, so no further
        // signal follows: ticking RS232 unticks TCP, whose handler then sets RS232 to ticked,
        // which changes nothing.
        m_tcp->setChecked(!on);
        updateLinkGroups();
    });
    connect(m_tcp, &QCheckBox::toggled, this, [this](bool on) {
        m_rs232->setChecked(!on);
        updateLinkGroups();
    });
    // idToggled fires both for the button that goes off and for the one that goes on. Reacting
    // only to the latter runs updateRelayGroups() once, when checkedId() already gives the new
    // mode.
    connect(m_relayMode, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            updateRelayGroups();
    });
    connect(m_save, &QPushButton::clicked, this, &TfrmUcomConfig::bint_saveClick);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    loadFromSettings();
}

void TfrmUcomConfig::showEvent(QShowEvent *event)
{
    // The dialog reloads on every show, so edits left unsaved after "退出" are gone when it opens
    // again.
    loadFromSettings();
    QDialog::showEvent(event);
}

void TfrmUcomConfig::loadFromSettings()
{
    const ComConfigValues v = ComConfigValuesFrom(m_settings);
    m_rs232->setChecked(v.serial);
    m_tcp->setChecked(!v.serial);
    setIndex(m_comNum, v.comNum);
    setIndex(m_baud, v.baud);
    setIndex(m_parity, v.parity);
    setIndex(m_dataBits, v.dataBits);
    setIndex(m_stopBits, v.stopBits);
    m_address->setText(v.ipAddress);
    m_port->setText(v.port);
    checkId(m_checkMode, v.checkMode);

    checkId(m_relayMode, v.relayMode);
    checkId(m_relayContent, v.relayContent);
    setIndex(m_relayComNum, v.relayComNum);
    setIndex(m_relayBaud, v.relayBaud);
    setIndex(m_relayParity, v.relayParity);
    setIndex(m_relayDataBits, v.relayDataBits);
    setIndex(m_relayStopBits, v.relayStopBits);
    m_relayAddress->setText(v.relayIpAddress);
    m_relayPort->setText(v.relayPort);

    // These are called outright because the handlers only run when a check state changes, so
    // loading values the controls already show fires none of them.
    updateLinkGroups();
    updateRelayGroups();
    // Each opening starts on the link page, whatever page was active at the last close.
    m_pages->setCurrentIndex(0);
}

void TfrmUcomConfig::updateLinkGroups()
{
    m_comGroup->setEnabled(m_rs232->isChecked());
    m_tcpGroup->setEnabled(m_tcp->isChecked());
}

void TfrmUcomConfig::updateRelayGroups()
{
    // checkedId() is -1 when no button is checked; then, as for mode 0, all three groups are
    // disabled.
    const int mode = m_relayMode->checkedId();
    m_relayComGroup->setEnabled(mode == 1);
    m_relayContentBox->setEnabled(mode == 1 || mode == 2);
    m_relayTcpGroup->setEnabled(mode == 2);
}

ComConfigValues TfrmUcomConfig::values() const
{
    ComConfigValues v;
    // Any tab other than index 1 counts as the link page.
    v.page = m_pages->currentIndex() == 1 ? ComConfigValues::RelayPage : ComConfigValues::LinkPage;
    v.serial = m_rs232->isChecked();
    v.comNum = m_comNum->currentIndex();
    v.baud = m_baud->currentIndex();
    v.parity = m_parity->currentIndex();
    v.dataBits = m_dataBits->currentIndex();
    v.stopBits = m_stopBits->currentIndex();
    v.ipAddress = m_address->text();
    v.port = m_port->text();
    // checkedId() gives -1 when nothing is checked, and qMax turns that into 0, the first choice.
    v.checkMode = qMax(0, m_checkMode->checkedId());
    v.reconnect = m_restart->isChecked();
    v.relayMode = qMax(0, m_relayMode->checkedId());
    v.relayContent = qMax(0, m_relayContent->checkedId());
    v.relayComNum = m_relayComNum->currentIndex();
    v.relayBaud = m_relayBaud->currentIndex();
    v.relayParity = m_relayParity->currentIndex();
    v.relayDataBits = m_relayDataBits->currentIndex();
    v.relayStopBits = m_relayStopBits->currentIndex();
    v.relayIpAddress = m_relayAddress->text();
    v.relayPort = m_relayPort->text();
    return v;
}

void TfrmUcomConfig::bint_saveClick()
{
    const ComConfigSaveResult result = SaveComConfig(m_settings, values());
    if (result.status != ComConfigSaveResult::Saved)
        return; // the reason was shown; the operator may correct it
    // accept() hides the dialog before the signals go out, so their receivers act with it already
    // hidden; both signals may follow one save.
    accept();
    if (result.reopenLink)
        Q_EMIT reconnectRequested();
    if (result.reopenRelay)
        Q_EMIT relayReopenRequested();
}
