#pragma once

// What a compare card shows of its photo: the badge over the photo, the
// card's border, the choose button's title and look, the score, the capture
// time and the three most telling checks of the verdict.
//
// A photo is chosen when it is picked and not rejected: the choice that the
// card's button and the digit keys toggle and that resolving keeps.
//
// Pure; main thread (colours of the palette).

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "analysis/photo_item.h"
#include "analysis/photo_verdict.h"

namespace CompareCardPresenter {

bool isChosen(const PhotoItem& item);

struct Badge {
    QString symbol;
    QString label;
    QColor foreground;
    QColor background;
    bool operator==(const Badge&) const = default;
};
// "Rejeitada" for a rejected photo, else "Escolhida" for a picked one, else
// "Sugestão do app" for the best photo (also once another one is chosen),
// else none.
std::optional<Badge> badge(const PhotoItem& item, bool isBest);

struct Border {
    QColor color;
    double width = 1;
    bool operator==(const Border&) const = default;
};
Border border(bool chosen, bool suggested, bool selected);

QString chooseTitle(bool chosen, bool suggested);
// The button's text and its border are gold while chosen or suggested.
bool chooseIsHighlighted(bool chosen, bool suggested);
QString chooseToolTip(int position);

// The combined score in percent, halves away from zero, within 0…100; "–"
// for a score that is not a finite number.
QString scoreText(double combinedScore);
QString scoreToolTip();

// The file name without its extension.
QString fileTitle(const QUrl& url);
// The capture time alone (hours, minutes, seconds), in the local time zone.
std::optional<QString> timeText(const std::optional<QDateTime>& capturedAt);

// Checks that warn or are bad, in their order, then the good ones; neutral
// checks left out; at most three.
std::vector<PhotoVerdict::Check> tellingChecks(const PhotoVerdict& verdict);
QString checkText(const PhotoVerdict::Check& check);

}  // namespace CompareCardPresenter
