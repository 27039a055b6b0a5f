-- Per-day sums of Bill by caller, account, class and paid mark, for the call-charge totals
-- over long periods. Triggers keep it in the transaction that changes Bill, so it always
-- agrees with Bill. Built with the template; the program adds it (filled from Bill) to a
-- Bill.db that lacks it, in one transaction with this whole text.

CREATE TABLE BillDaySum (
  Caller  TEXT NOT NULL,
  Day     TEXT NOT NULL,             -- 'yyyy-MM-dd' of StartTime
  Acc     TEXT NOT NULL,
  TShCls  INTEGER NOT NULL,
  Paid    INTEGER NOT NULL,
  Cnt     INTEGER NOT NULL DEFAULT 0,
  TimeLen INTEGER NOT NULL DEFAULT 0,
  Cents   INTEGER NOT NULL DEFAULT 0, -- sum of Total in hundredths
  PRIMARY KEY (Caller, Day, Acc, TShCls, Paid)
) WITHOUT ROWID;
-- A period finds its days here; the totals of one caller or of all callers read the table
-- in its own order.
CREATE INDEX BillDaySum_Day ON BillDaySum (Day);

INSERT INTO BillDaySum (Caller, Day, Acc, TShCls, Paid, Cnt, TimeLen, Cents)
  SELECT Caller, substr(StartTime, 1, 10), Acc, TShCls, Paid, count(*), sum(TimeLen),
         sum(CAST(round(Total * 100) AS INTEGER))
  FROM Bill GROUP BY 1, 2, 3, 4, 5;

CREATE TRIGGER BillDaySum_insert AFTER INSERT ON Bill BEGIN
  INSERT INTO BillDaySum (Caller, Day, Acc, TShCls, Paid, Cnt, TimeLen, Cents)
  VALUES (NEW.Caller, substr(NEW.StartTime, 1, 10), NEW.Acc, NEW.TShCls, NEW.Paid, 1, NEW.TimeLen,
          CAST(round(NEW.Total * 100) AS INTEGER))
  ON CONFLICT (Caller, Day, Acc, TShCls, Paid) DO UPDATE
    SET Cnt = Cnt + 1, TimeLen = TimeLen + excluded.TimeLen, Cents = Cents + excluded.Cents;
END;

CREATE TRIGGER BillDaySum_delete AFTER DELETE ON Bill BEGIN
  UPDATE BillDaySum
    SET Cnt = Cnt - 1, TimeLen = TimeLen - OLD.TimeLen, Cents = Cents - CAST(round(OLD.Total * 100) AS INTEGER)
    WHERE Caller = OLD.Caller AND Day = substr(OLD.StartTime, 1, 10) AND Acc = OLD.Acc
      AND TShCls = OLD.TShCls AND Paid = OLD.Paid;
  DELETE FROM BillDaySum
    WHERE Caller = OLD.Caller AND Day = substr(OLD.StartTime, 1, 10) AND Acc = OLD.Acc
      AND TShCls = OLD.TShCls AND Paid = OLD.Paid AND Cnt <= 0;
END;

CREATE TRIGGER BillDaySum_update AFTER UPDATE OF Caller, StartTime, Acc, TShCls, Paid, TimeLen, Total ON Bill BEGIN
  UPDATE BillDaySum
    SET Cnt = Cnt - 1, TimeLen = TimeLen - OLD.TimeLen, Cents = Cents - CAST(round(OLD.Total * 100) AS INTEGER)
    WHERE Caller = OLD.Caller AND Day = substr(OLD.StartTime, 1, 10) AND Acc = OLD.Acc
      AND TShCls = OLD.TShCls AND Paid = OLD.Paid;
  DELETE FROM BillDaySum
    WHERE Caller = OLD.Caller AND Day = substr(OLD.StartTime, 1, 10) AND Acc = OLD.Acc
      AND TShCls = OLD.TShCls AND Paid = OLD.Paid AND Cnt <= 0;
  INSERT INTO BillDaySum (Caller, Day, Acc, TShCls, Paid, Cnt, TimeLen, Cents)
  VALUES (NEW.Caller, substr(NEW.StartTime, 1, 10), NEW.Acc, NEW.TShCls, NEW.Paid, 1, NEW.TimeLen,
          CAST(round(NEW.Total * 100) AS INTEGER))
  ON CONFLICT (Caller, Day, Acc, TShCls, Paid) DO UPDATE
    SET Cnt = Cnt + 1, TimeLen = TimeLen + excluded.TimeLen, Cents = Cents + excluded.Cents;
END;
