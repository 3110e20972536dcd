#pragma once

// The texts and measures of the compare view around its cards: the width of
// a card, the resolve button's title, the key hint of the choose chip and the
// header's hint and zoom switch.
//
// Pure; any thread.

#include <QString>

namespace CompareViewPresenter {

constexpr double kMinimumCardWidth = 300;
constexpr double kPadding = 16;
constexpr double kSpacing = 14;

// The larger of 300 and an equal share of the content width W between the
// 16-point margins and the 14-point gaps.
double cardWidth(double contentWidth, int cardCount);

// "Ficar com " + "as escolhidas" or "a melhor" + " e rejeitar as outras"
// when the selected photo belongs to a group.
QString resolveTitle(bool hasGroup, bool hasChoice);

// "1" for fewer than two cards, else "1–" and the count up to 9.
QString chooseKeyHint(int cardCount);
QString chooseHintText();
QString nextGroupText();

QString headerHint(bool zoomFocus);
QString zoomStateWord(bool zoomFocus);
QString zoomToolTip();

QString emptyTitle();
QString emptyDescription();

}  // namespace CompareViewPresenter
