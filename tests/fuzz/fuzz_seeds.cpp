// Writes the seed corpora of the harnesses into OUT/<harness>/: small images of every format made
// from the fixture photos (and a DNG and a HEIC made from a pattern), one valid file of each JSON
// kind, and update feeds.
//
//   fuzz_seeds OUT [FIXTURES_DIR]

#include "analysis/analysis_cache.h"
#include "analysis/feature_print_store.h"
#include "library/session_store.h"
#include "platform/imaging/image_decoder.h"
#include "settings/settings_json.h"
#include "support/dng_writer.h"
#include "support/heic_writer.h"
#include "support/image_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <vector>

namespace {

// Set by main before any seed is written; every put writes below it.
QString outRoot;
// Counts seeds fully written; main turns a count of zero into a failing exit status.
int written = 0;

// Creates OUT/harness as needed and counts the file only when it opened and every byte was
// written.
void put(const char* harness, const QString& name, const QByteArray& bytes) {
    const QString folder = outRoot + QLatin1Char('/') + QString::fromLatin1(harness);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) ++written;
}

// An unreadable file gives an empty array, which putImage then skips.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// cv::imencode picks the codec from the extension, such as ".png"; a failed encode gives an empty
// array.
QByteArray encoded(const cv::Mat& bgr, const char* extension, std::vector<int> params = {}) {
    std::vector<uchar> out;
    if (!cv::imencode(extension, bgr, out, params)) return {};
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

// An image file as the two image harnesses take it: a selector byte, then the file.
void putImage(const QString& name, const QByteArray& file, char extensionIndex) {
    // An empty file means its encode or read failed, so no seed is written for it.
    if (file.isEmpty()) return;
    // The decode_image_data harness bounds the decode at 1600 when its first byte is odd, so the
    // byte 1 seeds the bounded path.
    put("decode_image_data", name, QByteArray(1, '\1') + file);
    // For analysis_image the byte picks the file name extension by its value modulo 8: 0 jpg, 1
    // png, 2 tif, 3 webp, 4 heic, 6 dng.
    put("analysis_image", name, QByteArray(1, extensionIndex) + file);
}

void imageSeeds(const QString& fixtures) {
    // The generated pattern is always the first source, so sources[0] exists for the HEIC seed
    // even when no fixture decodes.
    std::vector<cv::Mat> sources{test_support::quadrantPattern(96, 64)};
    QDirIterator it(fixtures, {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext()) {
        // Each fixture photo that decodes, with 96 passed as its bound, becomes a further source.
        const imaging::ImageResult r = imaging::decodeImage(it.next(), 96);
        if (r) sources.push_back(r.image);
    }
    // Every source gives five files per image harness, named by its index. With two decoded
    // fixtures, indices 0 to 2 yield 15 seeds in each of the two folders.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const cv::Mat& bgr = sources[i];
        const QString n = QString::number(i);
        putImage(n + QStringLiteral(".jpg"), encoded(bgr, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 80}), 0);
        putImage(n + QStringLiteral("-progressive.jpg"),
                 encoded(bgr, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), 0);
        putImage(n + QStringLiteral(".png"), encoded(bgr, ".png"), 1);
        putImage(n + QStringLiteral(".tif"), encoded(bgr, ".tif"), 2);
        putImage(n + QStringLiteral(".webp"), encoded(bgr, ".webp"), 3);
    }
    // The HEIC and DNG writers work on files, so they write into this temporary folder and the
    // bytes are read back.
    QTemporaryDir dir;
    if (test_support::writeHeic(dir.filePath(QStringLiteral("a.heic")), sources[0]))
        putImage(QStringLiteral("pattern.heic"), readAll(dir.filePath(QStringLiteral("a.heic"))), 4);
    // A 64 by 48 raw with a 32-pixel preview keeps the seed small while still carrying an embedded
    // preview.
    test_support::DngLayout layout;
    layout.width = 64;
    layout.height = 48;
    layout.previewLongSide = 32;
    if (test_support::writeDng(dir.filePath(QStringLiteral("a.dng")), layout))
        putImage(QStringLiteral("pattern.dng"), readAll(dir.filePath(QStringLiteral("a.dng"))), 6);
}

