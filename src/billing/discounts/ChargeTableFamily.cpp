/*
 * Ties one charging table to the link and the operator. registerHandlers() routes reported values
 * into the model. For the write code's message, they also pass through decodeAnswer(), which
 * matches them against the writes in m_awaited and logs the confirmed ones. editCell() runs
 * ChargeEdit's two steps and records each command's expected stored value. It then sends a single
 * command directly or hands several to the pacer. setCommandSink() must be called before readAll()
 * or editCell() can send anything.
 */
#include "billing/discounts/ChargeTableFamily.h"

#include "billing/discounts/ChargeCodec.h"
#include "billing/discounts/ChargeEdit.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "operators/OperationLog.h"

namespace {

// The key shared by expect() and confirm(); row 3 and column 5 give "3:5".
QString writeKey(int row, int column)
{
    return QString::number(row) + QLatin1Char(':') + QString::number(column);
}

} // namespace

ChargeTableFamily::ChargeTableFamily(const ChargeLayout::Layout &layout, QObject *parent)
    : QObject(parent), m_model(layout), m_pacer(layout.bulkIntervalMs)
{
}

void ChargeTableFamily::setCommandSink(CommandSink *sink)
{
    m_sink = sink;
    // The pacer gets the same sink, so bulk writes leave over the same link as single ones.
    m_pacer.setSink(sink);
}

void ChargeTableFamily::registerHandlers(MessageRouter &router)
{
    // The write code is read as hexadecimal, so "78" becomes 0x78 and matches the message code
    // with the same digits; only that message is treated as an answer to a write.
    const int answerCode = QByteArray(layout().writeCode).toInt(nullptr, 16);
    for (const int code : layout().messageCodes) {
        if (code == answerCode)
            router.setDecoder(code, [this](int subCode, const QString &item) { return decodeAnswer(subCode, item); });
        else
            router.setDecoder(code, [this](int subCode, const QString &item) { return m_model.apply(subCode, item); });
    }
}

Decode ChargeTableFamily::decodeAnswer(int subCode, const QString &item)
{
    const Decode decoded = m_model.apply(subCode, item);
    if (decoded != Decode::Stored)
        return decoded;
    // Stored: the item's index and the sub-code's column were good.
    const int row = ChargeCodec::splitItem(item)->index;
    const int column = ChargeLayout::columnOfSubCode(layout(), subCode);
    // The value now held is compared with the one expected, so only an answer carrying the value
    // written leaves a log row.
    if (m_awaited.confirm(writeKey(row, column), m_model.held(row, column)))
        WriteLog(layout().right, 0, 1, 0.0, QString(), QString(), writeLogText(row, column), row);
    return decoded;
}

QString ChargeTableFamily::writeLogText(int row, int column) const
{
    using ChargeLayout::Kind;
    const ChargeLayout::Layout &l = layout();
    // The row as the grid names it: its index, and for the periods their name.
    QString name = QStringLiteral("设置") + QString::fromUtf16(l.title) + m_model.shownText(row, 0);
    for (int c = 0; c < int(l.columns.size()); ++c) {
        if (l.columns[size_t(c)].kind == Kind::Label)
            name += QLatin1Char('(') + m_model.shownText(row, c) + QLatin1Char(')');
    }
    // A class level belongs to the deposit threshold before it.
    QString what = ChargeLayout::caption(l, column);
    if (l.columns[size_t(column)].kind == Kind::Level) {
        // Walks left to the nearest deposit column, so a level such as UpRate1 is named after
        // Deposit1.
        for (int c = column - 1; c >= 0; --c) {
            if (l.columns[size_t(c)].kind == Kind::Deposit) {
                what = ChargeLayout::caption(l, c) + QStringLiteral("的") + what;
                break;
            }
        }
    }
    return name + QStringLiteral("的") + what + QStringLiteral("=>") + m_model.shownText(row, column);
}

bool ChargeTableFamily::load()
{
    return m_model.load();
}

bool ChargeTableFamily::allowed() const
{
    if (HasRight(layout().right))
        return true;
    ShowNoRight();
    return false;
}

bool ChargeTableFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void ChargeTableFamily::readAll()
{
    // allowed() already shows the no-right message, so here the action only ends.
    if (!allowed() || !linkUp())
        return;
    m_sink->sendCommand(QString::fromLatin1(layout().readCommand));
}

void ChargeTableFamily::editCell(int row, int column, bool everyRow)
{
    if (!allowed() || !linkUp())
        return;
    // Rows outside the layout are ignored here; the column is checked later by ChargeEdit.
    if (row < 0 || row >= layout().rows)
        return;
    const QString held = m_model.held(row, column);
    const ChargeEdit::Request request = ChargeEdit::requestFor(layout(), column, held);
    QString input;
    switch (request.kind) {
    case ChargeEdit::Request::Kind::None:
        return;
    case ChargeEdit::Request::Kind::Immediate:
        break;
    case ChargeEdit::Request::Kind::Input:
        // The dialog starts with the prefilled text, and a cancelled dialog sends nothing.
        input = request.initial;
        if (!InputText(QString(), request.prompt, request.note, input))
            return;
        break;
    }
    // The link may have gone while the operator typed.
    if (!linkUp())
        return;
    const EditOutcome outcome = ChargeEdit::outcomeFor(layout(), column, row, held, input, everyRow);
    if (outcome.refuses()) {
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
        return;
    }
    // Every command's expected value is recorded before anything is sent, so each answer can find
    // its expectation in m_awaited.
    for (const QString &command : outcome.commands) {
        if (const auto written = ChargeCodec::writtenValue(layout(), command))
            m_awaited.expect(writeKey(written->row, written->column), written->stored);
    }
    // A single value waits behind a bulk write that is still going out.
    if (outcome.commands.size() == 1 && !m_pacer.isRunning())
        m_sink->sendCommand(outcome.command());
    else
        m_pacer.start(outcome.commands);
}
