/*
 * Opens a single settings window. On first use it creates the window together with the desktop and
 * update-options helpers it needs, and later calls reuse it.
 */
#include "app/settings_scene.h"

#include <QApplication>
#include <QPointer>

#include "app/app_update_options.h"
#include "app/app_updater.h"
#include "platform/desktop/system_desktop.h"
#include "settings/analysis_store.h"
#include "ui/settings/settings_view.h"

namespace SettingsScene {

void open() {
    // QPointer becomes null if the view is destroyed, and the next open then builds a fresh
    // window.
    static QPointer<SettingsView> view;
    if (!view) {
        auto* desktop = new SystemDesktop;
        auto* updates = new AppUpdateOptions(AppUpdater::shared());
        view = new SettingsView(AnalysisStore::shared(), *desktop, *updates);
        desktop->setWindow(view);
        // The window goes before the application object; what it uses goes with it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, view, [desktop, updates] {
            delete view.data();
            delete updates;
            delete desktop;
        });
    }
    view->showAndRaise();
}

}  // namespace SettingsScene
