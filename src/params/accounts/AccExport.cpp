#include "params/accounts/AccExport.h"

#include "core/GridSetup.h"
#include "params/accounts/AccountModel.h"

#include <QStringList>

namespace AccExport {

namespace {

QString field(QString text)
{
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

QByteArray csv(const AccountModel &model)
{
    const GridSetup::Layout *grid = GridSetup::layout(GridSetup::Acc);
    QList<int> columns;
    for (int c = 0; c < AccGrid::columnCount(); ++c) {
        if (!grid->isHidden(AccGrid::keyOf(c)))
            columns.append(c);
    }
    QString out;
    QStringList line;
    for (int c : columns)
        line << field(grid->header(AccGrid::keyOf(c)).remove(QLatin1Char('\n')));
    out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int row = 0; row < model.rowCount(); ++row) {
        line.clear();
        for (int c : columns) {
            // The value, not a mark of a write on its way.
            const AccPresentation::Cell cell = model.valueCell(row, c);
            line << field(cell.tick ? QStringLiteral("√") : cell.text);
        }
        out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace AccExport
