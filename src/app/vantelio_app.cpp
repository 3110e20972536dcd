#include "app/vantelio_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "analysis/analysis_cache.h"
#include "library/library_model.h"
#include "settings/analysis_store.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/main_window/main_window.h"

namespace {

// A window measure from the configuration file, which may hold any number:
// not finite or out of reach falls back to the default.
int windowMeasure(double value, double fallback) {
    if (!std::isfinite(value) || value < 1) value = fallback;
    return static_cast<int>(std::lround(std::min(value, 16384.0)));
}

}  // namespace

VantelioApp::VantelioApp() : m_background(1, QThread::LowestPriority) {}

VantelioApp::~VantelioApp() {
    shutdown();
    m_window.reset();
    m_personAvatars.reset();
    m_thumbnailSource.reset();
    m_thumbnails.reset();
    m_previews.reset();
    m_library.reset();
}

LibraryModel& VantelioApp::library() {
    return *m_library;
}
PreviewCache& VantelioApp::previews() {
    return *m_previews;
}
ThumbnailCache& VantelioApp::thumbnails() {
    return *m_thumbnails;
}
ThumbnailSource& VantelioApp::thumbnailSource() {
    return *m_thumbnailSource;
}
PersonAvatars& VantelioApp::personAvatars() {
    return *m_personAvatars;
}

void VantelioApp::shutdown() {
    if (m_isShutDown) return;
    m_isShutDown = true;
    m_cancelled = true;
    m_background.shutdown();
    if (m_personAvatars) m_personAvatars->shutdown();
    if (m_thumbnailSource) m_thumbnailSource->shutdown();
    if (m_previews) m_previews->shutdown();
    if (m_library) m_library->shutdown();
}

void VantelioApp::start() {
    // The store exists before anything reads it; the model is created before
    // the configuration is read (seeded when missing) and before any window.
    AnalysisStore& store = AnalysisStore::shared();
    m_library = std::make_unique<LibraryModel>();
    m_previews = std::make_unique<PreviewCache>();
    m_thumbnails = std::make_unique<ThumbnailCache>();
    m_thumbnailSource = std::make_unique<ThumbnailSource>(*m_thumbnails);
    m_personAvatars = std::make_unique<PersonAvatars>(*m_library, *m_thumbnails);
    m_library->setPreviewPrefetcher(
        [previews = m_previews.get()](const std::vector<QUrl>& urls) { previews->prefetch(urls); });
    AnalysisStore::reload();
    store.setSettings(AnalysisStore::currentSettingsCopy());

    // Cache records of photos untouched for 120 days go, in the background and
    // at the lowest priority; quitting stops it between two files.
    m_background.start([this] { AnalysisCache::prune(120, &m_cancelled); });

    // The marks are written and every worker joined while the application
    // object still exists.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &VantelioApp::shutdown);

    const UISettings defaults = AnalysisSettings::defaults().ui;
    const auto [width, height] = AnalysisStore::read([](const AnalysisSettings& s) {
        return std::pair<double, double>(s.ui.windowWidth, s.ui.windowHeight);
    });

    m_window = std::make_unique<MainWindow>();
    m_window->resize(windowMeasure(width, defaults.windowWidth),
                     windowMeasure(height, defaults.windowHeight));
    m_window->show();

    // A broken file, or a configuration that could not be written, is told once
    // the window is on screen.
    std::optional<QString> notice = AnalysisStore::configErrorMessage();
    if (!notice) notice = AnalysisStore::writeErrorMessage();
    if (notice) {
        QPointer<QWidget> window = m_window.get();
        QTimer::singleShot(0, this, [window, text = *notice] {
            QMessageBox::warning(window, QStringLiteral("Vantelio"), text);
        });
    }
}
