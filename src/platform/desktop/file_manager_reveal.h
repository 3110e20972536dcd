#pragma once

// Shows files selected in the desktop's file manager.
//
// Asks the session bus's org.freedesktop.FileManager1 service to ShowItems the
// files' URIs; when there is no session bus, no such service, or the call
// fails, the folder of the first file is opened with the desktop's default
// handler instead. Never blocks: the D-Bus call is asynchronous. Main thread.

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>
#include <functional>

class FileManagerReveal {
  public:
    using FolderOpener = std::function<void(const QUrl& folder)>;

    // `openFolder` defaults to QDesktopServices::openUrl.
    static void reveal(const QStringList& paths, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                       FolderOpener openFolder = {});

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";
};
