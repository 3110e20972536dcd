// The loupe stepping through 24-megapixel JPEGs, as a photographer does:
//   1. the next photo on screen after one step, with the neighbours'
//      previews prefetched while the user looked at the current one
//      (target: within 50 ms);
//   2. 100 photos stepped at the key-repeat rate of a held arrow key,
//      checking at every step and every paint that the loupe never draws
//      another photo's image (target: never).
//
//   loupe_step_bench [--photos N] [--folder DIR] [--runs R]
// The photos are generated once into DIR (default: a folder under the
// system's temporary folder, kept between runs): ten different 6000 × 4000
// JPEGs, each photo a copy of one of them, so neighbours always differ.
// Runs offscreen; prints one line per measure, the minimum over the runs.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/main_window/detail_workspace.h"
#include "ui/workspace/loupe_workspace.h"
#include "ui/workspace/photo_loupe.h"

namespace {

constexpr int kVariants = 10;
constexpr int kRepeatMs = 33;  // a held arrow key repeats about 30 times a second

QColor variantColour(int v) {
    return QColor::fromHsv(v * 36, 190, 170);
}

QString variantPath(const QString& folder, int v) {
    return folder + QStringLiteral("/variant-%1.jpg").arg(v);
}

void ensurePhotos(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int v = 0; v < kVariants; ++v) {
        if (QFile::exists(variantPath(folder, v))) continue;
        QImage image(6000, 4000, QImage::Format_RGB32);
        image.fill(variantColour(v));
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i)  // some detail, so the JPEG is of a photo's size
            painter.fillRect((i * 613 + v * 97) % 5600, (i * 389) % 3600, 400, 300,
                             QColor::fromHsv((v * 36 + i * 7) % 360, 120, 200));
        painter.fillRect(2500, 1500, 1000, 1000, variantColour(v));
        painter.end();
        image.save(variantPath(folder, v), "JPEG", 88);
    }
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) QFile::copy(variantPath(folder, i % kVariants), path);
    }
}

std::vector<PhotoItem> rowsFor(const QString& folder, int count) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < count; ++i) {
        PhotoItem item;
        item.id = QUuid::createUuid();
        item.url =
            QUrl::fromLocalFile(folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        item.isAnalyzing = false;
        item.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(14, 0)).addSecs(i);
        rows.push_back(item);
    }
    return rows;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString ms(double value) {
    return QLocale::c().toString(value, 'f', 1) + QStringLiteral(" ms");
}

