#pragma once

#include "params/EditOutcome.h"

#include <QString>

class TrkAutoWayModel;

// The operator's edits of the routing grids as pure functions: which cells can be edited,
// what the input dialog shows, and what a typed text comes to. Nothing changes locally;
// the grids follow the exchange's answer. Grid rows count from 1 (row 0 is the title row),
// grid columns as the grids show them.
//
// Digit fields are checked as ASCII digits and by their length, never by converting them
// to a number, so that neither a sign nor a number too long for the field slips through.
namespace RoutingEdit {

// The input dialog of an editable cell.
struct Prompt
{
    QString prompt; // "请输入" + the column's title
    QString note;
    QString initial;
};

// Smart routes (GridTrkRoute): column 1 "智能路由字头" below row 4, column 2 "加发字头",
// column 3 "指定中继组"; rows 1-32.
bool smartRouteEditable(int gridRow, int column);
Prompt smartRoutePrompt(int column, const QString &current);
// Columns 1 and 2: 1-8 digits, sent filled with "F" to 8; anything else (empty too)
// refuses with the column's title + "输入错误，请重新输入！". Column 3: 0-11 as "%2.2x",
// empty as "FF", anything else "中继组等级输入错误，请重新输入！".
// "48*" + column + "*" + route + "*" + value.
EditOutcome smartRouteOutcome(int gridRow, int column, const QString &input);

// Virtual routes (GridRouter): column 1 "虚拟号码", column 2 "中继"; rows 1-256.
bool virtualRouteEditable(int gridRow, int column);
Prompt virtualRoutePrompt(int column, const QString &current);
// Column 1: empty as sixteen "F", else at most 16 digits filled with "F" to 16, anything
// else "虚拟号码输入错误，请重新输入！". Column 2: 0-11 as "%2.2x", empty as "FF", anything
// else "中继号输入错误，请重新输入！". "55*" + column + "*" + route + "*" + value.
EditOutcome virtualRouteOutcome(int gridRow, int column, const QString &input);

// Direction prefixes (GridAutoWay): columns 1 and 2 of rows 1-32.
bool directionEditable(int gridRow, int column);
// "请输入局向字头号码", note "(格式：局向号+局向字头)", the row's route and prefix.
Prompt directionPrompt(int gridRow, const TrkAutoWayModel &model);
// The trimmed input: empty empties the entry; otherwise a route digit 0-3 followed by at
// most five digits (six characters in all), sent with "0" in front and filled with "F" to
// 8; anything else "局向路由字头输入错误，请重新输入！". "56*" + entry + "*" + value.
EditOutcome directionOutcome(int gridRow, const QString &input);

// "用电脑数据替换": entry e's text filled with "F" to 8, for e = 0-31 in order.
QStringList replaceAllCommands(const TrkAutoWayModel &model);

} // namespace RoutingEdit
