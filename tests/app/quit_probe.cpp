// quit_probe FOLDER DELAY_MS: starts the application as the desktop does,
// opens FOLDER, picks the first photo as soon as its rows are in place and
// quits DELAY_MS after the open, whatever the analysis is doing by then.
// With "signal" for DELAY_MS it does not quit by itself: it waits for a
// termination signal.
//
// Prints "marked <path>" when it picked a photo and "quit <stage>" when the
// application quits; the exit status is the application's.

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "app/vantelio_app.h"
#include "library/file_url.h"
#include "library/library_model.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quit_probe FOLDER DELAY_MS\n");
        return 2;
    }
    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    const int delay = args[2].toInt();

    int status = 0;
    {
        VantelioApp app;
        app.start();
        LibraryModel& model = app.library();
        bool marked = false;
        QObject::connect(&model, &LibraryModel::isSessionRestoredChanged, &model, [&] {
            if (marked || !model.isSessionRestored() || model.items().empty()) return;
            marked = true;
            const PhotoItem& first = model.items().front();
            model.pick({first.id});
            std::printf("marked %s\n", qPrintable(FileUrl::standardizedPath(first.url)));
            std::fflush(stdout);
        });
        QObject::connect(&qtApp, &QCoreApplication::aboutToQuit, &model, [&] {
            std::printf("quit %s\n", qPrintable(rawValue(model.analysisStage())));
            std::fflush(stdout);
        });
        model.openFolder(QUrl::fromLocalFile(folder));
        if (args[2] != QStringLiteral("signal")) QTimer::singleShot(delay, &qtApp, &QCoreApplication::quit);
        status = QApplication::exec();
    }
    return status;
}
