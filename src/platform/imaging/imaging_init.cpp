#include "platform/imaging/imaging_init.h"

#include <libheif/heif.h>
#include <tiffio.h>
#include <exiv2/exiv2.hpp>

#include <mutex>

namespace imaging {

void ensureImagingInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        heif_init(nullptr);
        // libtiff reports to stderr by default; its errors reach us as failed reads anyway.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
    });
}

}  // namespace imaging
