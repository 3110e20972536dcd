/*
 * Tests the stored form of feature prints, their distance, the loading of print models, and the
 * prints the installed models give. The first group needs no models. It builds prints by hand and
 * checks byte round trips, refusal of damaged bytes, which prints can be compared, and the
 * calibrated distance curve. The model tests share one scene printer and one face printer, each
 * built lazily by a function-local static. They skip when a model or fixture photo cannot be
 * found, and compare distances against the four settings defaults below.
 */
#include "platform/vision/face_print.h"
#include "platform/vision/feature_print.h"
#include "platform/vision/model_locator.h"
#include "platform/vision/print_model_files.h"
#include "platform/vision/scene_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cmath>
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "support/asset_paths.h"
#include "support/logged_warnings.h"

namespace {

// Settings defaults the distances are calibrated against.
constexpr float kIdentical = 0.12f;      // duplicate.identicalDistance
constexpr float kNearIdentical = 0.22f;  // duplicate.sceneDistance
constexpr float kSameScene = 0.85f;      // burst.sceneDistance
// The first three constants are nested bands for scene prints; kSamePerson applies only to face
// prints and is the boundary both FacePrint tests use between one person and two.
constexpr float kSamePerson = 0.62f;     // people.faceDistance

// Uses the current scene version, so hand-built prints stay comparable; printDistance refuses
// prints whose versions differ.
FeaturePrint scenePrint(std::vector<float> values) {
    return FeaturePrint(FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion, std::move(values));
}

// Two unit vectors whose L2 distance is `raw`.
std::pair<FeaturePrint, FeaturePrint> pairAtRaw(FeaturePrint::Kind kind, double raw) {
    // Two unit vectors at angle θ are 2·sin(θ/2) apart, so θ = 2·asin(raw/2). For example raw = √2
    // gives θ = π/2, the pair (1,0) and (0,1). raw must lie in [0, 2]; raw = 2 gives θ = π,
    // opposite vectors.
    const double angle = 2.0 * std::asin(raw / 2.0);
    const std::uint8_t version =
        kind == FeaturePrint::Kind::scene ? FeaturePrint::kSceneVersion : FeaturePrint::kFaceVersion;
    return {FeaturePrint(kind, version, {1.0f, 0.0f}),
            FeaturePrint(kind, version, {float(std::cos(angle)), float(std::sin(angle))})};
}

std::optional<QString> modelPath(const char* name) {
    return ModelLocator::locate(QString::fromLatin1(name));
}

ScenePrinter* scenePrinter() {
    // The lambda runs once for the whole test binary, so every test shares one loaded network. If
    // the model file was not found, the pointer stays null for the rest of the run.
    static std::unique_ptr<ScenePrinter> printer = [] {
        const auto path = modelPath(ScenePrinter::kModelFile);
        return path ? std::make_unique<ScenePrinter>(*path) : nullptr;
    }();
    // A printer that exists but failed to load also gives null, so callers skip instead of
    // failing.
    return printer && printer->isReady() ? printer.get() : nullptr;
}

FacePrinter* facePrinter() {
    static std::unique_ptr<FacePrinter> printer = [] {
        const auto model = modelPath(FacePrinter::kModelFile);
        const auto landmarks = modelPath(FacePrinter::kLandmarkFile);
        // The face printer needs both the network and the landmark file; if either is missing,
        // there is no printer.
        return model && landmarks ? std::make_unique<FacePrinter>(*model, *landmarks) : nullptr;
    }();
    return printer && printer->isReady() ? printer.get() : nullptr;
}

cv::Mat readFixture(const QString& relative) {
    const auto path = test_support::fixturePath(relative);
    // Gives an empty Mat when the fixture is missing or unreadable, which callers treat as a
    // reason to skip. encodeName turns the path into the local 8-bit file name OpenCV expects.
    return path ? cv::imread(QFile::encodeName(*path).toStdString(), cv::IMREAD_COLOR) : cv::Mat();
}

// A missing print is recorded as a failure here but still returns NaN, as does a refused
// comparison. Every EXPECT_LE or EXPECT_GT on NaN fails too, so the caller's check also reports
// it.
float distance(const FeaturePrintPtr& a, const FeaturePrintPtr& b) {
    EXPECT_TRUE(a && b);
    if (!a || !b) return NAN;
    return printDistance(*a, *b).value_or(NAN);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stored form and distance, without models.

TEST(FeaturePrint, RoundTripsThroughBytes) {
    // The norm is √(9 + 16 + 0 + 1e-6) ≈ 5, so the first stored value is 3/5 = 0.6.
    const FeaturePrint face(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion, {3.0f, -4.0f, 0.0f, 1e-3f});
    const auto back = FeaturePrint::fromBytes(face.toBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), FeaturePrint::Kind::face);
    EXPECT_EQ(back->version(), FeaturePrint::kFaceVersion);
    EXPECT_EQ(back->values(), face.values());  // bit for bit
    EXPECT_FLOAT_EQ(face.values()[0], 0.6f);   // stored normalized
    EXPECT_EQ(printDistance(face, *back), 0.0f);
}

TEST(FeaturePrint, RejectsDamagedBytes) {
    // Valid bytes of a three-value print; each case below changes one thing. As the cases read it,
    // bytes 0–3 hold the magic, 4 the kind, 5 the version, 6–7 the dimension, and values follow
    // from byte 8.
    const QByteArray good = scenePrint({1.0f, 2.0f, 3.0f}).toBytes();
    auto with = [&](int at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    QByteArray nanValue = good;
    const float nan = std::nanf("");
    quint32 bits;
    // memcpy takes the float's bit pattern without breaking aliasing rules. The NaN replaces the
    // first value, written little-endian like a stored float.
    std::memcpy(&bits, &nan, 4);
    qToLittleEndian<quint32>(bits, nanValue.data() + 8);
    // A header alone, claiming zero values, must be refused even though its length agrees with the
    // count.
    QByteArray zeroDimension = good.left(8);
    zeroDimension[6] = 0;
    zeroDimension[7] = 0;

    // A map gives each case a name for SCOPED_TRACE.
    const std::map<std::string, QByteArray> cases = {
        {"empty", QByteArray()},
        {"bad magic", with(0, 'X')},
        {"unknown kind", with(4, 9)},
        {"unknown version", with(5, char(FeaturePrint::kSceneVersion + 1))},
        {"truncated", good.chopped(1)},
        {"trailing byte", good + 'x'},
        {"dimension says more", with(6, 4)},
        {"zero dimension", zeroDimension},
        {"not a number", nanValue},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FeaturePrint::fromBytes(bytes), nullptr);
    }
}

TEST(FeaturePrint, DistanceNeedsComparablePrints) {
    const FeaturePrint scene = scenePrint({1.0f, 0.0f});
    const FeaturePrint face(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion, {1.0f, 0.0f});
    const FeaturePrint otherVersion(FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion + 1, {1.0f, 0.0f});
    const FeaturePrint longer = scenePrint({1.0f, 0.0f, 0.0f});
    // printDistance gives an empty optional when the kind, version or length differs.
    EXPECT_FALSE(printDistance(scene, face));
    EXPECT_FALSE(printDistance(scene, otherVersion));
    EXPECT_FALSE(printDistance(scene, longer));
    EXPECT_EQ(printDistance(scene, scene), 0.0f);
    // Prints are normalized, so {-2, 0} is the exact opposite of {1, 0}. Their raw distance of 2
    // must calibrate above the same-scene band.
    const auto opposite = printDistance(scene, scenePrint({-2.0f, 0.0f}));  // scale does not matter
    ASSERT_TRUE(opposite);
    EXPECT_GT(*opposite, kSameScene);
}

TEST(FeaturePrint, CalibrationIsContinuousAndIncreasing) {
    for (auto kind : {FeaturePrint::Kind::scene, FeaturePrint::Kind::face}) {
        SCOPED_TRACE(int(kind));
        float previous = 0.0f;
        // 401 steps of 0.005 cover raw distances 0 to 2. Each step may not decrease and must rise
        // by less than 0.03, which catches a jump where calibration pieces meet.
        for (int i = 0; i <= 400; ++i) {
            const double raw = i * 0.005;
            const auto [a, b] = pairAtRaw(kind, raw);
            const float d = printDistance(a, b).value_or(NAN);
            ASSERT_TRUE(std::isfinite(d)) << raw;
            EXPECT_GE(d, previous) << raw;
            EXPECT_LT(d - previous, 0.03f) << raw;  // no jump at a knot
            previous = d;
        }
    }
}

// ---------------------------------------------------------------------------
// Models that are missing or broken.

TEST(PrintModels, MissingOrBrokenModelGivesTextNotCrash) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nowhere.dat"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.dat"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    const cv::Mat image(64, 64, CV_8UC3, cv::Scalar(80, 120, 160));

