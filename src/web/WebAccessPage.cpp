/*
 * Builds the web access page: a form for the web server settings, a state line, and a table of API
 * keys with an operator picker. refresh() reloads all of it from WebSetup, OperatorTable and
 * WebKeys. It runs once at construction and again on every showEvent. Saving, making a key and
 * deleting a key each check the right first. Saving goes through WebSetup::save and then the
 * restart callback. Key rows carry their id and slot as item data, which deleteKey reads back.
 */
#include "web/WebAccessPage.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/KelvanSettings.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "web/WebAuth.h"
#include "web/WebService.h"
#include "web/WebSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int WebRight = 94;
}

WebAccessPage::WebAccessPage(KelvanSettings &settings, WebService &service, std::function<bool()> restart,
                             QWidget *parent)
    : QWidget(parent), m_settings(settings), m_service(service), m_restart(std::move(restart))
{
    setObjectName(QStringLiteral("WebAccessPage"));
    setWindowTitle(QStringLiteral("网页访问"));
    auto *layout = new QVBoxLayout(this);

    auto *serverBox = new QGroupBox(QStringLiteral("网页服务"), this);
    auto *form = new QFormLayout(serverBox);
    m_port = new QLineEdit(serverBox);
    m_port->setObjectName(QStringLiteral("EditWebPort"));
    m_port->setPlaceholderText(QStringLiteral("不填则不启动"));
    m_bind = new QLineEdit(serverBox);
    m_bind->setObjectName(QStringLiteral("EditWebBind"));
    m_certificate = new QLineEdit(serverBox);
    m_certificate->setObjectName(QStringLiteral("EditWebCertificate"));
    m_certificate->setPlaceholderText(QStringLiteral("PEM 证书文件；与私钥一起设置则使用 HTTPS"));
    m_key = new QLineEdit(serverBox);
    m_key->setObjectName(QStringLiteral("EditWebKey"));
    m_key->setPlaceholderText(QStringLiteral("PEM 私钥文件"));
    m_plain = new QCheckBox(QStringLiteral("允许在非本机地址上使用未加密的 HTTP"), serverBox);
    m_plain->setObjectName(QStringLiteral("CheckPlainHttp"));
    form->addRow(QStringLiteral("端口："), m_port);
    form->addRow(QStringLiteral("监听地址："), m_bind);
    form->addRow(QStringLiteral("证书："), m_certificate);
    form->addRow(QStringLiteral("私钥："), m_key);
    form->addRow(QString(), m_plain);
    auto *save = new QPushButton(QStringLiteral("保存并重新启动"), serverBox);
    save->setObjectName(QStringLiteral("BtnWebSave"));
    m_state = new QLabel(serverBox);
    m_state->setObjectName(QStringLiteral("LabelWebState"));
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString(), save);
    form->addRow(QStringLiteral("状态："), m_state);
    layout->addWidget(serverBox);

    auto *keyBox = new QGroupBox(QStringLiteral("API 密钥（供物业管理系统等程序读取话单）"), this);
    auto *keyLayout = new QVBoxLayout(keyBox);
    auto *makeRow = new QHBoxLayout;
    m_keyOperator = new QComboBox(keyBox);
    m_keyOperator->setObjectName(QStringLiteral("ComboKeyOperator"));
    auto *make = new QPushButton(QStringLiteral("生成密钥"), keyBox);
    make->setObjectName(QStringLiteral("BtnKeyMake"));
    makeRow->addWidget(new QLabel(QStringLiteral("操作者："), keyBox));
    makeRow->addWidget(m_keyOperator, 1);
    makeRow->addWidget(make);
    keyLayout->addLayout(makeRow);
    m_newKey = new QLineEdit(keyBox);
    m_newKey->setObjectName(QStringLiteral("EditNewKey"));
    m_newKey->setReadOnly(true);
    m_newKey->setPlaceholderText(QStringLiteral("新密钥只在这里显示一次，请立即复制保存"));
    keyLayout->addWidget(m_newKey);
    m_keys = new QTableWidget(0, 3, keyBox);
    m_keys->setObjectName(QStringLiteral("GridKeys"));
    m_keys->setHorizontalHeaderLabels({QStringLiteral("操作者"), QStringLiteral("密钥开头"), QStringLiteral("生成时间")});
    m_keys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_keys->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_keys->setSelectionMode(QAbstractItemView::SingleSelection);
    m_keys->horizontalHeader()->setStretchLastSection(true);
    keyLayout->addWidget(m_keys);
    auto *remove = new QPushButton(QStringLiteral("删除密钥"), keyBox);
    remove->setObjectName(QStringLiteral("BtnKeyDelete"));
    keyLayout->addWidget(remove, 0, Qt::AlignLeft);
    layout->addWidget(keyBox, 1);

    // The service's stateChanged keeps the state label current while the page is open, not only
    // when refresh runs.
    connect(save, &QPushButton::clicked, this, &WebAccessPage::saveSettings);
    connect(make, &QPushButton::clicked, this, &WebAccessPage::makeKey);
    connect(remove, &QPushButton::clicked, this, &WebAccessPage::deleteKey);
    connect(&m_service, &WebService::stateChanged, this, &WebAccessPage::showState);
    // Fills the page once so it is complete before the first showEvent.
    refresh();
}

void WebAccessPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reloading on every show discards edits typed into the fields and not saved.
    refresh();
}

void WebAccessPage::refresh()
{
    const WebSetup::Form f = WebSetup::load(m_settings);
    m_port->setText(f.port);
    m_bind->setText(f.bind);
    m_certificate->setText(f.certificate);
    m_key->setText(f.key);
    m_plain->setChecked(f.allowPlainHttp);
    // A new key is shown once: gone when the page is left and shown again.
    m_newKey->clear();
    // The combo is rebuilt from two parallel lists. The loop stops at the shorter one, so a length
    // mismatch drops the tail instead of reading past it. Each item keeps the slot number as data,
    // which makeKey reads.
    m_keyOperator->clear();
    const QList<int> owners = OperatorTable::listedSlots();
    const QStringList names = OperatorTable::listedNames();
    for (int i = 0; i < owners.size() && i < names.size(); ++i)
        m_keyOperator->addItem(names.at(i), owners.at(i));
    showState();
    fillKeys();
}

void WebAccessPage::showState()
{
    // A running service wins. Otherwise the last error is shown, and only with neither does the
    // label say not started.
    if (m_service.running())
        m_state->setText(QStringLiteral("运行中：") + m_service.url());
    else if (!m_service.lastError().isEmpty())
        m_state->setText(m_service.lastError());
    else
        m_state->setText(QStringLiteral("未启动"));
}

void WebAccessPage::fillKeys()
{
    // WebKeys::list gives an empty list when its query fails, so the table then shows no rows.
    // Rows come ordered by Id.
    const QList<WebKeys::KeyInfo> keys = WebKeys::list(Db::switchDb());
    // setItem hands each new item to the table, which drops the item it replaces, so refilling
    // needs no clearing.
    m_keys->setRowCount(int(keys.size()));
    for (int row = 0; row < keys.size(); ++row) {
        const WebKeys::KeyInfo &k = keys.at(row);
        auto *who = new QTableWidgetItem(OperatorTable::displayName(k.slot));
        // Column 0 carries the key's id under UserRole and its slot under UserRole + 1. deleteKey
        // reads both back from there.
        who->setData(Qt::UserRole, k.id);
        who->setData(Qt::UserRole + 1, k.slot);
        m_keys->setItem(row, 0, who);
        // Only the stored prefix is shown. The full key exists only in m_newKey right after
        // makeKey.
        m_keys->setItem(row, 1, new QTableWidgetItem(k.prefix + QStringLiteral("…")));
        m_keys->setItem(row, 2, new QTableWidgetItem(k.made));
    }
}

void WebAccessPage::saveSettings()
{
    if (!HasRight(WebRight)) {
        ShowNoRight();
        return;
    }
    WebSetup::Form f;
    f.port = m_port->text();
    f.bind = m_bind->text();
    f.certificate = m_certificate->text();
    f.key = m_key->text();
    f.allowPlainHttp = m_plain->isChecked();
    // WebSetup::save returns an empty text on success. Otherwise the text is the reason, which is
    // shown, and nothing is restarted.
    const QString refused = WebSetup::save(m_settings, f);
    if (!refused.isEmpty()) {
        ShowText(refused);
        return;
    }
    // The callback's bool result is not read here. The outcome reaches the user through showState
    // in the refresh that follows and through stateChanged.
    m_restart();
    refresh();
}

void WebAccessPage::makeKey()
{
    if (!HasRight(WebRight)) {
        ShowNoRight();
        return;
    }
    // currentIndex is -1 when the combo is empty, that is, when no operator is listed.
    if (m_keyOperator->currentIndex() < 0)
        return;
    QString error;
    // The combo item's data is the slot stored by refresh. An empty key means failure, and error
    // carries the reason.
    const QString key = WebSetup::makeKey(m_keyOperator->currentData().toInt(), &error);
    if (key.isEmpty()) {
        ShowText(QStringLiteral("生成密钥失败：") + error);
        return;
    }
    // The table is refilled first so the new row is listed. The key then goes into the read-only
    // field, selected so it can be copied at once. It stays until the next refresh or deleteKey.
    fillKeys();
    m_newKey->setText(key);
    m_newKey->selectAll();
}

void WebAccessPage::deleteKey()
{
    if (!HasRight(WebRight)) {
        ShowNoRight();
        return;
    }
    const int row = m_keys->currentRow();
    // Returns quietly when nothing is selected or the row has no first-column item, since that
    // item holds the id and slot.
    if (row < 0 || !m_keys->item(row, 0))
        return;
    if (!AskOkCancel(QStringLiteral("确实要删除这个密钥吗？使用它的程序将不能再读取数据。")))
        return;
    // Read from the item data that fillKeys stored on column 0.
    const qint64 id = m_keys->item(row, 0)->data(Qt::UserRole).toLongLong();
    const int slot = m_keys->item(row, 0)->data(Qt::UserRole + 1).toInt();
    // The table is refilled and the new-key field cleared even on failure, so the list shows what
    // the database now holds and a key just deleted is no longer on screen.
    if (!WebSetup::deleteKey(id, slot))
        ShowText(QStringLiteral("删除密钥失败"));
    m_newKey->clear();
    fillKeys();
}
