#include <QApplication>
#include <QIcon>

#include "analysis/photo_analyzer.h"
#include "app/vantelio_app.h"
#include "library/machine_capacity.h"
#include "platform/desktop/system_desktop.h"
#include "ui/kit/theme.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // Before any network is read or any analysis runs: the vision libraries'
    // threads from the processors the analysis lanes are counted from.
    const int processors = MachineCapacity::usableProcessors();
    PhotoAnalyzer::configureVisionLibraries(
        processors, MachineCapacity::lanes(processors, MachineCapacity::physicalMemory()));
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantelio"));
    QApplication::setDesktopFileName(QStringLiteral("vantelio"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vantelio.svg")));
    Theme::apply(qtApp);
    // The file panels' own texts in pt-BR, whatever the desktop's language.
    SystemDesktop::installToolkitTranslation();
    int status = 0;
    bool joined = true;
    {
        VantelioApp app;
        app.start();
        status = QApplication::exec();
        app.shutdown();
        joined = app.isJoined();
    }  // every worker that writes is joined before the application object goes
    // Analysis lanes still inside a step: the process ends without them.
    if (!joined) VantelioApp::endProcess(status);
    return status;
}
