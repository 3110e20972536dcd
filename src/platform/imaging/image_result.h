#pragma once

// Result records of the image services.

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <utility>

namespace imaging {

// Why an image could not be produced.
enum class ImagingError {
    cannotReadFile,     // the file is missing or cannot be opened for reading
    cannotDecodeImage,  // the bytes are not a supported image, are damaged, or exceed the pixel cap
};

// A decoded image or the reason there is none.
// `image` is 8-bit BGR (CV_8UC3), the file's orientation applied, row 0 at the top;
// it is empty exactly when `error` is set. The buffer is owned by the Mat (shared on copy).
struct ImageResult {
    cv::Mat image;
    ImagingError error = ImagingError::cannotDecodeImage;

    bool ok() const { return !image.empty(); }
    explicit operator bool() const { return ok(); }

    static ImageResult success(cv::Mat m) {
        ImageResult r;
        r.image = std::move(m);
        return r;
    }
    static ImageResult failure(ImagingError e) {
        ImageResult r;
        r.error = e;
        return r;
    }
};

// Largest number of pixels any decoder allocates for one image (a 200 MP frame, 600 MB as BGR).
// Images whose decoded buffer would be larger are refused with cannotDecodeImage before
// anything is allocated.
inline constexpr std::int64_t kMaxDecodedPixels = 200'000'000;

// Largest side accepted for a bounded decode request; larger requests are clamped.
inline constexpr int kMaxRequestedSide = 16384;

}  // namespace imaging
