/*
 * Feeds fuzz input, line by line, into a family's decoder through a real link on a fake transport,
 * then checks that what the live family holds equals what a fresh load from the tables reads. run
 * sets up one QCoreApplication, silences Qt messages and builds one static Harness, so the program
 * folder and every table persist across inputs. Model signals connected in the constructor set
 * changed, dirty, records and allDirty while messages are decoded. check then compares either the
 * changed records or the whole snapshot against a reload, and aborts through finding on a mismatch
 * or on characters outside the allowed set. housekeeping trims the tariff table now and then.
 */
#include "FamilyFuzz.h"

#include "FamilyRig.h"
#include "core/Database.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FamilyFuzz {

namespace {

using Family = FamilySet::Family;

// Lines of an input past the 64th are dropped.
constexpr int MaxLines = 64;
// Counted in runs: the tariff trim is considered only on every 4096th input.
constexpr int HousekeepingEvery = 4096;
// Row count of PabxFee above which housekeeping deletes rows.
constexpr int MaxTariffRows = 64;

// Installed as the Qt message handler, it drops every message so decoder warnings do not flood the
// fuzzer's output.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The codes receive may send for the family; a piece whose first two characters are not one of
// these is mapped onto one.
QList<int> codesOf(Family family)
{
    switch (family) {
    case Family::System: return {0x12, 0x16};
    case Family::Extensions: return {0x21, 0x22};
    case Family::Accounts: return {0x31, 0x32};
    case Family::Trunks: return {0x41, 0x42};
    case Family::Routing: return {0x44, 0x45, 0x47, 0x48, 0x55, 0x56};
    case Family::Prefixes: return {0x51, 0x52, 0x54};
    case Family::Night: return {0x17, 0x18};
    case Family::Tariffs: return {0x72, 0x74};
    case Family::Periods: return {0x77, 0x78};
    case Family::Grades: return {0x82};
    }
    return {};
}

// Models whose change signals mark the harness as changed; Routing spreads its data over four of
// them.
QList<const QAbstractItemModel *> modelsOf(const FamilySet &set, Family family)
{
    switch (family) {
    case Family::System: return {set.system.model()};
    case Family::Extensions: return {set.extensions.model()};
    case Family::Accounts: return {set.accounts.model()};
    case Family::Trunks: return {set.trunks.model()};
    case Family::Routing:
        return {set.routing.groups(), set.routing.smartRoutes(), set.routing.virtualRoutes(), set.routing.directions()};
    case Family::Prefixes: return {}; // only the shown class signals: compared every time
    case Family::Night: return {set.night.model()};
    case Family::Tariffs: return {set.tariffs.model()};
    case Family::Periods: return {set.periods.model()};
    case Family::Grades: return {set.grades.model()};
    }
    return {};
}

// A value of an array: printable ASCII, or one of the system parameters' display texts.
// A cell of a grid: anything but a control character (the grids show Chinese names).
bool clean(const QString &text, Family family, bool grid)
{
    // Characters beyond ASCII that an array of the system family may hold.
    static const QString display = QStringLiteral("日服夜服智能系统不计费开关");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Printable ASCII, 0x20 to 0x7E, passes in every case.
        if (u >= 0x20 && u < 0x7F)
            continue;
        // In a grid anything above 0x9F passes, so C0 controls, DEL and the C1 range fail; in an
        // array only the system family's display characters pass. "日服" passes in a System array
        // and fails in an Extensions one.
        if (grid ? u > 0x9F : (family == Family::System && display.contains(c)))
            continue;
        return false;
    }
    return true;
}

// Prints the finding and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void finding(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

// The family's own load, its sizes and names loaded once at the start.
bool reload(FamilySet &set, Family family)
{
    switch (family) {
    case Family::System: return set.system.load();
    case Family::Extensions: return set.extensions.load();
    case Family::Accounts: return set.accounts.load();
    case Family::Trunks: return set.trunks.load();
    case Family::Routing: return set.routing.load();
    case Family::Prefixes: return set.prefixes.load();
    case Family::Night: return set.night.load();
    case Family::Tariffs: return set.tariffs.load();
    case Family::Periods: return set.periods.load();
    case Family::Grades: return set.grades.load();
    }
    return false;
}

// The families kept by record are compared record by record, only where something changed.
bool byRecord(Family family)
{
    return family == Family::Extensions || family == Family::Accounts || family == Family::Trunks;
}

