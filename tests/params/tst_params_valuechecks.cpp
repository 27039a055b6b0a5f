// Values from the exchange are judged before anything is stored, in every family: a value
// outside the range its table keeps, with characters outside its field's set or of the
// wrong length is dropped and counted, and whatever the families do store reads back the
// same after a restart. The messages go through the real link and code table, as the
// exchange's would.

#include "FamilyRig.h"
#include "FamilySet.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {

// A 40-character tariff record: prefix padded with "F", then the eight fields.
QString tariff(const QString &prefix, const QString &fields)
{
    // The prefix is padded on the right with 'F' to 16 characters, and the fields follow it to
    // make the 40-character record after "CC7200". For example, "0755" becomes "0755FFFFFFFFFFFF"
    // and is then followed by the 24 characters of kTariffFields. leftJustified does not cut a
    // longer prefix, so such a prefix would lengthen the record.
    return QStringLiteral("CC7200") + prefix.leftJustified(16, QLatin1Char('F')) + fields;
}

// The eight fields are 2, 2, 2, 4, 2, 4, 4 and 4 characters long, 24 in all, which fills the
// record after the 16-character prefix. The refused rows change one field at a time, or cut this
// string to its first 20 characters.
const QString kTariffFields = QStringLiteral("01" "00" "3C" "0032" "3C" "001E" "0000" "0000");

} // namespace

class TestParamsValueChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refused_data();
    void refused();
    void taken_data();
    void taken();
};

