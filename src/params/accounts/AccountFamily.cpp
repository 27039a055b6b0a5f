#include "params/accounts/AccountFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/OperationLog.h"
#include "core/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamRights.h"
#include "params/accounts/AccExport.h"
#include "params/accounts/AccPresentation.h"
#include "params/extensions/ExtensionModel.h"
#include "params/system/SysParaModel.h"

#include <QSaveFile>

AccountFamily::AccountFamily(QObject *parent)
    : QObject(parent)
{
}

void AccountFamily::registerHandlers(MessageRouter &router)
{
    router.setHandler(0x31, [this](int subCode, const QString &item) {
        m_model.decode(subCode, item, AccCodec::Source::Report);
    });
    router.setHandler(0x32, [this](int subCode, const QString &payload) {
        m_model.decode(subCode, payload, AccCodec::Source::Answer);
    });
}

void AccountFamily::setExtensions(ExtensionModel *extensions)
{
    if (m_extensions)
        disconnect(m_extensions, nullptr, this, nullptr);
    m_extensions = extensions;
    m_model.setExtensionDirectory(extensions);
    if (!extensions)
        return;
    // A fixed roaming range shows the extension's flexible number, which may change.
    connect(extensions, &QAbstractItemModel::dataChanged, this, [this] { m_model.refreshRoam(); });
    connect(extensions, &QAbstractItemModel::modelReset, this, [this] { m_model.refreshRoam(); });
}

const ExtensionDirectory &AccountFamily::directory() const
{
    if (m_extensions)
        return *m_extensions;
    return m_tableDirectory;
}

bool AccountFamily::load()
{
    const int accounts = m_system ? m_system->accountCount() : Acc::Records;
    const int extensions = m_system ? m_system->extensionCount() : 120;
    return m_model.load(accounts, extensions);
}

bool AccountFamily::allowed() const
{
    if (HasRight(ParamRights::Accounts))
        return true;
    ShowNoRight();
    return false;
}

bool AccountFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void AccountFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

int AccountFamily::flexibleLength() const
{
    return m_system ? m_system->flexibleLength() : 7;
}

void AccountFamily::apply(const EditOutcome &outcome)
{
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
    for (const QString &command : outcome.commands)
        send(command);
}

void AccountFamily::readAll()
{
    if (!allowed() || !linkUp())
        return;
    send(AccCodec::readAllCommand());
}

void AccountFamily::editCell(int index, const QString &key)
{
    if (index < 0 || index >= m_model.accounts())
        return;
    // The holder's text is edited in place, without the gate.
    if (key == QLatin1String("Info") || AccGrid::columnOfKey(key) < 0)
        return;
    if (!allowed() || !linkUp())
        return;
    const AccRecord &record = m_model.record(index);

    if (key == QLatin1String("Roam")) {
        if (!m_askRoam)
            return;
        const auto choice = m_askRoam(AccEdit::currentRoam(record, directory()), flexibleLength());
        if (choice)
            apply(AccEdit::roamOutcome(index, *choice, directory()));
        return;
    }
    if (key == QLatin1String("Fore")) {
        if (!record.hasDeposit() || !m_askDeposit)
            return;
        const auto entry = m_askDeposit(AccPresentation::amountText(record.fore));
        if (entry)
            apply(AccEdit::depositOutcome(index, m_model.record(index), *entry));
        return;
    }

    const AccEdit::Request request = AccEdit::requestFor(key, record);
    QString input;
    switch (request.kind) {
    case AccEdit::Request::Kind::None:
        return;
    case AccEdit::Request::Kind::Immediate:
        break;
    case AccEdit::Request::Kind::Question:
        if (!AskYesNo(request.question, AppInfo::title(), Prompter::Icon::Warning))
            return;
        break;
    case AccEdit::Request::Kind::Input:
        input = request.initial;
        if (!InputText(QString(), request.prompt, request.note, input))
            return;
        break;
    }
    if (key == QLatin1String("IniFore")) {
        correctCumulative(index, input);
        return;
    }
    apply(AccEdit::outcomeFor(key, index, m_model.record(index), input));
}

void AccountFamily::correctCumulative(int index, const QString &input)
{
    const auto cents = AccEdit::cumulativeCorrection(input);
    if (!cents) {
        ShowMessage(AccEdit::cumulativeRefusal(), AppInfo::title(), Prompter::Icon::Warning);
        return;
    }
    const qint64 old = m_model.record(index).iniFore;
    if (!m_model.setCumulativeDeposit(index, *cents))
        return;
    WriteLog(ParamRights::Accounts, 0, 1, double(*cents) / 100.0, AccCodec::accountCode(index), QString(),
             AccCodec::cumulativeLogText(index, old, *cents), index);
}

bool AccountFamily::exportAllowed() const
{
    return allowed();
}

bool AccountFamily::exportGrid(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AccExport::csv(m_model)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
