/*
 * Tests XMPSidecar's packet writing and its in-text rating update, and XmpCommands' target
 * selection, batch writing and status text, along with the full run through the model. Every
 * written file is decoded again with Exiv2, so the rating is checked as another XMP reader sees
 * it. A write reports true when it created the sidecar and false when it updated one. updateRating
 * edits the existing text and gives nothing when it cannot place a rating; write then refuses the
 * file and leaves it unchanged.
 */
#include <exiv2/exiv2.hpp>

#include "commands/xmp_commands.h"
#include "commands/xmp_sidecar.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

// The rating Exiv2 reads from a sidecar, or nothing.
std::optional<long> exivRating(const QString& path) {
    const QByteArray bytes = readFile(path);
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, std::string(bytes.constData(), static_cast<size_t>(bytes.size()))) != 0)
        return std::nullopt;
    const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    if (it == xmp.end()) return std::nullopt;
    return it->toLong();
}

// The namespace URI that the xmp prefix must be bound to on an rdf:Description before updateRating
// will insert a rating there.
const QString ns = QStringLiteral("http://ns.adobe.com/xap/1.0/");

}  // namespace

TEST(XmpSidecarTest, ANewPacketIsExactlyTheMinimalOne) {
    const QByteArray expected =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Vantelio\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "   xmp:Rating=\"-1\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>";
    // Compared byte for byte, including the packet header and trailer.
    EXPECT_EQ(XMPSidecar::newPacket(-1).toUtf8(), expected);

    QTemporaryDir dir;
    const QString raw = writeFile(dir.filePath("IMG.0001.CR3"), "raw");
    // Rejected wins over the 4 stars: the new file is the same packet with rating -1.
    const Transfer<bool> created = XMPSidecar::write(raw, 4, true);
    ASSERT_TRUE(created.ok());
    EXPECT_TRUE(created.value());
    // The stem IMG.0001 keeps its inner dot; only the last extension is replaced.
    EXPECT_EQ(readFile(dir.filePath("IMG.0001.xmp")), expected);
    EXPECT_EQ(exivRating(dir.filePath("IMG.0001.xmp")), -1);
}

TEST(XmpSidecarTest, UpdatesOnlyTheRating) {
    const struct {
        const char* name;
        QString before;
        std::optional<QString> after;
    } cases[] = {
        {"double-quoted attribute", "<rdf:Description xmp:Rating=\"2\" xmp:Label=\"x\"/>",
         "<rdf:Description xmp:Rating=\"5\" xmp:Label=\"x\"/>"},
        {"single quotes and spaces", "<d xmp:Rating = '2'/><e xmp:Rating='1'/>",
         "<d xmp:Rating=\"5\"/><e xmp:Rating=\"5\"/>"},
        {"element", "<rdf:Description><xmp:Rating>1</xmp:Rating></rdf:Description>",
         "<rdf:Description><xmp:Rating>5</xmp:Rating></rdf:Description>"},
        {"insert into the describing element",
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"d\"/>\n<rdf:Description rdf:about=\"\" xmlns:xmp=\"" +
             ns + "\"/>",
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"d\"/>\n<rdf:Description xmp:Rating=\"5\" rdf:about=\"\" "
         "xmlns:xmp=\"" +
             ns + "\"/>"},
        {"single-quoted declaration", "<rdf:Description xmlns:xmp='" + ns + "'/>",
         "<rdf:Description xmp:Rating=\"5\" xmlns:xmp='" + ns + "'/>"},
        {"namespace only on rdf:RDF", "<rdf:RDF xmlns:xmp=\"" + ns + "\"><rdf:Description/></rdf:RDF>",
         std::nullopt},
        {"no namespace", "<rdf:Description rdf:about=\"\"/>", std::nullopt},
    };
    // updateRating rewrites every xmp:Rating attribute or element to 5 and writes attributes with
    // double quotes and no spaces around '='. Without one, it inserts xmp:Rating="5" first in the
    // rdf:Description that declares the namespace itself, skipping other Descriptions. A
    // declaration found only on rdf:RDF, or none at all, gives nothing.
    for (const auto& c : cases) EXPECT_EQ(XMPSidecar::updateRating(5, c.before), c.after) << c.name;
}

