#pragma once

// Accuracy of the expression and eye judgements against hand-made labels
// (tests/data/face_labels.tsv, described in tests/data/README.md).
//
// A label names one face of one photo by the centre and side of its box as
// fractions of the photo's width (x, side) and height (y), so it matches the
// face whatever the analysis size. Pure functions; safe on any thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"

namespace FaceAccuracy {

struct FaceLabel {
    QString photo;  // path relative to the fixture folder
    double cx = 0, cy = 0, side = 0;
    QString eyes;        // open, closed, downcast, unclear; "none" for a photo without a face
    QString expression;  // smiling, neutral, talking, grimace, unclear; "none" likewise
};

// The labels of a file: one tab-separated line each (photo, cx, cy, side,
// eyes, expression); blank lines and lines starting with '#' are skipped.
// Nothing, with `error` set, when the file cannot be read or a line is malformed.
std::optional<std::vector<FaceLabel>> readLabels(const QString& path, QString* error);

// The photos the labels name, each once, in the order first named.
QStringList labelledPhotos(const std::vector<FaceLabel>& labels);

// Index of the detected face a label names: the face whose box holds the
// label's centre and whose side is within a factor of two of the label's,
// nearest centre first; -1 when none.
int matchFace(const FaceLabel& label, const ImageAnalysis& analysis);

struct Counts {
    int truePositives = 0, falsePositives = 0, falseNegatives = 0;
    double precision() const;  // 1 when nothing was predicted
    double recall() const;     // 1 when nothing was there to find
};

// How the labelled faces' eyes read (FaceMetrics::faceEyeState), per face.
struct EyeFaces {
    int open = 0;  // labelled open
    int openReadClosed = 0;
    int openReadUncertain = 0;
    int closed = 0;  // labelled closed or downcast
    int closedReadClosed = 0;
};

struct Result {
    Counts smiles;       // per labelled face with a clear expression
    EyeFaces eyeFaces;   // per labelled face with open, closed or downcast eyes
    Counts closedPhoto;  // per photo: some face closed or downcast / flagged closed or mixed
    int labelledFaces = 0;
    int matchedFaces = 0;
    int smilingFaces = 0;
    int closedPhotos = 0;
    int photos = 0;
    QStringList wrong;  // one line per face or photo judged wrong
};

// Scores the analyses (one per labelled photo, keyed by its label path) with
// the default settings' rules: a face smiles when its expression is smiling;
// a photo is flagged when its eye state is closed or mixed.
Result score(const std::vector<FaceLabel>& labels,
             const std::vector<std::pair<QString, ImageAnalysis>>& analyses);

}  // namespace FaceAccuracy
