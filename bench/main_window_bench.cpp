// The main thread's work after one mark on a folder of 5,000 photos with the
// whole main window listening: the mark routine, then every refresh it
// triggers (progress and notice strips, sidebar counts, toolbar, detail area)
// and the menu bar's coalesced refresh, with the layout that follows.
// "with the workspace" adds the photo workspace as the application installs
// it, showing the marked photo in the loupe layout: a burst of six with the
// verdict panel, its group strip and the open analysis details.
// "mark only" is the mark routine without a window, for comparison.
//
//   QT_QPA_PLATFORM=offscreen build/dev/bench/main_window_bench
//
// Instruction counts of one mark, repeatable on a busy machine:
//   QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect='*markOnce*' build/dev/bench/main_window_bench
//     --benchmark_filter=BM_MarkWithTheWorkspace
// (one command line)
// then divide the total by the calls of markOnce (callgrind_annotate --inclusive=yes).

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/app_updater.h"
#include "app/menu_bar.h"
#include "commands/library_commands.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "platform/update/update_settings_store.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/preferences.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/main_window/detail_workspace.h"
#include "ui/main_window/main_window.h"

namespace {

constexpr int kPhotos = 5000;

// One mark and everything it sets off on the main thread. Kept out of line so
// that callgrind can count it alone.
[[gnu::noinline]] void markOnce(LibraryModel& model, const QUuid& id) {
    model.togglePick({id});
    QApplication::processEvents();
}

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

// The photo marked in every iteration: the middle one, the key photo of a
// burst of six.
constexpr int kMarked = kPhotos / 2;

std::vector<PhotoGroup> burstAroundTheMarked(std::vector<PhotoItem>& rows) {
    PhotoGroup burst;
    burst.id = QUuid::createUuid();
    for (int i = kMarked - 2; i < kMarked + 4; ++i) {
        rows[i].groupID = burst.id;
        rows[i].groupKind = PhotoGroupKind::burst;
        burst.photoIDs.push_back(rows[i].id);
    }
    burst.keyPhotoID = rows[kMarked].id;
    rows[kMarked].isKeyPhoto = true;
    return {burst};
}

void markWithTheWindow(benchmark::State& state, bool withWorkspace) {
    LibraryModel model;
    std::vector<PhotoItem> rows = folderOf(kPhotos);
    const std::vector<PhotoGroup> groups = burstAroundTheMarked(rows);
    LibraryModelTestAccess::setItems(model, rows);
    LibraryModelTestAccess::setGroups(model, groups);
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);
    NoUpdateSettings updateSettings;
    AppUpdater updater({}, &updateSettings);
    PreviewCache previews;
    ThumbnailCache thumbnails;
    ThumbnailSource thumbnailSource(thumbnails);
    PersonAvatars avatars(model, thumbnails);
    const QUuid id = model.items()[kMarked].id;
    {
        MainWindow window(model, commands, withWorkspace ? &avatars : nullptr, {});
        if (withWorkspace) {
            Preferences::shared().setVerdictShowsDetails(true);
            const WorkspaceServices services{model,      commands,        desktop, previews,
                                             thumbnails, thumbnailSource, avatars};
            window.content()->setWorkspace(new DetailWorkspace(services));
            model.setSelection(id);
        }
        MenuBar menus(*window.menuBar(), model, commands, desktop, updater, {});
        window.resize(1280, 860);
        window.show();
        QApplication::processEvents();
        // The first marks draw both states once (glyph, style and image
        // caches); the figures are of the marks that follow.
        for (int i = 0; i < 6; ++i) {
            model.togglePick({id});
            QApplication::processEvents();
        }
        for (auto _ : state) markOnce(model, id);
    }
    thumbnailSource.shutdown();
    avatars.shutdown();
    previews.shutdown();
    LibraryModelTestAccess::cancelPendingSave(model);
    commands.shutdown();
    model.shutdown();
}

void BM_MarkWithTheWindow(benchmark::State& state) {
    markWithTheWindow(state, false);
}
BENCHMARK(BM_MarkWithTheWindow)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MarkWithTheWorkspace(benchmark::State& state) {
    markWithTheWindow(state, true);
}
BENCHMARK(BM_MarkWithTheWorkspace)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MarkOnly(benchmark::State& state) {
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, folderOf(kPhotos));
    const QUuid id = model.items()[kPhotos / 2].id;
    for (auto _ : state) markOnce(model, id);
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