TEST(XmpSidecarTest, AnExistingSidecarKeepsEverythingElse) {
    QTemporaryDir dir;
    const QString raw = writeFile(dir.filePath("DSC_1.NEF"), "raw");
    // BOM, CRLF line ends, a single-quoted rating and a non-ASCII title: all must survive byte for
    // byte, with only the rating token changed.
    const QByteArray original =
        "\xEF\xBB\xBF<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\r\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\r\n"
        "   xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating='2' xmp:Label=\"Vermelho\">\r\n"
        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Noivos — "
        "saída</rdf:li></rdf:Alt></dc:title>\r\n"
        "  </rdf:Description>\r\n"
        " </rdf:RDF>\r\n"
        "</x:xmpmeta>\r\n"
        "<?xpacket end=\"w\"?>";
    const QString sidecar = writeFile(dir.filePath("DSC_1.xmp"), original);
    const Transfer<bool> updated = XMPSidecar::write(raw, 5, false);
    ASSERT_TRUE(updated.ok()) << updated.error().toStdString();
    // False: the existing file was updated, not created.
    EXPECT_FALSE(updated.value());
    QByteArray expected = original;
    expected.replace("xmp:Rating='2'", "xmp:Rating=\"5\"");
    EXPECT_EQ(readFile(sidecar), expected);
    EXPECT_EQ(exivRating(sidecar), 5);

    // The same value again writes nothing: the file keeps a time long past,
    // which any write, however soon, would replace.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile file(sidecar);
        // setFileTime acts on an open file, hence the ReadWrite open in its own scope.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(XMPSidecar::write(raw, 5, false).ok());
    EXPECT_EQ(QFileInfo(sidecar).lastModified(), before);
}

TEST(XmpSidecarTest, UnknownOrUnreadableSidecarsAreLeftAlone) {
    QTemporaryDir dir;
    const QString raw = writeFile(dir.filePath("A.ARW"), "raw");
    // There is no rdf:Description for a rating to go into, so write reports an unknown format and
    // keeps the bytes.
    const QByteArray unknown = "<x:xmpmeta><rdf:RDF/></x:xmpmeta>";
    writeFile(dir.filePath("A.xmp"), unknown);
    const Transfer<bool> failed = XMPSidecar::write(raw, 3, false);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("A.xmp: formato XMP desconhecido, não foi alterado."));
    EXPECT_EQ(readFile(dir.filePath("A.xmp")), unknown);

    // Bytes that are not valid UTF-8: the write fails even though a rating attribute is present,
    // the error starts with the file name and the file is unchanged.
    writeFile(dir.filePath("A.xmp"), "xmp:Rating=\"1\" \xFF\xFE");
    const Transfer<bool> invalid = XMPSidecar::write(raw, 3, false);
    ASSERT_FALSE(invalid.ok());
    EXPECT_TRUE(invalid.error().startsWith(QStringLiteral("A.xmp: ")));
    EXPECT_EQ(readFile(dir.filePath("A.xmp")), QByteArray("xmp:Rating=\"1\" \xFF\xFE"));
}

