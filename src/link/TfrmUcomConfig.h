#pragma once

#include "link/LinkSettings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The settings window "通信设置": the link on page "通信参数", the relay on page
// "转发设置". It shows the two settings records and hands saving to SaveComConfig; the
// rules live there, this is only the view.
//
// Open it modally (exec()); each time it is shown it fills its controls from the records
// and shows page 0. After a save it closes and, when asked for, emits reconnectRequested
// (open the link again on the saved settings) or relayReopenRequested (open the relay
// output again).
class TfrmUcomConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUcomConfig(LinkSettings &settings, QWidget *parent = nullptr);

    // Fills every control from the two records and makes page 0 active.
    void loadFromSettings();
    // What the controls hold now.
    ComConfigValues values() const;

public Q_SLOTS:
    // "保存设置".
    void bint_saveClick();

Q_SIGNALS:
    void reconnectRequested();
    void relayReopenRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateLinkGroups();
    void updateRelayGroups();

    LinkSettings &m_settings;

    QTabWidget *m_pages = nullptr;
    QCheckBox *m_rs232 = nullptr;
    QCheckBox *m_tcp = nullptr;
    QGroupBox *m_comGroup = nullptr;
    QComboBox *m_comNum = nullptr;
    QComboBox *m_baud = nullptr;
    QComboBox *m_parity = nullptr;
    QComboBox *m_dataBits = nullptr;
    QComboBox *m_stopBits = nullptr;
    QGroupBox *m_tcpGroup = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_port = nullptr;
    QButtonGroup *m_checkMode = nullptr;
    QCheckBox *m_restart = nullptr;

    QButtonGroup *m_relayMode = nullptr;
    QGroupBox *m_relayContentBox = nullptr;
    QButtonGroup *m_relayContent = nullptr;
    QGroupBox *m_relayComGroup = nullptr;
    QComboBox *m_relayComNum = nullptr;
    QComboBox *m_relayBaud = nullptr;
    QComboBox *m_relayParity = nullptr;
    QComboBox *m_relayDataBits = nullptr;
    QComboBox *m_relayStopBits = nullptr;
    QGroupBox *m_relayTcpGroup = nullptr;
    QLineEdit *m_relayAddress = nullptr;
    QLineEdit *m_relayPort = nullptr;

    QPushButton *m_save = nullptr;
    QPushButton *m_exit = nullptr;
};