    ScenePrinter noScene(missing);
    EXPECT_FALSE(noScene.isReady());
    // The load errors are user-facing text naming the model. Only prefixes are checked, so the
    // detail after them may change.
    EXPECT_TRUE(noScene.error().startsWith(QStringLiteral("Modelo de visão ausente: resnet34")));
    ScenePrinter brokenScene(garbage);
    EXPECT_TRUE(brokenScene.error().startsWith(QStringLiteral("Modelo de visão inválido: resnet34")));
    // A printer that did not load answers print with its own load error.
    const FeaturePrintResult sceneResult = brokenScene.print(image);
    EXPECT_EQ(sceneResult.print, nullptr);
    EXPECT_EQ(sceneResult.error, brokenScene.error());
    EXPECT_FALSE(brokenScene.animalShare(image).has_value());

    FacePrinter noFace(missing, garbage);
    EXPECT_FALSE(noFace.isReady());
    // Both files are bad here; the test only requires the error to name the landmark file
    // somewhere.
    EXPECT_TRUE(noFace.error().contains(QStringLiteral("shape_predictor_5_face_landmarks.dat")));
    EXPECT_EQ(noFace.print(image, QRectF(8, 8, 40, 40)).print, nullptr);
    EXPECT_EQ(noFace.printAlignedChip(image).print, nullptr);

