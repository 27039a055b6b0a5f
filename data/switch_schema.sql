-- Parameter database Switch.db: the exchange's settings, operators, the operation log
-- and the wake-up records. Dates are ISO text 'yyyy-MM-dd HH:mm:ss'.
-- Columns that hold exchange values as they are shown are TEXT; the few read as numbers
-- are INTEGER or REAL.

PRAGMA journal_mode = DELETE;  -- templates are plain files; the program switches to WAL
PRAGMA encoding = 'UTF-8';

-- System parameters: 52 rows, CsIndex 0-51.
CREATE TABLE SysPara (
  CsIndex  INTEGER PRIMARY KEY,
  CsInfo   TEXT NOT NULL DEFAULT '',
  CsValue  TEXT NOT NULL DEFAULT '',
  CsDefine TEXT NOT NULL DEFAULT ''
);

-- Night-service periods: 12 rows, CsIndex 0-11. Times 'hh:mm' or 'FFFF'.
CREATE TABLE AutoTimes (
  CsIndex   INTEGER PRIMARY KEY,
  TimeBegin TEXT NOT NULL DEFAULT 'FFFF',
  TimeEnd   TEXT NOT NULL DEFAULT 'FFFF',
  CsInfo    TEXT NOT NULL DEFAULT ''
);

-- Extensions: 120 rows keyed by the physical number 0-119.
CREATE TABLE InsideExt (
  CsIndex          INTEGER PRIMARY KEY,
  CsCode           TEXT NOT NULL DEFAULT '',
  CsCallRob        INTEGER NOT NULL DEFAULT 0,
  CsABGradeIn      TEXT NOT NULL DEFAULT '0',
  CsGradeA         TEXT NOT NULL DEFAULT '7',
  CsGradeB         TEXT NOT NULL DEFAULT '7',
  CsType           TEXT NOT NULL DEFAULT '1',
  CsDept           TEXT NOT NULL DEFAULT '0',
  CsShowCall       TEXT NOT NULL DEFAULT '0',
  CsGradeLand      TEXT NOT NULL DEFAULT '0',
  CsGradeCommOnly  TEXT NOT NULL DEFAULT '0',
  CsGradeDDD       TEXT NOT NULL DEFAULT '0',
  CsGradeSever     TEXT NOT NULL DEFAULT '0',
  CsCallInTrans    TEXT NOT NULL DEFAULT '0',
  CsCallOut        TEXT NOT NULL DEFAULT '0',
  CsCallLimit      TEXT NOT NULL DEFAULT '0000000000000000',
  CsCalln          TEXT NOT NULL DEFAULT '0',
  CsPassGrade      TEXT NOT NULL DEFAULT '7',
  CsPass           TEXT NOT NULL DEFAULT 'FFFF',
  CsWakeTime       TEXT NOT NULL DEFAULT 'FFFF',
  CsWakeType       TEXT NOT NULL DEFAULT '0',
  CsTransBack      TEXT NOT NULL DEFAULT '0',
  CsLine           TEXT NOT NULL DEFAULT '0',
  CsLineInfo       TEXT NOT NULL DEFAULT '0',
  CsHotType        TEXT NOT NULL DEFAULT 'FFFF',
  CsBusyCall       TEXT NOT NULL DEFAULT 'FFFF',
  CsLeaveCall      TEXT NOT NULL DEFAULT 'FFFF',
  CsLongCall       TEXT NOT NULL DEFAULT 'FFFF',
  CsGetTrans       TEXT NOT NULL DEFAULT '0',
  CsInCallHint     TEXT NOT NULL DEFAULT '0',
  CsNoFaze         TEXT NOT NULL DEFAULT '03',
  CsInsideSave     TEXT NOT NULL DEFAULT '0',
  CsZoomOut        TEXT NOT NULL DEFAULT '0',
  CsStrongInto     TEXT NOT NULL DEFAULT '0',
  CsInGrade        TEXT NOT NULL DEFAULT '0',
  CsLookInCall     TEXT NOT NULL DEFAULT '0',
  CsTrkGroup       TEXT NOT NULL DEFAULT '0',
  CsUniGroup       TEXT NOT NULL DEFAULT '0',
  CsUniChief       TEXT NOT NULL DEFAULT '0',
  CsBillReport     TEXT NOT NULL DEFAULT '0',
  CsAgentAll       TEXT NOT NULL DEFAULT '0',
  CsAgentGroup     TEXT NOT NULL DEFAULT '0',
  CsSayInfo        TEXT NOT NULL DEFAULT '0',
  CsRent           TEXT NOT NULL DEFAULT '0',
  CsShowIdFee      TEXT NOT NULL DEFAULT '0',
  CsCreType        TEXT NOT NULL DEFAULT 'FF',
  CsCreGrade       TEXT NOT NULL DEFAULT '1',
  CsFore           TEXT NOT NULL DEFAULT '0',
  CsIniFore        TEXT NOT NULL DEFAULT '0',
  CsFee            INTEGER NOT NULL DEFAULT 1,
  CsListen         INTEGER NOT NULL DEFAULT 0,
  CsListenIn       INTEGER NOT NULL DEFAULT 0,
  CsCallProtect    INTEGER NOT NULL DEFAULT 0,
  CsExtPoleSwitch  TEXT NOT NULL DEFAULT '0',
  CsInfo           TEXT NOT NULL DEFAULT '',
  CsCustId         TEXT NOT NULL DEFAULT ''
);

