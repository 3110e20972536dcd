#pragma once

// Shared pieces of the analysis tests: a fixture that puts settings into effect
// and restores the defaults afterwards, and small builders of records.

#include <gtest/gtest.h>

#include <functional>

#include "analysis/analysis_records.h"
#include "settings/analysis_settings.h"
#include "settings/analysis_store.h"

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { AnalysisStore::apply(AnalysisSettings::defaults()); }
    void TearDown() override { AnalysisStore::apply(AnalysisSettings::defaults()); }

    // Puts the defaults changed by `edit` into effect.
    static void withSettings(const std::function<void(AnalysisSettings&)>& edit) {
        AnalysisSettings s = AnalysisSettings::defaults();
        edit(s);
        AnalysisStore::apply(s);
    }
};

inline EyeMeasurement eye(double ear, bool pupilVisible = true, EyeSide side = EyeSide::left) {
    EyeMeasurement e;
    e.id = QUuid::createUuid();
    e.side = side;
    e.ear = ear;
    e.pupilVisible = pupilVisible;
    return e;
}

inline FaceMeasurement face(std::vector<EyeMeasurement> eyes, float confidence = 0.9f, bool glasses = false) {
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    f.eyes = std::move(eyes);
    f.pixelBounds = QRectF(400, 300, 200, 240);
    f.confidence = confidence;
    f.wearingGlasses = glasses;
    return f;
}

// An open-eyed face (EAR 0.32, pupils visible).
inline FaceMeasurement openFace() {
    return face({eye(0.32), eye(0.32, true, EyeSide::right)});
}
// A closed-eyed face (EAR 0.08, no pupils).
inline FaceMeasurement closedFace() {
    return face({eye(0.08, false), eye(0.08, false, EyeSide::right)});
}

// A sharp, well-exposed analysis of a 1600 × 1067 photo with the given faces.
inline ImageAnalysis analysisWith(std::vector<FaceMeasurement> faces) {
    ImageAnalysis a;
    a.id = QUuid::createUuid();
    a.url = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_0001.JPG"));
    a.fileName = QStringLiteral("IMG_0001.JPG");
    a.faces = std::move(faces);
    a.sharpness.laplacianVariance = 500;
    a.sharpness.landmarksReliable = true;
    a.sharpness.measuredOnFace = !a.faces.empty();
    a.exposure.meanLuma = 120;
    a.imageSize = QSizeF(1600, 1067);
    return a;
}
