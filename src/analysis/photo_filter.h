#pragma once

// The filters of the photo list. A filter is identified by its case name
// (rawValue / fromRawValue); allCases<PhotoFilter>() lists the nineteen in order.

#include <QString>

#include "analysis/analysis_records.h"

enum class PhotoFilter {
    all,
    closedEyes,
    uncertainEyes,
    outOfFocus,
    tooDark,
    tooBright,
    lookingAway,
    cropped,
    tilted,
    smiling,
    unwanted,
    bursts,
    duplicates,
    aiPicked,
    picked,
    rated,
    rejected,
    unmarked,
    people,
};

VANTELIO_ENUM_CASES(PhotoFilter, 19, {PhotoFilter::all, "all"}, {PhotoFilter::closedEyes, "closedEyes"},
                    {PhotoFilter::uncertainEyes, "uncertainEyes"}, {PhotoFilter::outOfFocus, "outOfFocus"},
                    {PhotoFilter::tooDark, "tooDark"}, {PhotoFilter::tooBright, "tooBright"},
                    {PhotoFilter::lookingAway, "lookingAway"}, {PhotoFilter::cropped, "cropped"},
                    {PhotoFilter::tilted, "tilted"}, {PhotoFilter::smiling, "smiling"},
                    {PhotoFilter::unwanted, "unwanted"}, {PhotoFilter::bursts, "bursts"},
                    {PhotoFilter::duplicates, "duplicates"}, {PhotoFilter::aiPicked, "aiPicked"},
                    {PhotoFilter::picked, "picked"}, {PhotoFilter::rated, "rated"},
                    {PhotoFilter::rejected, "rejected"}, {PhotoFilter::unmarked, "unmarked"},
                    {PhotoFilter::people, "people"})

// The pt-BR title shown for a filter.
QString title(PhotoFilter filter);