-- Accounts: 512 rows keyed by the account index 0-511.
CREATE TABLE AcCount (
  CsIndex    INTEGER PRIMARY KEY,
  CsInfo     TEXT NOT NULL DEFAULT '',
  CsOnOff    TEXT NOT NULL DEFAULT '0',
  CsDept     TEXT NOT NULL DEFAULT '0',
  CsLevelA   TEXT NOT NULL DEFAULT '1',
  CsLevelB   TEXT NOT NULL DEFAULT '1',
  CsRoam     TEXT NOT NULL DEFAULT 'FFFF',
  CsKeep     TEXT NOT NULL DEFAULT 'FF',
  CsLoc      TEXT NOT NULL DEFAULT '00',
  CsSpe      TEXT NOT NULL DEFAULT '00',
  CsTRT      TEXT NOT NULL DEFAULT '0',
  CsPass     TEXT NOT NULL DEFAULT 'FFFF',
  CsDur      TEXT NOT NULL DEFAULT '0',
  CsForeMode TEXT NOT NULL DEFAULT 'FF',
  CsIniFore  TEXT NOT NULL DEFAULT '0',
  CsFore     TEXT NOT NULL DEFAULT '0',
  CsRent     TEXT NOT NULL DEFAULT '0',
  CsCustId   TEXT NOT NULL DEFAULT '0'
);

-- Trunks: 15 rows keyed by the trunk number 0-14.
CREATE TABLE TrkPara (
  CsIndex              INTEGER PRIMARY KEY,
  CsTrkInfo            TEXT NOT NULL DEFAULT '',
  CsTrkType            TEXT NOT NULL DEFAULT '',
  CsOnOff              TEXT NOT NULL DEFAULT '1',
  CsTrkFee             TEXT NOT NULL DEFAULT '0',
  CsSendType           TEXT NOT NULL DEFAULT '1',
  CsTrkOutType         TEXT NOT NULL DEFAULT ' ',
  CsTrkWay             TEXT NOT NULL DEFAULT '0',
  CsTrkGroup           TEXT NOT NULL DEFAULT '0',
  CsTrkInside1         TEXT NOT NULL DEFAULT '-1',
  CsTrkInside2         TEXT NOT NULL DEFAULT '-1',
  CsTrkGroupCall       TEXT NOT NULL DEFAULT 'FFFFFFFFFFFFFFFF',
  CsTrkBusyCall        TEXT NOT NULL DEFAULT '0',
  CsTrkConnectBusyCall TEXT NOT NULL DEFAULT '0',
  CsTrkConnect         TEXT NOT NULL DEFAULT '0',
  CsTrkLinkType        TEXT NOT NULL DEFAULT '0',
  CsTrkDayConnect      TEXT NOT NULL DEFAULT '1',
  CsTrkNightConnect    TEXT NOT NULL DEFAULT '1',
  CsTrkShowCall        TEXT NOT NULL DEFAULT '1',
  CsTrkInCall          TEXT NOT NULL DEFAULT '1',
  CsOutNumber          TEXT NOT NULL DEFAULT '',
  CsAddIP              TEXT NOT NULL DEFAULT '',
  CsAddType            TEXT NOT NULL DEFAULT '0',
  CsEqptCall           TEXT NOT NULL DEFAULT '0',
  CsFeeSwitch          TEXT NOT NULL DEFAULT '1',
  CsCallKeep           TEXT NOT NULL DEFAULT '0',
  CsTrkAutoWay         TEXT NOT NULL DEFAULT '0',
  CsTrkOutLinkNumber   TEXT NOT NULL DEFAULT ''
);

