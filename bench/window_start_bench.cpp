// How long the application takes from being launched until its main window is
// on screen: the program starts itself as a child process (as the desktop
// would start the application, with a fresh configuration folder) and
// measures the wall time until the child's main window receives its first
// expose, over several runs after one to warm the caches. Run it under the
// platform to measure (xvfb-run for X11, or QT_QPA_PLATFORM=offscreen).
//
//   window_start_bench [RUNS]

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/vantelio_app.h"
#include "ui/kit/theme.h"
#include "ui/main_window/main_window.h"

namespace {

// In the child: prints "shown" at the main window's first expose, then quits.
class ExposeWatch : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_done) {
            m_done = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool m_done = false;
};

int child(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QApplication::setApplicationName(QStringLiteral("Vantelio"));
    Theme::apply(qtApp);
    ExposeWatch watch;
    int status = 0;
    {
        VantelioApp app;
        app.start();
        app.window().windowHandle()->installEventFilter(&watch);
        status = QApplication::exec();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child") return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));

    std::vector<double> ms;
    for (int run = 0; run <= runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QByteArray out;
        while (!out.contains("shown") && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        process.waitForFinished(30000);
        if (!out.contains("shown")) {
            std::fprintf(stderr, "the window was not shown: %s\n",
                         process.readAllStandardError().constData());
            return 1;
        }
        if (run > 0) ms.push_back(elapsed);  // the first run warms the caches
    }
    std::sort(ms.begin(), ms.end());
    std::printf("window shown after launch: min %.0f ms, median %.0f ms, max %.0f ms (%zu runs)\n",
                ms.front(), ms[ms.size() / 2], ms.back(), ms.size());
    return 0;
}
