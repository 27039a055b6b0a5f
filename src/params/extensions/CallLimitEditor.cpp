/*
 * Drives the call-limit dialog of one extension: cells() reads the eight slots from the model's
 * record, and each edit passes the extensions-right check before the ExtEdit helpers build the
 * outcome and apply it through the sink. A recordChanged from the model for this physical address
 * is re-emitted as changed(), so the dialog redraws after the exchange answers.
 */
#include "params/extensions/CallLimitEditor.h"

#include "operators/Operators.h"
#include "params/ParamEdit.h"
#include "params/ParamRights.h"
#include "params/extensions/ExtEdit.h"
#include "params/extensions/ExtensionModel.h"

CallLimitEditor::CallLimitEditor(const ExtensionModel &model, int physical, CommandSink *sink, QObject *parent)
    : QObject(parent), m_model(model), m_physical(physical), m_sink(sink)
{
    // Only updates for this extension's physical address raise changed(); records of other
    // extensions are ignored.
    connect(&model, &ExtensionModel::recordChanged, this, [this](int p) {
        if (p == m_physical)
            Q_EMIT changed();
    });
}

QStringList CallLimitEditor::headers()
{
    return ExtEdit::callLimitHeaders();
}

QStringList CallLimitEditor::cells() const
{
    return ExtEdit::callLimitCells(m_model.record(m_physical)[Ext::CallLimit]);
}

EditOutcome CallLimitEditor::run(const std::function<EditOutcome()> &step)
{
    // Every edit goes through here, so without the right no prompt opens and nothing reaches the
    // sink.
    if (!HasRight(ParamRights::Extensions)) {
        ShowNoRight();
        return EditOutcome::nothing();
    }
    return step();
}

EditOutcome CallLimitEditor::editSlot(int slot)
{
    // A slot outside 0 to CallLimitSlots-1 returns nothing before the right check and before any
    // prompt.
    if (slot < 0 || slot >= ExtEdit::CallLimitSlots)
        return EditOutcome::nothing();
    return run([&] {
        return runEdit(ExtEdit::callLimitRequest(cells().value(slot)),
                       [&](const QString &input) { return ExtEdit::callLimitOutcome(m_physical, slot, input); }, m_sink);
    });
}

EditOutcome CallLimitEditor::setAll()
{
    return run([&] { return applyOutcome(ExtEdit::callLimitAllOutcome(m_physical, true), m_sink); });
}

EditOutcome CallLimitEditor::clearAll()
{
    return run([&] { return applyOutcome(ExtEdit::callLimitAllOutcome(m_physical, false), m_sink); });
}
