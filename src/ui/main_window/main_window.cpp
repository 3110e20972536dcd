/*
 * Sets up the main window around a ContentView built from the model, the commands and the avatars,
 * with a 900×560 minimum size. The window title tracks the folder name by running refreshTitle on
 * each folderNameChanged.
 */
#include "ui/main_window/main_window.h"

#include "library/library_model.h"
#include "ui/main_window/content_presenter.h"

MainWindow::MainWindow(LibraryModel& model, LibraryCommands& commands, PersonAvatars* avatars,
                       ContentView::Hooks hooks, QWidget* parent)
    : QMainWindow(parent), m_model(model) {
    m_content = new ContentView(model, commands, avatars, std::move(hooks));
    setCentralWidget(m_content);
    setMinimumSize(900, 560);
    connect(&model, &LibraryModel::folderNameChanged, this, &MainWindow::refreshTitle);
    refreshTitle();
}

void MainWindow::refreshTitle() {
    setWindowTitle(ContentPresenter::title(m_model.folderName()));
}
