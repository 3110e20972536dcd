#pragma once

// The issue flags of a photo as the names of the filters that would show it,
// for the tools' JSON lines. Works on PhotoFlags and on PhotoItem, which carry
// the same flag fields.

#include <QJsonArray>

#include "analysis/photo_filter.h"

template <class Flags>
QJsonArray issueFlagNames(const Flags& f) {
    QJsonArray out;
    const auto add = [&out](bool on, PhotoFilter filter) {
        if (on) out.append(rawValue(filter));
    };
    add(f.hasClosedEyes, PhotoFilter::closedEyes);
    add(f.hasUncertainEyes, PhotoFilter::uncertainEyes);
    add(f.isOutOfFocus, PhotoFilter::outOfFocus);
    add(f.isTooDark, PhotoFilter::tooDark);
    add(f.isTooBright, PhotoFilter::tooBright);
    add(f.hasLookingAway, PhotoFilter::lookingAway);
    add(f.hasCroppedFace, PhotoFilter::cropped);
    add(f.isTilted, PhotoFilter::tilted);
    add(f.expression == PhotoExpression::smiling || f.expression == PhotoExpression::mixed,
        PhotoFilter::smiling);
    add(f.expression == PhotoExpression::mixed || f.expression == PhotoExpression::unwanted,
        PhotoFilter::unwanted);
    return out;
}
