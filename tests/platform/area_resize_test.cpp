// The fast area resize must agree with OpenCV's INTER_AREA to within one level
// on every pixel, whatever the factors, channels and odd sizes.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/image_scaling.h"

namespace {

cv::Mat noise(cv::Size size, int type) {
    cv::Mat image(size, type);
    cv::RNG rng(size.width * 7919 + size.height);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    // Smooth areas and hard edges as well as noise.
    cv::rectangle(image, cv::Rect(size.width / 4, size.height / 4, size.width / 3, size.height / 2),
                  cv::Scalar::all(255), cv::FILLED);
    cv::circle(image, cv::Point(size.width * 2 / 3, size.height / 3), std::max(1, size.height / 5),
               cv::Scalar::all(0), cv::FILLED);
    return image;
}

}  // namespace

TEST(AreaResize, MatchesOpenCvAreaWithinOneLevel) {
    struct Case {
        cv::Size from, to;
    };
    const Case cases[] = {
        {{1920, 1448}, {1600, 1207}},  // a photo to the analysis size (×1.2)
        {{1600, 1207}, {318, 240}},    // the whole image into the detector (×5.03)
        {{672, 507}, {318, 240}},      // a tile (×2.1)
        {{400, 400}, {320, 320}},      // a face crop (×1.25)
        {{301, 299}, {224, 224}},      // odd sizes
        {{1000, 10}, {333, 7}},        // very different factors per side
        {{97, 1}, {13, 1}},            // a single row
        {{5, 600}, {1, 37}},           // down to one column
        {{640, 480}, {640, 300}},      // one side kept
        {{800, 600}, {400, 300}},      // whole-number factors
    };
    for (const int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
        for (const Case& c : cases) {
            const cv::Mat src = noise(c.from, type);
            cv::Mat expected;
            cv::resize(src, expected, c.to, 0, 0, cv::INTER_AREA);
            const cv::Mat got = imaging::areaResize(src, c.to);
            ASSERT_EQ(got.size(), c.to);
            ASSERT_EQ(got.type(), type);
            cv::Mat diff;
            cv::absdiff(got, expected, diff);
            double worst = 0;
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            EXPECT_LE(worst, 1) << c.from << " -> " << c.to << " channels " << CV_MAT_CN(type);
        }
    }
}

TEST(AreaResize, ColourChannelsComeOutAsEachChannelAlone) {
    // Colour pixels are summed as vectors and gray ones one value at a time:
    // the same operations, so every level must be the same, not merely close.
    const std::pair<cv::Size, cv::Size> cases[] = {
        {{3000, 2000}, {1600, 1066}}, {{301, 299}, {224, 224}}, {{97, 3}, {13, 2}}, {{5, 600}, {1, 37}}};
    for (const auto& [from, to] : cases) {
        const cv::Mat colour = noise(from, CV_8UC3);
        cv::Mat planes[3];
        cv::split(colour, planes);
        const cv::Mat got = imaging::areaResize(colour, to);
        cv::Mat gotPlanes[3];
        cv::split(got, gotPlanes);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cv::norm(gotPlanes[c], imaging::areaResize(planes[c], to), cv::NORM_INF), 0.0)
                << from << " -> " << to << " channel " << c;
    }
}

TEST(AreaResize, ViewsAndOtherRequestsStillResize) {
    // A region of a larger image (rows not contiguous) gives what a copy gives.
    const cv::Mat big = noise({900, 700}, CV_8UC3);
    const cv::Mat view = big(cv::Rect(33, 21, 601, 437));
    const cv::Mat fromView = imaging::areaResize(view, {250, 190});
    const cv::Mat fromCopy = imaging::areaResize(view.clone(), {250, 190});
    EXPECT_EQ(cv::norm(fromView, fromCopy, cv::NORM_INF), 0);
    // The same size is a copy, not the same pixels.
    const cv::Mat same = imaging::areaResize(view, view.size());
    EXPECT_EQ(cv::norm(same, view, cv::NORM_INF), 0);
    EXPECT_NE(same.data, view.data);
    // Enlarging and other depths fall back to OpenCV.
    EXPECT_EQ(imaging::areaResize(noise({10, 10}, CV_8UC3), {20, 15}).size(), cv::Size(20, 15));
    cv::Mat floats(50, 40, CV_32FC1, cv::Scalar(0.5));
    EXPECT_EQ(imaging::areaResize(floats, {17, 13}).type(), CV_32FC1);
}

TEST(AreaResize, PlainPathGivesTheVectorPathsPixels) {
    // The plain path is what processors other than x86-64 run: forced here, it
    // must give every level the vector path gives, for each channel count and
    // for rows whose length is no multiple of the vectors' width.
    const std::pair<cv::Size, cv::Size> cases[] = {{{1920, 1448}, {1600, 1207}}, {{301, 299}, {224, 224}},
                                                   {{97, 3}, {13, 2}},           {{5, 600}, {1, 37}},
                                                   {{1000, 10}, {333, 7}},       {{33, 17}, {32, 16}}};
    for (const int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
        for (const auto& [from, to] : cases) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to << " channels " << CV_MAT_CN(type));
            const cv::Mat src = noise(from, type);
            ASSERT_TRUE(imaging::AreaRowShrinker::handles(from, to, CV_MAT_CN(type)));
            cv::Mat vectors(to, type), plain(to, type);
            imaging::AreaRowShrinker withVectors(from, CV_MAT_CN(type), vectors);
            imaging::AreaRowShrinker withoutVectors(from, CV_MAT_CN(type), plain,
                                                    imaging::AreaRowShrinker::Path::plain);
            for (int y = 0; y < src.rows; ++y) {
                withVectors.push(src.ptr<unsigned char>(y));
                withoutVectors.push(src.ptr<unsigned char>(y));
            }
            EXPECT_EQ(cv::norm(vectors, imaging::areaResize(src, to), cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::norm(plain, vectors, cv::NORM_INF), 0.0);
        }
    }
}
