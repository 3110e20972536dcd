// Stopping one photo's analysis between its steps: the flag a lane installs
// reaches concurrentMap's helpers, and analyze() and enrich() stop at the next
// step once it is set, with Stopped (never a result, never an ordinary error),
// doing none of the later steps.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "analysis/analysis_cancel.h"
#include "analysis/concurrent_map.h"
#include "analysis/feature_print_store.h"
#include "analysis/photo_analyzer.h"
#include "analysis_test_support.h"
#include "support/image_fixtures.h"

namespace {

// Answers every detection with `faces` boxes (small ones: each gets a
// close-up detection) and sets `flag` on the detection numbered `cancelAt`
// (0 is the first), as a cancel arriving while that detection runs.
class CancellingDetection final : public FaceDetectionService {
  public:
    CancellingDetection(std::atomic<bool>& flag, int cancelAt, int faces)
        : m_flag(flag), m_cancelAt(cancelAt), m_faces(faces) {}

    std::vector<FaceObservation> detectFaces(const cv::Mat&, const FaceDetectionOptions&) const override {
        const int call = m_calls.fetch_add(1);
        if (call == m_cancelAt) m_flag.store(true);
        std::vector<FaceObservation> out;
        for (int i = 0; i < m_faces; ++i) {
            FaceObservation o;
            o.boundingBox = QRectF(0.1 + 0.2 * i, 0.5, 0.04, 0.06);
            o.confidence = 0.9f;
            out.push_back(o);
        }
        return out;
    }
    int calls() const { return m_calls.load(); }

  private:
    std::atomic<bool>& m_flag;
    int m_cancelAt;
    int m_faces;
    mutable std::atomic<int> m_calls{0};
};

class AnalysisCancelTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        photo = dir.filePath(QStringLiteral("IMG_0001.png"));
        ASSERT_TRUE(test_support::writeImage(photo, cv::Mat(600, 800, CV_8UC3, cv::Scalar(90, 140, 200))));
    }
    void TearDown() override {
        PhotoAnalyzer::setFaceDetectionService(nullptr);
        FeaturePrintStore::shared().removeAll();
        SettingsTest::TearDown();
    }
    QTemporaryDir dir;
    QString photo;
};

}  // namespace

TEST(AnalysisCancelScope, HelpersOfAConcurrentMapTakeOverTheCallersFlag) {
    std::atomic<bool> flag{false};
    EXPECT_EQ(AnalysisCancel::current(), nullptr);
    {
        const AnalysisCancel::Scope scope(&flag);
        std::mutex lock;
        std::vector<const std::atomic<bool>*> seen;
        concurrentMap(std::vector<int>(16, 0), [&](int) {
            std::lock_guard guard(lock);
            seen.push_back(AnalysisCancel::current());
            return 0;
        });
        EXPECT_EQ(seen, std::vector<const std::atomic<bool>*>(16, &flag));

        // Once set, a checkpoint on any helper stops the whole map.
        flag.store(true);
        EXPECT_THROW(concurrentMap(std::vector<int>(16, 0),
                                   [](int) {
                                       AnalysisCancel::checkpoint();
                                       return 0;
                                   }),
                     AnalysisCancel::Stopped);
        {
            const AnalysisCancel::Scope inner(nullptr);  // nested scopes put the outer one back
            EXPECT_NO_THROW(AnalysisCancel::checkpoint());
        }
        EXPECT_THROW(AnalysisCancel::checkpoint(), AnalysisCancel::Stopped);
    }
    EXPECT_EQ(AnalysisCancel::current(), nullptr);
    EXPECT_NO_THROW(AnalysisCancel::checkpoint());
}

TEST_F(AnalysisCancelTest, AnalyzeStopsAtTheNextStepAfterTheCancel) {
    struct Case {
        const char* when;
        int cancelAt;  // the detection during which the cancel comes; −1 before the photo
        int faces;
        int detectionsAtMost;
    };
    const Case cases[] = {
        {"before the decode", -1, 2, 0},
        {"during the detection", 0, 2, 1},  // no face is measured, no close-up runs
        {"during a close-up", 1, 2, 3},     // the other close-up may be under way already
        {"during the only detection, no face", 0, 0, 1},
    };
    const PhotoWork work{QUuid::createUuid(), QUrl::fromLocalFile(photo), QDateTime::currentDateTime()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        std::atomic<bool> flag{c.cancelAt < 0};
        auto detection = std::make_shared<CancellingDetection>(flag, c.cancelAt, c.faces);
        PhotoAnalyzer::setFaceDetectionService(detection);
        const AnalysisCancel::Scope scope(&flag);
        EXPECT_THROW((void)PhotoAnalyzer::analyze(work), AnalysisCancel::Stopped);
        EXPECT_LE(detection->calls(), c.detectionsAtMost);
    }
    // Without a cancel the same photo analyses to the end.
    std::atomic<bool> never{false};
    auto detection = std::make_shared<CancellingDetection>(never, 1000, 2);
    PhotoAnalyzer::setFaceDetectionService(detection);
    const AnalysisCancel::Scope scope(&never);
    EXPECT_EQ(PhotoAnalyzer::analyze(work).faces.size(), 2u);
    EXPECT_EQ(detection->calls(), 3);
}

TEST_F(AnalysisCancelTest, EnrichStopsAfterTheDecodeAndStoresNoPrint) {
    ImageAnalysis analysis;
    analysis.id = QUuid::createUuid();
    analysis.url = QUrl::fromLocalFile(photo);
    analysis.imageSize = QSizeF(800, 600);
    FaceMeasurement face;
    face.id = QUuid::createUuid();
    face.pixelBounds = QRectF(100, 100, 200, 200);
    analysis.faces.push_back(face);

    std::atomic<bool> flag{true};
    const AnalysisCancel::Scope scope(&flag);
    EXPECT_THROW((void)PhotoAnalyzer::enrich(analysis), AnalysisCancel::Stopped);
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(analysis.id), nullptr);
    EXPECT_EQ(FeaturePrintStore::shared().facePrint(face.id), nullptr);
}
