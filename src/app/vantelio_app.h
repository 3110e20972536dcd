#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "library/task_pool.h"

class LibraryModel;
class MainWindow;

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

    // The model of the opened folder; exists after start().
    LibraryModel& library();

  private:
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<MainWindow> m_window;
    TaskPool m_background;  // launch-time cache pruning
    std::atomic<bool> m_cancelled{false};
    bool m_isShutDown = false;
};