// Whether the loupe draws photo `index`'s own image: its preview (by URL) and,
// at the middle of the photo, the colour of its variant (or, before any image
// of it is loaded, the neutral placeholder).
bool drawsOwnPhoto(PhotoLoupe& loupe, const std::vector<PhotoItem>& rows, int index) {
    if (loupe.item().id != rows[index].id) return false;
    if (const auto url = loupe.previewUrl(); url && *url != rows[index].url) return false;
    if (loupe.source() != PhotoLoupe::Source::preview) return true;
    const QImage shot = loupe.grab().toImage();
    const QColor centre = shot.pixelColor(loupe.photoRect().center().toPoint());
    const QColor expected = variantColour(index % kVariants);
    return std::abs(centre.red() - expected.red()) + std::abs(centre.green() - expected.green()) +
               std::abs(centre.blue() - expected.blue()) <
           40;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"photos", "Photos to step through.", "N", "100"});
    parser.addOption({"folder", "Where the generated photos are kept.", "DIR",
                      QDir::tempPath() + QStringLiteral("/vantelio-loupe-bench")});
    parser.addOption({"runs", "Runs of each measure.", "R", "3"});
    parser.process(app);
    const int count = std::max(12, parser.value("photos").toInt());
    const int runs = std::max(1, parser.value("runs").toInt());
    const QString folder = parser.value("folder");

    Theme::apply(app);
    AnalysisStore::apply(AnalysisSettings::defaults());
    say(QStringLiteral("photos: %1 of 6000 × 4000 in %2").arg(count).arg(folder));
    ensurePhotos(folder, count);

    LibraryModel model;
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);
    PreviewCache previews;
    ThumbnailCache thumbnails;
    ThumbnailSource thumbnailSource(thumbnails);
    PersonAvatars avatars(model, thumbnails);
    model.setPreviewPrefetcher([&previews](const std::vector<QUrl>& urls) { previews.prefetch(urls); });
    const WorkspaceServices services{model,      commands,        desktop, previews,
                                     thumbnails, thumbnailSource, avatars};

    std::vector<double> stepBest;
    int staleTotal = 0;
    int stepsChecked = 0;
    double settleBest = 1e9;
    for (int run = 0; run < runs; ++run) {
        previews.memory().clear();
        const std::vector<PhotoItem> rows = rowsFor(folder, count);
        LibraryModelTestAccess::setItems(model, rows);
        model.setSelection(rows[0].id);
        DetailWorkspace area(services);
        area.resize(1440, 900);
        area.show();
        waitFor([&] { return area.loupeWorkspace() != nullptr; }, 5000);
        PhotoLoupe& loupe = *area.loupeWorkspace()->loupe();

        // 1. One step after the user looked at a photo long enough for the prefetch.
        std::vector<double> steps;
        for (int i = 0; i + 1 < std::min(count, 21); ++i) {
            waitFor([&] { return loupe.source() == PhotoLoupe::Source::preview; }, 10000);
            waitFor([&] { return !area.loupeWorkspace()->isPrefetchPending(); }, 2000);
            previews.waitForPrefetches();
            QElapsedTimer clock;
            bool shown = false;
            const auto connection = QObject::connect(&loupe, &PhotoLoupe::imageShown, [&] {
                if (loupe.source() == PhotoLoupe::Source::preview) shown = true;
            });
            clock.start();
            model.moveSelection(1);
            const double selected = clock.nsecsElapsed() / 1e6;
            loupe.repaint();
            if (qEnvironmentVariableIsSet("LOUPE_BENCH_DETAIL"))
                say(QStringLiteral("  select %1, first paint %2")
                        .arg(ms(selected), ms(clock.nsecsElapsed() / 1e6 - selected)));
            waitFor([&] { return shown; }, 10000);
            steps.push_back(clock.nsecsElapsed() / 1e6);
            QObject::disconnect(connection);
            if (!drawsOwnPhoto(loupe, rows, i + 1)) ++staleTotal;
        }
        std::sort(steps.begin(), steps.end());
        stepBest.push_back(steps[steps.size() / 2]);
        say(QStringLiteral("run %1, one step with prefetch: min %2, median %3, max %4 over %5 steps")
                .arg(run + 1)
                .arg(ms(steps.front()), ms(steps[steps.size() / 2]), ms(steps.back()))
                .arg(steps.size()));

        // 2. The arrow key held from the first photo to the last.
        previews.memory().clear();
        model.setSelection(rows[0].id);
        QCoreApplication::processEvents();
        int stale = 0;
        int checks = 0;
        for (int i = 1; i < count; ++i) {
            QElapsedTimer tick;
            tick.start();
            model.moveSelection(1);
            loupe.repaint();
            ++checks;
            if (!drawsOwnPhoto(loupe, rows, i)) ++stale;
            while (tick.elapsed() < kRepeatMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                if (!drawsOwnPhoto(loupe, rows, i)) ++stale;
            }
        }
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return loupe.source() == PhotoLoupe::Source::preview; }, 10000);
        settleBest = std::min(settleBest, settle.nsecsElapsed() / 1e6);
        if (!drawsOwnPhoto(loupe, rows, count - 1)) ++stale;
        staleTotal += stale;
        stepsChecked += checks;
    }
    const double best = *std::min_element(stepBest.begin(), stepBest.end());
    say(QStringLiteral(
            "next photo on screen with prefetch (median of a run, best of %1 runs): %2 (target 50 ms)")
            .arg(runs)
            .arg(ms(best)));
    say(QStringLiteral(
            "held arrow key: %1 steps over %2 runs, one every %3 ms; stale images drawn: %4 (target 0)")
            .arg(stepsChecked)
            .arg(runs)
            .arg(kRepeatMs)
            .arg(staleTotal));
    say(QStringLiteral("last photo's preview after the key is released (best): %1").arg(ms(settleBest)));
    thumbnailSource.shutdown();
    avatars.shutdown();
    previews.shutdown();
    commands.shutdown();
    model.shutdown();
    return staleTotal == 0 ? 0 : 1;
}
