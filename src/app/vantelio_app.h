#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/tasks/task_pool.h"

class AppUpdater;
class LibraryCommands;
class LibraryModel;
class MainWindow;
class MenuBar;
class PersonAvatars;
class PreviewCache;
class SystemDesktop;
class TerminationSignals;
class ThumbnailCache;
class ThumbnailSource;

// The application: start-up order, the main window and its menu bar,
// termination.
//
// Owns the library model, the commands and every pool the shell starts. The
// marks of the opened folder are written when the application quits, whatever
// asks for it: the window closed, the menu, SIGTERM, SIGINT or SIGHUP (each
// quits through the event loop), or the session manager asking the
// application to save its data (the marks are written then too). Main thread.
class VantelioApp : public QObject {
    Q_OBJECT
  public:
    VantelioApp();
    // shutdown(), then the window and the model go.
    ~VantelioApp() override;

    // Creates the library model, reloads the configuration (seeding it when
    // missing), starts pruning the analysis cache, and shows the main window at
    // the configured size with its menu bar. A configuration error goes to
    // the model's lastError, which the empty window shows.
    void start();

    // Hides every top-level window, then writes the open folder's marks,
    // cancels and joins every background task of the application that writes
    // (the model's and the commands' included; a file job only for a bounded
    // time, see FileWorker). The work that only reads and computes gets a
    // short bound (kReaderBound) once everything that writes has been joined:
    // the analysis lanes, the thumbnail, preview and avatar loaders, and the
    // updater's verifying thread (its check cancelled, it keeps no package),
    // which stop taking work as the quit begins. Idempotent; the application
    // object must still exist.
    void shutdown();
    // After shutdown(): every thread of the application has been joined (a
    // file job that outlived its bound included). When not, the owner ends the
    // process with endProcess() rather than returning from main (static
    // destructors must not run under working threads); the destructor leaves
    // in place what those threads use.
    bool isJoined() const {
        return m_libraryJoined && m_loadersJoined && m_commandsJoined && m_updaterJoined;
    }
    // Ends the process at once with `status`, after writing out what standard
    // output and error still buffer; no destructor runs. For after shutdown(),
    // when isJoined() is false.
    [[noreturn]] static void endProcess(int status);

    // How long the quit waits for the work that only reads, counted from the
    // start of the quit for the loaders and from the last write for the lanes.
    static constexpr std::chrono::milliseconds kReaderBound{100};

    // They exist after start().
    LibraryModel& library();
    LibraryCommands& commands();
    MainWindow& window();
    MenuBar& menuBar();
    PreviewCache& previews();
    ThumbnailCache& thumbnailCache();
    ThumbnailSource& thumbnailSource();

  private:
    // Closes the thumbnail, preview and avatar loaders and waits at most
    // `bound` for what they are reading; returns whether none reads any more.
    bool closeLoaders(std::chrono::milliseconds bound);

    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<PreviewCache> m_previews;
    std::unique_ptr<ThumbnailCache> m_thumbnails;
    std::unique_ptr<ThumbnailSource> m_thumbnailSource;
    std::unique_ptr<PersonAvatars> m_personAvatars;
    std::unique_ptr<SystemDesktop> m_desktop;
    std::unique_ptr<LibraryCommands> m_commands;
    std::unique_ptr<MainWindow> m_window;
    MenuBar* m_menuBar = nullptr;     // child of the window's menu bar
    AppUpdater* m_updater = nullptr;  // the process's (AppUpdater::shared()), once started
    std::unique_ptr<TerminationSignals> m_signals;
    TaskPool m_background;  // launch-time cache pruning
    std::atomic<bool> m_cancelled{false};
    bool m_isShutDown = false;
    std::optional<QString> m_fileNotice;  // the configuration notice last told
    bool m_commandsJoined = true;         // false: a file job outlived the wait of shutdown()
    bool m_libraryJoined = true;          // false: analysis lanes outlived their bound
    bool m_loadersJoined = true;          // false: an image loader outlived its bound
    bool m_updaterJoined = true;          // false: the updater's verifying thread outlived its bound
};
