/*
 * Turns add ("52") and delete ("54") command texts into write-ledger items of the prefixes family,
 * and names those items for display. commandItems checks the command code and reads the
 * two-character class sub-code, with "FF" meaning all classes. It hands the rest of the text to
 * PrefixCodec's decoders and passes the decoded change to itemOf, which picks the item's key by
 * the kind of change. The text methods turn such keys into page, row and field labels, and every
 * key asks for the same prefixes right.
 */
#include "params/prefixes/PrefixLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/prefixes/PrefixCodec.h"

using PrefixCodec::Change;

LedgerItem PrefixLedger::itemOf(const Change &change, int field)
{
    LedgerItem item;
    item.key.family = Ledger::Prefixes;
    item.key.row = change.cls;
    item.key.field = field;
    // The value is never a null QString: a null number becomes an empty text.
    item.value = change.number.isNull() ? QString("") : change.number;
    switch (change.kind) {
    case Change::Kind::Add:
    case Change::Kind::Remove:
        // List numbers are keyed by the number itself, with the field left as the add or delete
        // code passed in.
        item.key.item = change.number;
        break;
    case Change::Kind::SetPosition:
        // A position is set by an add and emptied by a delete: one setting either way.
        item.key.field = AddField;
        // Position 3, for example, gives the item "#3". The field is forced to AddField, so an add
        // and a delete of the same position share one key.
        item.key.item = QLatin1Char('#') + QString::number(change.position);
        break;
    case Change::Kind::ClearClass:
    case Change::Kind::ClearAll:
        // A clear of one class or of all classes becomes the single key "*" under DeleteField,
        // whichever command carried it.
        item.key.field = DeleteField;
        item.key.item = QStringLiteral("*");
        break;
    }
    return item;
}

QList<LedgerItem> PrefixLedger::commandItems(const QString &wire)
{
    // The shortest text taken is six characters: two for the command, two for the class and at
    // least two for the payload.
    if (wire.size() < 6)
        return {};
    const bool add = wire.startsWith(QLatin1String("52"));
    if (!add && !wire.startsWith(QLatin1String("54")))
        return {};
    const QStringView sub = QStringView(wire).mid(2, 2);
    // "5203…" gives class 3 through Num::dec, and "FF" gives AllClasses. A sub-code Num::dec
    // cannot read yields an empty list.
    const auto cls = sub == u"FF" ? std::optional<qint64>(PrefixCodec::AllClasses) : Num::dec(sub);
    if (!cls)
        return {};
    const auto change = add ? PrefixCodec::decodeAdd(int(*cls), QStringView(wire).mid(4))
                            : PrefixCodec::decodeDelete(int(*cls), QStringView(wire).mid(4));
    if (!change)
        return {};
    // Each command yields exactly one item. The field passed is the command's own code, which
    // itemOf may override.
    return {itemOf(*change, add ? AddField : DeleteField)};
}

QString PrefixLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("字头管理");
}

QString PrefixLedger::rowText(const LedgerKey &key) const
{
    if (key.row == PrefixCodec::AllClasses)
        return QStringLiteral("全部字头");
    return PrefixCodec::className(key.row);
}

QString PrefixLedger::fieldText(const LedgerKey &key) const
{
    // Clear keys are labelled before the add or delete word is chosen. Position keys "#n" show the
    // position word followed by n.
    if (key.item == QLatin1String("*"))
        return QStringLiteral("清除");
    const QString what = key.field == AddField ? QStringLiteral("增加") : QStringLiteral("删除");
    if (key.item.startsWith(QLatin1Char('#')))
        return QStringLiteral("位置") + key.item.mid(1);
    return what + QLatin1Char(' ') + key.item;
}

int PrefixLedger::right(const LedgerKey &) const
{
    // Every key of this source asks for the same right, whatever its row or field.
    return ParamRights::Prefixes;
}
