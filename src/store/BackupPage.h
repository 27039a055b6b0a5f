#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StoreService;

// "数据备份" under 系统管理: the [Backup] settings (folder, interval, copies kept, archive
// months), the state of the backups, and the actions "立即备份", "立即归档" and
// "压缩话单库" (offered with the space an archive run left). Entering the page and every
// change ask for right 92. A view on StoreService.
class BackupPage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupPage(StoreService &store, QWidget *parent = nullptr);

    // The settings as the service has them now, into the controls.
    void load();

    // The buttons' actions.
    bool save();
    void backupNow();
    void archiveNow();
    void vacuum();

private:
    void chooseFolder();
    void refreshState();

    StoreService &m_store;
    QLineEdit *m_folder = nullptr;
    QSpinBox *m_interval = nullptr;
    QSpinBox *m_keep = nullptr;
    QCheckBox *m_archive = nullptr;
    QSpinBox *m_months = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_backupNow = nullptr;
    QPushButton *m_archiveNow = nullptr;
    QPushButton *m_vacuum = nullptr;
    QLabel *m_last = nullptr;
    QLabel *m_result = nullptr;
    QLabel *m_freeable = nullptr;
};