TEST(XmpCommandsTest, ChoosesTheRawFilesThatNeedASidecar) {
    QTemporaryDir dir;
    const auto f = [&](const char* name) { return writeFile(dir.filePath(name), "x"); };
    const QString jpegOnly = f("J.JPG");
    const QString pair = f("P.JPG");
    const QString pairCr3 = f("P.CR3");
    const QString pairArw = f("P.ARW");
    const QString dng = f("D.DNG");
    const QString cleared = f("C.NEF");
    writeFile(dir.filePath("C.xmp"), XMPSidecar::newPacket(2).toUtf8());
    const QString untouched = f("U.RAF");
    // J.JPG has no raw companion and is skipped. P.JPG's companions P.ARW and P.CR3 both become
    // targets carrying its rejected flag. D.DNG is only counted. C.NEF has 0 stars and a sidecar,
    // so it is kept to clear it. U.RAF has 0 stars and no sidecar and is skipped.
    const XmpCommands::Selection selection = XmpCommands::selectTargets({
        {jpegOnly, 5, false},
        {pair, 0, true},
        {dng, 3, false},
        {cleared, 0, false},
        {untouched, 0, false},
    });
    ASSERT_EQ(selection.targets.size(), 3u);
    // Among P.JPG's companions P.ARW comes before P.CR3; C.NEF follows, in the order the photos
    // were given.
    EXPECT_EQ(selection.targets[0].rawPath, pairArw);
    EXPECT_EQ(selection.targets[1].rawPath, pairCr3);
    EXPECT_TRUE(selection.targets[1].isRejected);
    EXPECT_EQ(selection.targets[2].rawPath, cleared);
    EXPECT_EQ(selection.dngCount, 1);

    // P.CR3 and P.ARW share P.xmp: the second write finds the first.
    const XmpCommands::Outcome outcome = XmpCommands::writeSidecarsBatch(selection.targets);
    // P.xmp is created by the first write and updated by the second; C.xmp is the other update.
    EXPECT_EQ(outcome.created, 1);
    EXPECT_EQ(outcome.updated, 2);
    EXPECT_EQ(exivRating(dir.filePath("P.xmp")), -1);
    EXPECT_EQ(exivRating(dir.filePath("C.xmp")), 0);  // stars cleared
    // statusText appends the DNG count and the closing instruction to the created and updated
    // counts.
    EXPECT_EQ(
        XmpCommands::statusText(outcome, selection.dngCount),
        QStringLiteral("XMP: 1 criado(s), 2 atualizado(s). 1 DNG ignorado(s). No Lightroom: Metadados → Ler "
                       "metadados dos arquivos."));
}

TEST_F(CommandsFixture, XmpRunReportsThroughTheModel) {
    QTemporaryDir dir;
    PhotoItem jpeg = photoAt(writeFile(dir.filePath("J.JPG"), "x"));
    jpeg.rating = 4;
    LibraryModelTestAccess::setItems(model, {jpeg});
    commands->xmp().writeXMPSidecars();
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    // Only a JPEG is rated, so nothing is selected and the status explains why.
    EXPECT_EQ(model.exportStatus(),
              QStringLiteral("Nenhum RAW com estrelas ou rejeitado. O Lightroom não lê .xmp "
                             "de JPEG — use o botão Lightroom."));

    PhotoItem dng = photoAt(writeFile(dir.filePath("D.dng"), "x"));
    dng.rating = 2;
    LibraryModelTestAccess::setItems(model, {jpeg, dng});
    commands->xmp().writeXMPSidecars();
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    // Only a DNG among the raws: the status tells the user the rating is read from inside the DNG.
    EXPECT_EQ(model.exportStatus(),
              QStringLiteral("Só há DNG marcados: o Lightroom lê a nota de dentro do DNG — use "
                             "o botão Lightroom."));

    PhotoItem bad = photoAt(writeFile(dir.filePath("B.CR2"), "x"));
    bad.rating = 1;
    writeFile(dir.filePath("B.xmp"), "not xmp");
    PhotoItem good = photoAt(writeFile(dir.filePath("G.CR2"), "x"));
    good.rating = 3;
    LibraryModelTestAccess::setItems(model, {bad, good});
    // Both CR2 photos count as rated before any run.
    EXPECT_EQ(commands->xmp().ratedCount(), 2);
    // While another long command holds isExporting, writeXMPSidecars must do nothing, so G.xmp is
    // not created.
    model.setIsExporting(true);  // another long command runs: refused
    commands->xmp().writeXMPSidecars();
    model.setIsExporting(false);
    EXPECT_FALSE(QFile::exists(dir.filePath("G.xmp")));
    commands->xmp().writeXMPSidecars();
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    // B's unknown sidecar fails while G's is created; the status lists the failure between the
    // counts and the closing instruction.
    EXPECT_EQ(model.exportStatus(),
              QStringLiteral("XMP: 1 criado(s), 0 atualizado(s). Falhou 1: B.xmp: formato XMP "
                             "desconhecido, não foi alterado. No Lightroom: Metadados → Ler "
                             "metadados dos arquivos."));
    // The failure text is also kept as the model's last error.
    EXPECT_EQ(model.lastError(), QStringLiteral("B.xmp: formato XMP desconhecido, não foi alterado."));
    EXPECT_EQ(exivRating(dir.filePath("G.xmp")), 3);
}
