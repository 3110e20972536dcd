#pragma once

// What the AI pre-selection sheet shows: its switches by section, the live
// line and whether a run may start, and the minimum-score slider's steps and
// value text. Pure functions; any thread.

#include <QString>
#include <cstdint>
#include <vector>

#include "library/ai_preselection.h"

namespace AIPreselectPresenter {

// One checkbox of the sheet, bound to one field of the options.
struct Switch {
    QString label;
    bool AIPreselectOptions::*field;
    QString toolTip;
};

struct SwitchSection {
    QString heading;  // empty: the closing switch, without a heading
    std::vector<Switch> switches;
};

// "Não quero", "Rajadas e duplicatas", "Incluir só", then the closing
// "Substituir a pré-seleção atual" (the minimum score is its own row).
const std::vector<SwitchSection>& switchSections();
QString minScoreHeading();

struct Status {
    QString line;
    bool canRun = false;
};
// `matches` is read only when some photo is analysed and no analysis runs.
Status status(bool isProcessing, std::int64_t analysedCount, std::int64_t matches);

// The slider moves in steps of 0.05 from 0 to 0.8: positions 0…16.
constexpr int kSliderSteps = 16;
int sliderPosition(double minScore);
double minScoreAt(int position);
// minScore × 100 rounded, halves away from zero, without a percent sign.
QString minScoreText(double minScore);

}  // namespace AIPreselectPresenter
