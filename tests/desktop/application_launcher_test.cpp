/*
 * Tests ApplicationLauncher: launch starts a program detached with its argument list passed as
 * given and calls back with whether it started. The callback runs on the thread that called
 * launch. A missing program or an empty argument list reports false. After shutdown, no report is
 * delivered, even one queued before the call.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include "support/wait_until.h"

#include "platform/desktop/application_launcher.h"

TEST(ApplicationLauncherTest, StartsProgramsDetachedAndReportsOnTheCallersThread) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    ApplicationLauncher launcher;
    std::optional<bool> started;
    QThread* reportedOn = nullptr;
    // sh receives out as $0 and "a b", "c" as "$@"; printf writes each argument followed by '|'.
    // The expected "a b|c|" therefore proves the space stayed inside one argument.
    launcher.launch(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$@\" > \"$0\""), out,
         QStringLiteral("a b"), QStringLiteral("c")},
        [&](bool ok) {
            started = ok;
            reportedOn = QThread::currentThread();
        });
    // The report arrives through the event loop, which waitUntil runs.
    ASSERT_TRUE(test_support::waitUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    EXPECT_EQ(reportedOn, QThread::currentThread());
    // The detached program may finish writing after the report, so the test waits for the file to
    // have content.
    ASSERT_TRUE(test_support::waitUntil([&] { return QFile::exists(out) && QFile(out).size() > 0; }));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a b|c|"));

    std::optional<bool> missing;
    launcher.launch({dir.filePath(QStringLiteral("no-such-program"))}, [&](bool ok) { missing = ok; });
    std::optional<bool> empty;
    // An empty argument list reports false instead of starting anything.
    launcher.launch({}, [&](bool ok) { empty = ok; });
    ASSERT_TRUE(test_support::waitUntil([&] { return missing.has_value() && empty.has_value(); }));
    EXPECT_FALSE(*missing);
    EXPECT_FALSE(*empty);
}

TEST(ApplicationLauncherTest, ShutdownDropsReportsNotDeliveredYet) {
    bool called = false;
    {
        ApplicationLauncher launcher;
        launcher.launch({QStringLiteral("/bin/true")}, [&](bool) { called = true; });
        // Called between the two launches: neither report may arrive, the first one included.
        launcher.shutdown();
        launcher.launch({QStringLiteral("/bin/true")}, [&](bool) { called = true; });
    }
    // The launcher's end waited for its worker: every report it queued is here.
    test_support::drainEvents();
    EXPECT_FALSE(called);
}
