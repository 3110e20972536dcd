#pragma once

// Helpers of the library tests: waiting in the event loop, rows, scenes.

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/photo_item.h"

namespace library_test {

// Runs the event loop until `done` holds or `ms` pass; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `ms`.
inline void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Counts emissions of one signal (a minimal stand-in for QSignalSpy).
class SignalCounter {
  public:
    template <class Sender, class Signal>
    SignalCounter(Sender* sender, Signal signal) {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

  private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

inline PhotoItem row(const QString& name, std::optional<QDateTime> date = std::nullopt) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/photos/") + name);
    p.capturedAt = date;
    p.isAnalyzing = false;
    return p;
}

// A colourful synthetic scene (shapes on a gradient), 8-bit BGR, decided by
// `seed`; `shift` moves the whole scene right by that many pixels, as a frame
// of the same burst would.
inline cv::Mat scene(int seed, int shift = 0, int width = 960, int height = 640) {
    cv::Mat img(height, width, CV_8UC3);
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 7919u + 17u);
    for (int y = 0; y < height; ++y) {
        auto* px = img.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x)
            px[x] = cv::Vec3b(static_cast<uchar>((x * 255) / width), static_cast<uchar>((y * 255) / height),
                              static_cast<uchar>((seed * 53) % 255));
    }
    for (int i = 0; i < 14; ++i) {
        const cv::Scalar color(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        const cv::Point center(rng.uniform(0, width) + shift, rng.uniform(0, height));
        if (i % 2 == 0)
            cv::circle(img, center, rng.uniform(20, 120), color, cv::FILLED);
        else
            cv::rectangle(img, center, center + cv::Point(rng.uniform(30, 200), rng.uniform(30, 200)), color,
                          cv::FILLED);
    }
    return img;
}

}  // namespace library_test
