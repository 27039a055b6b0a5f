#pragma once

#include "params/batch/BatchPlan.h"
#include "params/routing/RouteTableModel.h"
#include "params/routing/TrkAutoWayModel.h"
#include "params/routing/TrkGroupBatch.h"
#include "link/LinkTypes.h"

#include <QObject>
#include <QString>

class BatchSession;
class CommandSink;
class MessageRouter;

// The routing family: the four routing tables (trunk groups, smart routes, virtual routes,
// direction prefixes) with their arrays and grid models, the handlers of "44"/"45",
// "47"/"48", "55" and "56", the operator's actions of the pages "智能路由", "虚拟路由" and
// "局向字头", and the trunk-group batch, without any window.
//
// Rights: 64 for the smart routes, the trunk-group read and the trunk-group batch; 69 for
// the virtual routes and a direction prefix; 61 for clearing and replacing every
// direction prefix; reading the direction prefixes asks none. A refusal shows the gate's
// message and ends the action. Edits only send commands; the copies change when the
// exchange answers.
class RoutingFamily : public QObject
{
    Q_OBJECT
public:
    explicit RoutingFamily(QObject *parent = nullptr);

    RouteTableModel *groups() { return &m_groups; }
    RouteTableModel *smartRoutes() { return &m_smartRoutes; }
    RouteTableModel *virtualRoutes() { return &m_virtualRoutes; }
    TrkAutoWayModel *directions() { return &m_directions; }
    const RouteTableModel *groups() const { return &m_groups; }
    const RouteTableModel *smartRoutes() const { return &m_smartRoutes; }
    const RouteTableModel *virtualRoutes() const { return &m_virtualRoutes; }
    const TrkAutoWayModel *directions() const { return &m_directions; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of 0x44 (one call per item, as the dispatcher cuts them), 0x45,
    // 0x47 (per item), 0x48, 0x55 and 0x56 (the text from the message's fifth character).
    void registerHandlers(MessageRouter &router);
    // The batch session the trunk-group batch runs in (not owned).
    void setBatchSession(BatchSession *session) { m_session = session; }
    BatchSession *batchSession() const { return m_session; }

    // Start-up: each table into its array and grid. False when a table could not be read
    // (the others are loaded).
    bool LoadTrkGroup() { return m_groups.load(); }
    bool LoadTrkRouter() { return m_smartRoutes.load(); }
    bool LoadRouter() { return m_virtualRoutes.load(); }
    bool LoadTrkAutoWay() { return m_directions.load(); }
    bool load();

    // The decoders; text is the record number and the field, as "45", "48" and "55" carry
    // them and as the dispatcher cuts "44" and "47". A value RoutingCodec refuses is
    // Rejected; one the table cannot take leaves everything as it was (Ignored).
    Decode DecodeTrkGroupField(int subCode, const QString &text);
    Decode DecodeTrkRouterField(int subCode, const QString &text);
    Decode DecodeRouterField(int subCode, const QString &text);
    Decode DecodeTrkAutoWay(const QString &d);

    // The office code of a trunk group (the trunk grid's board column).
    QString officeCode(int group) const { return m_groups.value(group, RoutingCodec::OutNumber); }

    // "智能路由": double-click or Enter on a cell of GridTrkRoute (grid rows from 1).
    void GridTrkRouteDblClick(int gridRow, int column);
    // "CC40*03*FF".
    void ButtonRouteClick();
    // "虚拟路由": double-click or Enter on a cell of GridRouter.
    void GridRouterDblClick(int gridRow, int column);
    // "参数提取": "55*FF".
    void BintRouterClick();
    // "局向字头": double-click or Enter on a cell of GridAutoWay.
    void GridAutoWayDblClick(int gridRow, int column);
    // "参数提取": "57FF", rows marked "待收".
    void Button6Click();
    // "全部清除": asks, then "56FFFF", rows marked "→".
    void Button7Click();
    // "用电脑数据替换": asks, then one "56" per entry, rows marked "→".
    void Button8Click();
    // The trunk-group read "CC44*00*FF".
    void ButtonDownGroupTrkClick();

    // "批处理" of Panel15 (Button3Click): what the button does. Right 64 first (a refusal
    // shows the gate's message); nothing while the link is down or no session is set;
    // Raise while any batch runs (the running window comes to the front, untouched);
    // otherwise Open.
    enum class BatchOpening { Nothing, Open, Raise };
    BatchOpening openGroupBatch();
    // "确认" of the trunk-group batch window: nothing while a batch runs, without the right
    // or while the link is down; a refused plan shows its message; otherwise the run starts
    // (state 7 reading, 8 writing). Returns the plan.
    BatchPlan runGroupBatch(const TrkGroupBatch::Selection &selection);

private:
    bool allowed(int right) const;
    bool linkUp() const;
    void send(const QString &command);

    RouteTableModel m_groups;
    RouteTableModel m_smartRoutes;
    RouteTableModel m_virtualRoutes;
    TrkAutoWayModel m_directions;
    CommandSink *m_sink = nullptr;
    BatchSession *m_session = nullptr;
};
