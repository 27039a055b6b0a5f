#pragma once

#include "billing/charges/ChargeCondition.h"
#include "billing/charges/ChargeExportCommand.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class ProgramPaths;
struct OutputRequest;

// kelvan --export ... --central [--site NAME]: the export's queries on the group's central
// table bill, over all sites or one, with the site's name in front of every line. Records
// deleted at their site (kept centrally with deleted set) are left out, as they are gone
// from the site's own exports: the totals are those of the sites' exports added together.
// Lines as the local export writes them (txt: GB18030, tab after every field; csv: UTF-8
// with a title row), sorted by site and then as the local export sorts.
namespace CentralExport {

struct Statement
{
    QString sql;
    QVariantList values;
};

// The records (site, then every field of the records query in Bill's order).
Statement records(const ChargeCondition &c, const QString &site);
// Sums per site and caller (Callers) or per site, caller and class (Classes): site, caller,
// [class,] count, seconds, amount in hundredths.
Statement sums(ChargeExportCommand::What what, const ChargeCondition &c, const QString &site);

// Writes the export of command from the central database pg to output (the command's --out
// by the rule of OutputTarget). Returns the error text, empty on success; rows receives the
// lines written.
QString write(QSqlDatabase pg, const ChargeExportCommand &command, const OutputRequest &output,
              qint64 *rows = nullptr);

// The whole command: [Central] of the program folder, the connection, the export. Returns
// the exit status (ExportExit); message receives the text for stderr when it is not 0.
int run(const ChargeExportCommand &command, const ProgramPaths &paths, QString *message);

} // namespace CentralExport
