#pragma once

#include <QByteArray>

class AccountModel;

// "数据导出" of the account page: the grid as it is shown, as CSV text.
namespace AccExport {

// UTF-8 with a byte-order mark (so that spreadsheet programs read the Chinese texts), CRLF
// line ends, one header line with the captions of the visible columns and one line per
// account in use. A set switch or password is "√". Fields holding a comma, a quote or a
// line break are quoted, quotes doubled.
QByteArray csv(const AccountModel &model);

} // namespace AccExport
