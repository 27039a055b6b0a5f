-- Changes an operator made to stored call records (settlement, the paid mark,
-- re-classification, deletion), each written in the transaction of the change itself: a
-- change is never without the record of who made it, when, and of what. The operation log
-- in Switch.db follows and names the change (its table BillChangeLog); a change that no log
-- row names gets its row at the next start. The program adds these tables to a Bill.db
-- that lacks them, in one transaction with this whole text.

CREATE TABLE BillChange (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  ChTime   TEXT NOT NULL,              -- when it was made, 'yyyy-MM-dd HH:mm:ss'
  Operator TEXT NOT NULL DEFAULT '',   -- the operator's name then
  Kind     INTEGER NOT NULL,           -- 1 settled and kept, 2 settled and deleted, 3 marked paid,
                                       -- 4 marked unpaid, 5 re-classified, 6 a guest's bill
                                       -- settled, 7 a settlement undone
  Records  INTEGER NOT NULL DEFAULT 0, -- records changed
  Amount   REAL NOT NULL DEFAULT 0,    -- their charges (Total) together
  CondText TEXT NOT NULL DEFAULT ''    -- what was chosen: the query's condition, or the record
);

-- The records a settlement or a paid mark changed (kinds 1-4, 6, 7), so that the records of one
-- settlement can be found again (to undo it, say).
CREATE TABLE BillChangeRec (
  ChangeID INTEGER NOT NULL,
  RecID    INTEGER NOT NULL,
  PRIMARY KEY (ChangeID, RecID)
) WITHOUT ROWID;
