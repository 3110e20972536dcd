// Cost of one mark on the main thread in a 5,000-photo folder: the mark
// routine, the counts and the visible list the views read afterwards.

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <vector>

#include "library/library_model.h"

// Puts the model into the state of a folder whose saved marks were applied, so
// that every mark also collects the marks for the debounced session save.
struct LibraryModelTestAccess {
    static void restoreSession(LibraryModel& model, const QString& folder) {
        model.setSessionFolder(QUrl::fromLocalFile(folder));
        model.setIsSessionRestored(true);
    }
    static void cancelPendingSave(LibraryModel& model) { model.cancelPendingSave(); }
};

namespace {

constexpr int kPhotos = 5000;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "marking_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Rows shaped like an analysed wedding folder: two faces with two eyes each,
// a person or two, bursts of five every 20 photos and a duplicate pair every 50.
std::vector<PhotoItem> folderRows(std::vector<PhotoGroup>& groups) {
    std::vector<PhotoItem> rows;
    rows.reserve(kPhotos);
    const QDateTime start(QDate(2024, 6, 1), QTime(15, 0));
    const QUuid ana = QUuid::createUuid();
    for (int i = 0; i < kPhotos; ++i) {
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        p.capturedAt = start.addSecs(i);
        p.isAnalyzing = false;
        ImageAnalysis analysis;
        analysis.id = p.id;
        analysis.url = p.url;
        for (int f = 0; f < 2; ++f) {
            FaceMeasurement face;
            face.id = QUuid::createUuid();
            face.eyes = {EyeMeasurement{QUuid::createUuid(), EyeSide::left, 0.3, true, {}, {}},
                         EyeMeasurement{QUuid::createUuid(), EyeSide::right, 0.3, true, {}, {}}};
            analysis.faces.push_back(face);
        }
        p.analysis = analysis;
        p.combinedScore = (i % 97) / 97.0;
        p.hasClosedEyes = i % 7 == 0;
        p.isTooDark = i % 11 == 0;
        p.expression = i % 5 == 0 ? PhotoExpression::mixed : PhotoExpression::smiling;
        p.personIDs = {ana};
        p.rating = i % 13 == 0 ? 3 : 0;
        rows.push_back(std::move(p));
    }
    for (int i = 0; i + 5 <= kPhotos; i += 20) {
        PhotoGroup g{QUuid::createUuid(), PhotoGroupKind::burst, {}, {}};
        for (int k = 0; k < 5; ++k) {
            PhotoItem& p = rows[static_cast<std::size_t>(i + k)];
            p.groupID = g.id;
            p.groupKind = g.kind;
            p.isKeyPhoto = k == 2;
            g.photoIDs.push_back(p.id);
        }
        groups.push_back(g);
    }
    return rows;
}

// Marks one photo (a different one each time), then reads the counts and the
// visible list, as the sidebar and the filmstrip or grid do after a mark.
void markOnePhoto(benchmark::State& state, DetailMode mode, PhotoFilter filter, bool restored = false) {
    app();
    std::vector<PhotoGroup> groups;
    LibraryModel model;
    model.setItems(folderRows(groups));
    QTemporaryDir folder;
    if (restored) LibraryModelTestAccess::restoreSession(model, folder.path());
    model.setViewMode(mode);
    model.setFilter(filter);
    (void)model.filterCounts();
    std::vector<QUuid> ids;
    for (const PhotoItem& p : model.items()) ids.push_back(p.id);
    std::size_t next = 0;
    for (auto _ : state) {
        model.togglePick({ids[next]});
        next = (next + 37) % ids.size();
        benchmark::DoNotOptimize(model.filterCounts());
        benchmark::DoNotOptimize(model.visibleItems());
    }
    LibraryModelTestAccess::cancelPendingSave(model);
}

void BM_MarkLoupeAll(benchmark::State& state) {
    markOnePhoto(state, DetailMode::loupe, PhotoFilter::all);
}
void BM_MarkGridAll(benchmark::State& state) {
    markOnePhoto(state, DetailMode::grid, PhotoFilter::all);
}
void BM_MarkLoupeUnmarked(benchmark::State& state) {
    markOnePhoto(state, DetailMode::loupe, PhotoFilter::unmarked);
}
// With a restored session: the mark also collects every photo's marks for the save.
void BM_MarkLoupeAllWithSession(benchmark::State& state) {
    markOnePhoto(state, DetailMode::loupe, PhotoFilter::all, true);
}

// Reference: the mark alone, and a full recount.
void BM_MarkOnly(benchmark::State& state) {
    app();
    std::vector<PhotoGroup> groups;
    LibraryModel model;
    model.setItems(folderRows(groups));
    (void)model.filterCounts();
    std::vector<QUuid> ids;
    for (const PhotoItem& p : model.items()) ids.push_back(p.id);
    std::size_t next = 0;
    for (auto _ : state) {
        model.togglePick({ids[next]});
        next = (next + 37) % ids.size();
        benchmark::DoNotOptimize(model.filterCounts());
    }
}

void BM_VisibleListOnly(benchmark::State& state) {
    app();
    std::vector<PhotoGroup> groups;
    LibraryModel model;
    model.setItems(folderRows(groups));
    for (auto _ : state) benchmark::DoNotOptimize(model.visibleItems());
}

void BM_FullRecount(benchmark::State& state) {
    std::vector<PhotoGroup> groups;
    const std::vector<PhotoItem> rows = folderRows(groups);
    for (auto _ : state) benchmark::DoNotOptimize(FilterCounts::of(rows));
}

}  // namespace

BENCHMARK(BM_MarkLoupeAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkGridAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkLoupeUnmarked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkLoupeAllWithSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleListOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecount)->Unit(benchmark::kMicrosecond);
