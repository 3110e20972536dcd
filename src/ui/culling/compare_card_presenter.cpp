/*
 * Turns a photo's flags, verdict, score, file and capture time into what a compare card shows. It
 * keeps no state, so its results depend only on the arguments and the palette colours. isChosen
 * feeds the border and the choose button, where chosen outranks suggested, and suggested outranks
 * selected.
 */
#include "ui/culling/compare_card_presenter.h"

#include <QFileInfo>
#include <cmath>

#include "library/file_url.h"
#include "settings/pt_br_number.h"
#include "ui/kit/color.h"

// A photo that is both picked and rejected counts as not chosen, so rejection wins over the pick,
// as it does in badge.
bool CompareCardPresenter::isChosen(const PhotoItem& item) {
    return item.isPicked && !item.isRejected;
}

// The order of the tests sets the priority. A rejected photo gets the rejected badge even if it is
// also picked or the best, and isBest only matters for a photo that is neither picked nor
// rejected.
std::optional<CompareCardPresenter::Badge> CompareCardPresenter::badge(const PhotoItem& item, bool isBest) {
    if (item.isRejected)
        return Badge{QStringLiteral("xmark"), QStringLiteral("Rejeitada"), Color::white(), Color::bad()};
    if (item.isPicked)
        return Badge{QStringLiteral("checkmark"), QStringLiteral("Escolhida"), Color::black(0.85),
                     Color::brandGold()};
    if (isBest)
        return Badge{QStringLiteral("star.fill"), QStringLiteral("Sugestão do app"), Color::brandGoldLight(),
                     Color::black(0.6)};
    return std::nullopt;
}

// The first match wins: chosen is full gold, suggested is gold at 55 percent, and selected is
// faint white, each two points wide; otherwise a one-point hairline. A chosen photo that is also
// selected shows only the gold border.
CompareCardPresenter::Border CompareCardPresenter::border(bool chosen, bool suggested, bool selected) {
    if (chosen) return {Color::brandGold(), 2};
    if (suggested) return {Color::withOpacity(Color::brandGold(), 0.55), 2};
    if (selected) return {Color::white(0.4), 2};
    return {Color::hairline(), 1};
}

QString CompareCardPresenter::chooseTitle(bool chosen, bool suggested) {
    if (chosen) return QStringLiteral("Escolhida · tirar");
    if (suggested) return QStringLiteral("Ficar com esta");
    return QStringLiteral("Escolher");
}

bool CompareCardPresenter::chooseIsHighlighted(bool chosen, bool suggested) {
    return chosen || suggested;
}

QString CompareCardPresenter::chooseToolTip(int position) {
    return QStringLiteral("Tecla ") + QString::number(position) +
           QStringLiteral(
               ": escolhe esta foto; de novo, tira a escolha. Enter rejeita as que não foram escolhidas.");
}

// NaN and infinities become a dash before percentScore is reached, so that call only ever sees
// finite scores.
QString CompareCardPresenter::scoreText(double combinedScore) {
    if (!std::isfinite(combinedScore)) return QStringLiteral("–");
    return QString::number(PhotoVerdict::percentScore(combinedScore));
}

QString CompareCardPresenter::scoreToolTip() {
    return QStringLiteral("Nota combinada (foco, olhos, expressão…)");
}

// completeBaseName drops only the last suffix, so a file named a.b.jpg gives a.b.
QString CompareCardPresenter::fileTitle(const QUrl& url) {
    return QFileInfo(FileUrl::lastPathComponent(url)).completeBaseName();
}

// An absent or invalid time gives no text at all rather than an empty string. A valid one is moved
// to local time, and then only its time of day is formatted with the locale from PtBrNumber, so
// the date is dropped.
std::optional<QString> CompareCardPresenter::timeText(const std::optional<QDateTime>& capturedAt) {
    if (!capturedAt || !capturedAt->isValid()) return std::nullopt;
    return PtBrNumber::locale().toString(capturedAt->toLocalTime().time(), QStringLiteral("HH:mm:ss"));
}

// Two passes keep each group in the verdict's own order: warn and bad checks mixed as they appear,
// then good ones; any other level is skipped. Example: good A, bad B, warn C, good D give B, C, A,
// and D falls past the limit of three.
std::vector<PhotoVerdict::Check> CompareCardPresenter::tellingChecks(const PhotoVerdict& verdict) {
    std::vector<PhotoVerdict::Check> out;
    for (const auto& check : verdict.checks)
        if (check.level == PhotoVerdict::Level::warn || check.level == PhotoVerdict::Level::bad)
            out.push_back(check);
    for (const auto& check : verdict.checks)
        if (check.level == PhotoVerdict::Level::good) out.push_back(check);
    if (out.size() > 3) out.resize(3);
    return out;
}

// Joins the check's id and value with a colon and a space; the id is shown as it is, untranslated.
QString CompareCardPresenter::checkText(const PhotoVerdict::Check& check) {
    return check.id + QStringLiteral(": ") + check.value;
}
