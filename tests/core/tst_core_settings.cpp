// Kelvan.ini and the notice board: defaults for what is missing or wrong, saves that are
// never half written, notices in the order the operator should see them.

#include "core/KelvanSettings.h"
#include "core/NoticeBoard.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Checks KelvanSettings and NoticeBoard, each test on its own file in a fresh QTemporaryDir so
// nothing carries over between tests. Reads go back to the caller's default whenever the file,
// section or key is missing, the stored text is not a whole number, or it falls outside the given
// range. Saves replace or remove keys of one section and leave the rest of the file alone, and a
// forked child killed with SIGKILL during its saves shows that the file on disk is never a mix of
// two saves. The board keeps one notice per key, sorted by rank, and emits changed only when
// something really changes.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingFileGivesDefaults();
    void badValuesFallBack_data();
    void badValuesFallBack();
    void saveKeepsOtherKeysAndSections();
    void unreadableFileGivesDefaults();
    void killedMidSaveLeavesOldOrNewFile();
    void noticesRankedAndReplaced();
};

void TestSettings::missingFileGivesDefaults()
{
    // No file is ever written in this folder, so each read below must come from the default passed
    // in.
    QTemporaryDir dir;
    KelvanSettings s(dir.filePath(QStringLiteral("Kelvan.ini")));
    QVERIFY(!s.hasSection(QStringLiteral("Backup")));
    QCOMPARE(s.integer(QStringLiteral("Backup"), QStringLiteral("Keep"), 14, 1, 1000), 14);
    QCOMPARE(s.text(QStringLiteral("Rooms"), QStringLiteral("Title"), QStringLiteral("x")), QStringLiteral("x"));
    // flag gives back its default of true for a key that is absent.
    QVERIFY(s.flag(QStringLiteral("Web"), QStringLiteral("AllowPlainHttp"), true));
    QVERIFY(!QFile::exists(s.filePath())); // reading never makes the file
}

void TestSettings::badValuesFallBack_data()
{
    // integer() is called with default 5 and range 1..20. The bound 1 itself is accepted, 0 and 25
    // fall outside and give 5, a word or a fraction gives 5, and surrounding spaces are trimmed,
    // so " 3 " reads as 3.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("in range") << "7" << 7;
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("below range") << "0" << 5;
    QTest::newRow("above range") << "25" << 5;
    QTest::newRow("not a number") << "seven" << 5;
    QTest::newRow("fraction") << "2.5" << 5;
    QTest::newRow("with spaces") << " 3 " << 3;
}

void TestSettings::badValuesFallBack()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kelvan.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is written raw rather than through KelvanSettings, so integer() sees the value
    // exactly as a hand edit would leave it.
    f.write("[Exchange]\nAnswerSeconds=" + stored.toUtf8() + "\n");
    f.close();
    KelvanSettings s(path);
    QCOMPARE(s.integer(QStringLiteral("Exchange"), QStringLiteral("AnswerSeconds"), 5, 1, 20), expected);
}

void TestSettings::saveKeepsOtherKeysAndSections()
{
    QTemporaryDir dir;
    KelvanSettings s(dir.filePath(QStringLiteral("Kelvan.ini")));
    QString error;
    QVERIFY2(s.save(QStringLiteral("Rooms"), {{QStringLiteral("Title"), QStringLiteral("望海大酒店, 前台")},
                                              {QStringLiteral("Tax"), 6}},
                    &error),
             qPrintable(error));
    QVERIFY(s.save(QStringLiteral("Backup"), {{QStringLiteral("Keep"), 3}}));
    // Saving a null QVariant removes the key. Afterwards Rooms lists only Title, and number()
    // falls back to its default 0.0.
    QVERIFY(s.save(QStringLiteral("Rooms"), {{QStringLiteral("Tax"), QVariant()}}));

    // Another instance on the same file sees the saves; text with commas and Chinese stays whole.
    const KelvanSettings other(s.filePath());
    QCOMPARE(other.text(QStringLiteral("Rooms"), QStringLiteral("Title")), QStringLiteral("望海大酒店, 前台"));
    QCOMPARE(other.number(QStringLiteral("Rooms"), QStringLiteral("Tax"), 0.0, 0.0, 100.0), 0.0);
    QCOMPARE(other.integer(QStringLiteral("Backup"), QStringLiteral("Keep"), 14, 1, 100), 3);
    QVERIFY(other.keys(QStringLiteral("Rooms")) == QStringList{QStringLiteral("Title")});

    QFile f(s.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("望海大酒店")); // UTF-8 as written, readable by hand

    // other was built before this removal and still no longer sees the section, so its reads do
    // not depend on what the file held when it was constructed.
    QVERIFY(s.removeSection(QStringLiteral("Backup")));
    QVERIFY(!other.hasSection(QStringLiteral("Backup")));
}

