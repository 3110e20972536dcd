#pragma once

// Value records of one photo's analysis, the state enumerations, the organizer's
// records and the analysis error.
//
// All records are plain values: copied on assignment, no shared state. The JSON
// form written by encode() and read by decode() is the `analysis` object of an
// analysis cache record:
//   UUID       36-character upper-case text (either case accepted when read)
//   file URL   absolute URL text
//   date       seconds since 1970 (with fraction)
//   size       [width, height]
//   rectangle  [[x, y], [width, height]]
//   enum       its case name
// Optional fields are left out when absent and read as absent when missing or
// null; unknown keys are ignored. Reading is strict otherwise: a missing required
// key, a wrong JSON type, an unknown enum text, a number that does not fit, or a
// malformed UUID/URL fails the whole record. encode() gives nothing when a
// number is not finite.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

struct DuplicateMatch;
struct EyeMeasurement;

// ---------------------------------------------------------------------------
// State enumerations. The stored text of a case is its name.

enum class FaceExpression { smiling, neutral, grimace, talking, unknown };
enum class PhotoExpression { smiling, mixed, neutral, unwanted, unknown };
enum class EyeState { open, uncertain, closed, unknown };
enum class PhotoEyeState { open, mixed, closed, uncertain, unknown };
enum class GazeState { atCamera, away, unknown };
enum class HeadPose { frontal, turned, profile, lookingDown, tilted, unknown };
enum class EyeSide { left, right };
enum class PhotoGroupKind { burst, duplicate };

// Case table of an enumeration: EnumCases<E>::cases lists every case with its
// text, in declaration order. Specialised below for each enumeration and by
// other headers for theirs (PhotoFilter, PhotoVerdict::Level, ColorLabel).
template <class E>
struct EnumCases;

// VANTELIO_ENUM_CASES(E, N, {E::a, "a"}, …): the table of E's N cases.
#define VANTELIO_ENUM_CASES(E, N, ...)                                                 \
    template <>                                                                        \
    struct EnumCases<E> {                                                              \
        static constexpr std::pair<E, const char*> cases[] = {__VA_ARGS__};            \
        static_assert(std::size(cases) == (N), "the case table must list every case"); \
    };

VANTELIO_ENUM_CASES(FaceExpression, 5, {FaceExpression::smiling, "smiling"},
                    {FaceExpression::neutral, "neutral"}, {FaceExpression::grimace, "grimace"},
                    {FaceExpression::talking, "talking"}, {FaceExpression::unknown, "unknown"})
VANTELIO_ENUM_CASES(PhotoExpression, 5, {PhotoExpression::smiling, "smiling"},
                    {PhotoExpression::mixed, "mixed"}, {PhotoExpression::neutral, "neutral"},
                    {PhotoExpression::unwanted, "unwanted"}, {PhotoExpression::unknown, "unknown"})
VANTELIO_ENUM_CASES(EyeState, 4, {EyeState::open, "open"}, {EyeState::uncertain, "uncertain"},
                    {EyeState::closed, "closed"}, {EyeState::unknown, "unknown"})
VANTELIO_ENUM_CASES(PhotoEyeState, 5, {PhotoEyeState::open, "open"}, {PhotoEyeState::mixed, "mixed"},
                    {PhotoEyeState::closed, "closed"}, {PhotoEyeState::uncertain, "uncertain"},
                    {PhotoEyeState::unknown, "unknown"})
VANTELIO_ENUM_CASES(GazeState, 3, {GazeState::atCamera, "atCamera"}, {GazeState::away, "away"},
                    {GazeState::unknown, "unknown"})
VANTELIO_ENUM_CASES(HeadPose, 6, {HeadPose::frontal, "frontal"}, {HeadPose::turned, "turned"},
                    {HeadPose::profile, "profile"}, {HeadPose::lookingDown, "lookingDown"},
                    {HeadPose::tilted, "tilted"}, {HeadPose::unknown, "unknown"})
VANTELIO_ENUM_CASES(EyeSide, 2, {EyeSide::left, "left"}, {EyeSide::right, "right"})
VANTELIO_ENUM_CASES(PhotoGroupKind, 2, {PhotoGroupKind::burst, "burst"},
                    {PhotoGroupKind::duplicate, "duplicate"})

// Text value of a case.
template <class E>
QString rawValue(E value) {
    for (const auto& [c, text] : EnumCases<E>::cases)
        if (c == value) return QString::fromLatin1(text);
    return {};
}

// Case of a text: exact, case-sensitive match; anything else gives nothing.
template <class E>
std::optional<E> fromRawValue(const QString& text) {
    for (const auto& [c, name] : EnumCases<E>::cases)
        if (text == QLatin1String(name)) return c;
    return std::nullopt;
}

// Every case in declaration order.
template <class E>
std::vector<E> allCases() {
    std::vector<E> out;
    out.reserve(std::size(EnumCases<E>::cases));
    for (const auto& entry : EnumCases<E>::cases) out.push_back(entry.first);
    return out;
}

// ---------------------------------------------------------------------------
// Measurements.

// One eye of one face. Landmark measures are in face-box space (y up).
struct EyeMeasurement {
    QUuid id;
    EyeSide side = EyeSide::left;
    double ear = 0;                      // eye aspect ratio
    bool pupilVisible = false;           // pupil well inside the eye outline
    std::optional<double> pupilOffsetX;  // pupil offset from the eye centre, box widths
    std::optional<double> pupilOffsetY;  // the same vertically, positive upward

