#include "app/vantelio_app.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/analysis_cache.h"
#include "app/app_updater.h"
#include "app/first_window_size.h"
#include "app/menu_bar.h"
#include "app/settings_scene.h"
#include "app/termination_signals.h"
#include "commands/library_commands.h"
#include "library/library_model.h"
#include "platform/desktop/system_desktop.h"
#include "settings/analysis_store.h"
#include "ui/culling/culling_key_monitor.h"
#include "ui/culling/lights_out_view.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/main_window/content_view.h"
#include "ui/main_window/detail_workspace.h"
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
    m_signals.reset();
    m_window.reset();
    // A file job still running after the bounded wait may use the commands
    // until the process ends: they are left in place.
    if (!m_commandsJoined) (void)m_commands.release();
    // Lanes still computing use the model's run until the process ends.
    if (!m_libraryJoined) (void)m_library.release();
    // So do image loaders still reading a file: their sources and caches.
    if (!m_loadersJoined) {
        (void)m_personAvatars.release();
        (void)m_thumbnailSource.release();
        (void)m_thumbnails.release();
        (void)m_previews.release();
    }
    m_commands.reset();
    m_desktop.reset();
    m_personAvatars.reset();
    m_thumbnailSource.reset();
    m_thumbnails.reset();
    m_previews.reset();
    m_library.reset();
}

LibraryModel& VantelioApp::library() {
    return *m_library;
}
LibraryCommands& VantelioApp::commands() {
    return *m_commands;
}
MainWindow& VantelioApp::window() {
    return *m_window;
}
MenuBar& VantelioApp::menuBar() {
    return *m_menuBar;
}
PreviewCache& VantelioApp::previews() {
    return *m_previews;
}
ThumbnailCache& VantelioApp::thumbnailCache() {
    return *m_thumbnails;
}
ThumbnailSource& VantelioApp::thumbnailSource() {
    return *m_thumbnailSource;
}

void VantelioApp::shutdown() {
    if (m_isShutDown) return;
    m_isShutDown = true;
    // The windows go first: what follows waits for the photos being analysed,
    // and quitting must not leave a frozen window on the screen meanwhile.
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
    m_cancelled = true;
    // The image loaders only read: they take no more work from here and are
    // waited for last, within what is left of their bound by then.
    const QDeadlineTimer loaders(kReaderBound);
    closeLoaders(std::chrono::milliseconds(0));
    if (m_updater) m_updater->shutdown(std::chrono::milliseconds(0));
    // The library next: it cancels its run, so the lanes stop at their next
    // step, writes the marks, and joins the lanes while the other pools still
    // finish what they have (none of them changes a mark); a file job that
    // does not end in time cannot keep the marks from the disk.
    if (m_library) m_libraryJoined = m_library->shutdown(kReaderBound);
    m_background.shutdown();
    if (m_commands) m_commandsJoined = m_commands->shutdown();
    m_loadersJoined = closeLoaders(std::chrono::milliseconds(std::max<qint64>(0, loaders.remainingTime())));
    if (m_updater)
        m_updaterJoined =
            m_updater->shutdown(std::chrono::milliseconds(std::max<qint64>(0, loaders.remainingTime())));
}

bool VantelioApp::closeLoaders(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    const auto left = [&deadline] {
        return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    };
    bool joined = true;
    if (m_personAvatars) joined = m_personAvatars->shutdown(left()) && joined;
    if (m_thumbnailSource) joined = m_thumbnailSource->shutdown(left()) && joined;
    if (m_previews) joined = m_previews->shutdown(left()) && joined;
    return joined;
}

