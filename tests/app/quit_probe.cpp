// quit_probe FOLDER DELAY_MS: starts the application as the desktop does,
// opens FOLDER, picks the first photo as soon as its rows are in place and
// quits DELAY_MS after the open, whatever the analysis is doing by then.
// With "signal" for DELAY_MS it does not quit by itself: it waits for a
// termination signal.
//
// quit_probe FOLDER DELAY_MS stuck: as above, but every photo's analysis
// never returns (nor stops when cancelled), as a lane held inside a long step
// that writes nothing; the probe prints "stuck" when the first lane is held.
//
// quit_probe FOLDER DELAY_MS stuckfile: as the first form, with a file job of
// the commands that never returns (nor stops when cancelled), as one writing
// to a file system that does not answer; the probe prints "file job" once it
// runs.
//
// Prints "marked <path>" when it picked a photo and "quit <stage>" when the
// application quits, and "exit handlers" when the process ends by returning
// from main (not when it is ended at once); the exit status is the
// application's.

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "analysis/photo_analyzer.h"
#include "app/vantelio_app.h"
#include "commands/library_commands.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/machine_capacity.h"
#include "library/pipeline_steps.h"
#include "model_test_access.h"

struct LibraryCommandsTestAccess {
    static FileWorker& worker(LibraryCommands& commands) { return commands.m_worker; }
};

namespace {

// Blocks the calling thread for the rest of the process.
[[noreturn]] void blockForever() {
    static std::mutex mutex;
    static std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit([] {
        std::printf("exit handlers\n");
        std::fflush(stdout);
    });
    QApplication qtApp(argc, argv);
    // As the application's main() does.
    const int processors = MachineCapacity::usableProcessors();
    PhotoAnalyzer::configureVisionLibraries(
        processors, MachineCapacity::lanes(processors, MachineCapacity::physicalMemory()));
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    const QStringList args = QApplication::arguments();
    const bool stuck = args.size() == 4 && args[3] == QStringLiteral("stuck");
    const bool fileStuck = args.size() == 4 && args[3] == QStringLiteral("stuckfile");
    if (args.size() != 3 && !stuck && !fileStuck) {
        std::fprintf(stderr, "usage: quit_probe FOLDER DELAY_MS [stuck|stuckfile]\n");
        return 2;
    }
    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    const int delay = args[2].toInt();

    int status = 0;
    bool joined = true;
    {
        VantelioApp app;
        app.start();
        LibraryModel& model = app.library();
        if (stuck) {
            PipelineSteps steps = PipelineSteps::standard();
            steps.analyze = [](const PhotoWork&) -> ImageAnalysis {
                static std::once_flag told;
                std::call_once(told, [] {
                    std::printf("stuck\n");
                    std::fflush(stdout);
                });
                blockForever();
            };
            LibraryModelTestAccess::setSteps(model, std::move(steps));
        }
        if (fileStuck) {
            LibraryCommandsTestAccess::worker(app.commands())
                .run(
                    []() -> int {
                        std::printf("file job\n");
                        std::fflush(stdout);
                        blockForever();
                    },
                    [](std::optional<int>) {});
        }
        bool marked = false;
        QObject::connect(&model, &LibraryModel::isSessionRestoredChanged, &model, [&] {
            if (marked || !model.isSessionRestored() || model.items().empty()) return;
            marked = true;
            const PhotoItem& first = model.items().front();
            model.pick({first.id});
            std::printf("marked %s\n", qPrintable(FileUrl::standardizedPath(first.url)));
            std::fflush(stdout);
        });
        QObject::connect(&qtApp, &QCoreApplication::aboutToQuit, &model, [&] {
            std::printf("quit %s\n", qPrintable(rawValue(model.analysisStage())));
            std::fflush(stdout);
        });
        model.openFolder(QUrl::fromLocalFile(folder));
        if (args[2] != QStringLiteral("signal")) QTimer::singleShot(delay, &qtApp, &QCoreApplication::quit);
        status = QApplication::exec();
        app.shutdown();
        joined = app.isJoined();
    }
    if (!joined) VantelioApp::endProcess(status);
    return status;
}
