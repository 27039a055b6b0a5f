/*
 * Writes the account grid as CSV: the columns the grid set-up does not hide, in grid order, a
 * header line of their captions, then one line per model row built from each cell's display text,
 * with the number or text kind of each column.
 */
#include "params/accounts/AccExport.h"

#include "core/CsvText.h"
#include "core/GridSetup.h"
#include "params/accounts/AccountModel.h"

#include <QStringList>

namespace AccExport {

namespace {

// The columns that show numbers (money, grades, counts); the rest is text.
Csv::Cell kindOf(int column)
{
    // Field -1 is the account-number column, so it is written as a number too.
    switch (AccGrid::column(column).field) {
    case -1:
    case Acc::Dept:
    case Acc::LevelA:
    case Acc::LevelB:
    case Acc::Keep:
    case Acc::TRT:
    case Acc::IniFore:
    case Acc::Fore:
    case Acc::Rent:
    case Acc::CustId:
        return Csv::Cell::Number;
    default:
        return Csv::Cell::Text;
    }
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
    QList<Csv::Cell> kinds;
    for (int c : columns) {
        // Line breaks in a caption are removed so each header stays on the single first line.
        line << grid->header(AccGrid::keyOf(c)).remove(QLatin1Char('\n'));
        kinds << kindOf(c);
    }
    out += Csv::line(line);
    for (int row = 0; row < model.rowCount(); ++row) {
        line.clear();
        for (int c : columns) {
            const QModelIndex cell = model.index(row, c);
            QString text = model.data(cell).toString();
            // A ticked cell exports "√" in place of whatever its display text is.
            if (model.data(cell, AccountModel::TickRole).toBool())
                text = QStringLiteral("√");
            line << text;
        }
        out += Csv::line(line, kinds);
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace AccExport
