#pragma once

// The issue rule: whether a photo's flags show a problem, and how bad it is.
// A photo has an issue when one of nine flags is set or its expression is
// unwanted (a mixed expression is no issue); the issue is severe when the photo
// is out of focus or has closed eyes. Only the flags are read: neither
// `isAnalyzing` nor `analysisError`.

#include "analysis/photo_item.h"

enum class PhotoIssue { none, warning, severe };

PhotoIssue photoIssue(const PhotoItem& item);
