/*
 * Checks that PrintMatrix, built from a list of feature prints that may be null and a distance
 * threshold, reports through row(i, callback) exactly the later prints j > i within that
 * threshold, in increasing j, with distances bit-identical to those from printDistance. A seeded
 * generator builds a mix of kinds, dimensions, gaps and near copies, and the comparison repeats
 * for thresholds from tiny to huge, plus negative and NaN.
 */
#include "analysis/photo_organizer_distances.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <random>

namespace {

// Fills the print with standard normal values and stamps the version that matches its kind.
FeaturePrintPtr randomPrint(std::mt19937& random, FeaturePrint::Kind kind, std::size_t dimension) {
    std::normal_distribution<float> normal;
    std::vector<float> values(dimension);
    for (float& v : values) v = normal(random);
    const std::uint8_t version =
        kind == FeaturePrint::Kind::scene ? FeaturePrint::kSceneVersion : FeaturePrint::kFaceVersion;
    return std::make_shared<const FeaturePrint>(kind, version, std::move(values));
}

// The rows must give exactly the pairs that printDistance puts within the
// threshold, with printDistance's own values, whatever the threshold.
TEST(PrintMatrixTest, RowsMatchPrintDistance) {
    std::mt19937 random(11);
    std::vector<FeaturePrintPtr> prints;
    // Mixed kinds and dimensions (not multiples of the block width), gaps, and
    // near copies so that small thresholds keep some pairs too.
    for (int k = 0; k < 90; ++k) {
        // A cycle of six: face 128, face 37, scene 128, a null, then two noisy copies; k − 4 falls
        // on case 0 or 1, so the copies are of the 128-wide face print (noise 0.003) and the
        // 37-wide one (noise 0.03).
        switch (k % 6) {
            case 0:
                prints.push_back(randomPrint(random, FeaturePrint::Kind::face, 128));
                break;
            case 1:
                prints.push_back(randomPrint(random, FeaturePrint::Kind::face, 37));
                break;
            case 2:
                prints.push_back(randomPrint(random, FeaturePrint::Kind::scene, 128));
                break;
            case 3:
                prints.push_back(nullptr);
                break;
            default: {  // a near copy of the face print four places back
                std::vector<float> values = prints[std::size_t(k - 4)]->values();
                std::normal_distribution<float> noise(0.0f, k % 6 == 4 ? 0.003f : 0.03f);
                for (float& v : values) v += noise(random);
                prints.push_back(std::make_shared<const FeaturePrint>(
                    FeaturePrint::Kind::face, FeaturePrint::kFaceVersion, std::move(values)));
                break;
            }
        }
    }
    // Counts the pairs kept at each threshold, for the checks at the end.
    std::map<float, std::size_t> kept;
    for (const float threshold : {0.12f, 0.3f, 0.62f, 0.85f, 1.6f, 2.5f, 100.0f, -1.0f, NAN}) {
        SCOPED_TRACE(threshold);
        const PhotoOrganizer::PrintMatrix matrix(prints, threshold);
        for (std::size_t i = 0; i < prints.size(); ++i) {
            std::vector<std::pair<std::size_t, float>> row;
            matrix.row(i, [&](std::size_t j, float d) { row.emplace_back(j, d); });
            std::vector<std::pair<std::size_t, float>> expected;
            // A null print i has an empty row, null prints j are skipped, and pairs for which
            // printDistance gives no value are left out.
            for (std::size_t j = i + 1; prints[i] && j < prints.size(); ++j) {
                if (!prints[j]) continue;
                const std::optional<float> d = printDistance(*prints[i], *prints[j]);
                // Because the test is threshold >= d, a NaN threshold expects no pair at all.
                if (d && threshold >= *d) expected.emplace_back(j, *d);
            }
            ASSERT_EQ(row.size(), expected.size()) << "row " << i;
            kept[threshold] += row.size();
            for (std::size_t k = 0; k < row.size(); ++k) {
                EXPECT_EQ(row[k].first, expected[k].first);
                // Bytes are compared so that the matrix must return printDistance's own float, not
                // merely a close one.
                EXPECT_EQ(std::memcmp(&row[k].second, &expected[k].second, sizeof(float)), 0);
            }
        }
    }
    // The smallest threshold must still keep some pairs (the near copies), and a wider threshold
    // must keep more.
    EXPECT_GT(kept[0.12f], 0u);
    EXPECT_LT(kept[0.62f], kept[2.5f]);
}

}  // namespace
