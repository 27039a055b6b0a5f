-- Rows that come with a new parameter database.

BEGIN;

-- System parameters. Rows 10, 22, 35 and 46 carry no exchange parameter; they head the
-- sections of the grid.
INSERT INTO SysPara (CsIndex, CsInfo, CsValue, CsDefine) VALUES
 (0,  '系统版本',           '',         '交换机主机软件的版本号'),
 (1,  '系统日期',           '',         '交换机的日期（在右侧时钟面板显示和校准）'),
 (2,  '系统时间',           '',         '交换机的时间（在右侧时钟面板显示和校准）'),
 (3,  '分机数量',           '120',      '交换机配置的分机数量，8的倍数，最多120部；修改后务必重启或校验'),
 (4,  '帐号数量',           '512',      '交换机配置的帐号数量，16的倍数，最多512个；修改后必须重新启动本系统'),
 (5,  '中继数量',           '12',       '交换机配置的外线中继数量，6至15路；修改后必须重新启动本系统'),
 (6,  '总机部数',           '1',        '话务总机的数量，1至4部'),
 (7,  '弹编号长',           '4',        '分机弹性编码的位数，2至7位'),
 (8,  '保留',               '',         '保留参数'),
 (9,  '呼叫总机字头',       '9',        '分机呼叫话务总机所拨的号码，0至9的1到2位号码'),
 (10, '【服务与计费】',     '',         ''),
 (11, '服务方式',           '智能',     '日服、夜服或按夜服时段自动切换（智能）；双击循环切换'),
 (12, '保留字头',           '00',       '保留参数'),
 (13, '保留号码',           '0',        '保留参数'),
 (14, '摘机不拨号时限',     '10',       '摘机后不拨号送忙音的时间（秒），1至50'),
 (15, '位间不拨号时限',     '10',       '拨号时两位号码之间的最长间隔（秒），1至50'),
 (16, '振铃时限',           '45',       '分机振铃无人应答的最长时间（秒），1至50'),
 (17, '久叫不应转移时间',   '20',       '久叫不应转移前的振铃时间（秒），1至50'),
 (18, '催挂提示时间',       '30',       '通话结束后催挂音的延时（秒），1至50'),
 (19, '计费方式',           '系统计费', '由交换机计费或不计费；双击切换'),
 (20, '外线来电显示',       '开',       '外线来电号码送往分机显示；双击切换'),
 (21, '夜服转换等级',       '1',        '夜服时分机使用的呼出等级，1至7'),
 (22, '【时间参数】',       '',         ''),
 (23, '闪断时间',           '5',        '拍叉簧识别时间（10毫秒）'),
 (24, '中继占用延时',       '5',        '占用外线后开始送号的延时（100毫秒）'),
 (25, '脉冲断续比',         '5',        '脉冲发号的断续比'),
 (26, '收号超时',           '5',        '外线收号的超时时间（秒）'),
 (27, '忙音时长',           '5',        '送忙音的时间（秒）'),
 (28, '回铃音时长',         '5',        '送回铃音的时间（秒）'),
 (29, '话单告警条数',       '0',        '交换机存储的未送话单达到此数时告警，0为不告警'),
 (30, '计费延时',           '0',        '外线应答后开始计费的延时（秒）'),
 (31, '主机话单容量',       '0',        '交换机可存储的话单条数（只读）'),
 (32, '主机未送话单',       '0',        '交换机中尚未送出的话单条数（只读）'),
 (33, '保留',               '',         '保留参数'),
 (34, '帐号密码长度',       '4',        '帐号密码的位数'),
 (35, '【总机与特殊分机】', '',         ''),
 (36, '总机分机1',          ' ',        '第1部话务总机的分机号码'),
 (37, '总机分机2',          ' ',        '第2部话务总机的分机号码'),
 (38, '总机分机3',          ' ',        '第3部话务总机的分机号码'),
 (39, '总机分机4',          ' ',        '第4部话务总机的分机号码'),
 (40, '夜服分机1',          ' ',        '夜服时外线来话的第1应答分机'),
 (41, '夜服分机2',          ' ',        '夜服时外线来话的第2应答分机'),
 (42, '留言分机',           ' ',        '留言服务使用的分机'),
 (43, '广播分机',           ' ',        '广播服务使用的分机'),
 (44, '监听分机',           ' ',        '监听服务使用的分机'),
 (45, '代答分机',           ' ',        '代答服务使用的分机'),
 (46, '【其它开关】',       '',         ''),
 (47, '内线计费开关',       '关',       '内线通话是否计费；双击切换'),
 (48, '呼入计费开关',       '关',       '外线呼入通话是否计费；双击切换'),
 (49, '叫醒报告分机',       ' ',        '叫醒失败时报告的分机'),
 (50, '专用中继号',         ' ',        '专用外线中继的序号，1至15'),
 (51, '反极计费开关',       '关',       '按反极信号计费；双击切换');

