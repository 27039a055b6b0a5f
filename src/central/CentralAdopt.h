#pragma once

#include <QSqlDatabase>
#include <QString>

// kelvan --central-adopt-site: this installation takes over its site's name in the central
// store from the one that held it (a replaced or rebuilt PC), with the program stopped.
//
// Under the lock of the site's central row (the old installation cannot ship meanwhile):
//   - every local record whose ID the site already used centrally for a different call
//     (a PC that stored records of its own before it took over) gets a new ID above both
//     the site's highest central ID and the highest local one; a record that is the same
//     call as the central row of its ID (a restored copy of the site's own records) keeps
//     its ID, and is not shipped twice;
//   - the local ID sequence is set above the site's highest central ID, so that no record
//     stored from now on collides either;
//   - the site's row names this installation, and its change numbers start above all
//     earlier ones.
// The local part is committed first: a central commit that fails after it leaves the site
// with the old installation, and the command can simply be run again.
namespace CentralAdopt {

struct Result
{
    QString error;        // empty on success
    qint64 renumbered = 0; // local records given new IDs
    qint64 centralMaxId = 0;
    qint64 nextId = 0;     // the ID the next stored record gets
    bool tookOver = false; // the site was another installation's
};

// bill: a writable connection to Bill.db, nobody else writing it; pg: the site role's
// connection.
Result adopt(QSqlDatabase bill, QSqlDatabase pg, const QString &site);

} // namespace CentralAdopt