void TestParamsValueChecks::refused_data()
{
    QTest::addColumn<QString>("line");
    // Most rows expect exactly one refused value. The polarity row expects 8, so a single line can
    // be counted as several refused values.
    QTest::addColumn<int>("rejected"); // values counted as refused

    const QString tab = QStringLiteral("\t");
    // 0x01 and 0x7F are control characters that sit inside the ASCII range, so these rows test the
    // character set and not just the byte range.
    const QString ctl = QString(QChar(0x01));
    const QString del = QString(QChar(0x7F));
    const QString e = QStringLiteral("é");
    // The link reads bytes as Latin-1: beyond ASCII lie 0x80-0xFF, the no-break space too.
    const QString nbsp = QString(QChar(0xA0));

    // System parameters ("12": sub-code = parameter number).
    QTest::newRow("system: operator digits with a tab") << "CC1209" + tab + "9" << 1;
    // Each row's value sits after the family code, the sub-code and any index. Only the one
    // character or length named in the row is wrong.
    QTest::newRow("system: version with control characters") << "CC120001" + ctl + ctl + "05" << 1;
    QTest::newRow("system: weekday not a digit") << "CC1201051225" + ctl + "7" << 1;
    QTest::newRow("system: service mode not ASCII") << "CC1602" + e + "2" << 1;
    QTest::newRow("system: extension count not hex") << "CC120300G0" << 1;
    QTest::newRow("system: capacity cut short") << "CC1204020" << 1;
    QTest::newRow("system: flexible length not hex") << "CC1207XY" << 1;

    // Extensions ("22": field, physical number, value; "21" items).
    QTest::newRow("extension: grade A 9 (loads as 7)") << "CC2203000509" << 1;
    QTest::newRow("extension: password grade 99") << "CC2216000599" << 1;
    QTest::newRow("extension: attribute 7 (loads as 1)") << "CC2205000507" << 1;
    QTest::newRow("extension: switch field 5 (loads as 0)") << "CC2207000505" << 1;
    QTest::newRow("extension: AB grades 2 (loads as 0)") << "CC2202000502" << 1;
    QTest::newRow("extension: trunk group 12") << "CC223400050C" << 1;
    QTest::newRow("extension: hunt group 16") << "CC2235000510" << 1;
    QTest::newRow("extension: polarity 5") << "CC2251000505" << 8;
    QTest::newRow("extension: rent not hex") << "CC224100050G" << 1;
    QTest::newRow("extension: forwarding with a tab") << "CC22230005A1" + tab + "2" << 1;
    QTest::newRow("extension: forwarding not ASCII") << "CC22240005A" + e + "12" << 1;
    QTest::newRow("extension: hot line with DEL") << "CC22220005C0" + del + "0" << 1;
    QTest::newRow("extension: flexible number with a tab") << "CC22000005801" + tab + "FFFF" << 1;
    QTest::newRow("extension: password of control characters") << "CC22170005" + ctl + ctl + ctl + ctl << 1;
    QTest::newRow("extension: deposit mode with a blank") << "CC22430005 1" << 1;
    // Adjacent literals join into "CC210300050", so the 21 item carries a one-character grade,
    // which is too short for its field.
    QTest::newRow("extension: grade cut short in 21") << "CC21030005" "0" << 1;
    QTest::newRow("extension: wake-up without its count") << "CC22180005071E" << 1;
    QTest::newRow("extension: beyond the records") << "CC2203007801" << 1;

    // Accounts ("32": sub-code, index, value; "31" items).
    QTest::newRow("account: grade A 161") << "CC320200003" "A1" << 1;
    QTest::newRow("account: grade A 232") << "CC320200003" "E8" << 1;
    QTest::newRow("account: grade B 9") << "CC3203000309" << 1;
    QTest::newRow("account: trunk group 12") << "CC321400030C" << 1;
    // The odd characters "_" and ";" stay within printable ASCII, so this row relies on the
    // field's own character set and not on the general ASCII check.
    QTest::newRow("account: password _FF;") << "CC32060003_FF;" << 1;
    QTest::newRow("account: password F\"FF") << "CC32060003F\"FF" << 1;
    QTest::newRow("account: password not ASCII") << "CC3206000312" + nbsp + "F" << 1;
    QTest::newRow("account: on/off with a control character") << "CC32010003" + ctl + "1" << 1;
    QTest::newRow("account: hold time cut short in 31") << "CC31050003" "3" << 1;
    QTest::newRow("account: roaming not hex in 31") << "CC31040003" "F" + e + "FF" << 1;

    // Trunks ("42": sub-code, trunk, field).
    QTest::newRow("trunk: office code with a tab") << "CC42080002" + tab + "9" << 1;
    QTest::newRow("trunk: added digits not ASCII") << "CC4221000217" + e + "5FFFF" << 1;
    QTest::newRow("trunk: group call with a tab") << "CC4213000205" + tab + "FFFFFFFFFFFFF" << 1;
    QTest::newRow("trunk: route with a control character") << "CC422600020" + ctl << 1;
    // A digit after an F is refused: F can only be followed by more F's.
    QTest::newRow("trunk: hunting number with a digit after F") << "CC42270002" "8F01FFFFFFFFFFFF" << 1;
    QTest::newRow("trunk: beyond the records") << "CC4204000F01" << 1;

    // Routing: trunk groups "45", smart routes "48", virtual routes "55", directions "56".
    QTest::newRow("group: office code with a tab") << "CC450100019" + tab << 1;
    // The no-break space is 0xA0 in Latin-1, so it fails as a non-ASCII byte even though it looks
    // blank.
    QTest::newRow("group: office code with a no-break space") << "CC450100019" + nbsp << 1;
    QTest::newRow("group: grade 10, longer than kept") << "CC450300010A" << 1;
    QTest::newRow("smart route: prefix not ASCII") << "CC4801000380" + e + "1FFFF" << 1;
    QTest::newRow("virtual route: number with DEL") << "CC550100038001" + del + "FFFFFFFFFFF" << 1;
    QTest::newRow("direction: prefix with a tab") << "CC560201057" + tab + "1F" << 1;

    // Prefix numbers ("52" add, "54" delete, "51" list).
    QTest::newRow("forwarding number with a tab") << "CC5207000180" + tab + "1FFFFFFFFFFFF" << 1;
    QTest::newRow("forwarding number not ASCII") << "CC520700018" + e + "01FFFFFFFFFFFF" << 1;
    QTest::newRow("list number not ASCII") << "CC52030571" + nbsp + "FFFFFFFFFFF" << 1;
    QTest::newRow("list entry with a control character") << "CC510212" + ctl + "FFFFFFFFFFFFF" << 1;
    QTest::newRow("abbreviated number with a letter") << "CC5206000180A1FFFFFFFFFFFF" << 1;

    // Night-service times ("17").
    QTest::newRow("night: hour 24") << "CC170100021800" << 1;
    QTest::newRow("night: period 12") << "CC1701000C081E" << 1;

    // Tariffs ("72": 40-character record).
    QTest::newRow("tariff: first step not hex") << tariff(QStringLiteral("0755"), QStringLiteral("01" "00" "Z1" "0032" "3C" "001E" "0000" "0000")) << 1;
    QTest::newRow("tariff: type 12") << tariff(QStringLiteral("0755"), QStringLiteral("0C" "00" "3C" "0032" "3C" "001E" "0000" "0000")) << 1;
    // 0064 is 100 in hundredths, which the table does not keep, while 0032 in kTariffFields is
    // accepted.
    QTest::newRow("tariff: 100 hundredths") << tariff(QStringLiteral("0755"), QStringLiteral("01" "00" "3C" "0064" "3C" "001E" "0000" "0000")) << 1;
    QTest::newRow("tariff: tab in the padding") << "CC72000755F" + tab + "FFFFFFFFFF" + kTariffFields << 1;
    QTest::newRow("tariff: prefix not ASCII") << tariff("07" + e + "5", kTariffFields) << 1;
    // This record is 36 characters, four short of 40, so the whole record is dropped rather than
    // parsed in part.
    QTest::newRow("tariff: record cut short") << tariff(QStringLiteral("0755"), kTariffFields.left(20)) << 1;

    // Discount periods ("78") and deposit grades ("82").
    QTest::newRow("period: day type with a control character") << "CC78010002" + ctl + "1" << 1;
    // 0065 is 101 and 2710 is 10000 in hex, each one past the range its field keeps.
    QTest::newRow("period: percentage 101") << "CC781000020065" << 1;
    QTest::newRow("period: start time with a blank") << "CC78020002 81E" << 1;
    QTest::newRow("period: percentage of three digits") << "CC7804000205A" << 1;
    QTest::newRow("grade: cut-off not a digit") << "CC82020003Z1" << 1;
    QTest::newRow("grade: level 9") << "CC8204000309" << 1;
    QTest::newRow("grade: deposit 10000") << "CC820100032710" << 1;
}

