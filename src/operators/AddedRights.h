#pragma once

#include <QSqlDatabase>
#include <QString>

// Rights that came after the first Switch.db files were made. A program folder made by an
// older version lacks their UserRight rows; they are added at start, granted to the slots
// that hold them in a new program folder, and never touched again once present (an
// administrator's later choice stands).
//
//   12  客房管理 (page, under 8 系统监控)      80  客房管理 (heading) with 81 入住/退房
//   87  撤销结算 (under 85 话费结算)           92  数据备份, 93 集中存储, 94 网页访问
//                                                 (under 90 系统设置)
namespace AddedRights {

// Adds the missing rows in one transaction. False, with the reason, when Switch.db cannot
// take them; nothing is added then.
bool ensure(const QSqlDatabase &db, QString *error = nullptr);

} // namespace AddedRights
