#include "app/vantelio_app.h"

#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "analysis/analysis_cache.h"
#include "settings/analysis_store.h"
#include "ui/main_window/main_window.h"

namespace {

// A window measure from the configuration file, which may hold any number:
// not finite or out of reach falls back to the default.
int windowMeasure(double value, double fallback) {
    if (!std::isfinite(value) || value < 1) value = fallback;
    return static_cast<int>(std::lround(std::min(value, 16384.0)));
}

}  // namespace

VantelioApp::VantelioApp() = default;
VantelioApp::~VantelioApp() = default;

void VantelioApp::start() {
    // The store exists before anything reads it; the configuration is read
    // (seeded when missing) before any window is shown.
    AnalysisStore& store = AnalysisStore::shared();
    AnalysisStore::reload();
    store.setSettings(AnalysisStore::currentSettingsCopy());

    // Cache records of photos untouched for 120 days go, in the background and
    // at the lowest priority; nothing waits for it.
    QThreadPool::globalInstance()->start([] {
        QThread* thread = QThread::currentThread();
        QThread::Priority previous = thread->priority();
        if (previous == QThread::InheritPriority) previous = QThread::NormalPriority;
        thread->setPriority(QThread::LowestPriority);
        AnalysisCache::prune(120);
        thread->setPriority(previous);
    });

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
