#include "params/routing/TrkAutoWayModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "core/UpdateField.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

using namespace RoutingCodec;

namespace {

const QString kTable = QStringLiteral("TrkAutoWay");
const QString kKey = QStringLiteral("CsIndex");
const QString kText = QStringLiteral("CsTrkAutoWayStr");

// What an entry emptied by "clear all" keeps in the table.
const QString kClearedRow = QStringLiteral(" ");

bool validEntry(int entry)
{
    return entry >= 0 && entry < DirectionCount;
}

} // namespace

TrkAutoWayModel::TrkAutoWayModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool TrkAutoWayModel::load()
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex, CsTrkAutoWayStr FROM TrkAutoWay WHERE CsIndex BETWEEN ? AND ? "
                             "ORDER BY CsIndex"));
    q.addBindValue(0);
    q.addBindValue(DirectionCount - 1);
    if (!q.exec()) {
        qWarning("LoadTrkAutoWay: %s", qPrintable(q.lastError().text()));
        return false;
    }
    std::array<QString, DirectionCount> texts;
    while (q.next())
        texts[size_t(q.value(0).toInt())] = q.value(1).toString().trimmed().left(DirectionLength);
    beginResetModel();
    m_texts = texts;
    m_marks.fill(QString());
    endResetModel();
    return true;
}

bool TrkAutoWayModel::DecodeTrkAutoWay(const QString &d)
{
    const auto change = decodeDirection(d);
    return change && apply(*change);
}

bool TrkAutoWayModel::apply(const DirectionChange &change)
{
    if (change.kind == DirectionChange::Kind::ClearAll) {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = ? WHERE CsIndex BETWEEN ? AND ?"));
        q.addBindValue(kClearedRow);
        q.addBindValue(0);
        q.addBindValue(DirectionCount - 1);
        if (!q.exec()) {
            qWarning("DecodeTrkAutoWay: %s", qPrintable(q.lastError().text()));
            return false;
        }
        m_texts.fill(QString());
        m_marks.fill(QString());
        showRows(0, DirectionCount - 1);
        return true;
    }
    if (!validEntry(change.entry))
        return false;
    if (!UpdateField(kText, kTable, change.text, change.entry, kKey))
        return false;
    m_texts[size_t(change.entry)] = change.text.left(DirectionLength);
    m_marks[size_t(change.entry)].clear();
    showRows(change.entry, change.entry);
    return true;
}

QString TrkAutoWayModel::text(int entry) const
{
    return validEntry(entry) ? m_texts[size_t(entry)] : QString();
}

QString TrkAutoWayModel::routeAndPrefix(int entry) const
{
    const DirectionShown shown = showDirection(text(entry));
    return shown.route + shown.prefix;
}

void TrkAutoWayModel::setMark(int entry, const QString &mark)
{
    if (!validEntry(entry))
        return;
    m_marks[size_t(entry)] = mark;
    showRows(entry, entry);
}

void TrkAutoWayModel::setMarkAll(const QString &mark)
{
    m_marks.fill(mark);
    showRows(0, DirectionCount - 1);
}

QString TrkAutoWayModel::markOf(int entry) const
{
    return validEntry(entry) ? m_marks[size_t(entry)] : QString();
}

void TrkAutoWayModel::showRows(int first, int last)
{
    Q_EMIT dataChanged(index(first, RouteColumn), index(last, PrefixColumn));
}

QString TrkAutoWayModel::columnTitle(int column)
{
    return GridSetup::layout(GridSetup::AutoWay)->header(column);
}

int TrkAutoWayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DirectionCount;
}

int TrkAutoWayModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrkAutoWayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= DirectionCount || index.column() >= ColumnCount)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int entry = index.row();
    if (index.column() == NumberColumn)
        return GridSetup::layout(GridSetup::AutoWay)->rowLabel(entry + 1, NumberColumn);
    const QString &mark = m_marks[size_t(entry)];
    if (!mark.isEmpty())
        return mark;
    const DirectionShown shown = showDirection(m_texts[size_t(entry)]);
    return index.column() == RouteColumn ? shown.route : shown.prefix;
}

QVariant TrkAutoWayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return columnTitle(section);
}
