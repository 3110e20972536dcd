#pragma once

// The rules of the AI pre-selection and their stored options.
//
// AIPreselect's functions are pure: they read the rows and groups they are
// given and change nothing, so a view may call them on every redraw. Options
// are stored in the user's preferences (QSettings) under "aiPreselectOptions"
// as a JSON object of all fifteen fields. Main thread (QSettings access).

#include <QByteArray>
#include <QSet>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"

struct AIPreselectOptions {
    bool skipClosedEyes = true;
    bool skipUncertainEyes = false;
    bool skipOutOfFocus = true;
    bool skipTooDark = true;
    bool skipTooBright = true;
    bool skipLookingAway = false;
    bool skipCropped = false;
    bool skipTilted = false;
    bool skipUnwanted = true;
    bool requireSmile = false;
    bool requirePeople = false;
    bool keepBestBurst = true;
    bool keepBestDuplicate = true;
    bool replaceExisting = true;
    double minScore = 0.35;

    bool operator==(const AIPreselectOptions&) const = default;

    static AIPreselectOptions defaults() { return {}; }

    // The stored options, or the defaults when nothing valid is stored (a bad
    // stored value is left as it is).
    static AIPreselectOptions load();
    // Stores the options; stores nothing when they cannot be encoded (a
    // non-finite minimum score).
    static void save(const AIPreselectOptions& options);

    // The JSON form: all fifteen keys. encode() gives nothing for a non-finite
    // minimum score; decode() requires every key with its type.
    std::optional<QByteArray> encode() const;
    static std::optional<AIPreselectOptions> decode(const QByteArray& json);
};

namespace AIPreselect {

// Whether a photo may be picked: analysed without error, not rejected, score
// not below the minimum (tolerance 0.0001), and none of the switched-on
// problems or expression rules applies.
bool isEligible(const PhotoItem& photo, const AIPreselectOptions& options);

// The ids to pick. A photo of a group whose keep-best switch is on is decided
// only there (picked only as the group's best eligible photo); every other
// photo is picked when eligible.
QSet<QUuid> select(const std::vector<PhotoItem>& items, const std::vector<PhotoGroup>& groups,
                   const AIPreselectOptions& options);

// The best of the photos: higher score, then key photo, then the file name that
// sorts later in natural order; the earlier photo on a full tie. Nothing for an
// empty list. A score that is not a number never displaces the current best.
std::optional<PhotoItem> best(const std::vector<PhotoItem>& photos);

// Photos whose analysis has finished without error.
std::int64_t analysedCount(const std::vector<PhotoItem>& items);

}  // namespace AIPreselect