-- Trunk groups: 12 rows, CsIndex 0-11.
CREATE TABLE TrkGroup (
  CsIndex       INTEGER PRIMARY KEY,
  OutNumber     TEXT NOT NULL DEFAULT '',
  NumberLen     TEXT NOT NULL DEFAULT '0',
  OutType       TEXT NOT NULL DEFAULT 'FF',
  TrkGroupGrade TEXT NOT NULL DEFAULT '0',
  AddIP         TEXT NOT NULL DEFAULT '',
  AddType       TEXT NOT NULL DEFAULT '0',
  AddTimes      TEXT NOT NULL DEFAULT '0',
  CutNumber     TEXT NOT NULL DEFAULT '',
  StartTimes    TEXT NOT NULL DEFAULT '',
  SendTimes     TEXT NOT NULL DEFAULT '',
  GetTimes      TEXT NOT NULL DEFAULT '',
  CsEqptCall    TEXT NOT NULL DEFAULT '0',
  CsInfo        TEXT NOT NULL DEFAULT ''
);

-- Smart routes: 32 rows, CsIndex 0-31.
CREATE TABLE TrkRouter (
  CsIndex      INTEGER PRIMARY KEY,
  RouterNumber TEXT NOT NULL DEFAULT '',
  AddNumber    TEXT NOT NULL DEFAULT '',
  TrkGroup     TEXT NOT NULL DEFAULT '',
  CsInfo       TEXT NOT NULL DEFAULT ''
);

-- Virtual routes: 256 rows, CsIndex 0-255.
CREATE TABLE Router (
  CsIndex      INTEGER PRIMARY KEY,
  RouterNumber TEXT NOT NULL DEFAULT '',
  RouterTrk    TEXT NOT NULL DEFAULT '',
  CsInfo       TEXT NOT NULL DEFAULT ''
);

-- Direction prefixes: 32 rows, CsIndex 0-31; route (2 digits) + prefix, or blank.
CREATE TABLE TrkAutoWay (
  CsIndex         INTEGER PRIMARY KEY,
  CsTrkAutoWayStr TEXT NOT NULL DEFAULT ' '
);

