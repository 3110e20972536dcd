#pragma once

// Helpers of the library tests: waiting in the event loop, rows, scenes.

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <opencv2/core/mat.hpp>

#include "analysis/photo_item.h"
#include "support/synthetic_scenes.h"

namespace library_test {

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

// A colourful synthetic scene (see test_support::shapesScene).
inline cv::Mat scene(int seed, int shift = 0, int width = 960, int height = 640) {
    return test_support::shapesScene(seed, shift, width, height);
}

}  // namespace library_test
