/*
 * Checks the severe flags first, so an out-of-focus photo that is also too dark still ranks
 * severe, not warning.
 */
#include "analysis/photo_issue.h"

PhotoIssue photoIssue(const PhotoItem& p) {
    if (p.isOutOfFocus || p.hasClosedEyes) return PhotoIssue::severe;
    if (p.hasUncertainEyes || p.isTooDark || p.isTooBright || p.hasLookingAway || p.hasCroppedFace ||
        p.hasProfile || p.isTilted || p.expression == PhotoExpression::unwanted)
        return PhotoIssue::warning;
    return PhotoIssue::none;
}