    // A real landmark model with a truncated network file.
    if (const auto landmarks = modelPath(FacePrinter::kLandmarkFile)) {
        const auto model = modelPath(FacePrinter::kModelFile);
        if (model) {
            QFile source(*model);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QFile cut(dir.filePath(QStringLiteral("cut.dat")));
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
            // Half of the real file keeps a valid beginning, so the refusal must come from the
            // reader finding the data cut short.
            cut.write(source.read(source.size() / 2));
            cut.close();
            FacePrinter truncated(cut.fileName(), *landmarks);
            EXPECT_FALSE(truncated.isReady());
            EXPECT_TRUE(truncated.error().startsWith(QStringLiteral("Modelo de visão inválido: dlib_face")));
        }
    }
}

TEST(PrintModels, ARefusedFileIsAnErrorToldOnceUntilItChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.dat"));
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    int parses = 0;
    // Counts its calls and throws for content starting with "refused". Otherwise it stores the
    // byte count, so the value shows which content was parsed.
    const auto parse = [&](const QByteArray& bytes, int& net) {
        ++parses;
        if (bytes.startsWith("refused")) throw std::runtime_error("a layout the reader does not know");
        net = int(bytes.size());
    };
    const test_support::LoggedWarnings warnings;
    PrintModelFiles::ModelCopies<int> copies;

    struct Step {
        QByteArray content;  // written first when not empty
        bool refused;
        int parses, warnings;  // counted after the step
    };
    // Counts are cumulative. The first refusal is parsed and warned once. The next two unchanged
    // tries rethrow without parsing or warning. Changed refused content is parsed and warned again
    // (2, 2). "a network" is parsed (3), and the last try copies it without a fourth parse.
    const Step steps[] = {
        {"refused", true, 1, 1},    {"", true, 1, 1},  // the same file: neither read nor told again
        {"", true, 1, 1},           {"refused again", true, 2, 2},  // a changed file is read again
        {"a network", false, 3, 2}, {"", false, 3, 2},              // copied, not parsed again
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        // Empty content leaves the file untouched, so the step tries the same file again.
        if (!step.content.isEmpty()) write(step.content);
        if (step.refused) {
            // Each refused step must throw, including those answered without a parse.
            EXPECT_THROW((void)copies.copy(path, parse), std::runtime_error);
        } else {
            const auto net = copies.copy(path, parse);
            ASSERT_NE(net, nullptr);
            // 9, the length of "a network", shows the value came from parsing the current content.
            EXPECT_EQ(*net, int(qstrlen("a network")));
        }
        EXPECT_EQ(parses, step.parses);
        const QStringList told = warnings.taken();
        // The result is compared with the cumulative count, so taken() is read as every warning
        // logged so far.
        EXPECT_EQ(told.size(), step.warnings) << told.join(u'\n').toStdString();
        for (const QString& line : told) {
            // Each warning must name the file and carry the parser's exception text.
            EXPECT_TRUE(line.contains(path)) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("a layout the reader does not know")))
                << line.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// Real prints (skipped when scripts/setup has not fetched the models).

TEST(ScenePrint, UnusableImagesGiveNoPrint) {
    ScenePrinter* printer = scenePrinter();
    if (!printer) GTEST_SKIP() << "scene model not installed";
    EXPECT_EQ(printer->print(cv::Mat()).print, nullptr);
    // Only 8-bit images are accepted; a float image gets no print, and the error must say why.
    const FeaturePrintResult floats = printer->print(cv::Mat(32, 32, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5)));
    EXPECT_EQ(floats.print, nullptr);
    EXPECT_FALSE(floats.error.isEmpty());
    EXPECT_FALSE(printer->animalShare(cv::Mat()).has_value());
    EXPECT_FALSE(printer->animalShare(cv::Mat(32, 32, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5))).has_value());
    // Any 8-bit layout and any size, down to one pixel, gives a print.
    for (const cv::Mat& image :
         {cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)), cv::Mat(40, 900, CV_8UC1, cv::Scalar(9)),
          cv::Mat(300, 200, CV_8UC4, cv::Scalar(9, 99, 199, 255))}) {
        // The inputs are 1, 3 and 4 channels and very different shapes, including a single pixel,
        // yet each must give a full-length scene print.
        const FeaturePrintResult r = printer->print(image);
        ASSERT_NE(r.print, nullptr);
        EXPECT_EQ(r.print->values().size(), std::size_t(ScenePrinter::kDimension));
        EXPECT_EQ(r.print->kind(), FeaturePrint::Kind::scene);
    }
}