void VantelioApp::endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void VantelioApp::start() {
    // The settings holder, then the model, then the updater, before the
    // configuration is read (seeded when missing) and before any window.
    AnalysisStore& store = AnalysisStore::shared();
    m_library = std::make_unique<LibraryModel>();
    AppUpdater& updater = AppUpdater::shared();
    m_updater = &updater;
    AnalysisStore::reload();
    store.setSettings(AnalysisStore::currentSettingsCopy());

    // Cache records of photos untouched for 120 days go, in the background and
    // at the lowest priority; quitting stops it between two files.
    m_background.start([this] { AnalysisCache::prune(120, &m_cancelled); });

    // The marks are written and every worker joined while the application
    // object still exists: on quit, on a termination signal (which quits), and
    // when the session manager asks the application to save (logout).
    connect(qApp, &QCoreApplication::aboutToQuit, this, &VantelioApp::shutdown);
    m_signals = std::make_unique<TerminationSignals>();
    connect(m_signals.get(), &TerminationSignals::received, qApp, &QCoreApplication::quit);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (m_library && !m_isShutDown) m_library->flushSession();
    });
    connect(qApp, &QGuiApplication::saveStateRequest, this, [this](QSessionManager&) {
        if (m_library && !m_isShutDown) m_library->flushSession();
    });

    m_previews = std::make_unique<PreviewCache>();
    m_thumbnails = std::make_unique<ThumbnailCache>();
    m_thumbnailSource = std::make_unique<ThumbnailSource>(*m_thumbnails);
    m_personAvatars = std::make_unique<PersonAvatars>(*m_library, *m_thumbnails);
    m_library->setPreviewPrefetcher(
        [previews = m_previews.get()](const std::vector<QUrl>& urls) { previews->prefetch(urls); });
    m_desktop = std::make_unique<SystemDesktop>();
    m_commands = std::make_unique<LibraryCommands>(*m_library, *m_desktop);

    const UISettings defaults = AnalysisSettings::defaults().ui;
    const double width = AnalysisStore::read([](const AnalysisSettings& s) { return s.ui.windowWidth; });
    const double height = AnalysisStore::read([](const AnalysisSettings& s) { return s.ui.windowHeight; });

    m_window = std::make_unique<MainWindow>(*m_library, *m_commands, m_personAvatars.get(),
                                            ContentView::Hooks{&SettingsScene::open});
    m_desktop->setWindow(m_window.get());
    ContentView& content = *m_window->content();
    const WorkspaceServices services{*m_library,    *m_commands,        *m_desktop,      *m_previews,
                                     *m_thumbnails, *m_thumbnailSource, *m_personAvatars};
    content.setWorkspace(new DetailWorkspace(services));
    // The culling layer over the window: the keys and lights-out.
    content.setKeyMonitor(new CullingKeyMonitor(*m_library, m_commands->folders()));
    content.setLightsOutView(new LightsOutView(cullingServices(services)));
    m_menuBar = new MenuBar(*m_window->menuBar(), *m_library, *m_commands, *m_desktop, updater,
                            {&SettingsScene::open, [] { QCoreApplication::quit(); }}, m_window->menuBar());
    const QSize configured(windowMeasure(width, defaults.windowWidth),
                           windowMeasure(height, defaults.windowHeight));
    const QScreen* screen = m_window->screen();
    m_window->resize(FirstWindowSize::fitted(configured, m_window->minimumSize(),
                                             screen ? screen->availableSize() : QSize()));
    m_window->show();
    m_window->activateWindow();
    m_window->raise();

    // A broken configuration file, or one that could not be written, is told
    // in place of the welcome text of the empty window. The text follows the
    // file: a file read or written again replaces it, a healthy one clears it;
    // an error the model took since (a folder's) is left alone.
    m_fileNotice = AnalysisStore::fileNotice();
    if (m_fileNotice) m_library->setLastError(*m_fileNotice);
    connect(&store, &AnalysisStore::applied, this, [this] {
        std::optional<QString> notice = AnalysisStore::fileNotice();
        if (notice == m_fileNotice) return;
        if (m_fileNotice && m_library->lastError() == m_fileNotice) m_library->setLastError(notice);
        m_fileNotice = std::move(notice);
    });
}
