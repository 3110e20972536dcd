#pragma once

// Resizing and gray conversion shared by the decoders and the analysis.

#include <opencv2/core/mat.hpp>

#include <array>
#include <vector>

namespace imaging {

// Returns `image` itself when maxLongSide <= 0 or its long side is already at most maxLongSide;
// otherwise an area-averaged copy whose long side is exactly maxLongSide and whose short side
// is the proportional size rounded down (at least 1).
cv::Mat scaleToFit(const cv::Mat& image, int maxLongSide);

// Like scaleToFit, for an image that is a reduced rendering of an original of `originalSize`
// (a DCT-scaled JPEG): the target is computed from the original's proportions, so the result is
// the same size as scaleToFit of the original would be.
cv::Mat scaleToFitOriginal(const cv::Mat& image, cv::Size originalSize, int maxLongSide);

// Area-averaged copy scaled by `scale` (0 < scale < 1) with each side floor(side * scale), at
// least 1. Any other scale returns `image` itself.
cv::Mat scaleBy(const cv::Mat& image, double scale);

// Area-averaged resize: each output pixel is the mean of the source area it
// covers, partly covered source pixels weighted by how much of them it covers
// (OpenCV's INTER_AREA, to within one level; several times faster when a side
// shrinks by a non-integer factor). 8-bit images of 1, 3 or 4 channels that
// shrink or keep each side; anything else goes to cv::resize with INTER_AREA.
// `size` must be at least 1 × 1.
cv::Mat areaResize(const cv::Mat& image, cv::Size size);

// areaResize of an 8-bit image whose rows arrive one at a time (a decoder's
// output), without holding the source: the output is exactly what areaResize
// of the whole source gives. Only for the sizes `handles` accepts (a shrink
// by a factor that is not whole on both sides). Not thread-safe; `target`
// must already have the output size and the source's type, and outlive the
// shrinker.
class AreaRowShrinker {
  public:
    // `vectors`: the processor's vector instructions where this build has them
    // (x86-64), else the plain path; `plain`: the plain path everywhere. Both
    // give the same pixels.
    enum class Path { vectors, plain };

    static bool handles(cv::Size source, cv::Size target, int channels);
    AreaRowShrinker(cv::Size source, int channels, cv::Mat& target, Path path = Path::vectors);
    // The next source row (source.width × channels bytes); rows past the last are ignored.
    void push(const unsigned char* row);

  private:
    // An output row being summed. Source rows reach at most two output rows,
    // and output rows finish in order, so two slots suffice.
    struct Slot {
        int row = -1;
        std::vector<float> sums;
    };
    template <int Channels>
    void finish(const Slot& slot, int dy);

    cv::Size m_source;
    int m_channels;
    cv::Mat& m_target;
    bool m_vectors;
    int m_next = 0;
    std::vector<int> m_xFirst, m_xIndex;
    std::vector<float> m_xWeight;
    std::vector<int> m_rowFirst, m_rowOutput;  // per source row: the output rows it adds to
    std::vector<float> m_rowWeight;
    std::vector<int> m_lastRowOf;  // per output row: its last source row
    std::array<Slot, 2> m_slots;
};

// The size scaleToFitOriginal gives for an image of `size` rendered from an
// original of `originalSize`.
cv::Size fitOriginalSize(cv::Size size, cv::Size originalSize, int maxLongSide);

// An 8-bit gray, BGR or BGRA image in gray, written into `gray` (whose buffer is
// kept when it already has the image's size and CV_8UC1). False, `gray`
// untouched, for any other channel count.
bool toGray(const cv::Mat& image, cv::Mat& gray);

}  // namespace imaging
