// first_row_bench: how long the library takes from opening a folder to its
// first analysed row, in a fresh process with an empty analysis cache.
//
//   first_row_bench [--serial] FOLDER
//
// Points the data, config and cache folders at a new temporary place (so no
// photo comes from the cache), opens FOLDER through LibraryModel and prints,
// in milliseconds from the call to openFolder: the rows in place, the first
// analysed row, and the end of the face pass. Run it once per figure (the
// point is the cold process: model files not yet read). --serial: the models
// are not built ahead, each is built when a photo first needs it (for A B runs).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "analysis/photo_analyzer.h"
#include "bench_text.h"
#include "library/library_model.h"
#include "library/pipeline_steps.h"
#include "model_test_access.h"
#include "vision_threads.h"

int main(int argc, char** argv) {
    const bool serial = argc == 3 && std::strcmp(argv[1], "--serial") == 0;
    if (argc != 2 && !serial) {
        std::fprintf(stderr, "usage: first_row_bench [--serial] FOLDER\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantelio-first-row-XXXXXX"));
    if (!home.isValid()) return 1;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)).constData(),
                 1);
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries();
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[argc - 1])).absoluteFilePath();

    LibraryModel model;
    if (serial) {
        PipelineSteps steps = PipelineSteps::standard();
        steps.modelPreparations = nullptr;
        LibraryModelTestAccess::setSteps(model, std::move(steps));
    }
    QEventLoop loop;
    QElapsedTimer clock;
    std::optional<qint64> rows, first, stage1;
    QObject::connect(&model, &LibraryModel::isSessionRestoredChanged, &model, [&] {
        if (!rows && model.isSessionRestored() && !model.items().empty()) rows = clock.elapsed();
    });
    QObject::connect(&model, &LibraryModel::processedCountChanged, &model, [&] {
        if (!first && model.processedCount() > 0) first = clock.elapsed();
    });
    QObject::connect(&model, &LibraryModel::analysisStageChanged, &model, [&] {
        if (first && !stage1 && model.analysisStage() != AnalysisStage::faces) {
            stage1 = clock.elapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    clock.start();
    model.openFolder(QUrl::fromLocalFile(folder));
    loop.exec();
    const auto ms = [](const std::optional<qint64>& v) { return v ? fixed(double(*v), 0) : QByteArray("-"); };
    std::printf("photos %s, rows %s ms, first analysed row %s ms, face pass %s ms\n",
                fixed(double(model.items().size()), 0).constData(), ms(rows).constData(),
                ms(first).constData(), ms(stage1).constData());
    model.shutdown();
    return first ? 0 : 1;
}
