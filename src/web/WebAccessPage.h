#pragma once

#include <QWidget>

#include <functional>

class KelvanSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class WebService;

// The page "网页访问" under 系统管理 (right 94): the [Web] settings with the state of the
// web view, and the operators' API keys (a new key is shown once, here only).
class WebAccessPage : public QWidget
{
    Q_OBJECT
public:
    // restart starts the web view again by the saved settings (AppCore::restartWeb).
    WebAccessPage(KelvanSettings &settings, WebService &service, std::function<bool()> restart,
                  QWidget *parent = nullptr);

    // Reads the settings, the state and the keys again (each time the page is shown).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveSettings();
    void makeKey();
    void deleteKey();
    void showState();
    void fillKeys();

    KelvanSettings &m_settings;
    WebService &m_service;
    std::function<bool()> m_restart;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_bind = nullptr;
    QLineEdit *m_certificate = nullptr;
    QLineEdit *m_key = nullptr;
    QCheckBox *m_plain = nullptr;
    QLabel *m_state = nullptr;
    QComboBox *m_keyOperator = nullptr;
    QLineEdit *m_newKey = nullptr;
    QTableWidget *m_keys = nullptr;
};