-- Prefix lists of classes 0-5; rows come and go, their order is the insertion order.
CREATE TABLE HeadNumber (
  CsId       INTEGER PRIMARY KEY AUTOINCREMENT,
  CsHeadType TEXT NOT NULL,
  CsNumber   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX HeadNumber_Type ON HeadNumber (CsHeadType, CsNumber);

-- Abbreviated-dialling prefixes (class 6): positions 1-32.
CREATE TABLE HeadDisplace (
  CsIndex          INTEGER PRIMARY KEY,
  CsDisplaceNumber TEXT NOT NULL DEFAULT ' '
);

-- Call-forwarding prefixes (class 7): positions 1-4.
CREATE TABLE CallTrans (
  CsIndex     INTEGER PRIMARY KEY,
  CsCallTrans TEXT NOT NULL DEFAULT ' '
);

-- Discount periods: 12 rows, CsIndex 0-11.
CREATE TABLE PabxTimes (
  CsIndex        INTEGER PRIMARY KEY,
  DayTime        TEXT NOT NULL DEFAULT '0',
  TimeBegin      TEXT NOT NULL DEFAULT '00:00',
  TimeEnd        TEXT NOT NULL DEFAULT '00:00',
  InnerPercent1  REAL NOT NULL DEFAULT 100,
  NationPercent1 REAL NOT NULL DEFAULT 100,
  LanPercent1    REAL NOT NULL DEFAULT 100,
  CityPercent1   REAL NOT NULL DEFAULT 100,
  MobilPercent1  REAL NOT NULL DEFAULT 100,
  InnerPercent2  REAL NOT NULL DEFAULT 100,
  NationPercent2 REAL NOT NULL DEFAULT 100,
  LanPercent2    REAL NOT NULL DEFAULT 100,
  CityPercent2   REAL NOT NULL DEFAULT 100,
  MobilPercent2  REAL NOT NULL DEFAULT 100,
  CsInfo         TEXT NOT NULL DEFAULT ''
);

-- Deposit grades: 32 rows, CsIndex 0-31.
CREATE TABLE Cre (
  CsIndex   INTEGER PRIMARY KEY,
  Deposit0  REAL NOT NULL DEFAULT 0,
  InsideCut TEXT NOT NULL DEFAULT '0',
  Deposit1  REAL NOT NULL DEFAULT 0,
  UpRate1   INTEGER NOT NULL DEFAULT 0,
  DownRate1 INTEGER NOT NULL DEFAULT 0,
  Deposit2  REAL NOT NULL DEFAULT 0,
  UpRate2   INTEGER NOT NULL DEFAULT 0,
  DownRate2 INTEGER NOT NULL DEFAULT 0,
  Deposit3  REAL NOT NULL DEFAULT 0,
  UpRate3   INTEGER NOT NULL DEFAULT 0,
  DownRate3 INTEGER NOT NULL DEFAULT 0,
  CsInfo    TEXT NOT NULL DEFAULT ''
);

-- The exchange's tariff table: at most 16 prefixes. State: 0 in step, 1 to write,
-- 2 to delete, 3 not confirmed by the last read.
CREATE TABLE PabxFee (
  CSindex     INTEGER PRIMARY KEY AUTOINCREMENT,
  HeadStr     TEXT NOT NULL DEFAULT '',
  HeadName    TEXT NOT NULL DEFAULT '',
  headType    TEXT NOT NULL DEFAULT '0',
  FirstTimes  INTEGER NOT NULL DEFAULT 60,
  FirstRation REAL NOT NULL DEFAULT 0,
  TimeLen     INTEGER NOT NULL DEFAULT 60,
  TimeRation  REAL NOT NULL DEFAULT 0,
  HandFee     REAL NOT NULL DEFAULT 0,
  AddFee      REAL NOT NULL DEFAULT 0,
  AddPercent  INTEGER NOT NULL DEFAULT 0,
  State       INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX PabxFee_HeadStr ON PabxFee (HeadStr);

-- Call-class names.
CREATE TABLE Type (
  CSTYPE INTEGER PRIMARY KEY,
  CSMINC TEXT NOT NULL DEFAULT ''
);

-- Destination names and call classes by prefix of the called number (PC only).
CREATE TABLE Dest (
  CsId   INTEGER PRIMARY KEY AUTOINCREMENT,
  csPre  TEXT NOT NULL DEFAULT '',
  csDest TEXT NOT NULL DEFAULT ' ',
  csType INTEGER NOT NULL DEFAULT 5
);
CREATE INDEX Dest_csPre ON Dest (csPre);

-- Operators and rights, stored sideways: one row per item, one column per slot 0-9.
-- Rows 1-5: work number, name, password hash, slot in use, default login.
CREATE TABLE UserRight (
  UserKey      INTEGER PRIMARY KEY,
  RightName    TEXT NOT NULL DEFAULT '',
  RightNameEng TEXT NOT NULL DEFAULT '',
  RightGrp     TEXT NOT NULL DEFAULT '',
  U0 TEXT NOT NULL DEFAULT '0',
  U1 TEXT NOT NULL DEFAULT '0',
  U2 TEXT NOT NULL DEFAULT '0',
  U3 TEXT NOT NULL DEFAULT '0',
  U4 TEXT NOT NULL DEFAULT '0',
  U5 TEXT NOT NULL DEFAULT '0',
  U6 TEXT NOT NULL DEFAULT '0',
  U7 TEXT NOT NULL DEFAULT '0',
  U8 TEXT NOT NULL DEFAULT '0',
  U9 TEXT NOT NULL DEFAULT '0'
);

-- Operation log.
CREATE TABLE Log (
  Id      INTEGER PRIMARY KEY AUTOINCREMENT,
  indate  TEXT NOT NULL,
  op      TEXT NOT NULL DEFAULT '',
  pcname  TEXT NOT NULL DEFAULT '',
  lb      INTEGER NOT NULL DEFAULT 0,
  Boylb   INTEGER NOT NULL DEFAULT 0,
  zt      INTEGER NOT NULL DEFAULT 0,
  "index" INTEGER NOT NULL DEFAULT 1000,
  bezh    TEXT NOT NULL DEFAULT '',
  msg     TEXT NOT NULL DEFAULT '',
  aCode   TEXT NOT NULL DEFAULT '',
  aFore   REAL NOT NULL DEFAULT 0
);
CREATE INDEX Log_indate ON Log (indate);

-- Which change to stored call records (Bill.db's BillChange) a row of Log reports, written
-- with that row. Kept when old Log rows are deleted, so that no change is reported twice.
-- The program adds it to a Switch.db that lacks it (ChangeLog.cpp holds the same text).
CREATE TABLE BillChangeLog (
  ChangeID INTEGER NOT NULL, -- BillChange.ID
  ChTime   TEXT NOT NULL,    -- BillChange.ChTime: tells apart an ID given again by another Bill.db
  LogID    INTEGER NOT NULL, -- Log.Id
  PRIMARY KEY (ChangeID, ChTime)
) WITHOUT ROWID;

-- Wake-up outcomes reported by the exchange.
CREATE TABLE WakeRecord (
  CsId       INTEGER PRIMARY KEY AUTOINCREMENT,
  CsWakeType INTEGER NOT NULL DEFAULT 0,
  CsTime     TEXT NOT NULL,
  CsIndex    TEXT NOT NULL DEFAULT '',
  CsCode     TEXT NOT NULL DEFAULT '',
  CsWakeTime TEXT NOT NULL DEFAULT '',
  CsInfo     TEXT NOT NULL DEFAULT '叫醒'
);
CREATE INDEX WakeRecord_CsTime ON WakeRecord (CsTime);
