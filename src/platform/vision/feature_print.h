#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// An immutable image or face descriptor, the stand-in for the vision service's
// feature print. Prints are shared by pointer and read by many threads at once.
//
// Stored form (little-endian):
//   bytes 0..3  magic "VFP1"
//   byte  4     kind (1 = scene, 2 = face)
//   byte  5     version of the network that made it (see kind)
//   bytes 6..7  dimension n (uint16)
//   then n float32 values
// A print decoded from bytes is checked: magic, kind, known version, length and
// finite values; anything else decodes to nothing.
class FeaturePrint {
  public:
    enum class Kind : std::uint8_t { scene = 1, face = 2 };

    // Current network versions. A print made by another version is not comparable.
    static constexpr std::uint8_t kSceneVersion = 1;
    static constexpr std::uint8_t kFaceVersion = 1;
    static constexpr std::size_t kMaxDimension = 4096;

    FeaturePrint(Kind kind, std::uint8_t version, std::vector<float> values);

    Kind kind() const { return m_kind; }
    std::uint8_t version() const { return m_version; }
    const std::vector<float>& values() const { return m_values; }

    QByteArray toBytes() const;
    static std::shared_ptr<const FeaturePrint> fromBytes(const QByteArray& bytes);

  private:
    Kind m_kind;
    std::uint8_t m_version;
    std::vector<float> m_values;  // L2-normalized at construction
};

using FeaturePrintPtr = std::shared_ptr<const FeaturePrint>;

// What a print request gives: a print, or no print and the pt-BR reason (a
// missing or unreadable model, an unusable image).
struct FeaturePrintResult {
    FeaturePrintPtr print;
    QString error;  // empty when `print` is set
};

// Distance between two prints of the same kind and version, in the units of the
// settings' distance thresholds. Nothing when the prints are not comparable
// (different kind, version or dimension).
std::optional<float> printDistance(const FeaturePrint& a, const FeaturePrint& b);
