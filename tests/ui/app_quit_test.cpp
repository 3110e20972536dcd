// Quitting while a folder is being read and analysed: the real application in
// a child process, quit after 0, 50, 200 and 1,000 ms, twice each. Every run
// must end normally with status 0, and a photo marked before the quit must be
// in the folder's session file afterwards. Every wait for the child is a
// condition with a bound meant for a machine whose every core is busy.

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

#include "library/session_store.h"
#include "support/asset_paths.h"
#include "support/image_fixtures.h"
#include "support/synthetic_scenes.h"

namespace {

// The longest wait for one step of a probe (its start, its first mark, its exit).
constexpr int kProbeStepMs = 300000;

// Reads the probe's standard output into `out` until it holds `text`, the
// probe has exited, or kProbeStepMs pass; returns whether it holds `text`.
bool readUntil(QProcess& probe, QString& out, const QString& text) {
    const QDeadlineTimer deadline(kProbeStepMs);
    while (!out.contains(text) && probe.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        probe.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        out += QString::fromUtf8(probe.readAllStandardOutput());
    }
    out += QString::fromUtf8(probe.readAllStandardOutput());
    return out.contains(text);
}

// Twelve generated scenes and, when present, the fixture photos.
void makeFolder(const QString& path) {
    QDir().mkpath(path);
    for (int i = 0; i < 12; ++i) {
        test_support::ExifFields exif;
        exif.dateTimeOriginal = QStringLiteral("2024:05:01 10:00:%1").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(test_support::writeImage(path + QStringLiteral("/IMG_%1.jpg").arg(i),
                                             test_support::shapesScene(i), exif));
    }
    const QString fixtures = test_support::fixturesDir();
    for (int i = 1; !fixtures.isEmpty() && i <= 6; ++i) {
        const QString name = QStringLiteral("sample%1.jpg").arg(i);
        QFile::copy(fixtures + QLatin1Char('/') + name, path + QLatin1Char('/') + name);
    }
}

// The marks saved for `folder` in the data folder `dataHome`.
QHash<QString, PhotoMarks> savedMarks(const QString& dataHome, const QString& folder) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    auto marks = SessionStore::load(QUrl::fromLocalFile(folder), {});
    qputenv("XDG_DATA_HOME", previous);
    return marks;
}

// The probe's environment: data and configuration folders of its own under `home`.
QProcessEnvironment probeEnvironment(const QString& home) {
    QDir().mkpath(home + QStringLiteral("/data"));
    QDir().mkpath(home + QStringLiteral("/config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A folder `name` under `root` holding three small photos.
QString folderOfThreePhotos(const QTemporaryDir& root, const QString& name) {
    const QString folder = root.path() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i)
        if (!test_support::writeImage(folder + QStringLiteral("/IMG_%1.jpg").arg(i),
                                      test_support::shapesScene(i)))
            return {};
    return folder;
}

}  // namespace

TEST(AppQuitTest, QuittingDuringTheAnalysisExitsCleanlyWithTheMarksWritten) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/Casamento");
    makeFolder(folder);

    int run = 0;
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (const int delay : {0, 50, 200, 1000}) {
            SCOPED_TRACE(QStringLiteral("quit after %1 ms, run %2").arg(delay).arg(repeat).toStdString());
            // A data folder of its own: every run analyses from scratch.
            const QString home = root.path() + QStringLiteral("/home%1").arg(run++);
            QProcess probe;
            probe.setProcessEnvironment(probeEnvironment(home));
            probe.start(QStringLiteral(VANTELIO_QUIT_PROBE), {folder, QString::number(delay)});
            ASSERT_TRUE(probe.waitForFinished(kProbeStepMs));
            const QString out = QString::fromUtf8(probe.readAllStandardOutput());
            const QString err = QString::fromUtf8(probe.readAllStandardError());
            ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("quit "))) << out.toStdString();

            const qsizetype at = out.indexOf(QStringLiteral("marked "));
            if (at < 0) continue;  // quit before the rows were in place
            const QString path = out.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
            const auto marks = savedMarks(home + QStringLiteral("/data"), folder);
            ASSERT_TRUE(marks.contains(path)) << out.toStdString();
            EXPECT_TRUE(marks.value(path).isPicked);
        }
    }
}

