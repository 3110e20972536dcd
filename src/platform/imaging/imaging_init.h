#pragma once

namespace imaging {

// One-time, thread-safe set-up of the decoding libraries: libheif's plugins, Exiv2's XMP parser
// (whose initialisation is not thread-safe), Exiv2's ISO-BMFF support (HEIF, CR3), and the muting
// of Exiv2's log and of libtiff's process-wide message handlers. Every entry point of this library calls it;
// calling it again is cheap.
void ensureImagingInitialized();

}  // namespace imaging
