#pragma once

// What the verdict panel shows for one photo: which verdict block, the flag
// button's look. Pure
// functions; main thread.

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "analysis/photo_item.h"
#include "analysis/photo_verdict.h"

namespace VerdictPresenter {

// The "VEREDITO" block: a progress line while analysing, the error text of a
// failed analysis, else the verdict (built with the group size when the photo
// is in a group).
struct VerdictBlock {
    enum class Kind { analyzing, error, verdict };
    Kind kind = Kind::analyzing;
    QString errorText;
    PhotoVerdict verdict;
};
VerdictBlock verdictBlock(const PhotoItem& item, const PhotoGroup* group);
// Whether two blocks show the same: the same kind with the same error text,
// or verdicts equal in score, level, texts and checks.
bool sameBlock(const VerdictBlock& a, const VerdictBlock& b);

// The flag button: a rejection wins over a pick.
struct FlagLabel {
    QString symbol;
    QString text;
    QColor color;
    bool operator==(const FlagLabel&) const = default;
};
FlagLabel flagLabel(const PhotoItem& item);
// The texts the flag button can show, for a width that fits each of them.
QStringList flagTexts();
inline QString flagToolTip() {
    return QStringLiteral("Sinalizar ou tirar a bandeira (P)");
}

// The star a click asks for, limited to 0…5.
std::int64_t clampedStar(int n);

}  // namespace VerdictPresenter