// A termination signal right after a mark (before its debounced save) quits
// the application normally, and the mark is in the session file.
TEST(AppQuitTest, ATerminationSignalRightAfterAMarkKeepsTheMark) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = folderOfThreePhotos(root, QStringLiteral("Festa"));
    ASSERT_FALSE(folder.isEmpty());

    int run = 0;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const QString home = root.path() + QStringLiteral("/signal%1").arg(run++);
        QProcess probe;
        probe.setProcessEnvironment(probeEnvironment(home));
        // Started as from a desktop: whatever this test inherited (a background
        // job ignores SIGINT), the probe gets the default dispositions.
        probe.setChildProcessModifier([] {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
        });
        probe.start(QStringLiteral(VANTELIO_QUIT_PROBE), {folder, QStringLiteral("signal")});
        QString out;
        ASSERT_TRUE(readUntil(probe, out, QStringLiteral("marked ")))
            << probe.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(probe.processId()), signalNumber);
        ASSERT_TRUE(probe.waitForFinished(kProbeStepMs));
        out += QString::fromUtf8(probe.readAllStandardOutput());
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_TRUE(out.contains(QStringLiteral("quit "))) << out.toStdString();

        const QString path =
            out.mid(out.indexOf(QStringLiteral("marked ")) + 7).section(QLatin1Char('\n'), 0, 0);
        const auto marks = savedMarks(home + QStringLiteral("/data"), folder);
        ASSERT_TRUE(marks.contains(path)) << out.toStdString();
        EXPECT_TRUE(marks.value(path).isPicked);
    }
}

// Work held inside a step that never ends (and ignores the cancel) does not
// keep the application from ending: an analysis lane, or a file job of the
// commands. Once the marks are written and every pool that writes is joined
// (the file worker within its bound), the process ends with status 0 without
// them, and at once: it does not return from main under a running thread (no
// exit handler runs).
TEST(AppQuitTest, WorkHeldInsideAStepDoesNotKeepTheProcessFromEnding) {
    struct Case {
        const char* mode;
        const char* held;  // what the probe prints once the work is held
    };
    for (const Case& c : {Case{"stuck", "stuck"}, Case{"stuckfile", "file job"}}) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString folder = folderOfThreePhotos(root, QStringLiteral("Formatura"));
        ASSERT_FALSE(folder.isEmpty());

        const QString home = root.path() + QStringLiteral("/stuck");
        QProcess probe;
        probe.setProcessEnvironment(probeEnvironment(home));
        probe.setChildProcessModifier([] { ::signal(SIGTERM, SIG_DFL); });
        probe.start(QStringLiteral(VANTELIO_QUIT_PROBE),
                    {folder, QStringLiteral("signal"), QString::fromLatin1(c.mode)});
        QString out;
        ASSERT_TRUE(readUntil(probe, out, QStringLiteral("marked ")))
            << probe.readAllStandardError().toStdString();
        ASSERT_TRUE(readUntil(probe, out, QString::fromLatin1(c.held))) << out.toStdString();
        ::kill(static_cast<pid_t>(probe.processId()), SIGTERM);
        ASSERT_TRUE(probe.waitForFinished(kProbeStepMs)) << out.toStdString();
        out += QString::fromUtf8(probe.readAllStandardOutput());
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_TRUE(out.contains(QStringLiteral("quit "))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("exit handlers"))) << out.toStdString();

        const QString path =
            out.mid(out.indexOf(QStringLiteral("marked ")) + 7).section(QLatin1Char('\n'), 0, 0);
        const auto marks = savedMarks(home + QStringLiteral("/data"), folder);
        ASSERT_TRUE(marks.contains(path)) << out.toStdString();
        EXPECT_TRUE(marks.value(path).isPicked);
    }
}
