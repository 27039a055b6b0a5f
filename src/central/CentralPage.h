#pragma once

#include "central/CentralSettings.h"
#include "central/CentralStatus.h"

#include <QWidget>

class CentralService;
class KelvanSettings;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "集中存储" under 系统管理: the [Central] settings and how shipping stands. Saving and
// switching off need right 93 (集中存储); both are written to the operation log. The page
// shows the password file's name only, never the password; a file that others may read is
// refused before anything is saved.
class CentralPage : public QWidget
{
    Q_OBJECT
public:
    CentralPage(CentralService *service, KelvanSettings *settings, QWidget *parent = nullptr);

    static constexpr int Right = 93;

    // The settings as the fields hold them.
    CentralSettings fields() const;
    // Fills the fields from Kelvan.ini (also each time the page is shown).
    void load();

    // "保存" and "停用", as the buttons run them (the tests call them directly).
    bool save();
    bool switchOff();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showStatus(const CentralStatus &status);

    CentralService *m_service = nullptr;
    KelvanSettings *m_settings = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_passwordFile = nullptr;
    QComboBox *m_sslMode = nullptr;
    QLineEdit *m_sslRootCert = nullptr;
    QLineEdit *m_site = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_off = nullptr;
};
