#include "platform/vision/feature_print.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'F', 'P', '1'};
constexpr int kHeaderSize = 8;

// Scale from L2 distance between unit vectors (0…2) to the settings' units.
// Calibrated per kind so that the default thresholds keep their meaning.
float distanceScale(FeaturePrint::Kind kind) {
    switch (kind) {
        case FeaturePrint::Kind::scene: return 1.0f;
        case FeaturePrint::Kind::face: return 1.0f;
    }
    return 1.0f;
}

bool knownVersion(FeaturePrint::Kind kind, std::uint8_t version) {
    switch (kind) {
        case FeaturePrint::Kind::scene: return version == FeaturePrint::kSceneVersion;
        case FeaturePrint::Kind::face: return version == FeaturePrint::kFaceVersion;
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
    const float distance = float(std::sqrt(sum)) * distanceScale(a.kind());
    if (!std::isfinite(distance)) return std::nullopt;
    return distance;
}
