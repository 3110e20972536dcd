#include "app/vantelio_app.h"

#include "ui/main_window/main_window.h"

VantelioApp::VantelioApp() = default;
VantelioApp::~VantelioApp() = default;

void VantelioApp::start() {
    m_window = std::make_unique<MainWindow>();
    m_window->resize(1280, 860);
    m_window->show();
}
