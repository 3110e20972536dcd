#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "library/task_pool.h"

class LibraryModel;
class MainWindow;
class PersonAvatars;
class PreviewCache;
class ThumbnailCache;
class ThumbnailSource;

// The application: start-up order, the main window, termination.
//
// Owns the library model and every pool the shell starts. Main thread.
class VantelioApp : public QObject {
    Q_OBJECT
  public:
    VantelioApp();
    // shutdown(), then the window and the model go.
    ~VantelioApp() override;

    // Reloads the configuration (seeding it when missing), creates the library
    // model and shows the main window. Quitting the application runs shutdown().
    void start();

    // Writes the open folder's marks, cancels and joins every background task
    // of the application (the model's included). Idempotent; the application
    // object must still exist.
    void shutdown();

    // The model of the opened folder and the images the windows draw from;
    // they exist after start().
    LibraryModel& library();
    PreviewCache& previews();
    ThumbnailCache& thumbnails();
    ThumbnailSource& thumbnailSource();
    PersonAvatars& personAvatars();

  private:
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<PreviewCache> m_previews;
    std::unique_ptr<ThumbnailCache> m_thumbnails;
    std::unique_ptr<ThumbnailSource> m_thumbnailSource;
    std::unique_ptr<PersonAvatars> m_personAvatars;
    std::unique_ptr<MainWindow> m_window;
    TaskPool m_background;  // launch-time cache pruning
    std::atomic<bool> m_cancelled{false};
    bool m_isShutDown = false;
};
