// Sidecar files that are not plain files beside the photo: links out of the
// folder, dangling links, folders, named pipes, devices and oversized files
// are refused without being followed, read or written through.

#include <sys/stat.h>
#include <unistd.h>

#include "commands/sidecar_file.h"
#include "commands/xmp_commands.h"
#include "commands/xmp_sidecar.h"
#include "commands_test_support.h"

using namespace commands_test;

namespace {

// Every entry of a folder, hidden ones and links included.
QStringList entries(const QString& folder) {
    // QDir::System together with Hidden includes symlinks, dangling ones too, as well as pipes and
    // devices. Sorting by name keeps before/after comparisons stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

TEST(SidecarFileTest, WhatIsNotARegularFileUnderTheSidecarNameIsRefusedAndLeftAsItWas) {
    QTemporaryDir outside;
    // Lies outside the photo's folder and must keep its content through every case.
    const QString victim = writeFile(outside.filePath("victim.xmp"), "<x:xmpmeta xmp:Rating=\"1\"/>");
    // Must never come into existence through the dangling link.
    const QString absent = outside.filePath("created-through-link.xmp");

    // make builds the entry placed under the sidecar name; reason is the part of the error
    // expected between the file name and the closing clause.
    struct Case {
        const char* name;
        std::function<void(const QString& sidecar)> make;
        QString reason;
    };
    const Case cases[] = {
        {"link to a sidecar outside the folder",
         [&](const QString& s) {
             ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(s).constData()), 0);
         },
         QStringLiteral("é um link simbólico")},
        {"dangling link into another folder",
         [&](const QString& s) {
             ASSERT_EQ(::symlink(QFile::encodeName(absent).constData(), QFile::encodeName(s).constData()), 0);
         },
         QStringLiteral("é um link simbólico")},
        {"link to an endless device",
         [](const QString& s) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(s).constData()), 0); },
         QStringLiteral("é um link simbólico")},
        {"folder", [](const QString& s) { ASSERT_TRUE(QDir().mkpath(s)); }, QStringLiteral("é uma pasta")},
        {"named pipe without a writer",
         [](const QString& s) { ASSERT_EQ(::mkfifo(QFile::encodeName(s).constData(), 0644), 0); },
         QStringLiteral("não é um arquivo comum")},
        {"file larger than any packet",
         [](const QString& s) {
             writeFile(s, "xmp:Rating=\"1\"");
             // The resize makes a sparse file one byte over the limit. Refusal must come from the
             // size alone, since reading it would take that many bytes.
             ASSERT_TRUE(QFile(s).resize(SidecarFile::kMaximumBytes + 1));  // sparse: nothing is read
         },
         QStringLiteral("é grande demais para um XMP (mais de 16 MB)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString raw = writeFile(dir.filePath("IMG_1.CR3"), "raw");
        const QString sidecar = dir.filePath("IMG_1.xmp");
        c.make(sidecar);
        // Taken after make, so any temporary file a failed write left behind shows up in the
        // comparison below.
        const QStringList before = entries(dir.path());
        // Both the rated and the rejected write must fail with the same message, so the check does
        // not depend on which value would be written.
        for (const bool rejected : {false, true}) {
            const Transfer<bool> written = XMPSidecar::write(raw, 4, rejected);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error(),
                      QStringLiteral("IMG_1.xmp: ") + c.reason + QStringLiteral(", não foi alterado."));
        }
        EXPECT_EQ(entries(dir.path()), before);  // nothing created, no temporary file left
        EXPECT_EQ(readFile(victim), QByteArray("<x:xmpmeta xmp:Rating=\"1\"/>"));
        EXPECT_FALSE(QFileInfo::exists(absent));
    }
}

// A FIFO with no writer sits under A's sidecar name. The batch must report it and still create
// B.xmp rather than wait on the pipe.
TEST(SidecarFileTest, ABatchGoesOnPastAPipeAndTheWorkerStaysFree) {
    QTemporaryDir dir;
    const QString piped = writeFile(dir.filePath("A.NEF"), "raw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("A.xmp")).constData(), 0644), 0);
    const QString plain = writeFile(dir.filePath("B.NEF"), "raw");
    const XmpCommands::Outcome outcome =
        XmpCommands::writeSidecarsBatch({{piped, 2, false}, {plain, 3, false}});
    // Only B.xmp counts as created; the pipe shows up as the single failure.
    EXPECT_EQ(outcome.created, 1);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.front(), QStringLiteral("A.xmp: não é um arquivo comum, não foi alterado."));
    EXPECT_TRUE(readFile(dir.filePath("B.xmp")).contains("xmp:Rating=\"3\""));
}

TEST(SidecarFileTest, WritesNeverReplaceWhatAppearedAndKeepTheFilesPermissions) {
    QTemporaryDir dir;
    const QString sidecar = writeFile(dir.filePath("A.xmp"), "old");
    // create refuses a name that already exists and leaves "old" in place.
    const Transfer<bool> created = SidecarFile::create(sidecar, "new");
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(),
              QStringLiteral("A.xmp: apareceu outro arquivo com esse nome, não foi alterado."));
    EXPECT_EQ(readFile(sidecar), QByteArray("old"));

    // Permissions are set to 0640 before the replace; masking st_mode with 07777 compares all
    // permission bits, including setuid, setgid and sticky.
    ASSERT_EQ(::chmod(QFile::encodeName(sidecar).constData(), 0640), 0);
    ASSERT_TRUE(SidecarFile::replace(sidecar, "updated").ok());
    EXPECT_EQ(readFile(sidecar), QByteArray("updated"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sidecar).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link put in place of the file is refused, not written through.
    const QString target = writeFile(dir.filePath("target"), "target");
    ASSERT_TRUE(QFile::remove(sidecar));
    // The sidecar name now holds a symlink to target.
    ASSERT_TRUE(QFile::link(target, sidecar));
    EXPECT_FALSE(SidecarFile::replace(sidecar, "through").ok());
    EXPECT_EQ(readFile(target), QByteArray("target"));
    // Only the link and its target remain, so the refused replace left no temporary file.
    EXPECT_EQ(entries(dir.path()), QStringList({"A.xmp", "target"}));

    // The limit is checked on the opened file before it is read.
    const QString small = writeFile(dir.filePath("B.xmp"), QByteArray(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail a limit of 99.
    EXPECT_EQ(SidecarFile::read(small, 100).value(), QByteArray(100, 'x'));
    EXPECT_FALSE(SidecarFile::read(small, 99).ok());
    // A missing file is a successful read of nothing, not an error.
    EXPECT_EQ(SidecarFile::read(dir.filePath("none.xmp")).value(), std::nullopt);
}
