/*
 * Turns pixels upright for an EXIF orientation using OpenCV flips, transposes and rotations, and
 * maps a LibRaw/dcraw flip code to the EXIF value.
 */
#include "platform/imaging/orientation.h"

#include "platform/imaging/spare_image_memory.h"

#include <opencv2/core.hpp>

namespace imaging {

cv::Mat applyOrientation(const cv::Mat& image, int orientation) {
    // An empty image is handed back as it is, with no allocation.
    if (image.empty()) return image;
    cv::Mat out;
    out.allocator = spareImageAllocator();  // a full-size image turned reuses a mapped block
    switch (orientation) {
        case 2:
            cv::flip(image, out, 1);
            return out;
        case 3:
            cv::rotate(image, out, cv::ROTATE_180);
            return out;
        case 4:
            cv::flip(image, out, 0);
            return out;
        case 5:
            cv::transpose(image, out);
            return out;
        case 6:
            cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
            return out;
        // A transpose followed by a flip about both axes gives the transverse turn. The
        // intermediate Mat also draws from the spare allocator.
        case 7: {
            cv::Mat t;
            t.allocator = spareImageAllocator();
            cv::transpose(image, t);
            cv::flip(t, out, -1);
            return out;
        }
        case 8:
            cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            return out;
        // Orientation 1 and unknown values return the input shared, not copied.
        default:
            return image;
    }
}

int orientationFromRawFlip(int flip) {
    // dcraw stores EXIF orientation o as "50132467"[o & 7]; this is the inverse.
    switch (flip) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 3:
            return 3;
        case 2:
            return 4;
        case 4:
            return 5;
        case 6:
            return 6;
        case 7:
            return 7;
        // For example, EXIF 8 is stored as "50132467"[8 & 7] = '5', so a flip of 5 maps back to 8.
        case 5:
            return 8;
        default:
            return 1;
    }
}

}  // namespace imaging
