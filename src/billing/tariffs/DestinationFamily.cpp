/*
 * Carries out the destination page's actions on DestModel and DestTable: adding, editing, saving
 * and deleting rows one at a time, filtering, search, probing a number, and CSV export and import.
 * Actions that change rows check the Destinations right first, and moving to another row saves the
 * open edit, staying on it if that save fails. Grid edits reach setField, which checks each value
 * into the model's edit buffer; save writes that buffer and reloads. Import plans the file with
 * DestCsv, shows the counts for confirmation and writes everything inside one savepoint.
 */
#include "billing/tariffs/DestinationFamily.h"

#include "billing/DestinationLookup.h"
#include "billing/tariffs/DestCsv.h"
#include "billing/tariffs/DestTable.h"
#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/OutputTarget.h"
#include "operators/Operators.h"
#include "params/ParamRights.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace {

// A destination file larger than this is no destination list.
constexpr qint64 MaxImportBytes = 8 * 1024 * 1024;

const QString kHint = QStringLiteral("提示");

QString lineList(const QList<int> &lines)
{
    QStringList shown;
    // At most ten line numbers are listed, then an ellipsis: twelve bad lines show the first ten
    // and "…".
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown.append(QString::number(lines.at(i)));
    QString text = shown.join(QStringLiteral("、"));
    if (lines.size() > 10)
        text += QStringLiteral("…");
    return text;
}

} // namespace

DestinationFamily::DestinationFamily(QObject *parent)
    : QObject(parent)
{
    // Every value the grid writes into the model goes through setField, so it meets the right and
    // value checks there.
    m_model.setFieldEditor([this](int row, int column, const QVariant &value) { return setField(row, column, value); });
}

bool DestinationFamily::load()
{
    return m_model.reload();
}

bool DestinationFamily::allowed() const
{
    if (HasRight(ParamRights::Destinations))
        return true;
    // The no-right message is shown here, so callers only return.
    ShowNoRight();
    return false;
}

void DestinationFamily::failed()
{
    ShowMessage(QStringLiteral("操作出现异常！"), AppInfo::title(), Prompter::Icon::Warning);
}

void DestinationFamily::add()
{
    // A second add while a new row is open does nothing.
    if (!allowed() || m_model.isInserting())
        return;
    if (m_model.isEditing()) {
        // If the open edit is still open after save (empty prefix or failed write), the add is
        // dropped.
        save();
        if (m_model.isEditing())
            return;
    }
    m_model.beginInsert(DestRow());
}

void DestinationFamily::edit(int row)
{
    if (!allowed())
        return;
    if (row < 0 || row >= m_model.rowCount() || row == m_model.editingRow())
        return;
    if (m_model.isEditing()) {
        // The target's CsId is kept because save reloads the rows, which can move it; its index is
        // looked up again afterwards.
        const int id = m_model.row(row).csId;
        save();
        if (m_model.isEditing())
            return;
        row = m_model.rowOfId(id);
        if (row < 0)
            return;
    }
    m_model.beginEdit(row);
}

bool DestinationFamily::setField(int row, int column, const QVariant &value)
{
    if (!allowed())
        return false;
    if (row < 0 || row >= m_model.rowCount())
        return false;
    // A value for another row first opens that row, with the same save-first step; unless that row
    // ends up open, the value is refused.
    if (row != m_model.editingRow()) {
        const int id = m_model.row(row).csId;
        edit(row);
        if (!m_model.isEditing() || m_model.editingRow() != m_model.rowOfId(id))
            return false;
    }
    DestRow next = m_model.editBuffer();
    switch (column) {
    case DestColumns::Pre: {
        const QString prefix = value.toString().trimmed();
        // An empty prefix is allowed while typing; save refuses it later.
        if (!prefix.isEmpty() && !DestTable::isValidPrefix(prefix))
            return false;
        next.csPre = prefix;
        break;
    }
    case DestColumns::Dest:
        next.csDest = value.toString().left(DestTable::NameLength);
        break;
    case DestColumns::TypeName: {
        bool ok = false;
        const int code = value.toInt(&ok);
        bool known = false;
        // The value must be one of the loaded class codes; a non-numeric value fails the ok test
        // and matches none.
        for (const CallType &t : m_model.types())
            known = known || (ok && t.code == code);
        if (!known)
            return false;
        next.csType = code;
        break;
    }
    default:
        return false;
    }
    m_model.setEditBuffer(next);
    return true;
}