    std::optional<QJsonObject> encode() const;
    static std::optional<EyeMeasurement> decode(const QJsonValue& json);
};

// One detected face.
struct FaceMeasurement {
    QUuid id;
    std::vector<EyeMeasurement> eyes;  // left first, then right; each only when outlined
    QRectF pixelBounds;                // pixels of the analysed image, origin top-left
    float confidence = 0;              // detector confidence 0…1
    FaceExpression expression = FaceExpression::unknown;
    bool usedCloseUp = false;
    bool wearingGlasses = false;
    std::optional<float> captureQuality;  // 0…1
    std::optional<double> yaw;            // radians
    std::optional<double> pitch;          // radians
    std::optional<double> roll;           // radians

    std::optional<QJsonObject> encode() const;
    static std::optional<FaceMeasurement> decode(const QJsonValue& json);

    // Pose of a head from its angles; thresholds from the `face` settings.
    static HeadPose headPose(std::optional<double> yaw, std::optional<double> pitch,
                             std::optional<double> roll);
    // Where a face looks, from the pupil offsets of its eyes.
    static GazeState gazeState(const std::vector<EyeMeasurement>& eyes);
    // The face box reaches within `face.edgeMargin` of an image border.
    static bool isCropped(const QRectF& pixelBounds, const QSizeF& imageSize);
};

struct SharpnessMeasurement {
    double laplacianVariance = 0;         // gradient energy; higher is sharper
    std::optional<float> captureQuality;  // highest face capture quality of the photo
    bool isBlurry = false;
    bool landmarksReliable = false;
    bool measuredOnFace = false;

    std::optional<QJsonObject> encode() const;
    static std::optional<SharpnessMeasurement> decode(const QJsonValue& json);
};

struct ExposureMeasurement {
    double meanLuma = 0;        // 0…255
    double darkFraction = 0;    // 0…1
    double brightFraction = 0;  // 0…1
    bool isTooDark = false;
    bool isTooBright = false;
    bool measuredOnFace = false;

    std::optional<QJsonObject> encode() const;
    static std::optional<ExposureMeasurement> decode(const QJsonValue& json);
};

// The result of analysing one photo; `id` is the photo row's id.
struct ImageAnalysis {
    QUuid id;
    QUrl url;
    QString fileName;
    std::optional<QDateTime> capturedAt;
    std::vector<FaceMeasurement> faces;  // in detector order
    SharpnessMeasurement sharpness;
    ExposureMeasurement exposure;
    PhotoExpression expression = PhotoExpression::unknown;
    QSizeF imageSize;                      // pixels of the analysed image
    std::optional<double> horizonDegrees;  // set by enrichment

    std::optional<QJsonObject> encode() const;
    static std::optional<ImageAnalysis> decode(const QJsonValue& json);

    // Derived facts (thresholds read from the settings snapshot at call time).
    bool hasLookingAway() const;
    bool hasProfile() const;  // profile or looking down
    bool blurryClosedEyes() const;
    static QString duplicateNote(const DuplicateMatch& match);

    // Combined keeper score and its public terms.
    double combinedScore() const;
    double captureQualityTerm() const;
    static double gazeTerm(const std::vector<FaceMeasurement>& faces);
    static double poseTerm(const std::vector<FaceMeasurement>& faces);
};

// ---------------------------------------------------------------------------
// Error raised when a photo cannot be analysed. Equality compares the case.

class ImageAnalysisError : public std::exception {
  public:
    enum class Case { cannotReadFile, cannotDecodeImage };

    explicit ImageAnalysisError(Case c) : m_case(c) {}
    static ImageAnalysisError cannotReadFile() { return ImageAnalysisError(Case::cannotReadFile); }
    static ImageAnalysisError cannotDecodeImage() { return ImageAnalysisError(Case::cannotDecodeImage); }

    Case errorCase() const { return m_case; }
    // The pt-BR user text; never empty.
    QString errorDescription() const;
    const char* what() const noexcept override;  // the same text, UTF-8

    friend bool operator==(const ImageAnalysisError& a, const ImageAnalysisError& b) {
        return a.m_case == b.m_case;
    }

  private:
    Case m_case;
};

// ---------------------------------------------------------------------------
// Organizer records.

struct DuplicateMatch {
    QUuid otherID;
    QString otherFileName;
    float distance = 0;  // scene feature-print distance

    friend bool operator==(const DuplicateMatch& a, const DuplicateMatch& b) = default;
};

struct PhotoGroup {
    QUuid id;
    PhotoGroupKind kind = PhotoGroupKind::burst;
    std::vector<QUuid> photoIDs;
    QUuid keyPhotoID;
};

struct PersonCluster {
    QUuid id;
    QString name;
    std::vector<QUuid> photoIDs;
    std::vector<QUuid> faceIDs;
    std::int64_t faceCount = 0;
    QUuid avatarPhotoID;
    QUuid avatarFaceID;

    friend bool operator==(const PersonCluster& a, const PersonCluster& b) = default;
};

// Hash over all seven fields in field order (each list as its length, then its
// elements), consistent with ==.
std::size_t qHash(const PersonCluster& cluster, std::size_t seed = 0) noexcept;

template <>
struct std::hash<PersonCluster> {
    std::size_t operator()(const PersonCluster& cluster) const noexcept { return qHash(cluster); }
};
