#pragma once

// The whole analysis configuration: a note and twelve sections of thresholds,
// weights, sizes and switches. Plain value types: copied whole, compared field
// by field, no I/O, no locks. Analysis code reads them through AnalysisStore.

#include <QString>
#include <QUuid>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Whether the pre-selection export copies or moves the photos.
enum class ExportMode { copy, move };

// "copy" or "move".
QString exportModeText(ExportMode mode);
// Exactly "copy" or "move" (case-sensitive); anything else gives nothing.
std::optional<ExportMode> exportModeFromText(const QString& text);
// copy, move.
std::vector<ExportMode> allExportModes();

// One eye example labelled by the user.
struct EyeLesson {
    QUuid id;
    QString path;      // file path of the photo
    QString fileName;  // last path component, for display
    double ear = 0;
    bool isClosed = false;

    bool operator==(const EyeLesson&) const = default;
};

struct FocusSettings {
    double blurScore = 70;
    // The blur threshold: landmarks are trusted on any photo not judged blurred.
    double landmarksReliableScore = 70;
    double scoreCap = 250;  // on the scale of the focus measure (400 on the plain gradient energy)
    double facePadding = 0.08;

    bool operator==(const FocusSettings&) const = default;
};

struct ClosedEyesSettings {
    // The most measuring positions a configuration file may list (a valid list has at most 9); a
    // longer one is refused when the file is read, before every eye would copy it.
    static constexpr std::size_t kMaxStoredVerticalSamples = 100;

    double closedEAR = 0.2;
    std::vector<double> verticalSamples{0.25, 0.5, 0.75};
    double verticalSampleWidth = 0.18;
    bool useLearnedThreshold = true;
    std::int64_t minLessonsPerClass = 2;
    std::optional<double> learnedClosedEAR;
    std::vector<EyeLesson> lessons;
    std::map<QString, bool> overrides;  // photo path → true (closed) / false (open)
    double grayZoneWidth = 0.08;
    bool usePupil = true;
    double minConfidenceForEyes = 0.6;
    double qualityOpen = 0.75;
    double qualityClosed = 0.35;
    bool useGlassesDetection = true;
    std::int64_t glassesMinSignals = 2;
    double glassesClosedEARScale = 0.62;

    bool operator==(const ClosedEyesSettings&) const = default;

    // Number of lessons labelled open / closed.
    std::int64_t openLessons() const;
    std::int64_t closedLessons() const;

    // Parses the measuring-positions text typed in the settings window
    // ("0,25; 0,50; 0,75" or "0.25, 0.5"); nothing when the text is not accepted.
    static std::optional<std::vector<double>> parseVerticalSamples(const QString& text);
    // Display form of a list of positions: "0,25; 0,5; 0,75".
    static QString verticalSamplesText(const std::vector<double>& samples);
};

struct ExposureSettings {
    double darkMeanLuma = 40;
    std::int64_t darkPixelLevel = 32;
    double darkPixelFraction = 0.78;
    double darkMeanWhenMostlyBlack = 56;
    double facePadding = 0.04;
    double scorePenalty = 0.25;
    double brightMeanLuma = 220;
    std::int64_t brightPixelLevel = 245;
    double brightPixelFraction = 0.18;
    double brightScorePenalty = 0.35;

    bool operator==(const ExposureSettings&) const = default;
};

struct ExpressionSettings {
    double talkingOpenness = 0.52;
    double talkingSmileLift = 0.02;
    double smileLift = 0.028;
    double grimaceLift = -0.02;
    double centerBand = 0.18;
    double grimaceBrowGap = 0.055;

    bool operator==(const ExpressionSettings&) const = default;
};

struct FaceSettings {
    double minConfidence = 0.45;
    double printPadding = 0.12;
    std::int64_t minPrintSize = 48;
    double frontalYaw = 0.35;  // radians
    double profileYaw = 0.85;
    double downPitch = 0.28;
    double tiltRoll = 0.4;
    double gazeTolerance = 0.22;
    double edgeMargin = 0.02;
    double horizonDegrees = 6;  // degrees

    bool operator==(const FaceSettings&) const = default;
};

struct DuplicateSettings {
    double sceneDistance = 0.22;
    double identicalDistance = 0.12;
    double maxSeconds = 12;

