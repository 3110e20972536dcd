#include <QApplication>

#include "app/vantelio_app.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantelio"));
    VantelioApp app;
    app.start();
    return QApplication::exec();
}
