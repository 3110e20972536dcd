#pragma once

// Shows files selected in the desktop's file manager.
//
// Asks the session bus's org.freedesktop.FileManager1 service to ShowItems the
// files' URIs; when there is no session bus, no such service, or the call
// fails, the folder of the first file is opened instead. Never blocks: the
// D-Bus call and the opener are asynchronous. Main thread.

#include <QDBusConnection>
#include <QStringList>
#include <QUrl>
#include <functional>

class FileManagerReveal {
  public:
    using Done = std::function<void(bool shown)>;
    // Opens `folder` and calls `done(opened)` once, at once or later on the main thread.
    using FolderOpener = std::function<void(const QUrl& folder, Done done)>;

    // `done(shown)`, when given, runs once on the main thread: true when the
    // file manager took the files or the opener opened their folder, false
    // when neither did (nothing to show counts as not shown). It may run
    // before reveal() returns, and after its caller is gone: the caller guards
    // its own lifetime.
    static void reveal(const QStringList& paths, const QDBusConnection& bus, FolderOpener openFolder,
                       Done done = {});

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";
};