    bool operator==(const DuplicateSettings&) const = default;
};

struct BurstSettings {
    double window = 3;
    double sceneDistance = 0.85;
    double spanMultiplier = 2;

    bool operator==(const BurstSettings&) const = default;
};

struct PeopleSettings {
    double faceDistance = 0.62;

    bool operator==(const PeopleSettings&) const = default;
};

struct ScoreSettings {
    double sharpnessWeight = 0.28;
    double openEyesWeight = 0.28;
    double smileWeight = 0.14;
    double captureQualityWeight = 0.14;
    double lookingWeight = 0.1;
    double poseWeight = 0.06;
    double smileWhenSmiling = 1;
    double smileWhenMixed = 0.6;
    double smileWhenNeutral = 0.35;
    double smileWhenUnwanted = 0;
    double smileWhenUnknown = 0.3;
    double openEyesWhenNoFace = 0.4;
    double openEyesWhenBlurry = 0.5;
    double openEyesWhenUncertain = 0.45;
    double captureQualityWhenMissing = 0.5;
    double croppedPenalty = 0.9;
    double tiltedPenalty = 0.92;

    bool operator==(const ScoreSettings&) const = default;

    // Share of each weight in the sum of the six, in percent, halves away from zero.
    std::int64_t sharpnessPercent() const;
    std::int64_t openEyesPercent() const;
    std::int64_t smilePercent() const;
    std::int64_t captureQualityPercent() const;
    std::int64_t lookingPercent() const;
    std::int64_t posePercent() const;
};

// Sizes in points (logical pixels).
struct UISettings {
    double windowWidth = 1280;
    double windowHeight = 860;
    double sidebarMinWidth = 220;
    double sidebarIdealWidth = 270;
    double sidebarMaxWidth = 360;
    double sidebarThumbSize = 40;
    double groupThumbSize = 56;
    double filterPickerMaxWidth = 280;
    double personPickerMaxWidth = 220;
    double progressWidth = 140;
    double loupeMinWidth = 420;
    double loupeMinHeight = 360;
    double panelMinWidth = 260;
    double panelIdealWidth = 300;
    double panelMaxWidth = 380;

    bool operator==(const UISettings&) const = default;
};

struct ProcessingSettings {
    double analysisMaxDimension = 1600;
    double rawScaleFactor = 0.35;
    std::int64_t previewMaxPixel = 2200;
    double thumbnailPointSize = 320;
    double thumbnailScale = 2;
    double minFaceDimension = 140;
    double faceRecropSize = 512;
    bool useEmbeddedRawPreview = true;
    bool spreadVisionAcrossDevices = true;

    bool operator==(const ProcessingSettings&) const = default;
};

struct ExportSettings {
    ExportMode mode = ExportMode::copy;
    bool openInLightroom = true;
    bool includeRawPairs = true;
    bool pairRawWithJpeg = true;
    bool sendRatingsToLightroom = true;

    bool operator==(const ExportSettings&) const = default;
};

struct AnalysisSettings {
    QString note =
        QStringLiteral("Edite na tela Configuração ou neste JSON. Restaurar padrão volta a estes valores.");
    FocusSettings focus;
    ClosedEyesSettings closedEyes;
    ExposureSettings exposure;
    ExpressionSettings expression;
    FaceSettings face;
    DuplicateSettings duplicate;
    BurstSettings burst;
    PeopleSettings people;
    ScoreSettings score;
    UISettings ui;
    ProcessingSettings processing;
    ExportSettings export_;  // "export" in the file; `export` is a C++ keyword

    // Field-wise; a NaN anywhere makes the values unequal.
    bool operator==(const AnalysisSettings&) const = default;

    // The built-in defaults, built once (thread-safe) and never changed.
    static const AnalysisSettings& defaults();

    // One bound of the validation table.
    struct Limit {
        QString section;  // section title in the settings window
        QString field;    // field label in the settings window
        double value = 0;
        double lowest = 0;  // both bounds allowed
        double highest = 0;
    };
    // The 85 bounds, in the settings window's order.
    static std::vector<Limit> limits(const AnalysisSettings& settings);
    // pt-BR messages, empty when the settings may be saved.
    static std::vector<QString> validationErrors(const AnalysisSettings& settings);
};
