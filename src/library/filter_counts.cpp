/*
 * Decides which photos each filter admits and keeps per-filter tallies of them. filterPasses
 * answers for one photo and one filter, including the people filter, which depends on the chosen
 * person. FilterCounts::add applies the same predicates field by field, adding `sign` to each
 * passing tally, so a −1 call undoes an earlier +1 for the same unchanged photo. count maps a
 * filter back to its tally. The predicates are written twice, here and in add, and must change
 * together, or the shown counts disagree with what the filter lets through.
 */
#include "library/filter_counts.h"

#include <algorithm>

// With no person chosen, the people filter admits nothing, even photos that have people.
// Duplicates admits a photo with a match or one placed in a duplicate group.
bool filterPasses(PhotoFilter filter, const PhotoItem& p, const std::optional<QUuid>& person) {
    switch (filter) {
        case PhotoFilter::all:
            return true;
        case PhotoFilter::closedEyes:
            return p.hasClosedEyes;
        case PhotoFilter::uncertainEyes:
            return p.hasUncertainEyes;
        case PhotoFilter::outOfFocus:
            return p.isOutOfFocus;
        case PhotoFilter::tooDark:
            return p.isTooDark;
        case PhotoFilter::tooBright:
            return p.isTooBright;
        case PhotoFilter::lookingAway:
            return p.hasLookingAway;
        case PhotoFilter::cropped:
            return p.hasCroppedFace;
        case PhotoFilter::tilted:
            return p.isTilted;
        case PhotoFilter::smiling:
            return p.isSmiling();
        case PhotoFilter::unwanted:
            return p.hasUnwantedExpression();
        case PhotoFilter::bursts:
            return p.groupKind == PhotoGroupKind::burst;
        case PhotoFilter::duplicates:
            return p.duplicateMatch.has_value() || p.groupKind == PhotoGroupKind::duplicate;
        case PhotoFilter::aiPicked:
            return p.isAIPicked;
        case PhotoFilter::picked:
            return p.isPicked;
        case PhotoFilter::rated:
            return p.rating > 0;
        case PhotoFilter::rejected:
            return p.isRejected;
        case PhotoFilter::unmarked:
            // Unmarked is the exact complement of picked, rejected or rated: a photo rated 3 but
            // not picked counts as rated, not unmarked.
            return !p.isPicked && !p.isRejected && p.rating == 0;
        case PhotoFilter::people:
            return person && std::find(p.personIDs.begin(), p.personIDs.end(), *person) != p.personIDs.end();
    }
    // Reached only when `filter` holds a value outside the enumerators, for example one cast from
    // an integer.
    return false;
}

// A −1 call must see the photo's fields as they were at its +1 call; otherwise the tallies drift
// and can go negative.
void FilterCounts::add(const PhotoItem& p, std::int64_t sign) {
    // The predicates of filterPasses, read straight from the fields (this runs
    // over every row when the counts are rebuilt).
    auto bump = [sign](std::int64_t& field, bool passes) {
        if (passes) field += sign;
    };
    bump(closedEyes, p.hasClosedEyes);
    bump(uncertainEyes, p.hasUncertainEyes);
    bump(outOfFocus, p.isOutOfFocus);
    bump(tooDark, p.isTooDark);
    bump(tooBright, p.isTooBright);
    bump(lookingAway, p.hasLookingAway);
    bump(cropped, p.hasCroppedFace);
    bump(tilted, p.isTilted);
    bump(smiling, p.isSmiling());
    bump(unwanted, p.hasUnwantedExpression());
    // Bursts and people get no tally here, matching count, which returns nothing for them.
    bump(duplicates, p.duplicateMatch.has_value() || p.groupKind == PhotoGroupKind::duplicate);
    bump(aiPicked, p.isAIPicked);
    bump(picked, p.isPicked);
    bump(rated, p.rating > 0);
    bump(rejected, p.isRejected);
    bump(unmarked, !p.isPicked && !p.isRejected && p.rating == 0);
}

// The caller gets no number for all, bursts and people, rather than a zero.
std::optional<std::int64_t> FilterCounts::count(PhotoFilter filter) const {
    switch (filter) {
        case PhotoFilter::closedEyes:
            return closedEyes;
        case PhotoFilter::uncertainEyes:
            return uncertainEyes;
        case PhotoFilter::outOfFocus:
            return outOfFocus;
        case PhotoFilter::tooDark:
            return tooDark;
        case PhotoFilter::tooBright:
            return tooBright;
        case PhotoFilter::lookingAway:
            return lookingAway;
        case PhotoFilter::cropped:
            return cropped;
        case PhotoFilter::tilted:
            return tilted;
        case PhotoFilter::smiling:
            return smiling;
        case PhotoFilter::unwanted:
            return unwanted;
        case PhotoFilter::duplicates:
            return duplicates;
        case PhotoFilter::aiPicked:
            return aiPicked;
        case PhotoFilter::picked:
            return picked;
        case PhotoFilter::rated:
            return rated;
        case PhotoFilter::rejected:
            return rejected;
        case PhotoFilter::unmarked:
            return unmarked;
        case PhotoFilter::all:
        case PhotoFilter::bursts:
        case PhotoFilter::people:
            return std::nullopt;
    }
    return std::nullopt;
}
