#include "params/accounts/AccExport.h"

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
    QList<int> columns;
    for (int c = 0; c < AccGrid::columnCount(); ++c) {
        if (!AccGrid::column(c).hidden)
            columns.append(c);
    }
    QString out;
    QStringList line;
    for (int c : columns)
        line << field(QString::fromUtf16(AccGrid::column(c).header).remove(QLatin1Char('\r')));
    out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int row = 0; row < model.rowCount(); ++row) {
        line.clear();
        for (int c : columns) {
            const QModelIndex cell = model.index(row, c);
            QString text = model.data(cell).toString();
            if (model.data(cell, AccountModel::TickRole).toBool())
                text = QStringLiteral("√");
            line << field(text);
        }
        out += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace AccExport
