#pragma once

// Feature prints with chosen distances, for organizer and store tests.
//
// Prints are unit vectors in planes spanned by two axes. Within one plane a
// print sits at an angle from the plane's first axis; two prints of the same
// plane are apart by printDistance's calibration of chord(angle difference).
// angleFor(d) gives the angle for a distance d in settings units, so prints at 0
// and angleFor(d) are d apart. Prints in planes with distinct axes are
// orthogonal: a chord of √2 apart.

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vision/feature_print.h"

namespace fake_prints {

inline constexpr std::size_t kDimension = 64;

// L2 distance between unit vectors that printDistance reports as `distance`
// (its calibration is increasing but not linear: found by bisection).
inline double rawFor(FeaturePrint::Kind kind, double distance) {
    const std::uint8_t version =
        kind == FeaturePrint::Kind::scene ? FeaturePrint::kSceneVersion : FeaturePrint::kFaceVersion;
    const FeaturePrint origin(kind, version, {1.0f, 0.0f});
    double low = 0.0, high = 2.0;
    for (int i = 0; i < 60; ++i) {
        const double raw = 0.5 * (low + high);
        const double angle = 2.0 * std::asin(raw / 2.0);
        const FeaturePrint other(kind, version, {float(std::cos(angle)), float(std::sin(angle))});
        if (double(printDistance(origin, other).value_or(0.0f)) < distance)
            low = raw;
        else
            high = raw;
    }
    return 0.5 * (low + high);
}

// Angle between two unit vectors whose printDistance is `distance`.
inline double angleFor(FeaturePrint::Kind kind, double distance) {
    return 2.0 * std::asin(rawFor(kind, distance) / 2.0);
}

// The print at `angle` in the plane of axes (first, second).
inline FeaturePrintPtr onPlane(FeaturePrint::Kind kind, std::size_t first, std::size_t second, double angle) {
    std::vector<float> values(kDimension, 0.0f);
    values[first] = float(std::cos(angle));
    values[second] = float(std::sin(angle));
    const std::uint8_t version =
        kind == FeaturePrint::Kind::scene ? FeaturePrint::kSceneVersion : FeaturePrint::kFaceVersion;
    return std::make_shared<const FeaturePrint>(kind, version, std::move(values));
}

// Plane p uses axes 2p and 2p + 1 (p < kDimension / 2).
inline FeaturePrintPtr scene(std::size_t plane, double angle) {
    return onPlane(FeaturePrint::Kind::scene, 2 * plane, 2 * plane + 1, angle);
}
inline FeaturePrintPtr face(std::size_t plane, double angle) {
    return onPlane(FeaturePrint::Kind::face, 2 * plane, 2 * plane + 1, angle);
}
// A face print leaning from axis `centre` toward axis `arm`: prints with the
// same centre and distinct arms (all axes distinct) are pairwise `distance`
// apart. Needs rawFor(face, distance) ≤ √2.
inline FeaturePrintPtr starFace(std::size_t centre, std::size_t arm, double distance) {
    const double b = rawFor(FeaturePrint::Kind::face, distance) / std::sqrt(2.0);
    std::vector<float> values(kDimension, 0.0f);
    values[centre] = float(std::sqrt(1.0 - b * b));
    values[arm] = float(b);
    return std::make_shared<const FeaturePrint>(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion,
                                                std::move(values));
}

inline double sceneAngle(double distance) {
    return angleFor(FeaturePrint::Kind::scene, distance);
}
inline double faceAngle(double distance) {
    return angleFor(FeaturePrint::Kind::face, distance);
}

}  // namespace fake_prints