TEST(ScenePrint, DistancesKeepTheThresholdsMeaning) {
    ScenePrinter* printer = scenePrinter();
    if (!printer) GTEST_SKIP() << "scene model not installed";
    const QStringList names = {QStringLiteral("sample1.jpg"),
                               QStringLiteral("sample3.jpg"),
                               QStringLiteral("sample6.jpg"),
                               QStringLiteral("grace_hopper.jpg"),
                               QStringLiteral("dlib/faces/bald_guys.jpg"),
                               QStringLiteral("dlib/faces/2008_002470.jpg")};
    std::vector<FeaturePrintPtr> originals;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const cv::Mat photo = readFixture(name);
        // Photos already checked keep their results; the test stops at the first fixture it cannot
        // read.
        if (photo.empty()) GTEST_SKIP() << "fixture photos not installed";

        std::vector<uchar> jpeg;
        // Quality 80 JPEG re-encoding must stay within the identical band.
        cv::imencode(".jpg", photo, jpeg, {cv::IMWRITE_JPEG_QUALITY, 80});
        const cv::Mat reencoded = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        // dx is 1/40 per side, 5 % in total. For example, 800 columns gives dx = 20 and a
        // 760-column crop.
        const int dx = photo.cols / 40, dy = photo.rows / 40;  // 5 % off each dimension
        const cv::Mat cropped = photo(cv::Rect(dx, dy, photo.cols - 2 * dx, photo.rows - 2 * dy));
        cv::Mat brighter;
        // Scales each channel by 1.2 and adds 20, saturating: 100 becomes 140, and 220 clips at
        // 255.
        photo.convertTo(brighter, -1, 1.2, 20);
        // Drops the left eighth: 800 columns keeps x from 100, 700 wide. The move must leave the
        // identical band but stay within the same scene.
        const cv::Mat panned = photo(cv::Rect(photo.cols / 8, 0, photo.cols - photo.cols / 8, photo.rows));

        const FeaturePrintPtr original = printer->print(photo).print;
        originals.push_back(original);
        EXPECT_LE(distance(original, printer->print(reencoded).print), kIdentical);
        EXPECT_LE(distance(original, printer->print(cropped).print), kNearIdentical);
        EXPECT_LE(distance(original, printer->print(brighter).print), kNearIdentical);
        const float pan = distance(original, printer->print(panned).print);
        EXPECT_GT(pan, kIdentical);
        EXPECT_LE(pan, kSameScene);
    }
    // Six different photos give 15 pairs, each of which must fall outside the same-scene band.
    for (std::size_t i = 0; i < originals.size(); ++i)
        for (std::size_t j = i + 1; j < originals.size(); ++j)
            EXPECT_GT(distance(originals[i], originals[j]), kSameScene) << i << " vs " << j;
}

