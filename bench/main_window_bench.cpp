// The main thread's work after one mark on a folder of 5,000 photos with the
// whole main window listening: the mark routine, then every refresh it
// triggers (progress and notice strips, sidebar counts, toolbar, detail area)
// and the menu bar's coalesced refresh, with the layout that follows.
// "mark only" is the mark routine without a window, for comparison.
//
//   QT_QPA_PLATFORM=offscreen build/dev/bench/main_window_bench

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/app_updater.h"
#include "app/menu_bar.h"
#include "library/model_test_access.h"
#include "commands/library_commands.h"
#include "platform/desktop/fake_desktop.h"
#include "platform/update/update_settings_store.h"
#include "ui/kit/theme.h"
#include "ui/main_window/main_window.h"

namespace {

constexpr int kPhotos = 5000;

std::vector<PhotoItem> folderOf(int n) {
    std::vector<PhotoItem> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(
            QStringLiteral("/fotos/Casamento/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        p.capturedAt = QDateTime(QDate(2024, 5, 12), QTime(10, 0)).addSecs(i);
        p.isAnalyzing = false;
        p.analysis = ImageAnalysis{};
        p.combinedScore = (i % 100) / 100.0;
        p.hasClosedEyes = i % 17 == 0;
        p.isOutOfFocus = i % 23 == 0;
        p.isPicked = i % 9 == 0;
        p.isRejected = i % 13 == 0 && !p.isPicked;
        p.rating = i % 31 == 0 ? 3 : 0;
        rows.push_back(p);
    }
    return rows;
}

struct NoUpdateSettings : UpdateSettingsStore {
    bool checksAutomatically() const override { return false; }
    void setChecksAutomatically(bool) override {}
    std::optional<QDateTime> lastCheckDate() const override { return std::nullopt; }
    void setLastCheckDate(const QDateTime&) override {}
};

void BM_MarkWithTheWindow(benchmark::State& state) {
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, folderOf(kPhotos));
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);
    NoUpdateSettings updateSettings;
    AppUpdater updater({}, &updateSettings);
    {
        MainWindow window(model, commands, nullptr, {});
        MenuBar menus(*window.menuBar(), model, commands, desktop, updater, {});
        window.resize(1280, 860);
        window.show();
        QApplication::processEvents();
        const QUuid id = model.items()[kPhotos / 2].id;
        for (auto _ : state) {
            model.togglePick({id});
            QApplication::processEvents();
        }
    }
    LibraryModelTestAccess::cancelPendingSave(model);
    commands.shutdown();
    model.shutdown();
}
BENCHMARK(BM_MarkWithTheWindow)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MarkOnly(benchmark::State& state) {
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, folderOf(kPhotos));
    const QUuid id = model.items()[kPhotos / 2].id;
    for (auto _ : state) {
        model.togglePick({id});
        QApplication::processEvents();
    }
    LibraryModelTestAccess::cancelPendingSave(model);
    model.shutdown();
}
BENCHMARK(BM_MarkOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
