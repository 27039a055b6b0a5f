#pragma once

#include <QString>

// Damages Bill.db as a failing disk would, while the program has it open: the write-ahead
// log is copied back into the file first (so that no newer copy of the page hides the
// damage), then one leaf page of the table Bill is overwritten with random bytes. The page
// is the one that holds the oldest records, which the call-record writer, appending at the
// other end, never touches. Returns the page number, 0 with error set when it failed.
int damageOldestBillPage(const QString &billFile, QString *error = nullptr);
