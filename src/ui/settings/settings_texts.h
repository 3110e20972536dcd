#pragma once

// The texts the settings window computes: status lines, read-only rows and
// captions that follow a value. Pure functions; any thread.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "settings/analysis_settings.h"

namespace SettingsTexts {

// "Não salvei. " and the first three messages joined by one blank, then
// " (e mais N)" when there are more than three. `messages` is not empty.
QString validationRefusal(const std::vector<QString>& messages);

// The save's success text, telling whether the photos must be analysed again.
QString saved(bool changesAnalysis);

QString samplesRefusal();
QString brokenFileRefusal();
// The file changed on disk since the window read it; it was read again instead of saving.
QString changedOnDiskRefusal();
QString restored();
QString reloaded();
QString trainingErased();
QString pluginInstalled();
// "Abrir JSON" found no application for the file: where the file is, to open it by hand.
QString noJsonApplication(const QString& path);

// "3 abertos · 2 fechados".
QString lessonCounts(std::int64_t open, std::int64_t closed);
// Three decimals with a comma: 0.2134 → "0,213".
QString learnedThreshold(double value);
QString noLearnedThreshold();

QString restoreMessage(bool fileIsBroken);

QString pluginCaption(bool installed);
QString exportModeTitle(ExportMode mode);
QString exportModeCaption(ExportMode mode);
// "Última verificação: " and the date and time in pt-BR ("16 de dez. de 2026 13:45").
QString lastCheck(const QDateTime& date);

}  // namespace SettingsTexts
