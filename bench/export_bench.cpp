// export_bench: an export by copy against a plain `cp` of the same files.
//
//   export_bench [--photos N] [--jpeg-kib K] [--raw-kib R] [--runs N] [--dir PATH]
//
// Generates N photos of K KiB, each with a RAW companion of R KiB, in a
// temporary folder (under PATH when given, to measure another disk), then,
// in turn, `cp` of every file into a fresh folder and the export command
// (copy with RAW companions) into another, on the same disk, several times.
// Prints the fastest run of each, the export's speed as a share of `cp`'s, and
// the longest time the main thread's event loop went without running a 5 ms
// timer during the exports (how long the interface could have been blocked).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include "bench_text.h"

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"

namespace {

int intFlag(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

void writeRandom(const QString& path, qint64 bytes, std::mt19937_64& rng) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0;) {
        for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(block.data() + i, &v, 8);
        }
        const qint64 n = std::min<qint64>(left, block.size());
        file.write(block.constData(), n);
        left -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = intFlag(args, QStringLiteral("--photos"), 1000);
    const int jpegKiB = intFlag(args, QStringLiteral("--jpeg-kib"), 1024);
    const int rawKiB = intFlag(args, QStringLiteral("--raw-kib"), 2048);
    const int runs = intFlag(args, QStringLiteral("--runs"), 3);
    const qsizetype dirAt = args.indexOf(QStringLiteral("--dir"));
    const QString base = dirAt >= 0 && dirAt + 1 < args.size() ? args[dirAt + 1] : QDir::tempPath();

    QTemporaryDir root(base + QStringLiteral("/vantelio-export-bench-XXXXXX"));
    const QString src = root.filePath(QStringLiteral("src"));
    QDir().mkpath(src);
    std::mt19937_64 rng(42);
    std::vector<PhotoItem> items;
    for (int i = 0; i < photos; ++i) {
        const QString name = QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
        writeRandom(src + QLatin1Char('/') + name + QStringLiteral(".JPG"), qint64(jpegKiB) * 1024, rng);
        writeRandom(src + QLatin1Char('/') + name + QStringLiteral(".CR3"), qint64(rawKiB) * 1024, rng);
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(src + QLatin1Char('/') + name + QStringLiteral(".JPG"));
        p.isAnalyzing = false;
        p.isPicked = true;
        items.push_back(p);
    }
    const double megabytes = double(photos) * (jpegKiB + rawKiB) / 1024.0;
    std::printf("%d photos with RAW companions, %s MB, on %s\n", photos, fixed(megabytes, 0).constData(),
                qPrintable(base));

    LibraryModel model;
    LibraryModelTestAccess::setItems(model, items);
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);

    double bestCp = 1e30, bestExport = 1e30;
    // Gaps between the runs of a 5 ms timer on the main thread: while `cp` runs
    // in another process (what the machine alone does to the main thread) and
    // while the export runs on the worker thread.
    std::vector<qint64> cpTicks, exportTicks;
    const auto measured = [](std::vector<qint64>& ticks, const std::function<void()>& start,
                             const std::function<bool()>& running) {
        QElapsedTimer gap;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { ticks.push_back(gap.restart()); });
        QElapsedTimer clock;
        clock.start();
        gap.start();
        tick.start();
        start();
        while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        tick.stop();
        return clock.nsecsElapsed() / 1e9;
    };
    // Each step starts after `sync`, so that neither pays for the other's dirty
    // pages; the order alternates between runs.
    const auto settle = [] { QProcess::execute(QStringLiteral("sync"), {}); };
    const auto runCp = [&](int run) {
        const QString cpTarget = root.filePath(QStringLiteral("cp%1").arg(run));
        QDir().mkpath(cpTarget);
        settle();
        QProcess cp;
        bestCp = std::min(bestCp, measured(
                                      cpTicks,
                                      [&] {
                                          cp.start(QStringLiteral("/bin/sh"),
                                                   {QStringLiteral("-c"),
                                                    QStringLiteral("cp \"$0\"/* \"$1\"/"), src, cpTarget});
                                      },
                                      [&] { return cp.state() != QProcess::NotRunning; }));
        if (cp.exitCode() != 0) std::fprintf(stderr, "cp failed\n");
        QDir(cpTarget).removeRecursively();
    };
    const auto runExport = [&](int run) {
        const QString target = root.filePath(QStringLiteral("export%1").arg(run));
        QDir().mkpath(target);
        settle();
        bestExport = std::min(bestExport, measured(
                                              exportTicks,
                                              [&] {
                                                  commands.exports().exportMarked(
                                                      model.items(), target, ExportMode::copy, true, false);
                                              },
                                              [&] { return model.isExporting(); }));
        const qsizetype written = QDir(target).entryList(QDir::Files).size();
        if (written != qsizetype(photos) * 2)
            std::fprintf(stderr, "export wrote %lld files, expected %d\n", static_cast<long long>(written),
                         photos * 2);
        QDir(target).removeRecursively();
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            runCp(run);
            runExport(run);
        } else {
            runExport(run);
            runCp(run);
        }
    }
    std::printf("cp      %s s (%s MB/s)\n", fixed(bestCp, 2).constData(),
                fixed(megabytes / bestCp, 0).constData());
    std::printf("export  %s s (%s MB/s)\n", fixed(bestExport, 2).constData(),
                fixed(megabytes / bestExport, 0).constData());
    std::printf("export speed / cp speed: %s %%\n", fixed(100.0 * bestCp / bestExport, 0).constData());
    const auto report = [](const char* what, std::vector<qint64> ticks) {
        std::sort(ticks.begin(), ticks.end());
        const auto over = std::count_if(ticks.begin(), ticks.end(), [](qint64 ms) { return ms > 50; });
        std::printf(
            "main-thread timer gaps during %s: longest %lld ms, 99th percentile %lld ms, %lld of %zu "
            "over 50 ms\n",
            what, static_cast<long long>(ticks.empty() ? 0 : ticks.back()),
            static_cast<long long>(ticks.empty() ? 0 : ticks[ticks.size() * 99 / 100]),
            static_cast<long long>(over), ticks.size());
    };
    report("cp (machine baseline)", cpTicks);
    report("the exports", exportTicks);
    return 0;
}
