#pragma once

// One row of the library: the file, the flags derived from its analysis, the
// analysis itself, grouping, people and the user's marks. A plain value; views
// read rows by value. The row texts are computed on the main thread from the
// row alone.

#include <QDateTime>
#include <QImage>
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
    QImage image;  // the placeholder until a thumbnail is loaded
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

    // The shared image a row shows before its thumbnail is loaded: a 320 × 320
    // translucent gray square with a small photo symbol. Built once, any thread.
    static QImage placeholderImage();
};
