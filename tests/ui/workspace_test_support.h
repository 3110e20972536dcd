#pragma once

// Shared by the photo workspace tests: the default settings in effect for
// every test, and analysed photos built from a few facts.

#include <gtest/gtest.h>

#include <QUrl>
#include <QUuid>
#include <functional>

#include "analysis/photo_flags.h"
#include "analysis/photo_item.h"
#include "settings/analysis_settings.h"
#include "settings/analysis_store.h"

namespace workspace_test {

// Puts settings into effect for the snapshot readers and the windows at once.
inline void putInEffect(const AnalysisSettings& settings) {
    AnalysisStore::apply(settings);
    AnalysisStore::shared().setSettings(settings);
}

// Every test starts and ends with the default settings in effect.
class DefaultSettings : public ::testing::Test {
  protected:
    void SetUp() override { putInEffect(AnalysisSettings::defaults()); }
    void TearDown() override { putInEffect(AnalysisSettings::defaults()); }

    static void withSettings(const std::function<void(AnalysisSettings&)>& edit) {
        AnalysisSettings s = AnalysisSettings::defaults();
        edit(s);
        putInEffect(s);
    }
};

inline EyeMeasurement eye(double ear, bool pupil, EyeSide side, std::optional<double> offset = std::nullopt) {
    EyeMeasurement e;
    e.id = QUuid::createUuid();
    e.side = side;
    e.ear = ear;
    e.pupilVisible = pupil;
    if (offset) {
        e.pupilOffsetX = *offset;
        e.pupilOffsetY = *offset;
    }
    return e;
}

// A confident face at `bounds` whose eyes read open (EAR 0.32) or closed (0.08).
inline FaceMeasurement face(bool eyesOpen, QRectF bounds = QRectF(400, 300, 200, 240)) {
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    const double ear = eyesOpen ? 0.32 : 0.08;
    f.eyes = {eye(ear, eyesOpen, EyeSide::left), eye(ear, eyesOpen, EyeSide::right)};
    f.pixelBounds = bounds;
    f.confidence = 0.9f;
    return f;
}

// A sharp, well-exposed analysis of a 1600 × 1067 photo.
inline ImageAnalysis analysis(std::vector<FaceMeasurement> faces, const QString& file = "IMG_0001.JPG") {
    ImageAnalysis a;
    a.id = QUuid::createUuid();
    a.url = QUrl::fromLocalFile(QStringLiteral("/photos/") + file);
    a.fileName = file;
    a.faces = std::move(faces);
    a.sharpness.laplacianVariance = 500;
    a.sharpness.landmarksReliable = true;
    a.sharpness.measuredOnFace = !a.faces.empty();
    a.exposure.meanLuma = 120;
    a.imageSize = QSizeF(1600, 1067);
    return a;
}

// A photo row analysed as `a`, its flags derived with the settings in effect.
inline PhotoItem analysedPhoto(const ImageAnalysis& a) {
    PhotoItem item;
    item.id = a.id;
    item.url = a.url;
    item.applyAnalysis(a);
    return item;
}

inline PhotoItem pendingPhoto(const QString& file = "IMG_0002.JPG") {
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.url = QUrl::fromLocalFile(QStringLiteral("/photos/") + file);
    return item;
}

}  // namespace workspace_test