TEST(ScenePrint, PooledPrintsAreTheSameFromConcurrentThreads) {
    ScenePrinter* printer = scenePrinter();
    if (!printer) GTEST_SKIP() << "scene model not installed";
    const cv::Mat photo = readFixture(QStringLiteral("sample2.jpg"));
    if (photo.empty()) GTEST_SKIP() << "fixture photos not installed";
    const FeaturePrintPtr reference = printer->print(photo).print;
    ASSERT_TRUE(reference);
    // Each thread writes only its own slot and the joins come before any read, so no lock is
    // needed. Only the second round's print is kept.
    std::vector<FeaturePrintPtr> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) results[t] = ScenePrinter::printPooled(photo).print;
        });
    for (std::thread& t : threads) t.join();
    for (const FeaturePrintPtr& p : results) {
        ASSERT_TRUE(p);
        // Pooled prints need only come within 1e-4 of the shared printer's; exact equality is
        // checked for copies in the next test.
        EXPECT_LT(distance(reference, p), 1e-4f);
    }
}

// Every printer after the first copies the network read first: the copies
// print exactly what the first printer prints, and a model file replaced on
// disk is read again (a broken replacement is refused, not copied from memory).
TEST(PrintModels, LaterPrintersCopyTheFirstNetworkUntilTheFileChanges) {
    ScenePrinter* scene = scenePrinter();
    FacePrinter* face = facePrinter();
    if (!scene || !face) GTEST_SKIP() << "print models not installed";
    const cv::Mat photo = readFixture(QStringLiteral("sample2.jpg"));
    if (photo.empty()) GTEST_SKIP() << "fixture photos not installed";
    const QRectF faceBox(1010, 275, 150, 150);  // any box: both printers must agree on it

    // The dereferences happen only after both shared printers exist, which needed these paths to
    // be found.
    ScenePrinter sceneCopy(*modelPath(ScenePrinter::kModelFile));
    FacePrinter faceCopy(*modelPath(FacePrinter::kModelFile), *modelPath(FacePrinter::kLandmarkFile));
    const FeaturePrintPtr a = scene->print(photo).print, b = sceneCopy.print(photo).print;
    const FeaturePrintPtr c = face->print(photo, faceBox).print, d = faceCopy.print(photo, faceBox).print;
    ASSERT_TRUE(a && b && c && d);
    // A copied network must give bit-identical values.
    EXPECT_EQ(a->values(), b->values());
    EXPECT_EQ(c->values(), d->values());

    QTemporaryDir dir;
    const QString local = dir.filePath(QString::fromLatin1(FacePrinter::kModelFile));
    // Works on a private copy so the overwrite below leaves the installed model alone.
    ASSERT_TRUE(QFile::copy(*modelPath(FacePrinter::kModelFile), local));
    const QString landmarks = *modelPath(FacePrinter::kLandmarkFile);
    EXPECT_TRUE(FacePrinter(local, landmarks).isReady());
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, '\x5a'));
    }
    // The same path now holds changed bytes, so the network must be read again and refused rather
    // than copied from memory.
    FacePrinter replaced(local, landmarks);
    EXPECT_FALSE(replaced.isReady());
    EXPECT_TRUE(replaced.error().startsWith(QStringLiteral("Modelo de visão inválido: dlib_face")));
}

