/*
 * Builds the backup page and ties it to StoreService. load copies the service's settings into the
 * controls and save writes them back, while refreshState redraws the status labels and which
 * buttons are enabled from BackupService and BillArchiver. refreshState runs after each action and
 * on the services' changed, runFinished, freeableKnown and vacuumFinished signals, so the page
 * follows work that finishes later. Every action first passes gate.
 */
#include "store/BackupPage.h"

#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "store/StoreService.h"
#include "store/StoreTexts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

qint64 megabytes(qint64 bytes)
{
    // Rounds to the nearest megabyte by adding half a MiB before dividing: 1572864 bytes (1.5 MiB)
    // gives 2, and 524287 bytes gives 0.
    return (bytes + 512 * 1024) / (1024 * 1024);
}

// Without the backup right it shows the no-right message and returns false, so each caller simply
// returns.
bool gate()
{
    if (HasRight(StoreRights::Backup))
        return true;
    ShowNoRight();
    return false;
}

} // namespace

BackupPage::BackupPage(StoreService &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("BackupPage"));
    setWindowTitle(StoreTexts::pageTitle());

    auto *settings = new QGroupBox(QStringLiteral("备份设置"), this);
    m_folder = new QLineEdit(settings);
    m_folder->setObjectName(QStringLiteral("EditBackupFolder"));
    m_folder->setToolTip(QStringLiteral("最好是另一块硬盘、U盘或网络共享文件夹"));
    auto *browse = new QPushButton(QStringLiteral("浏览..."), settings);
    browse->setObjectName(QStringLiteral("ButtonBrowse"));
    m_interval = new QSpinBox(settings);
    m_interval->setObjectName(QStringLiteral("SpinInterval"));
    // The spin box ranges come from BackupSettings, so save can only hand on values inside the
    // bounds the settings define.
    m_interval->setRange(1, BackupSettings::MaxIntervalHours);
    m_keep = new QSpinBox(settings);
    m_keep->setObjectName(QStringLiteral("SpinKeep"));
    m_keep->setRange(1, BackupSettings::MaxKeep);
    auto *grid = new QGridLayout(settings);
    grid->addWidget(new QLabel(QStringLiteral("备份文件夹"), settings), 0, 0);
    grid->addWidget(m_folder, 0, 1, 1, 2);
    grid->addWidget(browse, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("备份间隔"), settings), 1, 0);
    grid->addWidget(m_interval, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("小时（退出系统时另备份一次）"), settings), 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保留份数"), settings), 2, 0);
    grid->addWidget(m_keep, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("份（另保留一年内每月的第一份）"), settings), 2, 2, 1, 2);
    grid->setColumnStretch(2, 1);

    auto *archive = new QGroupBox(QStringLiteral("话单归档"), this);
    m_archive = new QCheckBox(QStringLiteral("归档早于"), archive);
    m_archive->setObjectName(QStringLiteral("CheckArchiveOld"));
    m_months = new QSpinBox(archive);
    m_months->setObjectName(QStringLiteral("SpinArchiveMonths"));
    m_months->setRange(1, BackupSettings::MaxArchiveMonths);
    // Preset to the suggested value so the box shows it before load runs; load replaces it only
    // when archiving is on.
    m_months->setValue(BackupSettings::SuggestedArchiveMonths);
    auto *archiveRow = new QHBoxLayout(archive);
    archiveRow->addWidget(m_archive);
    archiveRow->addWidget(m_months);
    archiveRow->addWidget(new QLabel(QStringLiteral("个月的已结算话单（移入 Data/Archive，按年分文件）"), archive), 1);
    // Keeps the months box enabled only while the check box is ticked; toggled does not fire when
    // the state is unchanged, so load sets the first enabled state itself.
    connect(m_archive, &QCheckBox::toggled, m_months, &QWidget::setEnabled);

    m_save = new QPushButton(QStringLiteral("保存设置"), this);
    m_save->setObjectName(QStringLiteral("ButtonSave"));
    m_backupNow = new QPushButton(QStringLiteral("立即备份"), this);
    m_backupNow->setObjectName(QStringLiteral("ButtonBackupNow"));
    m_archiveNow = new QPushButton(QStringLiteral("立即归档"), this);
    m_archiveNow->setObjectName(QStringLiteral("ButtonArchiveNow"));
    m_vacuum = new QPushButton(QStringLiteral("压缩话单库"), this);
    m_vacuum->setObjectName(QStringLiteral("ButtonVacuum"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_save, m_backupNow, m_archiveNow, m_vacuum})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *state = new QGroupBox(QStringLiteral("状态"), this);
    m_last = new QLabel(state);
    m_last->setObjectName(QStringLiteral("LabelLastBackup"));
    m_result = new QLabel(state);
    m_result->setObjectName(QStringLiteral("LabelResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_freeable = new QLabel(state);
    m_freeable->setObjectName(QStringLiteral("LabelFreeable"));
    auto *stateLayout = new QVBoxLayout(state);
    stateLayout->addWidget(m_last);
    stateLayout->addWidget(m_result);
    stateLayout->addWidget(m_freeable);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(archive);
    layout->addLayout(buttons);
    layout->addWidget(state);
    layout->addStretch(1);

    connect(browse, &QPushButton::clicked, this, &BackupPage::chooseFolder);
    connect(m_save, &QPushButton::clicked, this, &BackupPage::save);
    connect(m_backupNow, &QPushButton::clicked, this, &BackupPage::backupNow);
    connect(m_archiveNow, &QPushButton::clicked, this, &BackupPage::archiveNow);
    connect(m_vacuum, &QPushButton::clicked, this, &BackupPage::vacuum);

    // Backup state changes, archive runs and freeable-space reports all redraw the status labels
    // and buttons.
    connect(&m_store.backups(), &BackupService::changed, this, &BackupPage::refreshState);
    connect(&m_store.archiver(), &BillArchiver::runFinished, this, &BackupPage::refreshState);
    connect(&m_store.archiver(), &BillArchiver::freeableKnown, this, &BackupPage::refreshState);
    // The vacuum result is shown only after refreshState has re-enabled the buttons; freed bytes
    // are rounded to megabytes for the message.
    connect(&m_store.archiver(), &BillArchiver::vacuumFinished, this,
            [this](bool ok, qint64 freed, const QString &error) {
                refreshState();
                ShowText(ok ? StoreTexts::vacuumDone(megabytes(freed)) : StoreTexts::vacuumFailed(error));
            });
    // Settings saved from anywhere, including save on this page, are read back into the controls.
    connect(&m_store, &StoreService::settingsChanged, this, &BackupPage::load);
    // Fills the controls and draws the state once before any signal arrives.
    load();
}

void BackupPage::load()
{
    const BackupSettings s = m_store.settings();
    m_folder->setText(s.folder);
    m_interval->setValue(s.intervalHours);
    m_keep->setValue(s.keep);
    m_archive->setChecked(s.archiveMonths > 0);
    // archiveMonths 0 means archiving is off; the box then shows the suggested value, so ticking
    // it again does not start from a stored 0.
    m_months->setValue(s.archiveMonths > 0 ? s.archiveMonths : BackupSettings::SuggestedArchiveMonths);
    m_months->setEnabled(s.archiveMonths > 0);
    refreshState();
}

void BackupPage::refreshState()
{
    const BackupService &b = m_store.backups();
    // An invalid lastSuccess means no backup has succeeded yet, which gets its own text.
    m_last->setText(b.lastSuccess().isValid() ? StoreTexts::lastBackup(b.lastSuccess()) : StoreTexts::noBackupYet());
    const BackupRun::Outcome &last = b.lastOutcome();
    // A running backup outranks the last outcome; an outcome without a moment leaves the result
    // label empty.
    if (b.isRunning())
        m_result->setText(StoreTexts::backupRunning());
    else if (!last.when.isValid())
        m_result->clear();
    else if (last.ok)
        m_result->setText(StoreTexts::backupDone(last.files.join(QStringLiteral("\n"))));
    else
        m_result->setText(StoreTexts::backupFailed(last.error));
    // Blocks a second start while one runs; BackupService::backupNow refuses it as well.
    m_backupNow->setEnabled(!b.isRunning());

    BillArchiver &a = m_store.archiver();
    m_archiveNow->setEnabled(!a.isRunning());
    const qint64 freeable = a.freeableBytes();
    // While an archive runs its text replaces the freeable figure; with nothing freeable the label
    // is empty.
    m_freeable->setText(a.isRunning() ? StoreTexts::archiveRunning()
                                      : freeable > 0 ? StoreTexts::freeable(megabytes(freeable)) : QString());
    // Compacting is offered only when an archive run left space to reclaim and no compaction is
    // under way.
    m_vacuum->setEnabled(freeable > 0 && !a.isVacuuming());
}

void BackupPage::chooseFolder()
{
    // The dialog opens at the folder typed so far; cancelling returns an empty string and leaves
    // the field unchanged.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份文件夹"), m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

// Starts from the service's current settings, so fields this page does not show keep their values.
bool BackupPage::save()
{
    if (!gate())
        return false;
    BackupSettings s = m_store.settings();
    s.folder = m_folder->text().trimmed();
    s.intervalHours = m_interval->value();
    s.keep = m_keep->value();
    // An unticked box stores 0, which load reads back as archiving off.
    s.archiveMonths = m_archive->isChecked() ? m_months->value() : 0;
    QString error;
    // On refusal the service's error is shown and the controls keep the unsaved values.
    if (!m_store.saveSettings(s, &error)) {
        ShowText(error);
        return false;
    }
    ShowText(StoreTexts::settingsSaved());
    return true;
}

void BackupPage::backupNow()
{
    if (!gate())
        return;
    // The folder is checked as the service holds it, not as typed in the field, so unsaved edits
    // are not used by this backup.
    if (const QString problem = backupFolderProblem(m_store.paths(), m_store.settings().folder); !problem.isEmpty()) {
        ShowText(problem);
        return;
    }
    // refreshState right after the start shows the running text and disables the button.
    m_store.backups().backupNow();
    refreshState();
}

void BackupPage::archiveNow()
{
    if (!gate())
        return;
    m_store.archiveNow();
    refreshState();
}

void BackupPage::vacuum()
{
    if (!gate())
        return;
    BillArchiver &a = m_store.archiver();
    const qint64 freeable = a.freeableBytes();
    // Nothing is asked or run when an archive run left no freeable space.
    if (freeable <= 0)
        return;
    // VACUUM writes the whole database once more (through its log) before the old pages go.
    const qint64 size = QFileInfo(m_store.paths().billDb()).size();
    QStorageInfo disk(m_store.paths().dataDir());
    // When the storage information is invalid the space check is skipped and the question is asked
    // anyway.
    if (disk.isValid() && disk.bytesAvailable() < size + size / 10) {
        ShowText(StoreTexts::vacuumNoRoom(megabytes(size + size / 10)));
        return;
    }
    if (!AskOkCancel(StoreTexts::vacuumAsk(megabytes(freeable))))
        return;
    // The outcome is reported by the vacuumFinished handler set up in the constructor.
    a.vacuum();
    refreshState();
}
