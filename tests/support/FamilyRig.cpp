/*
 * Builds the rig in order. The stores are opened and operator 0 is made current while members are
 * initialized, before the link exists. The ledger reads its time from clockMs, which only
 * advance() moves.
 */
#include "FamilyRig.h"

#include "core/Database.h"
#include "operators/Operators.h"

#include <QSqlQuery>

namespace {

// The stores open before the link exists, so that the operator is logged in first.
bool openFolder(TestHome &home)
{
    const bool open = home.openStores();
    OperatorSession::instance().setCurrent(0);
    return open;
}

} // namespace

FamilyRig::FamilyRig(std::unique_ptr<FakeTransport> transport)
    : storesOpen(openFolder(home)), link(std::move(transport))
{
    // The lambda captures this; the destructor detaches the ledger from the link before the
    // members go.
    ledger.setClock([this] { return clockMs; });
    ledger.attach(&link);
}

FamilyRig::~FamilyRig()
{
    ledger.attach(nullptr);
}

void FamilyRig::advance(qint64 ms)
{
    clockMs += ms;
    ledger.tick();
}

QString FamilyRig::stored(const QString &table, const QString &column, int index)
{
    QSqlQuery q(Db::switchDb());
    // Table and column are put into the SQL text and only the index is bound; a failed query or a
    // missing row gives the marker text.
    q.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE CsIndex = ?").arg(column, table));
    q.addBindValue(index);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

int FamilyRig::logRows()
{
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Log")) || !q.next())
        return -1;
    return q.value(0).toInt();
}
