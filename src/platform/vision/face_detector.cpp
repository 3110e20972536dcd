#include "platform/vision/face_detector.h"

#include "platform/imaging/image_scaling.h"
#include "platform/vision/face_capture_quality.h"
#include "platform/vision/landmark_cascade.h"
#include "platform/vision/model_instances.h"
#include "platform/vision/model_locator.h"
#include "platform/vision/scene_print.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

namespace {

constexpr const char* kDetectorModel = "fr_detect.onnx";
constexpr const char* kEyeModel = "fr_eye.onnx";
constexpr const char* kPoseModel = "fr_pose.onnx";
constexpr const char* kLandmarkModel = "shape_predictor_68_face_landmarks.dat";

// Detector input and thresholds.
constexpr int kNetWidth = 320;
constexpr int kNetHeight = 240;
constexpr float kCandidateScore = 0.7f;  // raw score a candidate needs
constexpr float kNmsOverlap = 0.3f;
constexpr double kTileMinLongSide = 800;  // below this the whole image is enough
constexpr int kTilesPerSide = 3;          // a 3 × 3 grid of overlapping tiles
constexpr double kTileFraction = 0.42;    // each tile spans 42 % of a side
constexpr double kConfirmOverlap = 0.3;   // IoU a confirmation must reach
constexpr float kConfirmScore = 0.9f;     // raw score a tile-only face needs on its second look
constexpr int kMinSearchSide = 8;         // a region narrower than this holds no face

// Landmark work crop: the landmark square is drawn kCropFaceSide pixels wide in
// the middle of a kCropSide square.
constexpr int kCropSide = 320;
constexpr int kCropFaceSide = 160;
constexpr std::array<double, 3> kLandmarkBoxScales{0.96, 1.0, 1.04};
// Eye-state crops: sides of 1.4, 1.6 and 1.8 eye widths, probabilities averaged.
constexpr std::array<double, 3> kEyeCropScales{1.4, 1.6, 1.8};

constexpr double kPi = 3.14159265358979323846;

// Frontal zero of the pose network, in degrees (measured on frontal faces).
constexpr double kYawZero = 0.0;
constexpr double kPitchZero = 0.0;
constexpr double kRollZero = 0.0;

std::unique_ptr<cv::dnn::Net> onnxNet(const QByteArray& bytes) {
    auto net = std::make_unique<cv::dnn::Net>(
        cv::dnn::readNetFromONNX(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (net->empty()) return nullptr;
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
}

using Networks = ModelInstances<cv::dnn::Net>;

// The networks of the face pass for the whole process, built from each file's
// bytes read once. A cv::dnn::Net is not safe to share between threads: each
// call borrows its own.
Networks& detectorNetworks() {
    static Networks networks(QString::fromLatin1(kDetectorModel), onnxNet);
    return networks;
}
Networks& eyeNetworks() {
    static Networks networks(QString::fromLatin1(kEyeModel), onnxNet);
    return networks;
}
Networks& poseNetworks() {
    static Networks networks(QString::fromLatin1(kPoseModel), onnxNet);
    return networks;
}

// The landmark model, shared read-only by every thread.
std::shared_ptr<const LandmarkCascade> landmarkCascade() {
    static SharedModel<LandmarkCascade> shared(
        QString::fromLatin1(kLandmarkModel), [](const QByteArray& bytes) {
            auto cascade =
                LandmarkCascade::load(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            if (cascade->parts() != 68) throw std::runtime_error("parts");
            return cascade;
        });
    return shared.get();
}

}  // namespace

void FaceDetector::prepareLandmarks() {
    try {
        landmarkCascade();
    } catch (const std::exception&) {
    }
}

void FaceDetector::prepareNetworks() {
    try {
        const auto detector = detectorNetworks().borrow();
        const auto eye = eyeNetworks().borrow();
        const auto pose = poseNetworks().borrow();
    } catch (const std::exception&) {
    }
}

namespace {

struct Candidate {
    cv::Rect2d box;  // pixels, origin top-left
    float score = 0;
};

double iou(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double inter = (a & b).area();
    const double uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0;
}

// Runs the detector on one region of the image, letterboxed into the network's
// input. Boxes come back in image pixels.
std::vector<Candidate> runDetector(cv::dnn::Net& net, const cv::Mat& image, const cv::Rect& roi) {
    const cv::Mat region = image(roi);
    const double scale = std::min(double(kNetWidth) / roi.width, double(kNetHeight) / roi.height);
    const int w = std::clamp(int(std::lround(roi.width * scale)), 1, kNetWidth);
    const int h = std::clamp(int(std::lround(roi.height * scale)), 1, kNetHeight);
    cv::Mat resized;
    if (scale < 1)
        resized = imaging::areaResize(region, cv::Size(w, h));
    else
        cv::resize(region, resized, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    cv::Mat input(kNetHeight, kNetWidth, CV_8UC3, cv::Scalar(127, 127, 127));
    resized.copyTo(input(cv::Rect(0, 0, w, h)));
    const cv::Mat blob =
        cv::dnn::blobFromImage(input, 1.0 / 128.0, cv::Size(), cv::Scalar(127, 127, 127), true, false);
    net.setInput(blob);
    std::vector<cv::Mat> outs;
    net.forward(outs, std::vector<cv::String>{"scores", "boxes"});
    const cv::Mat& scores = outs[0];
    const cv::Mat& boxes = outs[1];
    const int n = scores.size[1];
    std::vector<cv::Rect2d> rects;
    std::vector<float> confs;
    for (int i = 0; i < n; ++i) {
        const float s = scores.ptr<float>(0, i)[1];
        if (!(s >= kCandidateScore)) continue;
        const float* b = boxes.ptr<float>(0, i);
        const double x1 = b[0] * kNetWidth / scale + roi.x, y1 = b[1] * kNetHeight / scale + roi.y;
        const double x2 = b[2] * kNetWidth / scale + roi.x, y2 = b[3] * kNetHeight / scale + roi.y;
        if (!(x2 > x1 && y2 > y1)) continue;
        rects.emplace_back(x1, y1, x2 - x1, y2 - y1);
        confs.push_back(s);
    }
    std::vector<int> keep;
    cv::dnn::NMSBoxes(rects, confs, kCandidateScore, kNmsOverlap, keep);
    std::vector<Candidate> out;
    out.reserve(keep.size());
    for (int k : keep) out.push_back({rects[size_t(k)], confs[size_t(k)]});
    return out;
}

cv::Rect clampedRect(const cv::Rect2d& r, const cv::Size& size) {
    const int x0 = std::clamp(int(std::floor(r.x)), 0, size.width);
    const int y0 = std::clamp(int(std::floor(r.y)), 0, size.height);
    const int x1 = std::clamp(int(std::ceil(r.x + r.width)), 0, size.width);
    const int y1 = std::clamp(int(std::ceil(r.y + r.height)), 0, size.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Whole image first; on large images also 3 × 3 overlapping tiles for faces too
// small for the whole-image pass. A face seen only in a tile counts after a
// second look at a crop around it confirms it.
std::vector<Candidate> detectCandidates(const cv::Mat& image, const FaceDetectionOptions& options) {
    // The passes are independent: with forEach they run side by side, each on
    // a network of its own; their results are merged in the same order either way.
    const auto runEach = [&](std::size_t count, const std::function<void(std::size_t)>& work) {
        if (options.forEach && count > 1) {
            options.forEach(count, work);
        } else {
            for (std::size_t i = 0; i < count; ++i) work(i);
        }
    };
    const auto detect = [](const cv::Mat& image, const cv::Rect& roi) {
        const Networks::Lease lease = detectorNetworks().borrow();
        return runDetector(*lease, image, roi);
    };

    std::vector<cv::Rect> passes{cv::Rect(0, 0, image.cols, image.rows)};
    const int tw = int(std::lround(image.cols * kTileFraction));
    const int th = int(std::lround(image.rows * kTileFraction));
    if (std::max(image.cols, image.rows) >= kTileMinLongSide && std::min(tw, th) >= kMinSearchSide) {
        for (int row = 0; row < kTilesPerSide; ++row)
            for (int col = 0; col < kTilesPerSide; ++col)
                passes.emplace_back((image.cols - tw) * col / (kTilesPerSide - 1),
                                    (image.rows - th) * row / (kTilesPerSide - 1), tw, th);
    }
    std::vector<std::vector<Candidate>> seen(passes.size());
    runEach(passes.size(), [&](std::size_t i) { seen[i] = detect(image, passes[i]); });
    std::vector<Candidate> found = std::move(seen.front());
    if (passes.size() == 1) return found;

    std::vector<Candidate> tileOnly;
    for (std::size_t i = 1; i < passes.size(); ++i) {
        const cv::Rect& tile = passes[i];
        for (const Candidate& c : seen[i]) {
            // A box cut by an inner tile edge is a partial face.
            const bool cutLeft = tile.x > 0 && c.box.x <= tile.x + 2;
            const bool cutTop = tile.y > 0 && c.box.y <= tile.y + 2;
            const bool cutRight = tile.x + tile.width < image.cols && c.box.br().x >= tile.x + tile.width - 2;
            const bool cutBottom =
                tile.y + tile.height < image.rows && c.box.br().y >= tile.y + tile.height - 2;
            if (cutLeft || cutTop || cutRight || cutBottom) continue;
            const auto same = [&](const Candidate& f) { return iou(f.box, c.box) > kNmsOverlap; };
            if (std::any_of(found.begin(), found.end(), same)) continue;
            if (std::any_of(tileOnly.begin(), tileOnly.end(), same)) continue;
            tileOnly.push_back(c);
        }
    }
    std::vector<std::optional<Candidate>> confirmed(tileOnly.size());
    runEach(tileOnly.size(), [&](std::size_t i) {
        const Candidate& c = tileOnly[i];
        const double side = std::max(c.box.width, c.box.height) * 2.5;
        const cv::Rect2d around(c.box.x + c.box.width / 2 - side * 0.6, c.box.y + c.box.height / 2 - side / 2,
                                side * 1.2, side);
        const cv::Rect roi = clampedRect(around, image.size());
        if (roi.width < 8 || roi.height < 8) return;
        float best = 0;
        for (const Candidate& again : detect(image, roi))
            if (iou(again.box, c.box) >= kConfirmOverlap) best = std::max(best, again.score);
        if (best >= kConfirmScore) confirmed[i] = Candidate{c.box, std::min(best, c.score)};
    });
    for (const std::optional<Candidate>& c : confirmed)
        if (c) found.push_back(*c);
    return found;
}

// A square region of the image centred on (cx, cy), `side` pixels wide, drawn
// into an out × out image (borders replicated). `origin` and `step` map a crop
// pixel u back to image x = origin.x + u × step.
cv::Mat squareCrop(const cv::Mat& image, double cx, double cy, double side, int out, cv::Point2d& origin,
                   double& step) {
    const int s = std::max(1, int(std::ceil(side)));
    const int x0 = int(std::floor(cx - s / 2.0));
    const int y0 = int(std::floor(cy - s / 2.0));
    const cv::Rect want(x0, y0, s, s);
    const cv::Rect inside = want & cv::Rect(0, 0, image.cols, image.rows);
    cv::Mat region;
    if (inside.area() <= 0) {
        region = cv::Mat(s, s, image.type(), cv::Scalar::all(127));
    } else if (inside == want) {
        region = image(want);
    } else {
        cv::copyMakeBorder(image(inside), region, inside.y - want.y, want.br().y - inside.br().y,
                           inside.x - want.x, want.br().x - inside.br().x, cv::BORDER_REPLICATE);
    }
    cv::Mat resized;
    if (s > out)
        resized = imaging::areaResize(region, cv::Size(out, out));
    else
        cv::resize(region, resized, cv::Size(out, out), 0, 0, cv::INTER_LINEAR);
    origin = cv::Point2d(x0, y0);
    step = double(s) / out;
    return resized;
}

std::vector<float> softmax(const float* v, int n) {
    std::vector<float> out(static_cast<size_t>(n));
    const float m = *std::max_element(v, v + n);
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += out[size_t(i)] = std::exp(v[i] - m);
    for (float& x : out) x /= sum;
    return out;
}

struct Pose {
    double yaw, pitch, roll;  // radians
};

// Head pose from the 66-bin network on the detector box widened by a quarter on
// every side, stretched to 224 × 224.
Pose estimatePose(cv::dnn::Net& net, const cv::Mat& image, const cv::Rect2d& box) {
    const cv::Rect2d wide(box.x - box.width / 4, box.y - box.height / 4, box.width * 1.5, box.height * 1.5);
    const cv::Rect inside = clampedRect(wide, image.size());
    const cv::Mat region = imaging::areaResize(image(inside), cv::Size(224, 224));
    cv::Mat rgb;
    cv::cvtColor(region, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
    cv::subtract(rgb, cv::Scalar(0.485, 0.456, 0.406), rgb);
    cv::divide(rgb, cv::Scalar(0.229, 0.224, 0.225), rgb);
    const cv::Mat blob = cv::dnn::blobFromImage(rgb);
    net.setInput(blob);
    std::vector<cv::Mat> outs;
    net.forward(outs, std::vector<cv::String>{"output", "617", "618"});
    const auto angle = [](const cv::Mat& m) {
        const auto p = softmax(m.ptr<float>(0), 66);
        double sum = 0;
        for (int i = 0; i < 66; ++i) sum += p[size_t(i)] * i;
        return sum * 3 - 99;
    };
    const double yaw = angle(outs[0]) - kYawZero;
    const double pitch = angle(outs[1]) - kPitchZero;
    const double roll = angle(outs[2]) - kRollZero;
    return {yaw * kPi / 180, pitch * kPi / 180, roll * kPi / 180};
}

// Eye-state network on a 24 × 24 gray crop; true when the eye reads closed.
bool eyeReadsClosed(cv::dnn::Net& net, const cv::Mat& grayCrop, const std::array<cv::Point2d, 6>& eye) {
    const double cx = (eye[1].x + eye[2].x + eye[4].x + eye[5].x) / 4;
    const double cy = (eye[1].y + eye[2].y + eye[4].y + eye[5].y) / 4;
    const double width = std::abs(eye[3].x - eye[0].x);
    std::vector<cv::Mat> patches;
    for (const double scale : kEyeCropScales) {
        cv::Point2d origin;
        double step = 1;
        const cv::Mat patch = squareCrop(grayCrop, cx, cy, std::max(2.0, width * scale), 24, origin, step);
        patches.emplace_back();
        patch.convertTo(patches.back(), CV_32F, 1.0 / 255.0);
    }
    double closed = 0;
    for (const cv::Mat& patch : patches) {
        net.setInput(cv::dnn::blobFromImage(patch));
        const cv::Mat out = net.forward();
        closed += softmax(out.ptr<float>(0), 2)[0] / patches.size();
    }
    return closed > 0.5;
}

// The iris centre: the centroid of the darkest fifth of the pixels inside the
// eye outline. Nothing when the outline holds no pixel.
std::optional<cv::Point2d> irisCentre(const cv::Mat& grayCrop, const std::array<cv::Point2d, 6>& eye) {
    std::vector<cv::Point> poly;
    for (const cv::Point2d& p : eye) poly.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
    const cv::Rect bounds = cv::boundingRect(poly) & cv::Rect(0, 0, grayCrop.cols, grayCrop.rows);
    if (bounds.area() <= 0) return std::nullopt;
    cv::Mat mask = cv::Mat::zeros(grayCrop.size(), CV_8U);
    cv::fillConvexPoly(mask, poly, cv::Scalar(255));
    std::vector<uchar> values;
    for (int y = bounds.y; y < bounds.br().y; ++y)
        for (int x = bounds.x; x < bounds.br().x; ++x)
            if (mask.at<uchar>(y, x)) values.push_back(grayCrop.at<uchar>(y, x));
    if (values.size() < 3) return std::nullopt;
    std::vector<uchar> sorted = values;
    const size_t k = sorted.size() / 5;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
    const uchar cut = sorted[k];
    double sx = 0, sy = 0, n = 0;
    for (int y = bounds.y; y < bounds.br().y; ++y)
        for (int x = bounds.x; x < bounds.br().x; ++x)
            if (mask.at<uchar>(y, x) && grayCrop.at<uchar>(y, x) <= cut) {
                sx += x;
                sy += y;
                n += 1;
            }
    if (n <= 0) return std::nullopt;
    return cv::Point2d(sx / n, sy / n);
}

// One candidate measured: landmarks, animal check, pose, capture quality and
// eyes. Nothing for a box too small to measure or a face the animal check
// leaves out. Runs on any thread, with networks borrowed for the call.
std::optional<FaceObservation> observeCandidate(const cv::Mat& image, const Candidate& c,
                                                const FaceDetectionOptions& options) {
    const double W = image.cols, H = image.rows;
    const double upscale = options.upscale > 0 && std::isfinite(options.upscale) ? options.upscale : 1.0;
    double sx = 0, sy = 0, side = 0;
    FaceDetector::landmarkBoxFromDetectorBox(c.box.x, c.box.y, c.box.width, c.box.height, sx, sy, side);
    if (!(side >= 4)) return std::nullopt;

    FaceObservation face;
    face.boundingBox = QRectF(sx / W, 1.0 - (sy + side) / H, side / W, side / H);
    face.confidence = FaceDetector::confidenceFromScore(c.score);

    // Landmarks on a crop where the square is kCropFaceSide pixels wide.
    cv::Point2d origin;
    double step = 1;
    const double cropSide = side * kCropSide / kCropFaceSide;
    const cv::Mat crop = squareCrop(image, sx + side / 2, sy + side / 2, cropSide, kCropSide, origin, step);
    // Colour in: the cascade reads its own gray, (r + g + b) / 3, as in training.
    // The cascade is sensitive to its starting box: average the shapes
    // found from three box sizes.
    std::array<cv::Point2d, 68> crp{};  // crop pixels
    std::vector<cv::Rect> boxes;
    for (const double jitter : kLandmarkBoxScales) {
        const double half = kCropFaceSide * jitter / 2, mid = kCropSide / 2.0;
        const int lo = int(std::lround(mid - half)), hi = int(std::lround(mid + half));
        boxes.emplace_back(lo, lo, hi - lo, hi - lo);
    }
    const std::vector<std::vector<cv::Point>> fits = landmarkCascade()->fitAll(crop, boxes);
    for (const std::vector<cv::Point>& shape : fits)
        for (std::size_t i = 0; i < crp.size(); ++i) {
            crp[i].x += double(shape[i].x) / boxes.size();
            crp[i].y += double(shape[i].y) / boxes.size();
        }
    face.landmarkSpread = float(FaceDetector::landmarkSpread(fits, kCropFaceSide));
    if (upscale <= 1.0 && side >= FaceDetector::kAnimalCheckMinSide &&
        face.landmarkSpread >= FaceDetector::kAnimalCheckSpread) {
        cv::Point2d contextOrigin;
        double contextStep = 1;
        const cv::Mat context = squareCrop(image, sx + side / 2, sy + side / 2, side * 1.4,
                                           ScenePrinter::kInputSide, contextOrigin, contextStep);
        if (const auto share = ScenePrinter::animalSharePooled(context)) {
            face.animalShare = float(*share);
            if (*share >= FaceDetector::kAnimalShare && !options.keepAnimalFaces) return std::nullopt;
        }
    }
    const auto normalized = [&](const cv::Point2d& p) {
        const double ix = origin.x + p.x * step, iy = origin.y + p.y * step;
        return QPointF((ix - sx) / side, 1.0 - (iy - sy) / side);
    };
    // An eye's outline as eight points, like the platform's own region:
    // the two corners and each lid at a quarter, half and three quarters
    // of the way from corner to corner (read off the model's lid
    // polylines at those x). Upper and lower lid points share their x, so
    // an opening measured in a vertical strip sees both lids and nothing
    // of the eye's slant.
    const auto eyeOutline = [&](int from) {
        const auto p = [&](int i) { return crp[size_t(from + i)]; };
        const std::array<cv::Point2d, 4> upper{p(0), p(1), p(2), p(3)};
        const std::array<cv::Point2d, 4> lower{p(0), p(5), p(4), p(3)};
        const auto lidAt = [](const std::array<cv::Point2d, 4>& lid, double x) {
            for (size_t i = 0; i + 1 < lid.size(); ++i) {
                const cv::Point2d& a = lid[i];
                const cv::Point2d& b = lid[i + 1];
                if ((x - a.x) * (x - b.x) <= 0 && a.x != b.x)
                    return cv::Point2d(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
            }
            // A lid that does not span x (a degenerate shape): its nearest point.
            const auto nearest = std::min_element(lid.begin(), lid.end(), [x](const auto& a, const auto& b) {
                return std::abs(a.x - x) < std::abs(b.x - x);
            });
            return *nearest;
        };
        FaceLandmarkRegion r;
        const double x0 = p(0).x, x3 = p(3).x;
        r.normalizedPoints.push_back(normalized(p(0)));
        for (const double t : {0.25, 0.5, 0.75})
            r.normalizedPoints.push_back(normalized(lidAt(upper, x0 + t * (x3 - x0))));
        r.normalizedPoints.push_back(normalized(p(3)));
        for (const double t : {0.75, 0.5, 0.25})
            r.normalizedPoints.push_back(normalized(lidAt(lower, x0 + t * (x3 - x0))));
        return r;
    };
    const auto region = [&](int from, int to) {
        FaceLandmarkRegion r;
        for (int i = from; i <= to; ++i) r.normalizedPoints.push_back(normalized(crp[size_t(i)]));
        return r;
    };

    // The fit check: the spread of the three fits over one region, as a share
    // of that region's width in the averaged shape.
    const auto regionSpread = [&](int from, int to, int cornerA, int cornerB) {
        std::vector<std::vector<cv::Point>> part;
        for (const std::vector<cv::Point>& fit : fits)
            part.emplace_back(fit.begin() + from, fit.begin() + to + 1);
        const double width = std::hypot(crp[size_t(cornerB)].x - crp[size_t(cornerA)].x,
                                        crp[size_t(cornerB)].y - crp[size_t(cornerA)].y);
        if (part.size() < 2) return 0.0;
        return width > 0 ? FaceDetector::landmarkSpread(part, width) : 1.0;
    };

    FaceObservationLandmarks marks;
    if (regionSpread(48, 67, 48, 54) < FaceDetector::kMaxMouthFitSpread) {
        marks.outerLips = region(48, 59);
        marks.innerLips = region(60, 67);
    }
    marks.leftEyebrow = region(22, 26);  // subject's left: image right
    marks.rightEyebrow = region(17, 21);

    if (options.wantPose) {
        const Pose pose = estimatePose(*poseNetworks().borrow(), image, c.box);
        face.yaw = pose.yaw;
        face.pitch = pose.pitch;
        face.roll = pose.roll;
    }

    const std::optional<double> yaw = face.yaw ? face.yaw : options.knownYaw;
    face.faceCaptureQuality = FaceCaptureQuality::quality(
        image, {cv::Rect2d(sx, sy, side, side), face.confidence, yaw, face.pitch});

    const bool bigEnough = side / upscale >= FaceDetector::kMinEyeJudgedFaceSide;
    const bool facingEnough = !yaw || std::abs(*yaw) <= FaceDetector::kMaxEyeJudgedYaw;
    if (bigEnough && facingEnough) {
        cv::Mat gray;
        cv::cvtColor(crop, gray, cv::COLOR_BGR2GRAY);
        const auto eyePoints = [&](int from) {
            std::array<cv::Point2d, 6> e;
            for (int i = 0; i < 6; ++i) e[size_t(i)] = crp[size_t(from + i)];
            return e;
        };
        const auto pupilOf = [&](const std::array<cv::Point2d, 6>& e) -> std::optional<FaceLandmarkRegion> {
            if (eyeReadsClosed(*eyeNetworks().borrow(), gray, e)) return std::nullopt;
            const auto centre = irisCentre(gray, e);
            if (!centre) return std::nullopt;
            FaceLandmarkRegion r;
            r.normalizedPoints.push_back(normalized(*centre));
            return r;
        };
        if (regionSpread(42, 47, 42, 45) < FaceDetector::kMaxEyeFitSpread) {
            marks.leftEye = eyeOutline(42);
            marks.leftPupil = pupilOf(eyePoints(42));
        }
        if (regionSpread(36, 41, 36, 39) < FaceDetector::kMaxEyeFitSpread) {
            marks.rightEye = eyeOutline(36);
            marks.rightPupil = pupilOf(eyePoints(36));
        }
    }
    face.landmarks = std::move(marks);
    return face;
}

class StandardFaceDetection final : public FaceDetectionService {
  public:
    std::vector<FaceObservation> detectFaces(const cv::Mat& image,
                                             const FaceDetectionOptions& options) const override;
};

std::vector<FaceObservation> StandardFaceDetection::detectFaces(const cv::Mat& image,
                                                                const FaceDetectionOptions& options) const {
    if (image.empty() || image.type() != CV_8UC3)
        throw VisionError(QStringLiteral("A imagem não pôde ser preparada para a detecção de rostos."));
    // Every model must be installed, whatever the image holds; each is read
    // (once per process) when first needed, so no call waits here for another's load.
    for (const char* name : {kLandmarkModel, kDetectorModel, kEyeModel, kPoseModel})
        if (!ModelLocator::stamp(QString::fromLatin1(name)))
            throw VisionError(ModelLocator::missingText(QString::fromLatin1(name)));
    std::vector<FaceObservation> faces;
    // A sliver of a picture (a 1 × 65500 photo) has no room for a face.
    if (std::min(image.cols, image.rows) < kMinSearchSide) return faces;
    try {
        const std::vector<Candidate> candidates = detectCandidates(image, options);
        std::vector<std::optional<FaceObservation>> observed(candidates.size());
        const auto observe = [&](std::size_t i) {
            observed[i] = observeCandidate(image, candidates[i], options);
        };
        if (options.forEach && candidates.size() > 1) {
            options.forEach(candidates.size(), observe);
        } else {
            for (std::size_t i = 0; i < candidates.size(); ++i) observe(i);
        }
        for (std::optional<FaceObservation>& face : observed)
            if (face) faces.push_back(std::move(*face));
    } catch (const cv::Exception&) {
        throw VisionError(QStringLiteral("A detecção de rostos falhou nesta imagem."));
    }
    return faces;
}

}  // namespace

namespace FaceDetector {

std::shared_ptr<const FaceDetectionService> standard() {
    static const auto service = std::make_shared<const StandardFaceDetection>();
    return service;
}

float confidenceFromScore(float score) {
    if (!std::isfinite(score)) return 0;
    return std::clamp((score - kCandidateScore) / (1.0f - kCandidateScore), 0.0f, 1.0f);
}

double landmarkSpread(const std::vector<std::vector<cv::Point>>& fits, double side) {
    if (fits.size() < 2 || !(side > 0)) return 0;
    const std::size_t points = fits.front().size();
    for (const auto& fit : fits)
        if (fit.size() != points) return 0;
    if (points == 0) return 0;
    double total = 0;
    for (std::size_t i = 0; i < points; ++i) {
        double mx = 0, my = 0;
        for (const auto& fit : fits) {
            mx += fit[i].x;
            my += fit[i].y;
        }
        mx /= double(fits.size());
        my /= double(fits.size());
        double squared = 0;
        for (const auto& fit : fits)
            squared += (fit[i].x - mx) * (fit[i].x - mx) + (fit[i].y - my) * (fit[i].y - my);
        total += std::sqrt(squared / double(fits.size()));
    }
    return total / double(points) / side;
}

void landmarkBoxFromDetectorBox(double x, double y, double w, double h, double& outX, double& outY,
                                double& outSide) {
    outSide = 0.95 * (w + h) / 2;
    const double cx = x + w / 2;
    const double cy = y + h / 2 + 0.06 * h;
    outX = cx - outSide / 2;
    outY = cy - outSide / 2;
}

}  // namespace FaceDetector