void DestinationFamily::save()
{
    if (!allowed() || !m_model.isEditing())
        return;
    DestRow row = m_model.editBuffer();
    row.csPre = row.csPre.trimmed();
    if (row.csPre.isEmpty()) {
        ShowMessage(QStringLiteral("您不能保存空的字头"), kHint, Prompter::Icon::Information);
        return;
    }
    // A new row is always inserted; an existing row is written only when the buffer differs from
    // its original, so an unchanged edit just closes.
    if (m_model.isInserting()) {
        if (!DestTable::insert(row)) {
            failed();
            return;
        }
    } else if (row != m_model.editOriginal() && !DestTable::update(row)) {
        failed();
        return;
    }
    // The rows are read again, so a new row appears with its stored CsId in sort order.
    m_model.cancelEdit();
    m_model.reload();
}

void DestinationFamily::cancel()
{
    if (!allowed())
        return;
    m_model.cancelEdit();
}

void DestinationFamily::remove(int row)
{
    if (!allowed())
        return;
    if (row < 0 || row >= m_model.rowCount())
        return;
    // Deleting the unsaved new row only discards it.
    if (m_model.isInserting() && row == m_model.editingRow()) {
        m_model.cancelEdit();
        return;
    }
    // For the row being edited, the stored original is used, so the default check and the prompt
    // see the saved prefix, not the typed one.
    const DestRow target = row == m_model.editingRow() ? m_model.editOriginal() : m_model.row(row);
    if (DestTable::isDefaultPrefix(target.csPre)) {
        ShowMessage(QStringLiteral("不能删除缺省字头！"), AppInfo::title(), Prompter::Icon::Warning);
        return;
    }
    if (!Prompter::instance().message(QStringLiteral("是否确定删除该字头:") + target.csPre + QStringLiteral(" ?"),
                                      AppInfo::title(), Prompter::Icon::Question, Prompter::Buttons::OkCancel, true))
        return;
    if (row == m_model.editingRow())
        m_model.cancelEdit();
    if (!DestTable::remove(target.csId)) {
        failed();
        return;
    }
    m_model.reload();
}

void DestinationFamily::setFilter(int callClass)
{
    // With the right, an open edit is saved, and dropped if that fails; without it the edit is
    // simply dropped, as save would only show the no-right message.
    if (m_model.isEditing() && HasRight(ParamRights::Destinations)) {
        save();
        if (m_model.isEditing())
            m_model.cancelEdit();
    } else {
        m_model.cancelEdit();
    }
    m_model.setFilter(callClass);
}

int DestinationFamily::find(const QString &text)
{
    // The search runs over every row, so a class filter is cleared first.
    if (m_model.filter() != -1)
        setFilter(-1);
    // Empty text is reported as not found without searching.
    const int row = text.isEmpty() ? -1 : m_model.find(text);
    if (row < 0)
        ShowMessage(QStringLiteral("没有找到") + text + QStringLiteral("字头/地名"), kHint, Prompter::Icon::Information);
    return row;
}

QString DestinationFamily::probe(const QString &number) const
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return {};
    // Numbers longer than 32 characters are refused before the lookup.
    if (n.size() > 32)
        return QStringLiteral("号码太长");
    const Destination d = LookupDestination(n);
    const QString typeText = QString::number(d.callClass) + QLatin1Char(' ') + m_model.typeName(d.callClass);
    // An empty prefix means no row matched; the name and class shown are what LookupDestination
    // returned for that case.
    if (d.prefix.isEmpty())
        return QStringLiteral("无匹配字头：地名 %1，类型 %2").arg(d.name, typeText);
    return QStringLiteral("字头 %1：地名 %2，类型 %3").arg(d.prefix, d.name, typeText);
}