void TestSettings::unreadableFileGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kelvan.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Kelvan.ini"))); // a folder where the file should be
    KelvanSettings s(path);
    QCOMPARE(s.integer(QStringLiteral("Backup"), QStringLiteral("Keep"), 14, 1, 100), 14);
    QString error;
    // Reads still give the default above, but a save to a path held by a folder fails and says why
    // in error.
    QVERIFY(!s.save(QStringLiteral("Backup"), {{QStringLiteral("Keep"), 3}}, &error));
    QVERIFY(!error.isEmpty());
}

void TestSettings::killedMidSaveLeavesOldOrNewFile()
{
    // A child process saves generation after generation of a large section; it is killed at
    // a random moment. Whatever is on disk then must be one whole generation.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kelvan.ini"));
    // Each value is at least 202 characters ("g-" plus 200 x), so every save writes over 400 × 202
    // = 80,800 bytes. That is large enough for the kill to land in the middle of a write.
    constexpr int Keys = 400;
    const QString padding(200, QLatin1Char('x'));
    const auto generation = [&](int g) {
        QVariantMap values;
        for (int k = 0; k < Keys; ++k)
            values.insert(QStringLiteral("k%1").arg(k), QStringLiteral("%1-%2").arg(g).arg(padding));
        return values;
    };
    // Generation 0 is on disk before any child starts, so even a kill that comes before the
    // child's first save leaves a whole generation to check.
    QVERIFY(KelvanSettings(path).save(QStringLiteral("Gen"), generation(0)));

    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child saves in an endless loop and never returns into the test framework. Only
        // SIGKILL ends it.
        if (child == 0) {
            KelvanSettings s(path);
            for (int g = 1;; ++g)
                s.save(QStringLiteral("Gen"), generation(g));
        }
        // bounded(80) gives 0 to 79, so the kill comes 20 to 99 ms after the fork.
        QTest::qSleep(20 + int(QRandomGenerator::global()->bounded(80)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        // The file is read with plain QSettings rather than KelvanSettings, so the check does not
        // rely on the class it is testing.
        QSettings read(path, QSettings::IniFormat);
        QCOMPARE(read.status(), QSettings::NoError);
        read.beginGroup(QStringLiteral("Gen"));
        const QStringList keys = read.childKeys();
        // All 400 keys must be there and equal to k0. A file holding two generations would show
        // keys with different generation prefixes, and a cut-off value would fail the padding
        // check.
        QCOMPARE(keys.size(), Keys);
        const QString first = read.value(QStringLiteral("k0")).toString();
        QVERIFY(first.endsWith(padding));
        for (const QString &k : keys)
            QCOMPARE(read.value(k).toString(), first);
    }
}

void TestSettings::noticesRankedAndReplaced()
{
    NoticeBoard board;
    QSignalSpy changed(&board, &NoticeBoard::changed);
    board.post(QStringLiteral("disk"), NoticeBoard::DiskRank, NoticeBoard::Level::Warning, QStringLiteral("磁盘空间不足"));
    board.post(QStringLiteral("store"), NoticeBoard::StoreRank, NoticeBoard::Level::Critical, QStringLiteral("话单保存失败"));
    board.post(QStringLiteral("backup"), NoticeBoard::BackupRank, NoticeBoard::Level::Warning, QStringLiteral("备份失败"));
    // Each new key emits changed exactly once.
    QCOMPARE(changed.count(), 3);
    QStringList order;
    for (const auto &n : board.notices())
        order << n.key;
    // The notices were posted as disk, store, backup but come back as store, backup, disk. Backup
    // and disk share the Warning level, so the board sorts by rank and not by level or posting
    // order.
    QCOMPARE(order, (QStringList{QStringLiteral("store"), QStringLiteral("backup"), QStringLiteral("disk")}));
    QCOMPARE(board.top()->key, QStringLiteral("store"));

    // The same notice again changes nothing and keeps its time; a new text replaces it.
    const QDateTime since = board.notice(QStringLiteral("backup"))->since;
    board.post(QStringLiteral("backup"), NoticeBoard::BackupRank, NoticeBoard::Level::Warning, QStringLiteral("备份失败"));
    // Posting an identical notice again emits nothing.
    QCOMPARE(changed.count(), 3);
    board.post(QStringLiteral("backup"), NoticeBoard::BackupRank, NoticeBoard::Level::Warning, QStringLiteral("备份失败 (2)"));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(board.notice(QStringLiteral("backup"))->text, QStringLiteral("备份失败 (2)"));
    // New text replaces the notice but keeps the time it first appeared.
    QCOMPARE(board.notice(QStringLiteral("backup"))->since, since);

    board.withdraw(QStringLiteral("store"));
    // Withdrawing a key that is already gone emits nothing, so the count rises only to 5.
    board.withdraw(QStringLiteral("store"));
    QCOMPARE(changed.count(), 5);
    QCOMPARE(board.top()->key, QStringLiteral("backup"));
    QCOMPARE(board.count(), 2);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_core_settings.moc"
