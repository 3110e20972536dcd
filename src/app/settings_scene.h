#pragma once

// The application's settings window: one SettingsView over the shared
// AnalysisStore, the real desktop and the application's updater, created the
// first time it is asked for and kept (hidden when closed) until the
// application quits. Main thread.

namespace SettingsScene {

// Shows the settings window, or brings it to the front when it is already shown.
void open();

}  // namespace SettingsScene