void TestParamsValueChecks::refused()
{
    QFETCH(QString, line);
    QFETCH(int, rejected);
    FamilyRig rig;
    // QVERIFY leaves the row at once if the rig or the load fails, so the comparisons below never
    // run on a half-built setup.
    QVERIFY(rig.isReady());
    FamilySet families;
    QVERIFY(families.load());
    // The families are attached after the load, so the line received below reaches families that
    // already hold their stored state.
    families.attach(rig.link);
    const QStringList before = families.snapshot();
    // The counter is cumulative on the link, so the test compares the change across one receive
    // and not the absolute value.
    const qint64 counted = rig.link.dropCounts().valuesRejected;

    rig.link.receive(line);

    // Counted where the SIGUSR1 report, the exit line and the signalling monitor read it.
    QCOMPARE(rig.link.dropCounts().valuesRejected - counted, qint64(rejected));
    // Nothing stored: memory and grid as before, and the tables too (a fresh load shows
    // the same).
    const QStringList after = families.snapshot();
    // after.value(i) returns an empty string past the end, so a line lost from the snapshot shows
    // as a mismatch and not as an out-of-range read.
    for (qsizetype i = 0; i < before.size(); ++i)
        QVERIFY2(after.value(i) == before.at(i), qPrintable(QStringLiteral("%1\n  was %2").arg(after.value(i), before.at(i))));
    // Comparing a fresh load with memory for every family catches a value that reached the tables
    // but not memory, or the other way round, in any family, not only the targeted one.
    for (FamilySet::Family f : FamilySet::all())
        QCOMPARE(ReloadedSnapshot(f), families.snapshot(f));
    // A refused line must also leave no row in the rig's log.
    QCOMPARE(rig.logRows(), 0);
}

