// A process that runs the archive of a program folder as the program does (the Bill.db
// writer on its thread, the archive's chunks as its jobs), so that a test can kill it at
// a moment of its choosing:
//
//   store_archive_child HOME CUTOFF [DIE-AT-CHUNK]
//
// Prints "chunk N" after every chunk committed and "done" at the end. With DIE-AT-CHUNK the
// process kills itself (SIGKILL) between the archive's commit and Bill.db's in that chunk
// (counting the chunks that move records).

#include "billing/BillWriter.h"
#include "core/ProgramPaths.h"
#include "store/BillArchiver.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: store_archive_child HOME CUTOFF [DIE-AT-CHUNK]\n");
        return 2;
    }
    const ProgramPaths paths = ProgramPaths::resolve(args.at(1));
    const int dieAt = args.size() > 3 ? args.at(3).toInt() : 0;
    BillWriter writer;
    QString error;
    if (!writer.start(paths.billDb(), paths.switchDb(), BillWriter::Threading::OwnThread, &error)) {
        std::fprintf(stderr, "writer: %s\n", qPrintable(error));
        return 3;
    }
    BillArchiver archiver(&writer, paths);
    if (dieAt > 0) {
        // Counted over the chunks that move records (a chunk at a year's boundary may only
        // confirm the last one or make the next year's file).
        // (The function is copied into every chunk's plan: the count lives outside it.)
        auto moving = std::make_shared<std::atomic_int>(0);
        archiver.setBetweenCommits([dieAt, moving](int) {
            if (++*moving == dieAt)
                std::raise(SIGKILL);
        });
    }
    int chunks = 0;
    QObject::connect(&archiver, &BillArchiver::chunkDone, &app, [&chunks](int moved, qint64) {
        std::printf("chunk %d %d\n", ++chunks, moved);
        std::fflush(stdout);
    });
    QObject::connect(&archiver, &BillArchiver::runFinished, &app, [&](bool ok) {
        std::printf(ok ? "done\n" : "failed %s\n", qPrintable(archiver.lastRun().error));
        std::fflush(stdout);
        app.exit(ok ? 0 : 1);
    });
    if (!archiver.start(args.at(2)))
        return 4;
    const int rc = app.exec();
    writer.stop();
    return rc;
}
