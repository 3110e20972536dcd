#pragma once

// One row of the library: the file, the flags derived from its analysis, the
// analysis itself, grouping, people and the user's marks. A plain value that
// holds no image (views draw the placeholder and thumbnails themselves). The
// row texts are computed on the main thread from the row alone.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/color_label.h"

struct PhotoItem {
    QUuid id;
    QUrl url;
    bool hasClosedEyes = false;
    bool hasUncertainEyes = false;
    PhotoEyeState photoEyeState = PhotoEyeState::unknown;
    bool isOutOfFocus = false;
    bool isTooDark = false;
    bool isTooBright = false;
    bool hasLookingAway = false;
    bool hasProfile = false;
    bool hasCroppedFace = false;
    bool isTilted = false;
    bool isAnalyzing = true;
    std::optional<QString> analysisError;
    std::optional<ImageAnalysis> analysis;
    std::optional<QDateTime> capturedAt;
    PhotoExpression expression = PhotoExpression::unknown;
    double combinedScore = 0;
    std::optional<QUuid> groupID;
    std::optional<PhotoGroupKind> groupKind;
    bool isKeyPhoto = false;
    std::vector<QUuid> personIDs;
    std::optional<DuplicateMatch> duplicateMatch;
    bool isPicked = false;
    bool isAIPicked = false;
    std::int64_t rating = 0;  // 0…5
    bool isRejected = false;
    std::optional<ColorLabel> colorLabel;

    // `expression` is smiling or mixed.
    bool isSmiling() const;
    // `expression` is mixed or unwanted.
    bool hasUnwantedExpression() const;
    // Day, month, hour, minute and second in pt-BR ("16/12, 14:05:09") in the
    // local time zone; nothing without a capture date.
    std::optional<QString> captureTimeText() const;
    // The one-line reason shown under a photo.
    QString verdictText() const;

    // The row as an analysis result makes it: the analysis, its capture date
    // and expression, the flags, eye state and combined score derived with the
    // settings in effect; no longer analysing, no error.
    void applyAnalysis(const ImageAnalysis& analysis);
    // Derives the flags, eye state and combined score again from the stored
    // analysis with the settings in effect (the capture date, the expression
    // and the error stay); nothing without an analysis.
    void rederive();
};

// The pt-BR name of a photo's expression ("Sorrindo", "Misto", "Neutro",
// "Expressão indesejada"); nothing for `unknown`, which each caller words
// its own way.
std::optional<QString> expressionText(PhotoExpression expression);
