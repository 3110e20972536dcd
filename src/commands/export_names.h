#pragma once

// The names a group of files (a photo, its RAW companions, their sidecars)
// takes in a target folder: all with the same suffix, the first that leaves
// every one of them free there, names compared without case. Pure; any thread.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace ExportNames {

// The highest suffix tried before a group is given up ("-9999").
constexpr int maxSuffix = 9999;

// `name` with "-n" inserted before its extension (the part after the last dot
// that is neither the first nor the last character); `name` itself for n = 1.
// README → README-2, IMG_1.JPG → IMG_1-2.JPG.
QByteArray withSuffix(const QByteArray& name, int n);

// The first n in 1…maxSuffix for which no name of the group, with that
// suffix, is among `taken` (case-folded names); none when all are taken.
std::optional<int> freeSuffix(const std::vector<QByteArray>& names, const QSet<QString>& taken);

// The text of a group for which no free name was found.
QString noFreeName();

}  // namespace ExportNames
