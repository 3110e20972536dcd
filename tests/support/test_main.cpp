// gtest entry point shared by every test executable.
//
// Before any Qt object reads a standard location, HOME and XDG_* are pointed at
// a fresh temporary folder, so tests never touch the developer's own data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#if defined(VANTELIO_TEST_VISION_LIBRARIES)
#include "platform/vision/vision_libraries.h"
#endif

#if defined(VANTELIO_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(VANTELIO_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantelio-test-home-XXXXXX"));
    if (!home.isValid()) return 2;
    const QByteArray root = home.path().toUtf8();
    for (const char* sub : {"data", "config", "cache", "state", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    // The model and fixture cache is resolved against the real home, before HOME moves.
    if (qEnvironmentVariableIsEmpty("VANTELIO_ASSETS_DIR")) {
        const QByteArray cache = qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")
                                     ? QDir::homePath().toUtf8() + "/.cache"
                                     : qgetenv("XDG_CACHE_HOME");
        ::setenv("VANTELIO_ASSETS_DIR", QByteArray(cache + "/vantelio-assets").constData(), 1);
    }
    ::setenv("HOME", root.constData(), 1);
    ::setenv("XDG_DATA_HOME", QByteArray(root + "/data").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QByteArray(root + "/config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", QByteArray(root + "/cache").constData(), 1);
    ::setenv("XDG_STATE_HOME", QByteArray(root + "/state").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QByteArray(root + "/runtime").constData(), 1);
    ::chmod(QByteArray(root + "/runtime").constData(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

#if defined(VANTELIO_TEST_VISION_LIBRARIES)
    // As the application does at start, here as for four processors and two
    // lanes whatever the machine, so that every run computes the same numbers
    // (OpenCV's convolutions round differently from three threads on, as on any
    // machine of four processors or more): a network's layers run on three
    // threads, our dnn layers are registered.
    configureVisionLibraries(4, 2);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelio"));
    return RUN_ALL_TESTS();
}
