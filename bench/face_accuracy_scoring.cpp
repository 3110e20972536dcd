/*
 * Scores the expression and eye judgements of analysed photos against hand-made face labels.
 * readLabels parses a tab-separated label file and checks each eye and expression word against a
 * fixed vocabulary. score walks each analysed photo and pairs every labelled face with a detected
 * face through matchFace; each detected face is used at most once per photo. It tallies smile
 * counts, per-face eye readings and a per-photo closed-eye flag into a Result, and adds a line to
 * Result::wrong for each disagreement. Counts turns the tallies into precision and recall, and
 * score matches labels to analyses by comparing each label's photo string with the analysis key.
 */
#include "face_accuracy_scoring.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <cmath>
#include <limits>
#include <set>

#include "analysis/face_metrics.h"

namespace FaceAccuracy {

namespace {

// The only eye words readLabels accepts; any other value rejects the whole file. The list is built
// once, on first call. "none" marks a photo without a face, and score skips such labels entirely.
const QStringList& eyeWords() {
    static const QStringList words{QStringLiteral("open"), QStringLiteral("closed"),
                                   QStringLiteral("downcast"), QStringLiteral("unclear"),
                                   QStringLiteral("none")};
    return words;
}

// The only expression words readLabels accepts. In score, "unclear" leaves a face out of smile
// scoring but not out of eye scoring.
const QStringList& expressionWords() {
    static const QStringList words{QStringLiteral("smiling"), QStringLiteral("neutral"),
                                   QStringLiteral("talking"), QStringLiteral("grimace"),
                                   QStringLiteral("unclear"), QStringLiteral("none")};
    return words;
}

// Both words count as a closed eye for the face tallies and for the photo's closed truth.
bool isClosedLabel(const QString& eyes) {
    return eyes == QLatin1String("closed") || eyes == QLatin1String("downcast");
}

// The C locale always gives a decimal point and three decimals, so 0.5 prints as "0.500" whatever
// the desktop's language.
QString num(double v) {
    return QLocale::c().toString(v, 'f', 3);
}

// Names a face in report lines by its photo and label centre, for example "a.jpg (0.250,0.400)".
QString faceText(const FaceLabel& l) {
    return l.photo + QStringLiteral(" (") + num(l.cx) + QLatin1Char(',') + num(l.cy) + QLatin1Char(')');
}

QString expressionText(FaceExpression e) {
    switch (e) {
        case FaceExpression::smiling:
            return QStringLiteral("smiling");
        case FaceExpression::neutral:
            return QStringLiteral("neutral");
        case FaceExpression::grimace:
            return QStringLiteral("grimace");
        case FaceExpression::talking:
            return QStringLiteral("talking");
        case FaceExpression::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

QString eyeText(EyeState s) {
    switch (s) {
        case EyeState::open:
            return QStringLiteral("open");
        case EyeState::uncertain:
            return QStringLiteral("uncertain");
        case EyeState::closed:
            return QStringLiteral("closed");
        case EyeState::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

// True negatives are not kept, because precision and recall need only these three counts.
void count(Counts& c, bool truth, bool predicted) {
    if (truth && predicted) ++c.truePositives;
    if (!truth && predicted) ++c.falsePositives;
    if (truth && !predicted) ++c.falseNegatives;
}

}  // namespace

// For example, 3 true and 1 false positive give 0.75. When nothing was predicted, the zero
// denominator is avoided by returning 1.
double Counts::precision() const {
    const int predicted = truePositives + falsePositives;
    return predicted == 0 ? 1.0 : double(truePositives) / predicted;
}

// For example, 3 true positives and 2 false negatives give 0.6, or 1 when nothing was there to
// find.
double Counts::recall() const {
    const int real = truePositives + falseNegatives;
    return real == 0 ? 1.0 : double(truePositives) / real;
}

std::optional<std::vector<FaceLabel>> readLabels(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    std::vector<FaceLabel> labels;
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank and comment lines are counted as well, so the number in an error message is the
        // line's place in the file.
        ++lineNumber;
        // Only a '#' in the very first column marks a comment; an indented '#' line is parsed and
        // then fails as malformed.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        // The flags start false, so a line with fewer than six fields fails the check below.
        // Fields beyond the sixth are ignored.
        bool okX = false, okY = false, okS = false;
        FaceLabel l;
        if (f.size() >= 6) {
            l.photo = f[0];
            l.cx = QLocale::c().toDouble(f[1], &okX);
            l.cy = QLocale::c().toDouble(f[2], &okY);
            l.side = QLocale::c().toDouble(f[3], &okS);
            l.eyes = f[4];
            l.expression = f[5];
        }
        // A single bad line rejects the whole file rather than being skipped.
        if (!okX || !okY || !okS || !eyeWords().contains(l.eyes) ||
            !expressionWords().contains(l.expression)) {
            if (error)
                *error =
                    path + QStringLiteral(":") + QString::number(lineNumber) + QStringLiteral(": bad label");
            return std::nullopt;
        }
        labels.push_back(l);
    }
    return labels;
}

QStringList labelledPhotos(const std::vector<FaceLabel>& labels) {
    QStringList photos;
    for (const FaceLabel& l : labels)
        if (!photos.contains(l.photo)) photos.push_back(l.photo);
    return photos;
}

// Label values are fractions: x is scaled by width, y by height and side by width. For example, cx
// 0.5, cy 0.4 and side 0.1 on a 1600×1200 image give the point (800,480) and side 160. A box must
// then contain that point, and its longer side must lie between 80 and 320. The nearest box centre
// wins, and on a tie the earlier face is kept.
int matchFace(const FaceLabel& label, const ImageAnalysis& analysis) {
    const double W = analysis.imageSize.width(), H = analysis.imageSize.height();
    // The negated form also rejects NaN sizes, so an empty or unsized analysis never matches.
    if (!(W > 0) || !(H > 0)) return -1;
    const double x = label.cx * W, y = label.cy * H, side = label.side * W;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < analysis.faces.size(); ++i) {
        const QRectF& b = analysis.faces[i].pixelBounds;
        if (!b.contains(QPointF(x, y))) continue;
        const double s = std::max(b.width(), b.height());
        if (s > 2 * side || s < side / 2) continue;
        const double d = std::hypot(b.center().x() - x, b.center().y() - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

Result score(const std::vector<FaceLabel>& labels,
             const std::vector<std::pair<QString, ImageAnalysis>>& analyses) {
    Result r;
    // Only photos present in analyses are counted; labels of any other photo are never scored.
    for (const auto& [photo, analysis] : analyses) {
        ++r.photos;
        bool closedTruth = false;
        // used stops one detected face from answering two labels. A label whose best face is
        // already taken gets no match; the next-best face is not tried.
        std::set<int> used;
        QStringList faceStates;
        for (const FaceLabel& l : labels) {
            if (l.photo != photo || l.eyes == QLatin1String("none")) continue;
            ++r.labelledFaces;
            closedTruth = closedTruth || isClosedLabel(l.eyes);
            int i = matchFace(l, analysis);
            // A label whose best face is already taken is treated as unmatched.
            if (i >= 0 && used.count(i)) i = -1;
            if (i >= 0) {
                used.insert(i);
                ++r.matchedFaces;
            }
            // A null face stands for "not found" in every tally below.
            const FaceMeasurement* face = i >= 0 ? &analysis.faces[std::size_t(i)] : nullptr;
            const bool openLabel = l.eyes == QLatin1String("open");
            if (openLabel) ++r.eyeFaces.open;
            if (isClosedLabel(l.eyes)) ++r.eyeFaces.closed;
            // Eye readings are taken only for matched faces. An unmatched closed or downcast label
            // is still listed, so the photo's report line shows it was missed.
            if (face) {
                const EyeState s = FaceMetrics::faceEyeState(face->eyes, analysis.sharpness.landmarksReliable,
                                                             analysis.sharpness.captureQuality,
                                                             face->wearingGlasses, face->confidence);
                if (openLabel && s == EyeState::closed) ++r.eyeFaces.openReadClosed;
                if (openLabel && s == EyeState::uncertain) ++r.eyeFaces.openReadUncertain;
                if (isClosedLabel(l.eyes) && s == EyeState::closed) ++r.eyeFaces.closedReadClosed;
                // faceStates collects only faces that are labelled closed or read closed, for the
                // photo's report line below.
                if (isClosedLabel(l.eyes) || s == EyeState::closed)
                    faceStates.push_back(faceText(l) + QLatin1Char(' ') + l.eyes + QStringLiteral("→") +
                                         eyeText(s));
            } else if (isClosedLabel(l.eyes)) {
                faceStates.push_back(faceText(l) + QLatin1Char(' ') + l.eyes + QStringLiteral("→not found"));
            }
            // The continue comes after the eye tallies, so an unclear expression only leaves smile
            // scoring.
            if (l.expression == QLatin1String("unclear")) continue;
            const bool truth = l.expression == QLatin1String("smiling");
            // An unmatched face counts as not smiling, so a smiling label with no match becomes a
            // false negative.
            const bool predicted = face && face->expression == FaceExpression::smiling;
            if (truth) ++r.smilingFaces;
            count(r.smiles, truth, predicted);
            if (truth != predicted)
                r.wrong.push_back(
                    QStringLiteral("smile ") + faceText(l) + QStringLiteral(" labelled ") + l.expression +
                    QStringLiteral(", judged ") +
                    (face ? expressionText(face->expression) : QStringLiteral("not found")) +
                    (face && face->usedCloseUp ? QStringLiteral(" (close-up)") : QString()) +
                    (face ? QStringLiteral(" side ") + num(face->pixelBounds.width()) : QString()));
        }
        // The photo flag uses every detected face of the analysis, matched or not, while the truth
        // comes only from labels.
        const PhotoEyeState state =
            FaceMetrics::photoEyeState(analysis.faces, analysis.sharpness.landmarksReliable,
                                       analysis.sharpness.captureQuality, analysis.url);
        // A mixed state counts as flagged, the same as closed.
        const bool predicted = state == PhotoEyeState::closed || state == PhotoEyeState::mixed;
        if (closedTruth) ++r.closedPhotos;
        count(r.closedPhoto, closedTruth, predicted);
        if (closedTruth != predicted)
            r.wrong.push_back(
                QStringLiteral("eyes ") + photo +
                (closedTruth ? QStringLiteral(" has a closed or downcast eye, not flagged")
                             : QStringLiteral(" flagged closed, all open")) +
                (analysis.sharpness.landmarksReliable
                     ? QString()
                     : QStringLiteral(" (landmarks unreliable: the photo reads blurry or soft)")) +
                QStringLiteral(": ") + faceStates.join(QStringLiteral("; ")));
    }
    return r;
}

}  // namespace FaceAccuracy
