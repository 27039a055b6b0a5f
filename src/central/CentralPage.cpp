/*
 * Shows the [Central] settings as an editable form and keeps it in step with the stored settings.
 * load fills the fields at construction and on every show, and fields collects them back. save and
 * switchOff write or remove the settings, log the change and make the service reload. Both actions
 * first require the page's Right. When a CentralService is given, its statusChanged signal drives
 * the status label; without one, the page still edits settings.
 */
#include "central/CentralPage.h"

#include "central/CentralService.h"
#include "central/CentralTexts.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/KelvanSettings.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

CentralPage::CentralPage(CentralService *service, KelvanSettings *settings, QWidget *parent)
    : QWidget(parent), m_service(service), m_settings(settings)
{
    setObjectName(QStringLiteral("CentralPage"));
    setWindowTitle(CentralTexts::pageTitle());

    auto *title = new QLabel(CentralTexts::pageTitle(), this);
    QFont f = title->font();
    f.setBold(true);
    // The title is shown at 1.3 times the default font size.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);

    m_host = lineEdit("EditHost", this);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("EditPort"));
    // The port is limited to 1 to 65535 and starts at the default until load replaces it.
    m_port->setRange(1, 65535);
    m_port->setValue(CentralSettings::DefaultPort);
    m_database = lineEdit("EditDatabase", this);
    m_user = lineEdit("EditUser", this);
    m_passwordFile = lineEdit("EditPasswordFile", this);
    m_passwordFile->setPlaceholderText(QStringLiteral("只能由其所有者读取的文件（chmod 600）"));
    m_sslMode = new QComboBox(this);
    m_sslMode->setObjectName(QStringLiteral("ComboSslMode"));
    m_sslMode->addItems(CentralSettings::sslModes());
    m_sslRootCert = lineEdit("EditSslRootCert", this);
    m_site = lineEdit("EditSite", this);
    // The site name is capped at CentralSettings::MaxSiteLength while typing, before validate ever
    // sees it.
    m_site->setMaxLength(CentralSettings::MaxSiteLength);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器："), m_host);
    form->addRow(QStringLiteral("端口："), m_port);
    form->addRow(QStringLiteral("数据库："), m_database);
    form->addRow(QStringLiteral("登录角色："), m_user);
    form->addRow(QStringLiteral("密码文件："), m_passwordFile);
    form->addRow(QStringLiteral("SSL 方式："), m_sslMode);
    form->addRow(QStringLiteral("根证书文件："), m_sslRootCert);
    form->addRow(QStringLiteral("站点名："), m_site);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("ButtonSave"));
    m_off = new QPushButton(QStringLiteral("停用"), this);
    m_off->setObjectName(QStringLiteral("ButtonOff"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_off, &QPushButton::clicked, this, [this] { switchOff(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_off);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    layout->addStretch();

    // The service is optional. With it, the label starts from the current status and then follows
    // every change.
    if (m_service) {
        connect(m_service, &CentralService::statusChanged, this, &CentralPage::showStatus);
        showStatus(m_service->status());
    }
    load();
}

void CentralPage::showEvent(QShowEvent *event)
{
    // The form reloads on every show, so settings changed elsewhere appear and unsaved typing from
    // an earlier visit is discarded.
    load();
    QWidget::showEvent(event);
}

void CentralPage::showStatus(const CentralStatus &status)
{
    m_status->setText(status.text());
}

void CentralPage::load()
{
    const CentralSettings c = CentralSettings::read(*m_settings);
    m_host->setText(c.host);
    m_port->setValue(c.port);
    m_database->setText(c.database);
    m_user->setText(c.user);
    m_passwordFile->setText(c.passwordFile);
    // An sslMode not in the list gives indexOf -1, which qMax turns into 0, the first mode.
    m_sslMode->setCurrentIndex(qMax(0, int(CentralSettings::sslModes().indexOf(c.sslMode))));
    m_sslRootCert->setText(c.sslRootCert);
    m_site->setText(c.site);
    // Switching off is offered only when settings are stored.
    m_off->setEnabled(c.configured);
}

CentralSettings CentralPage::fields() const
{
    CentralSettings c;
    // The form always stands for an enabled setting, so configured is set whatever the fields
    // hold; validate in save decides whether they are usable.
    c.configured = true;
    c.host = m_host->text().trimmed();
    c.port = m_port->value();
    c.database = m_database->text().trimmed();
    c.user = m_user->text().trimmed();
    c.passwordFile = m_passwordFile->text().trimmed();
    // The combo's text needs no trimming, since it is always one of sslModes().
    c.sslMode = m_sslMode->currentText();
    c.sslRootCert = m_sslRootCert->text().trimmed();
    c.site = m_site->text().trimmed();
    return c;
}

bool CentralPage::save()
{
    if (!HasRight(Right)) {
        ShowNoRight();
        return false;
    }
    const CentralSettings c = fields();
    QString why = c.validate();
    // The password file is read only to show it can be read before anything is saved. The text is
    // overwritten with zeros at once.
    if (why.isEmpty()) {
        QString password;
        why = readPasswordFile(c.passwordFile, &password);
        password.fill(QLatin1Char('\0'));
    }
    if (!why.isEmpty()) {
        ShowMessage(CentralTexts::saveFailed(why), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    QString error;
    if (!c.save(*m_settings, &error)) {
        ShowMessage(CentralTexts::saveFailed(error), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    // The log line names the site, host, port and database, never the role or the password file.
    const QString what = QStringLiteral("集中存储：站点 %1，服务器 %2:%3/%4").arg(c.site, c.host).arg(c.port).arg(c.database);
    WriteLog(Right, 0, 1, 0, QString(), QString(), what, LogKinds::NoIndex);
    // The service reloads only after the settings were written, so a failed save leaves it on the
    // old ones.
    if (m_service)
        m_service->reload();
    // Saved settings count as configured, so switching off becomes available without a reload.
    m_off->setEnabled(true);
    ShowMessage(CentralTexts::saved(), AppInfo::title(), Prompter::Icon::Information);
    return true;
}

bool CentralPage::switchOff()
{
    if (!HasRight(Right)) {
        ShowNoRight();
        return false;
    }
    // Nothing changes when the operator declines.
    if (!AskYesNo(CentralTexts::askSwitchOff(), AppInfo::title()))
        return false;
    QString error;
    if (!CentralSettings::remove(*m_settings, &error)) {
        ShowMessage(CentralTexts::saveFailed(error), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    WriteLog(Right, 0, 1, 0, QString(), QString(), CentralTexts::switchedOff(), LogKinds::NoIndex);
    if (m_service)
        m_service->reload();
    // load refills the form from what is left and sets the off button from the configured flag
    // read back.
    load();
    return true;
}
