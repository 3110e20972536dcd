#pragma once

// The application's main window: its content (ContentView), its title (the
// opened folder's name, or "Vantelio") and its menu bar, which the
// application installs. Main thread; the model, the commands and the avatars
// outlive the window.

#include <QMainWindow>

#include "ui/main_window/content_view.h"

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(LibraryModel& model, LibraryCommands& commands, PersonAvatars* avatars,
               ContentView::Hooks hooks, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }

  private:
    void refreshTitle();

    LibraryModel& m_model;
    ContentView* m_content;
};
