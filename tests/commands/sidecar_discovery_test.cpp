/*
 * Tests that XMPSidecar and LightroomHandoff both find an existing .xmp sidecar whatever the
 * letter case of its name, and fall back to the raw's stem plus ".xmp" when no sidecar belongs to
 * it. It also checks that the batch XMP writer rewrites an upper-case sidecar in place instead of
 * adding a lower-case second one. A further test checks that a sidecar written after
 * LightroomHandoff listed the folder is still found. LightroomHandoff::forgetListings is called
 * after the files are written, so earlier listings cannot hide them. ratingIn reads the result
 * back through Exiv2.
 */
#include <exiv2/exiv2.hpp>

#include "commands/raw_companions.h"
#include "commands/xmp_commands.h"
#include "commands/xmp_sidecar.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

// Decodes the whole file as one XMP packet with Exiv2 and returns Xmp.xmp.Rating. A nonzero decode
// result or a missing key both give nothing, so a test can tell "no rating" from a rating of 0.
std::optional<long> ratingIn(const QString& path) {
    const QByteArray bytes = readFile(path);
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, std::string(bytes.constData(), static_cast<size_t>(bytes.size()))) != 0)
        return std::nullopt;
    const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    if (it == xmp.end()) return std::nullopt;
    return it->toLong();
}

}  // namespace

TEST(SidecarDiscoveryTest, FindsSidecarsWhateverTheCaseOfTheirName) {
    QTemporaryDir dir;
    for (const char* name : {"IMG_0009.CR3", "IMG_0009.XMP", "A.NEF", "a.xmp", "B.ARW", "B.CR3.xmp", "C.ORF"})
        writeFile(dir.filePath(name), "x");
    // Drops the listings LightroomHandoff kept so that the files written just above are the ones
    // looked up.
    LightroomHandoff::forgetListings();
    const struct {
        const char* raw;
        const char* sidecar;
    } cases[] = {
        {"IMG_0009.CR3", "IMG_0009.XMP"},  // upper-case extension
        {"A.NEF", "a.xmp"},                // the name differs in case
        {"B.ARW", "B.xmp"},                // "B.CR3.xmp" is not B's: the name for a new one
        {"C.ORF", "C.xmp"},                // none yet: the name for a new one
    };
    for (const auto& c : cases) {
        // Each case must give the same answer from both lookups, so the two never pick different
        // sidecars for one raw.
        EXPECT_EQ(XMPSidecar::sidecarPath(dir.filePath(c.raw)), dir.filePath(c.sidecar)) << c.raw;
        EXPECT_EQ(LightroomHandoff::sidecarPath(dir.filePath(c.raw)), dir.filePath(c.sidecar)) << c.raw;
    }
    // A JPEG with the stem IMG_0009 gets the upper-case IMG_0009.XMP. Lookup goes by stem, not by
    // the photo's own extension.
    EXPECT_EQ(LightroomHandoff::sidecarFiles(QFile::encodeName(dir.filePath("IMG_0009.JPG"))),
              std::vector<QByteArray>{QFile::encodeName(dir.filePath("IMG_0009.XMP"))});
}

TEST(SidecarDiscoveryTest, TheXmpRunUpdatesAnUpperCaseSidecarInsteadOfAddingASecond) {
    QTemporaryDir dir;
    const QString raw = writeFile(dir.filePath("IMG_0009.CR3"), "raw");
    // Rated 0 but already carrying a 4-star sidecar, so it must be selected to have its stars
    // cleared.
    const QString zeroStars = writeFile(dir.filePath("IMG_0010.NEF"), "raw");
    writeFile(dir.filePath("IMG_0009.XMP"), XMPSidecar::newPacket(2).toUtf8());
    writeFile(dir.filePath("IMG_0010.XMP"), XMPSidecar::newPacket(4).toUtf8());
    LightroomHandoff::forgetListings();

    // A photo without stars whose only sidecar is upper-case gets its stars cleared, not skipped.
    const XmpCommands::Selection selection =
        XmpCommands::selectTargets({{raw, 5, false}, {zeroStars, 0, false}});
    ASSERT_EQ(selection.targets.size(), 2u);
    const XmpCommands::Outcome outcome = XmpCommands::writeSidecarsBatch(selection.targets);
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    // Created 0 and updated 2: both upper-case files were rewritten, and the file list below shows
    // that no lower-case .xmp was added.
    EXPECT_EQ(outcome.created, 0);
    EXPECT_EQ(outcome.updated, 2);
    EXPECT_EQ(ratingIn(dir.filePath("IMG_0009.XMP")), 5);
    EXPECT_EQ(ratingIn(dir.filePath("IMG_0010.XMP")), 0);
    EXPECT_EQ(fileNames(dir.path()),
              (QStringList{"IMG_0009.CR3", "IMG_0009.XMP", "IMG_0010.NEF", "IMG_0010.XMP"}));
}

TEST_F(CommandsFixture, TheXmpRunSeesASidecarMadeSinceTheLastListing) {
    QTemporaryDir dir;
    PhotoItem photo = photoAt(writeFile(dir.filePath("IMG_1.JPG"), "jpeg"));
    writeFile(dir.filePath("IMG_1.CR3"), "raw");
    LibraryModelTestAccess::setItems(model, {photo});
    // The companion lookup lists the folder here, before IMG_1.XMP exists.
    EXPECT_EQ(LightroomHandoff::rawCompanions(dir.filePath("IMG_1.JPG")).size(), 1);  // listed now
    writeFile(dir.filePath("IMG_1.XMP"), XMPSidecar::newPacket(3).toUtf8());          // after the listing

    // The run works in the background; model.isExporting returns to false when it ends, and
    // waitUntil pumps events until then.
    commands->xmp().writeXMPSidecars();
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    // The JPEG's rating, as photoAt left it, reaches its CR3 companion's sidecar. The 3 written
    // after the listing became 0, and no IMG_1.xmp was added beside it.
    EXPECT_EQ(ratingIn(dir.filePath("IMG_1.XMP")), 0);
    EXPECT_EQ(fileNames(dir.path()), (QStringList{"IMG_1.CR3", "IMG_1.JPG", "IMG_1.XMP"}));
}