void TestParamsValueChecks::taken_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("shown"); // a pattern one line of the family's snapshot matches

    // Field `index` (counted from 0, tab-separated) of the snapshot line that begins with
    // `head` holds `value`.
    const auto field = [](const QString &head, int index, const QString &value) {
        // For example, field("account 3", 3, "8") gives "^account 3: ([^\t]*\t){3}8(\t|\||$)". It
        // skips three tab-ended fields and then needs 8 followed by a tab, a pipe or the end, so a
        // stored "80" does not match.
        return QStringLiteral("^%1: ([^\\t]*\\t){%2}%3(\\t|\\||$)")
            .arg(QRegularExpression::escape(head))
            .arg(index)
            .arg(QRegularExpression::escape(value));
    };
    // The family is stored as an int because the data column is declared as int, and taken() casts
    // it back.
    const auto row = [](const char *name, const QString &line, FamilySet::Family f, const QString &shown) {
        QTest::newRow(name) << line << int(f) << shown;
    };
    using F = FamilySet::Family;
    const QString account3 = QStringLiteral("account 3");
    const QString extension5 = QStringLiteral("extension 5");
    // The loader's ranges, not the edit rules': what the exchange really holds is kept.
    row("account grade A 8", QStringLiteral("CC3202000308"), F::Accounts, field(account3, 3, QStringLiteral("8")));
    row("account grade A 0", QStringLiteral("CC3202000300"), F::Accounts, field(account3, 3, QStringLiteral("0")));
    row("account trunk group 11", QStringLiteral("CC321400030B"), F::Accounts, field(account3, 9, QStringLiteral("11")));
    // The account password keeps "12FF" whole, while the extension password row below expects only
    // "12" after the same value.
    row("account password 12FF", QStringLiteral("CC3206000312FF"), F::Accounts, field(account3, 10, QStringLiteral("12FF")));
    row("extension grade A 8", QStringLiteral("CC2203000508"), F::Extensions, field(extension5, Ext::GradeA, QStringLiteral("8")));
    row("extension grade A 0 in 21", QStringLiteral("CC21030005" "00"), F::Extensions,
        field(extension5, Ext::GradeA, QStringLiteral("0")));
    row("extension trunk group 11", QStringLiteral("CC223400050B"), F::Extensions,
        field(extension5, Ext::TrkGroup, QStringLiteral("11")));
    row("extension forwarding", QStringLiteral("CC22230005A007"), F::Extensions,
        field(extension5, Ext::BusyCall, QStringLiteral("A007")));
    row("extension outside group 2", QStringLiteral("CC22240005B001"), F::Extensions,
        field(extension5, Ext::LeaveCall, QStringLiteral("B2")));
    row("extension password 12", QStringLiteral("CC2217000512FF"), F::Extensions,
        field(extension5, Ext::Pass, QStringLiteral("12")));
    row("system trunk count 8", QStringLiteral("CC12050008"), F::System, QStringLiteral("^system 5: 8$"));
    // A count a load would show as 15 is shown as 15 at once, as the capacities above the
    // largest are.
    row("system trunk count 6 shows 15", QStringLiteral("CC12050006"), F::System, QStringLiteral("^system 5: 15$"));
    // A trailing F acts as filler and is not shown: 8F shows 8, 9F shows 9, and 010571FF shows
    // 010571.
    row("system operator digits 8F", QStringLiteral("CC12098F"), F::System, QStringLiteral("^system 9: 8$"));
    row("trunk office code 9F", QStringLiteral("CC420800029F"), F::Trunks, field(QStringLiteral("trunk 2"), 4, QStringLiteral("9")));
    row("direction 010571", QStringLiteral("CC5602010571FF"), F::Routing, QStringLiteral("^direction 2: 010571$"));
    row("forwarding number 8001", QStringLiteral("CC520700018001FFFFFFFFFFFF"), F::Prefixes,
        QStringLiteral("^prefix class 7: [^,]*,8001,"));
    row("tariff 0755", tariff(QStringLiteral("0755"), kTariffFields), F::Tariffs, QStringLiteral("^tariffs grid \\d+: 0755\\|"));
    // The grids show display text rather than the raw digits, so 02 appears as the label ending in
    // 2, and 01 as the word for yes.
    row("period day type 2", QStringLiteral("CC78010002" "02"), F::Periods, field(QStringLiteral("periods grid 2"), 2, QStringLiteral("时段2")));
    row("grade cut-off yes", QStringLiteral("CC82020003" "01"), F::Grades, field(QStringLiteral("grades grid 3"), 2, QStringLiteral("是")));
    row("night time 23:59", QStringLiteral("CC17010002173B"), F::Night, field(QStringLiteral("night grid 2"), 2, QStringLiteral("23:59")));
}

void TestParamsValueChecks::taken()
{
    QFETCH(QString, line);
    QFETCH(int, family);
    QFETCH(QString, shown);
    const auto f = FamilySet::Family(family);
    FamilyRig rig;
    QVERIFY(rig.isReady());
    FamilySet families;
    QVERIFY(families.load());
    families.attach(rig.link);
    const QStringList before = families.snapshot(f);

    rig.link.receive(line);

    // This check is absolute rather than a difference, because the rig is new for each row.
    QCOMPARE(rig.link.dropCounts().valuesRejected, qint64(0));
    const QStringList after = families.snapshot(f);
    // The snapshot must change, so a row whose value was already stored would fail here even if
    // the pattern matched.
    QVERIFY(after != before);
    const QRegularExpression pattern(shown);
    QVERIFY(pattern.isValid());
    // Any line of the family's snapshot may match, because the row's position in the snapshot is
    // not fixed.
    const bool found = std::any_of(after.cbegin(), after.cend(),
                                   [&pattern](const QString &l) { return pattern.match(l).hasMatch(); });
    QVERIFY2(found, qPrintable(shown));
    // What was stored is what a restart shows.
    QCOMPARE(ReloadedSnapshot(f), after);
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestParamsValueChecks)
#include "tst_params_valuechecks.moc"
