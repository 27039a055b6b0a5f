-- Call-record database Bill.db. Dates are ISO text 'yyyy-MM-dd HH:mm:ss'.

PRAGMA journal_mode = DELETE;  -- templates are plain files; the program switches to WAL
PRAGMA encoding = 'UTF-8';

BEGIN;

-- One row per accepted call record. ID is the record's 流水号: AUTOINCREMENT, because
-- settlement may delete records and a number once given must never be given again.
CREATE TABLE Bill (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  BillID    INTEGER NOT NULL DEFAULT 0,
  CsIndex   INTEGER NOT NULL DEFAULT 0,
  Caller    TEXT NOT NULL DEFAULT '',
  Acc       TEXT NOT NULL DEFAULT '',
  Recver    TEXT NOT NULL DEFAULT '',
  Dest      TEXT NOT NULL DEFAULT '',
  Inpass    TEXT NOT NULL DEFAULT '',
  StartTime TEXT NOT NULL,
  EndTime   TEXT NOT NULL,
  TimeLen   INTEGER NOT NULL DEFAULT 0,
  TShCls    INTEGER NOT NULL DEFAULT 5,
  TotalFee  REAL NOT NULL DEFAULT 0,
  Total     REAL NOT NULL DEFAULT 0,
  Feeratio  REAL NOT NULL DEFAULT 0,
  Balance   REAL NOT NULL DEFAULT 0,
  Tag       REAL NOT NULL DEFAULT 0,
  Paid      INTEGER NOT NULL DEFAULT 0,
  Inf       TEXT NOT NULL DEFAULT '',
  CalledRaw TEXT NOT NULL DEFAULT ''  -- the called number as sent, kind letter kept
);
-- Every index costs a page write per stored record; these are the ones the queries use.
-- Time ranges: the call-charge window's period, today's rolling list and counters
-- (Paid = 0 AND StartTime >= today). Paid and class filters ride on the time range.
CREATE INDEX Bill_StartTime ON Bill (StartTime);
-- The caller list of the call-charge window (=, between, like 'prefix%'), within a period
-- or over all time: a room's calls at check-out.
CREATE INDEX Bill_Caller ON Bill (Caller, StartTime);
-- Account queries, which always carry Acc<>'': records without an account (most of them)
-- are not in this index at all.
CREATE INDEX Bill_Acc ON Bill (Acc, StartTime) WHERE Acc <> '';

-- The raw tables are never pruned, so their keys are never reused without AUTOINCREMENT.

-- Every record that passed the checks, raw. CsDate: the raw-record page's period.
CREATE TABLE OrginBill (
  Csid    INTEGER PRIMARY KEY,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX OrginBill_CsDate ON OrginBill (CsDate);

-- Every rejected record, raw, with the reason in CsBezh. CsDate: the raw-record page's period.
CREATE TABLE BadBill (
  Csid    INTEGER PRIMARY KEY,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX BadBill_CsDate ON BadBill (CsDate);

-- Every accepted record text, kept for the duplicate check: a record text is accepted once.
CREATE TABLE LastBill (
  Csid    INTEGER PRIMARY KEY,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX LastBill_CsBill ON LastBill (CsBill);

COMMIT;

PRAGMA user_version = 2;
