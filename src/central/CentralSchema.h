#pragma once

#include <QSqlDatabase>
#include <QString>

// The central database's tables, made once by the group's IT with kelvan --central-setup:
//
//   schema_version  the versions set up so far (this program ships to Version and newer)
//   sites           site (the site's name), installation_id (the Bill.db that may ship for
//                   it), and the shipping position: log_id (the site's change log),
//                   seq_base and shipped_seq (the log's changes up to shipped_seq are in;
//                   a change's sequence number here is seq_base + its number in the log),
//                   resync_to (after the numbering started afresh, the log's changes up to
//                   this one bring the records as the site has them, new or not)
//   bill            site, every column of the sites' Bill in lower case (times as
//                   timestamps, money as numeric), stored_at, deleted (a record settled
//                   and deleted at its site) and change_seq (the sequence number of the
//                   change it holds: an older change never overwrites a newer one);
//                   primary key (site, id)
//
// The sites' login role gets SELECT, INSERT and UPDATE on these and nothing else: a site
// never needs to create, alter or delete anything.
namespace CentralSchema {

inline constexpr int Version = 1;

// Creates what is missing (everything is "IF NOT EXISTS": running it again changes
// nothing), records the version and grants the site role its rights, in one transaction,
// on an administrator's connection. When the role does not exist and sitePassword is
// given, it is created as a login role with that password. Returns the error, empty on
// success.
QString setup(QSqlDatabase admin, const QString &siteRole, const QString &sitePassword = QString());

// The version the database has (0 for an empty version table): NoSchema when the version
// table is missing, -1 (with error) when it cannot be read.
inline constexpr int NoSchema = -2;
int installedVersion(QSqlDatabase db, QString *error = nullptr);

// Empty when this program can ship to the database; the operator's text otherwise.
QString checkVersion(QSqlDatabase db);

} // namespace CentralSchema
