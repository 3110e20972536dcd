#pragma once

#include <QObject>
#include <memory>

class MainWindow;

// The application: start-up order, the main window, termination.
class VantelioApp : public QObject {
    Q_OBJECT
  public:
    VantelioApp();
    ~VantelioApp() override;

    // Reloads the configuration (seeding it when missing) and shows the main window.
    void start();

  private:
    std::unique_ptr<MainWindow> m_window;
};