bool DestinationFamily::exportCsv(const QString &path)
{
    // The export takes every class, sorted by prefix.
    const auto rows = DestTable::load(-1, DestColumns::Pre, Qt::AscendingOrder);
    if (!rows) {
        failed();
        return false;
    }
    OutputFile file(path);
    if (!file.open() || !file.write(DestCsv::format(*rows)) || !file.commit()) {
        // When the file reports refused, its errorString is shown alone; other failures name the
        // path too.
        ShowMessage(file.refused() ? file.errorString()
                                   : QStringLiteral("文件写入失败：") + path + QLatin1Char('\n') + file.errorString(),
                    AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    ShowMessage(QStringLiteral("已导出%1条字头。").arg(rows->size()), kHint, Prompter::Icon::Information);
    return true;
}

bool DestinationFamily::importCsv(const QString &path)
{
    if (!allowed())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("文件读取失败：") + path, AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    // The size is checked before anything is read, so an oversized file is never loaded.
    if (file.size() > MaxImportBytes) {
        ShowMessage(QStringLiteral("文件太大，不是字头文件：") + path, AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    const DestCsv::Parsed parsed = DestCsv::parse(file.readAll());
    // The plan compares against every stored row, not only those under the current filter.
    const auto existing = DestTable::load();
    const auto types = DestTable::types();
    if (!existing || !types) {
        failed();
        return false;
    }
    const DestCsv::Plan plan = DestCsv::plan(parsed, *existing, *types);
    QString counts = QStringLiteral("新增%1条，修改%2条，不变%3条，无效%4行")
                         .arg(plan.inserts.size())
                         .arg(plan.updates.size())
                         .arg(plan.unchanged)
                         .arg(plan.badLines.size());
    if (!plan.badLines.isEmpty())
        counts += QStringLiteral("（第%1行）").arg(lineList(plan.badLines));
    // With nothing to insert or update, only the counts are shown and nothing is written.
    if (plan.inserts.isEmpty() && plan.updates.isEmpty()) {
        ShowMessage(QStringLiteral("没有需要导入的字头：") + counts, kHint, Prompter::Icon::Information);
        return false;
    }
    if (!Prompter::instance().message(QStringLiteral("导入字头：") + counts + QStringLiteral("。\n是否导入？"),
                                      AppInfo::title(), Prompter::Icon::Question, Prompter::Buttons::OkCancel))
        return false;

    // One transaction: the whole file or nothing.
    QSqlQuery sp(Db::switchDb());
    // Each insert and update runs inside this savepoint, and the first failure stops both loops.
    bool ok = sp.exec(QStringLiteral("SAVEPOINT dest_import"));
    for (const DestRow &r : plan.inserts) {
        if (!ok)
            break;
        ok = DestTable::insert(r).has_value();
    }
    for (const DestRow &r : plan.updates) {
        if (!ok)
            break;
        ok = DestTable::update(r);
    }
    // The savepoint is released only when every statement succeeded; otherwise it is rolled back,
    // undoing the rows written so far, and then released.
    if (ok)
        ok = sp.exec(QStringLiteral("RELEASE SAVEPOINT dest_import"));
    if (!ok) {
        sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT dest_import"));
        sp.exec(QStringLiteral("RELEASE SAVEPOINT dest_import"));
    }
    // The rows written inside the savepoint were announced before they were committed (or
    // rolled back): the lookups read the table again now.
    DestinationTableChanged();
    if (!ok) {
        failed();
        return false;
    }
    // Any open edit is dropped before reload, as the rows under it may have changed.
    m_model.cancelEdit();
    m_model.reload();
    ShowMessage(QStringLiteral("导入完成：新增%1条，修改%2条。").arg(plan.inserts.size()).arg(plan.updates.size()), kHint,
                Prompter::Icon::Information);
    return true;
}
