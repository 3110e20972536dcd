#pragma once

// The real desktop: Qt's file dialogs and message boxes with pt-BR texts, the
// file manager over D-Bus (FileManagerReveal), QDesktopServices and the
// system clipboard. Needs a QApplication. Main thread.

#include <QPointer>
#include <QWidget>

#include "platform/desktop/desktop.h"

class SystemDesktop final : public Desktop {
  public:
    // Installs the toolkit's own pt-BR texts (file-dialog columns, filters,
    // context menus), whatever the desktop's language. Returns whether the
    // translation was found. Call once, after the application object exists.
    static bool installToolkitTranslation();

    // Panels and alerts are modal to `window` (the active window when unset).
    void setWindow(QWidget* window) { m_window = window; }

    std::optional<QString> chooseFolder(const FolderPanel& panel) override;
    std::optional<QString> chooseSaveFile(const SavePanel& panel) override;
    bool confirm(const Alert& alert) override;
    // FileManager1 over the session bus, else the folder through xdg-open.
    void revealItems(const QStringList& paths, std::function<void(bool shown)> done = {}) override;
    // Runs xdg-open; it is the one that fails when no application opens the file.
    void openWithDefaultApp(const QString& path, std::function<void(bool opened)> done = {}) override;
    void setClipboardText(const QString& text) override;
    void setClipboardImage(const QImage& image) override;

  private:
    QWidget* parentWindow() const;

    QPointer<QWidget> m_window;
};