TEST(FacePrint, SeparatesTheSameAndDifferentPeople) {
    FacePrinter* printer = facePrinter();
    if (!printer) GTEST_SKIP() << "face models not installed";
    const auto root = test_support::fixturePath(QStringLiteral("dlib/johns"));
    if (!root) GTEST_SKIP() << "face chip fixtures not installed";

    // 55 aligned chips of 5 people, printed as faces found in a photo (box = chip).
    std::vector<std::pair<QString, FeaturePrintPtr>> faces;
    QDirIterator it(*root, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const cv::Mat chip = cv::imread(QFile::encodeName(file).toStdString(), cv::IMREAD_COLOR);
        // The box is the whole chip. Each chip's person is its folder name.
        const FeaturePrintResult r = printer->print(chip, QRectF(0, 0, chip.cols, chip.rows));
        ASSERT_TRUE(r.print) << r.error.toStdString();
        EXPECT_EQ(r.print->values().size(), std::size_t(FacePrinter::kDimension));
        faces.emplace_back(QFileInfo(file).dir().dirName(), r.print);
    }
    // 55 chips give 55 · 54 / 2 = 1485 pairs.
    ASSERT_EQ(faces.size(), 55u);
    int wrong = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            const float d = distance(faces[i].second, faces[j].second);
            const bool samePerson = faces[i].first == faces[j].first;
            // Counts pairs on the wrong side of kSamePerson in either direction: the same person
            // too far apart, or two people too close.
            if (samePerson != (d <= kSamePerson)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(FacePrint, FacesInPhotosSurviveScalingAndDifferFromTheirNeighbours) {
    FacePrinter* printer = facePrinter();
    if (!printer) GTEST_SKIP() << "face models not installed";
    const auto xml = test_support::fixturePath(QStringLiteral("dlib/faces/testing_with_face_landmarks.xml"));
    if (!xml) GTEST_SKIP() << "face fixtures not installed";

    // Hand-checked face boxes of dlib's test photos; faces large enough for a
    // print in the analysis (a padded crop of at least 48 pixels).
    std::map<QString, std::vector<QRectF>> boxesByPhoto;
    QFile file(*xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QString photo;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        const auto a = reader.attributes();
        // Boxes belong to the most recent image element. Boxes narrower than 40 pixels are
        // skipped.
        if (reader.name() == QLatin1String("image"))
            photo = a.value(QLatin1String("file")).toString();
        else if (reader.name() == QLatin1String("box") && a.value(QLatin1String("width")).toDouble() >= 40)
            boxesByPhoto[photo].emplace_back(
                a.value(QLatin1String("left")).toDouble(), a.value(QLatin1String("top")).toDouble(),
                a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble());
    }
    int faces = 0, pairs = 0;
    for (const auto& [name, boxes] : boxesByPhoto) {
        SCOPED_TRACE(name.toStdString());
        const cv::Mat image = readFixture(QStringLiteral("dlib/faces/") + name);
        ASSERT_FALSE(image.empty());
        cv::Mat smaller;
        // The box is scaled with the image: (100, 50, 60, 60) becomes (80, 40, 48, 48).
        const double scale = 0.8;
        cv::resize(image, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
        std::vector<FeaturePrintPtr> prints;
        for (const QRectF& box : boxes) {
            const FeaturePrintPtr full = printer->print(image, box).print;
            const QRectF scaledBox(box.x() * scale, box.y() * scale, box.width() * scale,
                                   box.height() * scale);
            EXPECT_LT(distance(full, printer->print(smaller, scaledBox).print), 0.4f);
            prints.push_back(full);
            ++faces;
        }
        // Faces in one photo are taken as different people, so each pair must lie beyond
        // kSamePerson.
        for (std::size_t i = 0; i < prints.size(); ++i)
            for (std::size_t j = i + 1; j < prints.size(); ++j, ++pairs)
                EXPECT_GT(distance(prints[i], prints[j]), kSamePerson) << i << " vs " << j;
    }
    // Guards against the width filter or the XML leaving too little to test.
    EXPECT_GE(faces, 8);
    EXPECT_GE(pairs, 4);

    const cv::Mat image = readFixture(QStringLiteral("dlib/faces/2008_002470.jpg"));
    // A box that is not a number, or far outside the image, gives no print.
    EXPECT_EQ(printer->print(image, QRectF(NAN, 0, 40, 40)).print, nullptr);
    EXPECT_EQ(printer->print(image, QRectF(1e12, 0, 40, 40)).print, nullptr);
    EXPECT_EQ(printer->print(cv::Mat(), QRectF(0, 0, 40, 40)).print, nullptr);
}