// Number of records walked when every record must be checked; 0 for families not kept by record.
int recordCount(Family family)
{
    switch (family) {
    case Family::Extensions: return Ext::Records;
    case Family::Accounts: return Acc::Records;
    case Family::Trunks: return Trk::Records;
    default: return 0;
    }
}

struct Harness
{
    explicit Harness(Family f) : family(f), codes(codesOf(f))
    {
        // fresh loads only the family under test, which is all that reload later refreshes.
        if (!rig.isReady() || !live.load() || !fresh.load(family))
            finding("the harness could not start", rig.home.path());
        live.attach(rig.link);
        for (const QAbstractItemModel *m : modelsOf(live, family)) {
            // Structural signals do not say which row moved, so everything counts as dirty.
            QObject::connect(m, &QAbstractItemModel::modelReset, [this] { changed = allDirty = true; });
            QObject::connect(m, &QAbstractItemModel::layoutChanged, [this] { changed = allDirty = true; });
            QObject::connect(m, &QAbstractItemModel::rowsInserted, [this] { changed = allDirty = true; });
            QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this] { changed = allDirty = true; });
            QObject::connect(m, &QAbstractItemModel::dataChanged, [this](const QModelIndex &from, const QModelIndex &to) {
                changed = true;
                // dataChanged covers rows from through to, both included.
                for (int r = from.row(); r <= to.row(); ++r)
                    dirty.insert(r);
            });
        }
        if (byRecord(family)) {
            for (int r = 0; r < recordCount(family); ++r)
                lastRecord.append(live.recordLine(family, r));
            // The record itself says which one changed (a grid repaints more than that).
            const auto changedRecord = [this](int index) {
                changed = true;
                records.insert(index);
            };
            QObject::connect(live.extensions.model(), &ExtensionModel::recordChanged, changedRecord);
            QObject::connect(live.accounts.model(), &AccountModel::recordChanged, changedRecord);
            QObject::connect(live.trunks.model(), &TrunkModel::recordChanged, changedRecord);
        } else {
            // Baseline for the families compared whole; record families keep lastRecord instead.
            last = live.snapshot(family, false);
        }
    }

    void receive(const QByteArray &piece)
    {
        // With codes {0x41, 0x42}, "41xyz" gives code 0x41 and rest "xyz"; "zz12" does not name a
        // code, so pick = 122 + 122 = 244, 244 % 2 = 0, code 0x41, rest "12". An empty piece picks
        // codes[0] with an empty rest.
        int code = -1;
        QByteArray rest;
        if (piece.size() >= 2) {
            bool ok = false;
            const int named = piece.left(2).toInt(&ok, 16);
            if (ok && codes.contains(named)) {
                code = named;
                rest = piece.mid(2);
            }
        }
        if (code < 0) {
            const int pick = (piece.size() > 0 ? uchar(piece.at(0)) : 0) + (piece.size() > 1 ? uchar(piece.at(1)) : 0);
            code = codes.at(pick % codes.size());
            rest = piece.mid(2);
        }
        // A CR inside the piece would end the line early, so it is removed and one CR is appended
        // as the terminator; 0x41 is framed as "CC41".
        rest.replace('\r', QByteArray());
        rig.link.port()->receive("CC" + QByteArray::number(code, 16).toUpper().rightJustified(2, '0') + rest + '\r');
    }

    // Whatever changed in a line is of the link's characters (a separator inside a value
    // shows as a line with more fields than it had).
    void checkCharacters(const QString &now, const QString &before)
    {
        // A line holding " grid " is judged by the grid rule of clean.
        const bool grid = now.contains(QLatin1String(" grid "));
        const QStringList fields = now.split(QLatin1Char('\t'));
        const QStringList old = before.split(QLatin1Char('\t'));
        // A new field count means a separator got into a value; there is nothing to compare when
        // no earlier line exists.
        if (!before.isEmpty() && fields.size() != old.size())
            finding("a stored value holds a separator", now);
        for (qsizetype k = 0; k < fields.size(); ++k) {
            // Only fields that differ from the earlier line are checked; past its end old.value(k)
            // is empty, so new fields always count as changed.
            if (fields.at(k) != old.value(k) && !clean(fields.at(k), family, grid))
                finding("a stored value holds characters outside the link's set", now);
        }
    }

    void check()
    {
        // Prefixes has no connected models, so it is checked after every input.
        if (family != Family::Prefixes && !changed)
            return;
        changed = false;
        // What is held is what a restart shows: the records that changed as a load makes
        // them from their rows, the other families loaded again whole.
        if (byRecord(family)) {
            QList<int> rows;
            // After a structural signal every record is checked, not just those recordChanged
            // named.
            if (allDirty) {
                for (int r = 0; r < recordCount(family); ++r)
                    rows.append(r);
            } else {
                rows = records.values();
            }
            records.clear();
            for (int r : std::as_const(rows)) {
                // An index from recordChanged outside the record range is skipped.
                if (r < 0 || r >= recordCount(family))
                    continue;
                const QString now = live.recordLine(family, r);
                // Characters are checked only when the record line changed; the reload comparison
                // runs for every listed record.
                if (now != lastRecord.at(r))
                    checkCharacters(now, lastRecord.at(r));
                const QString reloaded = live.loadedRecordLine(family, r);
                if (now != reloaded)
                    finding("the family holds a value that a reload reads differently",
                            QStringLiteral("held:     %1\nreloaded: %2").arg(now, reloaded));
                // The checked line becomes the baseline for the next input.
                lastRecord[r] = now;
            }
            dirty.clear();
            allDirty = false;
            return;
        }
        dirty.clear();
        allDirty = false;
        // fresh is loaded again from the tables on each check, so it shows what a restart would.
        if (!reload(fresh, family))
            finding("the tables could not be loaded again", QString());
        const QStringList now = live.snapshot(family, false);
        // An unchanged Prefixes snapshot needs no comparison with the reload.
        if (now == last && family == Family::Prefixes)
            return;
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (i >= last.size() || now.at(i) != last.at(i))
                checkCharacters(now.at(i), last.value(i));
        }
        const QStringList reloaded = fresh.snapshot(family, false);
        // Walking the longer list makes an extra or missing line a mismatch against an empty
        // value.
        for (qsizetype i = 0; i < qMax(now.size(), reloaded.size()); ++i) {
            if (now.value(i) != reloaded.value(i))
                finding("the family holds a value that a reload reads differently",
                        QStringLiteral("held:     %1\nreloaded: %2").arg(now.value(i), reloaded.value(i)));
        }
        last = now;
    }

    void housekeeping()
    {
        // runs counts every input; only the tariff family is ever trimmed.
        if (++runs % HousekeepingEvery != 0 || family != Family::Tariffs)
            return;
        // Every new prefix the exchange reports is a new row: keep the table small, so that
        // a long run stays quick.
        QSqlQuery q(Db::switchDb());
        if (q.exec(QStringLiteral("SELECT count(*) FROM PabxFee")) && q.next() && q.value(0).toInt() > MaxTariffRows) {
            // Rows with these six head strings stay; the live family is then loaded again and its
            // baseline reset, so the deletion is not checked as a change.
            q.exec(QStringLiteral("DELETE FROM PabxFee WHERE HeadStr NOT IN ('00', '0', 'A', 'B', 'C', 'D')"));
            live.tariffs.load();
            changed = false;
            last = live.snapshot(family, false);
        }
    }

    Family family;
    QList<int> codes;
    FamilyRig rig;
    FamilySet live;
    FamilySet fresh;
    QStringList last;         // the snapshot of the families not kept by record
    QStringList lastRecord;   // the record lines of the others
    QSet<int> dirty;          // grid rows changed since the last check
    QSet<int> records;        // records changed since the last check (extensions, accounts, trunks)
    // Set by a structural signal; makes the next check cover every record.
    bool allDirty = false;
    bool changed = false;
    quint64 runs = 0;
};

} // namespace

int run(Family family, const uint8_t *data, size_t size)
{
    // Static because QCoreApplication keeps using argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "fuzz_decode";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    (void)previous;
    // Built on the first call with that call's family; later calls reuse it whatever family they
    // pass.
    static Harness harness(family);

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> pieces = input.split('\n');
    for (qsizetype i = 0; i < pieces.size() && i < MaxLines; ++i)
        harness.receive(pieces.at(i));
    // One check per input, after all its lines have been decoded.
    harness.check();
    harness.housekeeping();
    return 0;
}

} // namespace FamilyFuzz
