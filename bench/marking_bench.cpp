// Cost of one mark on the main thread in a 5,000-photo folder: the mark
// routine, the counts and the visible rows the views read afterwards, and of
// one step of the selection (a key press). Also the main thread's share of one
// session save in a 100,000-photo folder.

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <vector>

#include "library/library_model.h"
#include "library/model_test_access.h"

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
    LibraryModelTestAccess::setItems(model, folderRows(groups));
    LibraryModelTestAccess::setGroups(model, groups);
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
        benchmark::DoNotOptimize(model.visibleRows().size());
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
    LibraryModelTestAccess::setItems(model, folderRows(groups));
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

// One key press: a step of the selection over the visible rows, in the loupe
// and in the stacked grid.
void moveOneStep(benchmark::State& state, DetailMode mode) {
    app();
    std::vector<PhotoGroup> groups;
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, folderRows(groups));
    LibraryModelTestAccess::setGroups(model, groups);
    model.setViewMode(mode);
    model.setSelection(model.at(model.visibleRows()[model.visibleRows().size() / 2]).id);
    int step = 1;
    for (auto _ : state) {
        model.moveSelection(step);
        step = -step;
        benchmark::DoNotOptimize(model.nextAfterMark(true));
    }
}
void BM_StepLoupe(benchmark::State& state) {
    moveOneStep(state, DetailMode::loupe);
}
void BM_StepGrid(benchmark::State& state) {
    moveOneStep(state, DetailMode::grid);
}

// Reference: the visible list computed from scratch (a filter change).
void BM_VisibleListRecompute(benchmark::State& state) {
    app();
    std::vector<PhotoGroup> groups;
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, folderRows(groups));
    LibraryModelTestAccess::setGroups(model, groups);
    model.setViewMode(DetailMode::grid);
    bool hide = false;
    for (auto _ : state) {
        hide = !hide;
        model.setGridHidesRejected(hide);
        benchmark::DoNotOptimize(model.visibleRows().size());
    }
}

void BM_FullRecount(benchmark::State& state) {
    std::vector<PhotoGroup> groups;
    const std::vector<PhotoItem> rows = folderRows(groups);
    for (auto _ : state) benchmark::DoNotOptimize(FilterCounts::of(rows));
}

// One save request (the debounced save and flushSession ask the same way) in a
// folder of 100,000 photos in subfolders, one in ten marked: the time the main
// thread spends before the writer's thread takes over. The write itself is
// waited for outside the timing.
void BM_SaveRequest100k(benchmark::State& state) {
    app();
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    const QString folder = home.path() + QStringLiteral("/Casamentos/2024-06-01 Ana e Bruno");
    std::vector<PhotoItem> rows;
    rows.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(
            folder +
            QStringLiteral("/Cerimônia %1/DSC_%2.NEF").arg(i / 1000).arg(i, 7, 10, QLatin1Char('0')));
        p.isAnalyzing = false;
        p.isPicked = i % 10 == 0;
        p.rating = i % 20 == 5 ? 4 : 0;
        rows.push_back(std::move(p));
    }
    LibraryModel model;
    LibraryModelTestAccess::setItems(model, std::move(rows));
    LibraryModelTestAccess::restoreSession(model, folder);
    for (auto _ : state) {
        model.flushSession();
        state.PauseTiming();
        LibraryModelTestAccess::drain(model);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_MarkLoupeAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkGridAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkLoupeUnmarked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkLoupeAllWithSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepLoupe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleListRecompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRequest100k)->Unit(benchmark::kMillisecond);