-- Night-service periods: 0-5 ordinary, 6-8 Saturday, 9-11 Sunday.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11)
INSERT INTO AutoTimes (CsIndex, TimeBegin, TimeEnd, CsInfo)
SELECT i, 'FFFF', 'FFFF',
       CASE WHEN i < 6 THEN '夜服时段' || (i + 1)
            WHEN i < 9 THEN '周六夜服时段' || (i - 5)
            ELSE '周日夜服时段' || (i - 8) END
FROM n;

-- Extensions 0-119 with the factory flexible numbers 8001-8120.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119)
INSERT INTO InsideExt (CsIndex, CsCode) SELECT i, CAST(8001 + i AS TEXT) FROM n;

-- Accounts 0-511.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 511)
INSERT INTO AcCount (CsIndex) SELECT i FROM n;

-- Trunks 0-14.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 14)
INSERT INTO TrkPara (CsIndex, CsTrkInfo) SELECT i, '外线' || (i + 1) FROM n;

-- Trunk groups 0-11.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11)
INSERT INTO TrkGroup (CsIndex, CsInfo) SELECT i, '中继组' || i FROM n;

-- Smart routes 0-31, virtual routes 0-255, direction prefixes 0-31.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31)
INSERT INTO TrkRouter (CsIndex) SELECT i FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 255)
INSERT INTO Router (CsIndex) SELECT i FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31)
INSERT INTO TrkAutoWay (CsIndex) SELECT i FROM n;

-- Fixed-position prefixes: abbreviated dialling 1-32, call forwarding 1-4.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32)
INSERT INTO HeadDisplace (CsIndex) SELECT i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4)
INSERT INTO CallTrans (CsIndex) SELECT i FROM n;

-- Discount periods 0-11 and deposit grades 0-31.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11)
INSERT INTO PabxTimes (CsIndex, CsInfo)
SELECT i, CASE WHEN i < 6 THEN '折价时段' || (i + 1)
               WHEN i < 9 THEN '周六折价时段' || (i - 5)
               ELSE '周日折价时段' || (i - 8) END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31)
INSERT INTO Cre (CsIndex, CsInfo) SELECT i, '押金等级' || i FROM n;

-- Call classes.
INSERT INTO Type (CSTYPE, CSMINC) VALUES
 (0, '国际长途'), (1, '国内长途'), (2, '异地手机'), (3, '本地移动'), (4, '本地网'),
 (5, '市话'), (6, '特服'), (7, '呼入'), (8, '港澳台'), (9, '内线'),
 (10, 'IP国际'), (11, 'IP国内'), (12, 'IP其它');

-- The exchange's default tariff prefixes (state 0: the exchange holds them from the factory).
INSERT INTO PabxFee (HeadStr, HeadName, headType, FirstTimes, FirstRation, TimeLen, TimeRation,
                     HandFee, AddFee, AddPercent, State) VALUES
 ('00', '国际长途', '0', 6, 0.80, 6, 0.80, 0, 0, 0, 0),
 ('0',  '国内长途', '1', 6, 0.07, 6, 0.07, 0, 0, 0, 0),
 ('A',  '本地网',   '2', 60, 0.30, 60, 0.30, 0, 0, 0, 0),
 ('B',  '移动电话', '4', 60, 0.20, 60, 0.20, 0, 0, 0, 0),
 ('C',  '市话',     '3', 180, 0.20, 60, 0.10, 0, 0, 0, 0),
 ('D',  '内线',     '6', 60, 0, 60, 0, 0, 0, 0, 0);

-- Destinations by prefix. The exchange marks local-network numbers with "A", local
-- mobiles with "B" and IP calls with "C"; C1-C4 name the IP kinds.
INSERT INTO Dest (csPre, csDest, csType) VALUES
 ('A',     '本地网',     4),
 ('B',     '本地移动',   3),
 ('C',     'IP电话',     12),
 ('C1',    'IP国际',     10),
 ('C2',    'IP国内',     11),
 ('C3',    'IP其它',     12),
 ('C4',    'IP其它',     12),
 ('0',     '国内长途',   1),
 ('00',    '国际长途',   0),
 ('00852', '香港',       8),
 ('00853', '澳门',       8),
 ('00886', '台湾',       8),
 ('010',   '北京',       1),
 ('020',   '广州',       1),
 ('021',   '上海',       1),
 ('013',   '异地手机',   2),
 ('015',   '异地手机',   2),
 ('018',   '异地手机',   2),
 ('13',    '本地移动',   3),
 ('15',    '本地移动',   3),
 ('18',    '本地移动',   3),
 ('110',   '报警',       6),
 ('114',   '查号',       6),
 ('119',   '火警',       6),
 ('120',   '急救',       6),
 ('122',   '交通事故',   6);

