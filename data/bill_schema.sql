-- Call-record database Bill.db. Dates are ISO text 'yyyy-MM-dd HH:mm:ss'.

PRAGMA journal_mode = DELETE;  -- templates are plain files; the program switches to WAL
PRAGMA encoding = 'UTF-8';

BEGIN;

-- One row per accepted call record.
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
CREATE INDEX Bill_StartTime ON Bill (StartTime);
CREATE INDEX Bill_Paid_StartTime ON Bill (Paid, StartTime);
CREATE INDEX Bill_Caller ON Bill (Caller, StartTime);
CREATE INDEX Bill_Acc ON Bill (Acc, StartTime);
CREATE INDEX Bill_Recver ON Bill (Recver);
CREATE INDEX Bill_TShCls ON Bill (TShCls, StartTime);

-- Every record that passed the checks, raw.
CREATE TABLE OrginBill (
  Csid    INTEGER PRIMARY KEY AUTOINCREMENT,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX OrginBill_CsDate ON OrginBill (CsDate);

-- Every rejected record, raw, with the reason in CsBezh.
CREATE TABLE BadBill (
  Csid    INTEGER PRIMARY KEY AUTOINCREMENT,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX BadBill_CsDate ON BadBill (CsDate);

-- Every accepted record text, kept for the duplicate check: a record text is accepted once.
CREATE TABLE LastBill (
  Csid    INTEGER PRIMARY KEY AUTOINCREMENT,
  CsIndex TEXT NOT NULL DEFAULT '',
  CsDate  TEXT NOT NULL,
  CsBill  TEXT NOT NULL,
  CsBezh  TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX LastBill_CsBill ON LastBill (CsBill);

COMMIT;

PRAGMA user_version = 1;
