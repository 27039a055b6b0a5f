#pragma once

#include <QByteArray>

class AccountModel;

// "数据导出" of the account page: the grid as it is shown, as CSV text.
namespace AccExport {

// UTF-8 with a byte-order mark (so that spreadsheet programs read the Chinese texts), CRLF
// line ends, one header line with the captions of the visible columns and one line per
// account in use. A set switch or password is "√". Fields as Csv::field writes them: a user
// text that a spreadsheet would run as a formula is guarded, the number columns (account
// number, grades, deposits, rent) stay numbers.
QByteArray csv(const AccountModel &model);

} // namespace AccExport
