/*
 * Checks ProcessTable::anyRunning twice: first against a fake process table built in a temporary
 * folder, then against the real one. Each fake process is a folder named by its id. The folder
 * holds a newline-ended comm file and a cmdline file of NUL-ended arguments, written by addProcess
 * and cmdline. The table-driven cases expect a name to match either comm or the last path
 * component of the first argument, ignoring case and handling backslash Windows paths. Later
 * arguments, non-numeric folders and an empty name list are expected to match nothing.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/desktop/process_table.h"

namespace {

// ASSERT_TRUE inside this void helper returns only from the helper, so a failed open leaves the
// process half written while the test goes on.
void addProcess(const QTemporaryDir& root, const QString& pid, const QByteArray& comm,
                const QByteArray& cmdline) {
    QDir(root.path()).mkpath(pid);
    QFile c(root.filePath(pid + QStringLiteral("/comm")));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // The kernel ends comm with a newline, so the reader has to strip it before comparing names.
    c.write(comm + '\n');
    QFile l(root.filePath(pid + QStringLiteral("/cmdline")));
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(cmdline);
}

// A command line as /proc holds it: every argument ended by a NUL byte.
QByteArray cmdline(std::initializer_list<const char*> args) {
    // For {"a", "b"} this gives the four bytes a, NUL, b, NUL.
    QByteArray out;
    for (const char* arg : args) {
        out += arg;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(ProcessTableTest, MatchesProcessNamesAndFirstArguments) {
    QTemporaryDir proc;
    addProcess(proc, QStringLiteral("12"), "wine64-preload",
               cmdline({"C:\\Program Files\\Adobe\\Adobe Lightroom Classic\\Lightroom.exe"}));
    // comm holds only the first 15 bytes of the long name, so this case can match only through the
    // first argument.
    addProcess(proc, QStringLiteral("40"), "a-very-long-pro",
               cmdline({"/usr/bin/a-very-long-program-name", "--x"}));
    addProcess(proc, QStringLiteral("41"), "bash", cmdline({"/bin/bash", "/opt/other-tool"}));
    // A folder named "self" is not a process id and must be skipped even though its files would
    // match.
    addProcess(proc, QStringLiteral("self"), "hidden-by-name", cmdline({"hidden-by-name"}));

    const struct {
        QStringList names;
        bool running;
    } cases[] = {
        {{QStringLiteral("lightroom.exe")}, true},             // Windows path in the first argument, any case
        {{QStringLiteral("a-very-long-program-name")}, true},  // comm is cut to 15 bytes
        {{QStringLiteral("other-tool")}, false},               // only the first argument counts
        {{QStringLiteral("hidden-by-name")}, false},           // not a process id
        {{QStringLiteral("nothing"), QStringLiteral("BASH")}, true},
        {{}, false},
    };
    // The streamed names tell which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(ProcessTable::anyRunning(c.names, proc.path()), c.running)
            << c.names.join(',').toStdString();
}

TEST(ProcessTableTest, SeesThisProcessInTheRealTable) {
    // The test binary's own file name must show up in the live table.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(ProcessTable::anyRunning({self}));
    EXPECT_FALSE(ProcessTable::anyRunning({QStringLiteral("no-such-process-vantelio")}));
}
