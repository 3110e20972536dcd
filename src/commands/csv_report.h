#pragma once

// The CSV report of a folder: one line per photo with its score, problems,
// stars, marks, group and path, for a spreadsheet. UTF-8 with a byte-order
// mark, ";" between fields, a decimal comma and CR LF line ends.
//
// A field holding ";", a double quote, LF or CR is written between double
// quotes with inner quotes doubled. A field that begins with "=", "+", "-",
// "@", TAB or CR gets a leading "'" so that a spreadsheet shows it as text
// instead of running it as a formula. Pure functions; any thread.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"

namespace Report {

// Group id → group; when an id repeats, the first group wins.
QHash<QUuid, PhotoGroup> groupMap(const std::vector<PhotoGroup>& groups);

// The photo's problem labels, in a fixed order.
QStringList issueLabels(const PhotoItem& photo);

// "Rajada (7)" or "Duplicata (3)" for a photo of a known group; nothing otherwise.
std::optional<QString> groupLabel(const PhotoItem& photo, const QHash<QUuid, PhotoGroup>& groups);

// The file's bytes: the byte-order mark, the header line and one line per
// photo in the given order, every line ending in CR LF. Dates are written in
// the machine's time zone.
QByteArray csv(const std::vector<PhotoItem>& photos, const QHash<QUuid, PhotoGroup>& groups);

// One field as written (formula guard, then quoting).
QString field(const QString& value);

}  // namespace Report
