#pragma once

// The texts and measures of the compare view around its cards: the width of
// a card, the header's title and group caption, the resolve button's title,
// the key hint of the choose chip and the header's hint and zoom switch.
//
// Pure; any thread.

#include <QString>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"

namespace CompareViewPresenter {

constexpr double kMinimumCardWidth = 300;
constexpr double kPadding = 16;
constexpr double kSpacing = 14;

// The larger of 300 and an equal share of the content width W between the
// 16-point margins and the 14-point gaps.
double cardWidth(double contentWidth, int cardCount);

// "Comparar" without a current photo; "Comparar com a próxima" when it is in
// no group; else the group's kind and size, "Rajada · 3 fotos", or "Rajada ·
// 2 melhores de 5" when fewer than the group's photos are compared.
QString title(bool hasCurrent, const PhotoGroup* group, qint64 compared);
// "Grupo 2 de 5": the place of `group` among the folder's `groups`; none for
// no group or one that is not among them.
std::optional<QString> caption(const std::vector<PhotoGroup>& groups, const PhotoGroup* group);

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