// Writes one valid file for each JSON-reading harness: settings, session, print_archive and
// cache_record. An encoding that fails is written as an empty file.
void jsonSeeds() {
    AnalysisSettings settings = AnalysisSettings::defaults();
    // A lesson and an override make the closed-eyes lists non-empty, so the seed exercises their
    // encoding.
    settings.closedEyes.lessons.push_back(
        EyeLesson{QUuid::createUuid(), QStringLiteral("/fotos/a.jpg"), QStringLiteral("a.jpg"), 0.21, true});
    settings.closedEyes.overrides[QStringLiteral("/fotos/a.jpg")] = true;
    put("settings", QStringLiteral("config.json"), SettingsJson::encodeFile(settings).value_or(QByteArray()));

    SessionStore::Session session;
    session.folder = QStringLiteral("/fotos/evento");
    session.savedAt = 760000000.5;
    PhotoMarks marks;
    marks.isPicked = true;
    marks.rating = 4;
    marks.colorLabel = ColorLabel::red;
    // One entry carries a value in its second field and the next carries std::nullopt, so both
    // forms reach the session reader. The marks entry below uses a path outside the session
    // folder.
    session.files.insert(QStringLiteral("IMG_0001.jpg"), SessionStore::Entry{marks, 4242});
    session.files.insert(QStringLiteral("sub/IMG_0002.nef"), SessionStore::Entry{marks, std::nullopt});
    session.marks.insert(QStringLiteral("/outra/IMG_0003.jpg"), marks);
    put("session", QStringLiteral("session.json"), session.encode());

    PrintArchive archive;
    archive.scene =
        FeaturePrint(FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion, {0.1f, 0.2f, 0.3f}).toBytes();
    // The face key is an uppercase UUID without braces.
    const QString faceId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    archive.faces[faceId] =
        FeaturePrint(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion, {0.5f, 0.5f}).toBytes();
    put("print_archive", QStringLiteral("prints.json"), archive.encode());

    AnalysisCache::Record record;
    record.path = QStringLiteral("/fotos/evento/IMG_0001.jpg");
    record.fileSize = 4242;
    record.modified = 1700000000.25;
    record.settingsDigest = QStringLiteral("none");
    record.analysis.id = QUuid::createUuid();
    record.analysis.url = QUrl::fromLocalFile(record.path);
    record.analysis.fileName = QStringLiteral("IMG_0001.jpg");
    record.analysis.imageSize = QSizeF(1600, 1066);
    FaceMeasurement face;
    face.id = QUuid::createUuid();
    face.pixelBounds = QRectF(100, 120, 200, 240);
    face.confidence = 0.9;
    face.eyes.push_back(EyeMeasurement{QUuid::createUuid(), EyeSide::left, 0.31, true, 0.1, -0.05});
    record.analysis.faces.push_back(face);
    // Storing the encoded archive in the record lets cache_record seeds reach
    // PrintArchive::decode.
    record.prints = archive.encode();
    put("cache_record", QStringLiteral("record.json"), record.encode().value_or(QByteArray()));
}

// Update feeds: a whole one (entities, CDATA, an item without a version, a foreign element), and
// the least one with an item.
void feedSeeds() {
    // The full feed mixes entities, CDATA, an element from a foreign namespace and an item without
    // a version. The second feed holds a single item with an empty signature attribute.
    put("appcast", QStringLiteral("feed.xml"), QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vantelio="urn:vantelio:update" xmlns:other="urn:other">
  <channel>
    <title>Vantelio</title>
    <item>
      <title>Vantelio 0.3.0 &amp; mais</title>
      <vantelio:version>0.3.0</vantelio:version>
      <description><![CDATA[Pessoas mais rápidas & <b>grade</b> nova.]]></description>
      <enclosure url="https://vantelio.example/v/vantelio_0.3.0_amd64.deb" length="1234"
                 type="application/vnd.debian.binary-package"
                 vantelio:signature="AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw=="/>
      <other:version>9.9</other:version>
    </item>
    <item>
      <title>Vantelio 0.10.0</title>
      <vantelio:version>0.10.0</vantelio:version>
      <enclosure url="https://vantelio.example/v/vantelio_0.10.0_amd64.deb"/>
    </item>
    <item><title>Sem versão</title><enclosure url="https://vantelio.example/v/x.deb"/></item>
  </channel>
</rss>
)"));
    put("appcast", QStringLiteral("least.xml"),
        QByteArrayLiteral("<rss xmlns:v=\"urn:vantelio:update\"><channel><item><v:version>1</v:version>"
                          "<enclosure url=\"https://a/b\" v:signature=\"\"/></item></channel></rss>"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Without OUT the tool prints its usage and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "uso: fuzz_seeds PASTA [FIXTURES]\n");
        return 2;
    }
    outRoot = QString::fromLocal8Bit(argv[1]);
    // The fixtures folder comes from the second argument, or else from the VANTELIO_FIXTURES_DIR
    // environment variable.
    const QString fixtures =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("VANTELIO_FIXTURES_DIR");
    imageSeeds(fixtures);
    jsonSeeds();
    feedSeeds();
    std::fprintf(stderr, "%d seeds in %s\n", written, argv[1]);
    // Exit status 1 when no seed was written at all.
    return written > 0 ? 0 : 1;
}
