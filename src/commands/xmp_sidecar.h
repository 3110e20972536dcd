#pragma once

// XMP sidecars: the small ".xmp" files beside camera RAW files that carry the
// star rating (xmp:Rating; a rejection is the rating -1) for RAW editors.
//
// A new sidecar is a minimal packet holding only the rating. An existing one
// is updated in place: only the rating changes, every other byte stays; a
// packet in which the rating cannot be placed is left alone and fails.
// Blocking file I/O; any thread.

#include <QString>
#include <cstdint>
#include <optional>

#include "commands/transfer_error.h"

namespace XMPSidecar {

// The sidecar of a RAW file: an existing sidecar whatever the case of its name
// (IMG_0009.XMP), otherwise its path with the extension replaced by "xmp".
// Found by LightroomHandoff::sidecarPath, the one place sidecars are looked up.
QString sidecarPath(const QString& rawPath);

// The rating written: -1 when rejected, otherwise the rating limited to 0…5.
int ratingValue(std::int64_t rating, bool isRejected);

// The text of a new sidecar carrying `value`.
QString newPacket(int value);

// `text` with its rating set to `value`: every xmp:Rating attribute (single or
// double quotes) or, failing that, every xmp:Rating element; failing both, a
// rating attribute inserted into the last rdf:Description that starts before
// the XMP basic namespace declaration. Nothing when none of these applies.
std::optional<QString> updateRating(int value, const QString& text);

// Creates or updates the sidecar of `rawPath` (through SidecarFile: a link,
// folder, pipe or oversized file under the sidecar's name is refused). True
// when a new sidecar was created, false when an existing one was updated or
// already held the value (then nothing is written).
Transfer<bool> write(const QString& rawPath, std::int64_t rating, bool isRejected);

}  // namespace XMPSidecar