-- Operators and rights.
-- Rows 1-5 are the operator attributes. Row 3 holds a salted password hash; a new
-- database has none, so no slot can log in by password until one is set.
INSERT INTO UserRight (UserKey, RightName, RightNameEng, RightGrp,
                       U0, U1, U2, U3, U4, U5, U6, U7, U8, U9) VALUES
 (1, '工号',     'WorkNo',   '0', '00', '01', '02', '03', '04', '05', '06', '07', '08', '09'),
 (2, '姓名',     'Name',     '0', '超级用户', '管理员', '操作员', '', '', '', '', '', '', ''),
 (3, '密码',     'Password', '0', '', '', '', '', '', '', '', '', '', ''),
 (4, '使用标志', 'InUse',    '0', '1', '1', '1', '0', '0', '0', '0', '0', '0', '0'),
 (5, '缺省登录', 'Default',  '0', '0', '0', '1', '0', '0', '0', '0', '0', '0', '0');

-- Access rights (below 60): headings "Z"; the items of the k-th heading carry k as group.
INSERT INTO UserRight (UserKey, RightName, RightNameEng, RightGrp) VALUES
 (8,  '系统监控',   'Monitoring',      'Z'),
 (9,  '综合监控',   'StatusMonitor',   '1'),
 (10, '信令监控',   'SignalMonitor',   '1'),
 (11, '动态监控',   'CallMonitor',     '1'),
 (12, '客房管理',   'RoomPage',        '1'),
 (20, '参数设置',   'Parameters',      'Z'),
 (21, '综合参数',   'SystemPage',      '2'),
 (22, '分机参数',   'ExtensionPage',   '2'),
 (23, '帐号参数',   'AccountPage',     '2'),
 (24, '中继参数',   'TrunkPage',       '2'),
 (25, '字头参数',   'PrefixPage',      '2'),
 (26, '虚拟路由',   'VirtualRoutePage', '2'),
 (27, '夜服时段',   'NightPage',       '2'),
 (28, '折价时段',   'DiscountPage',    '2'),
 (35, '费率与字头', 'Tariffs',         'Z'),
 (36, '主机费率',   'TariffPage',      '3'),
 (37, '话单字头',   'DestinationPage', '3'),
 (45, '话费管理',   'Charges',         'Z'),
 (46, '话费查询',   'ChargePage',      '4'),
 (50, '通信设置',   'Link',            'Z'),
 (51, '通信参数',   'LinkPage',        '5'),
 (56, '系统管理',   'Administration',  'Z'),
 (57, '权限设置',   'RightsPage',      '6'),
 (58, '操作记录',   'LogPage',         '6');

-- Edit rights (60 and above): headings "Z" with items of groups 2-6. Their names are also
-- the kinds of the operation log; "L" rows are log kinds only.
INSERT INTO UserRight (UserKey, RightName, RightNameEng, RightGrp) VALUES
 (60, '参数修改',     'EditParameters',   'Z'),
 (61, '系统参数',     'SystemParameters', '2'),
 (62, '分机参数',     'Extensions',       '2'),
 (63, '帐号参数',     'Accounts',         '2'),
 (64, '中继参数',     'Trunks',           '2'),
 (65, '字头参数',     'Prefixes',         '2'),
 (66, '押金策略',     'DepositGrades',    '2'),
 (67, '夜服时段',     'NightService',     '2'),
 (68, '折价时段',     'DiscountPeriods',  '2'),
 (69, '虚拟路由',     'VirtualRoutes',    '2'),
 (75, '费率修改',     'EditTariffs',      'Z'),
 (76, '主机费率',     'Tariffs',          '3'),
 (77, '话单字头',     'Destinations',     '3'),
 (80, '客房管理',     'Rooms',            'Z'),
 (81, '入住/退房',    'CheckInOut',       '1'),
 (85, '话费结算',     'Settlement',       'Z'),
 (86, '话单结算',     'SettleRecords',    '4'),
 (87, '撤销结算',     'UndoSettlement',   '4'),
 (90, '系统设置',     'SystemSettings',   'Z'),
 (91, '通信设置',     'LinkSettings',     '5'),
 (92, '数据备份',     'Backup',           '6'),
 (93, '集中存储',     'CentralStore',     '6'),
 (94, '网页访问',     'WebAccess',        '6'),
 (96, '系统管理',     'Administration',   'Z'),
 (97, '操作员管理',   'Operators',        '6'),
 (98, '日志删除',     'LogPruning',       'L');

-- Super user and administrator hold every right; the operator (front desk) the daily work.
UPDATE UserRight SET U0 = '1', U1 = '1' WHERE UserKey > 5;
UPDATE UserRight SET U2 = '1'
 WHERE UserKey IN (8, 9, 10, 11, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 35, 36, 37, 45, 46,
                   62, 63, 81, 86);

COMMIT;

PRAGMA user_version = 1;
