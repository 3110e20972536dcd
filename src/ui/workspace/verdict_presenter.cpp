/*
 * Maps one photo item to what the verdict panel shows. verdictBlock picks the progress line, the
 * error text or a PhotoVerdict built with the group's photo count. sameBlock compares only what
 * each kind displays, and flagLabel gives the flag button's symbol, text and color.
 */
#include "ui/workspace/verdict_presenter.h"

#include <algorithm>

#include "ui/kit/color.h"

namespace VerdictPresenter {

VerdictBlock verdictBlock(const PhotoItem& item, const PhotoGroup* group) {
    VerdictBlock block;
    // The default kind is analyzing, so the untouched block is the progress line. This check comes
    // first, so a photo under analysis shows progress even when an error is set.
    if (item.isAnalyzing) return block;
    if (item.analysisError) {
        block.kind = VerdictBlock::Kind::error;
        block.errorText = *item.analysisError;
        return block;
    }
    block.kind = VerdictBlock::Kind::verdict;
    // A photo with no group gets nullopt, not a count of zero.
    const std::optional<std::int64_t> groupSize =
        group ? std::optional<std::int64_t>(static_cast<std::int64_t>(group->photoIDs.size())) : std::nullopt;
    block.verdict = PhotoVerdict(item, groupSize);
    return block;
}

bool sameBlock(const VerdictBlock& a, const VerdictBlock& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == VerdictBlock::Kind::error) return a.errorText == b.errorText;
    if (a.kind == VerdictBlock::Kind::analyzing) return true;
    const PhotoVerdict& x = a.verdict;
    const PhotoVerdict& y = b.verdict;
    const auto sameCheck = [](const PhotoVerdict::Check& c, const PhotoVerdict::Check& d) {
        return c.id == d.id && c.value == d.value && c.level == d.level;
    };
    return x.score == y.score && x.level == y.level && x.title == y.title && x.summary == y.summary &&
           std::equal(x.checks.begin(), x.checks.end(), y.checks.begin(), y.checks.end(), sameCheck);
}

FlagLabel flagLabel(const PhotoItem& item) {
    if (item.isRejected) return {QStringLiteral("xmark"), QStringLiteral("Rejeitada"), Color::bad()};
    if (item.isPicked)
        return {QStringLiteral("flag.fill"), QStringLiteral("Sinalizada"), Color::brandGoldLight()};
    return {QStringLiteral("flag"), QStringLiteral("Sem bandeira"), Color::textSecondary()};
}

// Builds the states in the order none, picked, rejected. The last keeps isPicked set, so it shows
// that the rejection wins.
QStringList flagTexts() {
    PhotoItem item;
    QStringList texts{flagLabel(item).text};
    item.isPicked = true;
    texts << flagLabel(item).text;
    item.isRejected = true;
    texts << flagLabel(item).text;
    return texts;
}

std::int64_t clampedStar(int n) {
    // For example, 7 gives 5 and -1 gives 0.
    return std::clamp(n, 0, 5);
}

}  // namespace VerdictPresenter
