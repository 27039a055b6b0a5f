#pragma once

#include "params/ParamEdit.h"

class ExtensionDirectory;

// The two quick settings of the main window's menu, as pure rules: "分机等级" and
// "叫醒服务". Both ask for one entry "flexible number-value", split at the "-".
namespace ExtQuick {

// "分机等级快速设定": "请输入分机和等级", "例如，要设8025的等级为3，输入8025-3".
EditRequest gradeRequest();
// A grade that is not a whole number 1-7: "等级输入错误，请重新输入！"; an extension that
// does not exist: "分机号码输入错误！". Otherwise "22*03*IIII*" + "%2.2x"(grade). An empty
// entry does nothing.
EditOutcome gradeOutcome(const QString &input, const ExtensionDirectory &directory);

// "分机叫醒快速设定": "请输入分机和叫醒时间", "例如，要设8025的叫醒时间为点6点30分，输入8025-0630".
EditRequest wakeUpRequest();
// The value is HHMM (hour 0-23, minute 0-59) and the extension must exist; any failure,
// an empty part among them, shows "叫醒时间输入错误，请重新输入！". Otherwise
// "22*18*IIII*HH*MM*01" (one attempt). An empty entry does nothing.
EditOutcome wakeUpOutcome(const QString &input, const ExtensionDirectory &directory);

} // namespace ExtQuick
