#include "platform/vision/feature_print.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'F', 'P', '1'};
constexpr int kHeaderSize = 8;

// Distances are reported in the units of the settings' thresholds
// (duplicate.identicalDistance 0.12, duplicate.sceneDistance 0.22,
// burst.sceneDistance 0.85, people.faceDistance 0.62). The L2 distance d between
// the unit vectors (0…2) is mapped through a per-kind, increasing, piecewise-linear
// curve calibrated on photos with known relations.
struct Knot {
    float raw;
    float units;
};

// Scene prints (ImageNet ResNet-34 pooled features). Measured d on 21 photos:
// re-encoded JPEG ≤ 0.094; cropped 5 %, brightened ≤ 0.32; burst-like changes
// (12 % pan, 12 % zoom, 3° turn, pan + dimming + blur) ≤ 0.58; different photos
// ≥ 0.66 (party shots of the same kind of scene). One linear scale cannot keep
// all three thresholds, so each threshold has its own knot:
// 0.10 → 0.12, 0.34 → 0.22, 0.62 → 0.85, then the mean slope continues.
constexpr Knot kSceneCurve[] = {{0.0f, 0.0f}, {0.10f, 0.12f}, {0.34f, 0.22f}, {0.62f, 0.85f}, {2.0f, 2.742f}};

// Face prints (dlib's face recognition ResNet). The network's own threshold is
// 0.6 on its raw vectors, whose length is 1.45 on average (1.36…1.53), i.e.
// 0.41 between unit vectors; 1.5 × d puts that line at 0.62. Measured on 55
// aligned chips of 5 people: same person d ≤ 0.38 (→ 0.58), different people
// d ≥ 0.45 (→ 0.68).
constexpr Knot kFaceCurve[] = {{0.0f, 0.0f}, {2.0f, 3.0f}};

template <std::size_t N>
float throughCurve(const Knot (&curve)[N], float raw) {
    if (!(raw > 0.0f)) return 0.0f;
    for (std::size_t i = 1; i < N; ++i) {
        if (raw <= curve[i].raw || i == N - 1) {
            const Knot& a = curve[i - 1];
            const Knot& b = curve[i];
            return a.units + (raw - a.raw) * (b.units - a.units) / (b.raw - a.raw);
        }
    }
    return curve[N - 1].units;
}

float calibrated(FeaturePrint::Kind kind, float raw) {
    switch (kind) {
        case FeaturePrint::Kind::scene:
            return throughCurve(kSceneCurve, raw);
        case FeaturePrint::Kind::face:
            return throughCurve(kFaceCurve, raw);
    }
    return raw;
}

bool knownVersion(FeaturePrint::Kind kind, std::uint8_t version) {
    switch (kind) {
        case FeaturePrint::Kind::scene:
            return version == FeaturePrint::kSceneVersion;
        case FeaturePrint::Kind::face:
            return version == FeaturePrint::kFaceVersion;
    }
    return false;
}

}  // namespace

FeaturePrint::FeaturePrint(Kind kind, std::uint8_t version, std::vector<float> values)
    : m_kind(kind), m_version(version), m_values(std::move(values)) {
    double sum = 0.0;
    for (float v : m_values) sum += double(v) * double(v);
    if (sum > 0.0 && std::isfinite(sum)) {
        const double inv = 1.0 / std::sqrt(sum);
        for (float& v : m_values) v = float(double(v) * inv);
    }
}

QByteArray FeaturePrint::toBytes() const {
    QByteArray out;
    out.resize(kHeaderSize + int(m_values.size() * sizeof(float)));
    char* p = out.data();
    std::memcpy(p, kMagic, 4);
    p[4] = char(m_kind);
    p[5] = char(m_version);
    qToLittleEndian<quint16>(quint16(m_values.size()), p + 6);
    p += kHeaderSize;
    for (float v : m_values) {
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian<quint32>(bits, p);
        p += 4;
    }
    return out;
}

std::shared_ptr<const FeaturePrint> FeaturePrint::fromBytes(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, 4) != 0) return nullptr;
    const auto kindByte = std::uint8_t(bytes[4]);
    if (kindByte != std::uint8_t(Kind::scene) && kindByte != std::uint8_t(Kind::face)) return nullptr;
    const auto kind = Kind(kindByte);
    const auto version = std::uint8_t(bytes[5]);
    if (!knownVersion(kind, version)) return nullptr;
    const std::size_t n = qFromLittleEndian<quint16>(bytes.constData() + 6);
    if (n == 0 || n > kMaxDimension) return nullptr;
    if (std::size_t(bytes.size()) != kHeaderSize + n * sizeof(float)) return nullptr;
    std::vector<float> values(n);
    const char* p = bytes.constData() + kHeaderSize;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const quint32 bits = qFromLittleEndian<quint32>(p);
        std::memcpy(&values[i], &bits, sizeof bits);
        if (!std::isfinite(values[i])) return nullptr;
    }
    return std::make_shared<const FeaturePrint>(kind, version, std::move(values));
}

std::optional<float> printDistance(const FeaturePrint& a, const FeaturePrint& b) {
    if (a.kind() != b.kind() || a.version() != b.version() || a.values().size() != b.values().size() ||
        a.values().empty())
        return std::nullopt;
    double sum = 0.0;
    const auto& x = a.values();
    const auto& y = b.values();
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = double(x[i]) - double(y[i]);
        sum += d * d;
    }
    const float distance = calibrated(a.kind(), float(std::sqrt(sum)));
    if (!std::isfinite(distance)) return std::nullopt;
    return distance;
}
