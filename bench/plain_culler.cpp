// plain-culler: the reference a culling tool is measured against. A plain
// detector-and-landmarks pass over photos: each photo decoded by OpenCV at half
// size, faces found by the same ONNX detector on the whole image (one pass,
// no tiles), and the 68 landmarks of each face by dlib's own shape_predictor.
// Worker threads take photos in turn, each with its own detector network; the
// landmark model is shared. Prints the number of faces and the wall time.
//
//   plain-culler [--threads N] DIR

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/serialize.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_text.h"
#include "platform/vision/model_locator.h"

namespace {

// Shrinks the photo onto a grey 320×240 canvas, runs the detector, keeps candidates scoring at
// least 0.7, maps their boxes back to the photo's pixels, suppresses overlaps and runs the
// landmark model on each face left; returns how many faces were kept.
int facesIn(cv::dnn::Net& net, const dlib::shape_predictor& landmarks, const cv::Mat& image) {
    constexpr int kWidth = 320, kHeight = 240;
    // The smaller ratio makes the whole photo fit: a 3000×1500 image gives min(0.107, 0.16) =
    // 0.107, so it becomes 320×160 and the bottom 80 rows stay grey.
    const double scale = std::min(double(kWidth) / image.cols, double(kHeight) / image.rows);
    const int w = int(image.cols * scale), h = int(image.rows * scale);
    cv::Mat resized, input(kHeight, kWidth, CV_8UC3, cv::Scalar::all(127));
    cv::resize(image, resized, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    resized.copyTo(input(cv::Rect(0, 0, w, h)));
    // Subtracting 127 and scaling by 1/128 puts pixels near −1…1; the true flag swaps OpenCV's BGR
    // to RGB.
    net.setInput(cv::dnn::blobFromImage(input, 1.0 / 128.0, cv::Size(), cv::Scalar::all(127), true, false));
    std::vector<cv::Mat> outs;
    net.forward(outs, std::vector<cv::String>{"scores", "boxes"});
    std::vector<cv::Rect> boxes;
    std::vector<float> scores;
    for (int i = 0; i < outs[0].size[1]; ++i) {
        const float s = outs[0].ptr<float>(0, i)[1];
        if (s < 0.7f) continue;
        const float* b = outs[1].ptr<float>(0, i);
        // Box values are fractions of the canvas: times the canvas size gives canvas pixels,
        // divided by scale gives photo pixels; the photo sits at the canvas origin, so no offset
        // is needed.
        boxes.emplace_back(int(b[0] * kWidth / scale), int(b[1] * kHeight / scale),
                           int((b[2] - b[0]) * kWidth / scale), int((b[3] - b[1]) * kHeight / scale));
        scores.push_back(s);
    }
    std::vector<int> keep;
    // Of boxes overlapping by more than 0.3, only the highest-scoring one is kept.
    cv::dnn::NMSBoxes(boxes, scores, 0.7f, 0.3f, keep);
    const dlib::cv_image<dlib::bgr_pixel> view(image);
    // The landmark result is thrown away; only its cost is measured.
    for (int k : keep) {
        const cv::Rect& r = boxes[std::size_t(k)];
        (void)landmarks(view, dlib::rectangle(r.x, r.y, r.br().x, r.br().y));
    }
    return int(keep.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // One OpenCV thread per call, so the workers are the only parallelism.
    cv::setNumThreads(1);
    QStringList args = QCoreApplication::arguments().mid(1);
    int threads = QThread::idealThreadCount();
    // The option is read only in first place; a non-number gives 0, which becomes 1.
    if (args.size() >= 2 && args[0] == QLatin1String("--threads")) {
        threads = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: plain-culler [--threads N] DIR\n");
        return 2;
    }
    // Exit 2 for bad usage, 1 for missing models.
    const auto detector = ModelLocator::locate(QStringLiteral("fr_detect.onnx"));
    const auto predictor = ModelLocator::locate(QStringLiteral("shape_predictor_68_face_landmarks.dat"));
    if (!detector || !predictor) {
        std::fprintf(stderr, "plain-culler: models missing (run scripts/setup)\n");
        return 1;
    }
    const QDir dir(args[0]);
    std::vector<std::string> files;
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        files.push_back(QFile::encodeName(dir.filePath(name)).toStdString());

    // The timing includes reading the landmark model and each worker's network.
    const auto started = std::chrono::steady_clock::now();
    dlib::shape_predictor landmarks;
    dlib::deserialize(QFile::encodeName(*predictor).toStdString()) >> landmarks;
    std::atomic<std::size_t> next{0};
    std::atomic<int> faces{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // A network per worker; the landmark model is only read, so it is shared.
            cv::dnn::Net net = cv::dnn::readNetFromONNX(QFile::encodeName(*detector).toStdString());
            // fetch_add gives each index to exactly one worker.
            for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
                // An unreadable file decodes to an empty image and adds no faces.
                const cv::Mat image = cv::imread(files[i], cv::IMREAD_REDUCED_COLOR_2);
                if (!image.empty()) faces += facesIn(net, landmarks, image);
            }
        });
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "photos %zu, faces %d, seconds %s\n", files.size(), faces.load(),
                 fixed(seconds, 2).constData());
    return 0;
}
