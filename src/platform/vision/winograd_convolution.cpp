#include "platform/vision/winograd_convolution.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <opencv2/dnn.hpp>
#include <vector>

// The layer is AVX2 and FMA code, built on x86-64 only: on other processors
// available() is false and the graphs keep OpenCV's own convolutions.
#if defined(__x86_64__)
#define VANTELIO_WINOGRAD 1
#include <immintrin.h>

#include "platform/vision/dnn_layer.h"
#else
#define VANTELIO_WINOGRAD 0
#endif

namespace winograd {

namespace {

// Products are computed for kColumns output channels of kRows tiles at once.
constexpr std::size_t kColumns = 16;

#if VANTELIO_WINOGRAD

constexpr int kRows = 6;

#define WINOGRAD_AVX2 __attribute__((target("avx2,fma")))

// The scratch memory of the thread running a layer: the padded input with the
// channels innermost, the transformed input and the products of one block of
// tiles, and the output with the channels innermost.
struct Scratch {
    std::vector<float> input, tiles, products, output;
};

Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// Floats the transformed input and the products of one block of tiles hold
// together: half a megabyte, within a core's second-level cache.
constexpr int kBlockFloats = 1 << 17;

WINOGRAD_AVX2 inline void transpose8(__m256 r[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// The geometry of one convolution: C planes of H × W in, K planes out, covered
// by th × tw tiles of 2 × 2 output pixels, read from a padded copy of the input
// of hp × wp pixels (the image at row 1, column 1, zeros around it).
struct Shape {
    int C, K, H, W;
    int th, tw, hp, wp;
    Shape(int c, int k, int h, int w)
        : C(c), K(k), H(h), W(w), th((h + 1) / 2), tw((w + 1) / 2), hp(2 * th + 2), wp(2 * tw + 2) {}
    int tiles() const { return th * tw; }
};

// The input planes into `x`, pixel by pixel with the channels innermost.
WINOGRAD_AVX2 void packInput(const Shape& s, const float* in, float* x) {
    const std::size_t rowFloats = std::size_t(s.wp) * std::size_t(s.C);
    std::memset(x, 0, rowFloats * sizeof(float));
    std::memset(x + std::size_t(s.H + 1) * rowFloats, 0,
                std::size_t(s.hp - s.H - 1) * rowFloats * sizeof(float));
    for (int r = 0; r < s.H; ++r) {
        float* row = x + std::size_t(r + 1) * rowFloats;
        std::memset(row, 0, std::size_t(s.C) * sizeof(float));
        std::memset(row + std::size_t(s.W + 1) * std::size_t(s.C), 0,
                    std::size_t(s.wp - s.W - 1) * std::size_t(s.C) * sizeof(float));
    }
    const std::size_t plane = std::size_t(s.H) * std::size_t(s.W);
    for (int c = 0; c < s.C; c += 8)
        for (int r = 0; r < s.H; ++r) {
            const float* src = in + std::size_t(c) * plane + std::size_t(r) * std::size_t(s.W);
            float* dst = x + std::size_t(r + 1) * rowFloats + std::size_t(s.C) + std::size_t(c);
            int col = 0;
            for (; col + 8 <= s.W; col += 8) {
                __m256 v[8];
                for (int i = 0; i < 8; ++i) v[i] = _mm256_loadu_ps(src + std::size_t(i) * plane + col);
                transpose8(v);
                for (int j = 0; j < 8; ++j)
                    _mm256_storeu_ps(dst + std::size_t(col + j) * std::size_t(s.C), v[j]);
            }
            for (; col < s.W; ++col)
                for (int i = 0; i < 8; ++i)
                    dst[std::size_t(col) * std::size_t(s.C) + std::size_t(i)] =
                        src[std::size_t(i) * plane + std::size_t(col)];
        }
}

// Bᵀ d B for the tiles first… first + n, into tiles[(ξ · block + t) · C + c]
// (ξ the 16 positions of a transformed tile).
WINOGRAD_AVX2 void transformInput(const Shape& s, const float* x, int first, int n, int block, float* tiles) {
    const std::size_t C = std::size_t(s.C), step = std::size_t(s.wp) * C, plane = std::size_t(block) * C;
    for (int t = 0; t < n; ++t) {
        const int p = first + t, ty = p / s.tw, tx = p % s.tw;
        const float* base = x + (std::size_t(2 * ty) * std::size_t(s.wp) + std::size_t(2 * tx)) * C;
        float* out = tiles + std::size_t(t) * C;
        for (std::size_t c = 0; c < C; c += 8) {
            __m256 d[4][4];
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    d[i][j] = _mm256_loadu_ps(base + std::size_t(i) * step + std::size_t(j) * C + c);
            __m256 b[4][4];
            for (int j = 0; j < 4; ++j) {
                b[0][j] = _mm256_sub_ps(d[0][j], d[2][j]);
                b[1][j] = _mm256_add_ps(d[1][j], d[2][j]);
                b[2][j] = _mm256_sub_ps(d[2][j], d[1][j]);
                b[3][j] = _mm256_sub_ps(d[1][j], d[3][j]);
            }
            for (int i = 0; i < 4; ++i) {
                float* o = out + std::size_t(4 * i) * plane + c;
                _mm256_storeu_ps(o, _mm256_sub_ps(b[i][0], b[i][2]));
                _mm256_storeu_ps(o + plane, _mm256_add_ps(b[i][1], b[i][2]));
                _mm256_storeu_ps(o + 2 * plane, _mm256_sub_ps(b[i][2], b[i][1]));
                _mm256_storeu_ps(o + 3 * plane, _mm256_sub_ps(b[i][1], b[i][3]));
            }
        }
    }
}

// m[r · K + 0…16] = Σc v[r · C + c] · u[c · 16 + 0…16] for the R tiles at v.
template <int R>
WINOGRAD_AVX2 void multiplyTiles(const float* v, int C, const float* u, int K, float* m) {
    __m256 a0[R], a1[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) a0[r] = a1[r] = _mm256_setzero_ps();
    for (int c = 0; c < C; ++c) {
        const float* uc = u + std::size_t(c) * kColumns;
        const __m256 u0 = _mm256_loadu_ps(uc), u1 = _mm256_loadu_ps(uc + 8);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const __m256 b = _mm256_broadcast_ss(v + std::size_t(r) * std::size_t(C) + std::size_t(c));
            a0[r] = _mm256_fmadd_ps(b, u0, a0[r]);
            a1[r] = _mm256_fmadd_ps(b, u1, a1[r]);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        _mm256_storeu_ps(m + std::size_t(r) * std::size_t(K), a0[r]);
        _mm256_storeu_ps(m + std::size_t(r) * std::size_t(K) + 8, a1[r]);
    }
}

WINOGRAD_AVX2 void multiply(const Shape& s, const float* tiles, const float* filters, int n, int block,
                            float* products) {
    using Kernel = void (*)(const float*, int, const float*, int, float*);
    static constexpr Kernel kernels[kRows] = {multiplyTiles<1>, multiplyTiles<2>, multiplyTiles<3>,
                                              multiplyTiles<4>, multiplyTiles<5>, multiplyTiles<6>};
    const std::size_t C = std::size_t(s.C), K = std::size_t(s.K);
    for (std::size_t xi = 0; xi < 16; ++xi) {
        const float* v = tiles + xi * std::size_t(block) * C;
        float* m = products + xi * std::size_t(block) * K;
        for (std::size_t k = 0; k < K; k += kColumns) {
            const float* u = filters + (xi * K + k) * C;
            for (int t = 0; t < n; t += kRows) {
                const float* vt = v + std::size_t(t) * C;
                float* mt = m + std::size_t(t) * K + k;
                kernels[std::min(kRows, n - t) - 1](vt, s.C, u, s.K, mt);
            }
        }
    }
}

// Aᵀ m A plus the bias for the tiles first… first + n, into the output with
// the channels innermost (pixels past the image's edge are dropped).
WINOGRAD_AVX2 void transformOutput(const Shape& s, const float* products, const float* bias, int first, int n,
                                   int block, float* out) {
    const std::size_t K = std::size_t(s.K), plane = std::size_t(block) * K;
    for (int t = 0; t < n; ++t) {
        const int p = first + t, y = 2 * (p / s.tw), x = 2 * (p % s.tw);
        const bool right = x + 1 < s.W, below = y + 1 < s.H;
        float* o = out + (std::size_t(y) * std::size_t(s.W) + std::size_t(x)) * K;
        const float* in = products + std::size_t(t) * K;
        for (std::size_t k = 0; k < K; k += 8) {
            __m256 m[16];
            for (std::size_t xi = 0; xi < 16; ++xi) m[xi] = _mm256_loadu_ps(in + xi * plane + k);
            __m256 r0[4], r1[4];
            for (int j = 0; j < 4; ++j) {
                r0[j] = _mm256_add_ps(_mm256_add_ps(m[j], m[4 + j]), m[8 + j]);
                r1[j] = _mm256_sub_ps(_mm256_sub_ps(m[4 + j], m[8 + j]), m[12 + j]);
            }
            const __m256 b = _mm256_loadu_ps(bias + k);
            _mm256_storeu_ps(o + k, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(r0[0], r0[1]), r0[2]), b));
            if (right)
                _mm256_storeu_ps(o + K + k,
                                 _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(r0[1], r0[2]), r0[3]), b));
            if (below) {
                float* ob = o + std::size_t(s.W) * K;
                _mm256_storeu_ps(ob + k, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(r1[0], r1[1]), r1[2]), b));
                if (right)
                    _mm256_storeu_ps(ob + K + k,
                                     _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(r1[1], r1[2]), r1[3]), b));
            }
        }
    }
}

// The output with the channels innermost into the network's planes.
WINOGRAD_AVX2 void unpackOutput(const Shape& s, const float* o, float* out) {
    const std::size_t K = std::size_t(s.K), pixels = std::size_t(s.H) * std::size_t(s.W);
    for (std::size_t k = 0; k < K; k += 8) {
        std::size_t i = 0;
        for (; i + 8 <= pixels; i += 8) {
            __m256 v[8];
            for (std::size_t r = 0; r < 8; ++r) v[r] = _mm256_loadu_ps(o + (i + r) * K + k);
            transpose8(v);
            for (std::size_t j = 0; j < 8; ++j) _mm256_storeu_ps(out + (k + j) * pixels + i, v[j]);
        }
        for (; i < pixels; ++i)
            for (std::size_t j = 0; j < 8; ++j) out[(k + j) * pixels + i] = o[i * K + k + j];
    }
}

// The blocks of `block` tiles `blocks.start` … `blocks.end` from the packed input `x` into the
// output `o`, through the tile scratch of the calling thread.
WINOGRAD_AVX2 void convolveBlocks(const Shape& s, const float* x, const float* filters, const float* bias,
                                  int block, const cv::Range& blocks, float* o) {
    Scratch& scratch = threadScratch();
    scratch.tiles.resize(16 * std::size_t(block) * std::size_t(s.C));
    scratch.products.resize(16 * std::size_t(block) * std::size_t(s.K));
    for (int b = blocks.start; b < blocks.end; ++b) {
        const int first = b * block, n = std::min(block, s.tiles() - first);
        transformInput(s, x, first, n, block, scratch.tiles.data());
        multiply(s, scratch.tiles.data(), filters, n, block, scratch.products.data());
        transformOutput(s, scratch.products.data(), bias, first, n, block, o);
    }
}

// The blocks of tiles are independent: they run on OpenCV's threads (as many as
// configureVisionLibraries() gives a network), each on the tile scratch of the
// thread that takes it. A tile is computed the same way in any block, so the
// output does not depend on the thread count.
WINOGRAD_AVX2 void convolve(const Shape& s, const float* in, const float* filters, const float* bias,
                            float* out) {
    Scratch& scratch = threadScratch();
    const int tiles = s.tiles();
    int block = std::max(kRows, kBlockFloats / (16 * (s.C + s.K)) / kRows * kRows);
    block = std::min(block, (tiles + kRows - 1) / kRows * kRows);
    scratch.input.resize(std::size_t(s.hp) * std::size_t(s.wp) * std::size_t(s.C));
    scratch.output.resize(std::size_t(s.H) * std::size_t(s.W) * std::size_t(s.K));
    packInput(s, in, scratch.input.data());
    const float* x = scratch.input.data();
    float* o = scratch.output.data();
    cv::parallel_for_(cv::Range(0, (tiles + block - 1) / block), [&](const cv::Range& blocks) {
        convolveBlocks(s, x, filters, bias, block, blocks, o);
    });
    unpackOutput(s, o, out);
}

#undef WINOGRAD_AVX2

class WinogradLayer final : public DnnLayer {
  public:
    explicit WinogradLayer(const cv::dnn::LayerParams& params) : DnnLayer(params) {
        CV_Assert(blobs.size() == 2 && blobs[0].dims == 4 && blobs[0].size[0] == 16 &&
                  blobs[0].size[3] == int(kColumns) && blobs[0].type() == CV_32F && blobs[0].isContinuous() &&
                  blobs[1].type() == CV_32F && blobs[1].isContinuous());
        m_inputs = blobs[0].size[2];
        m_outputs = blobs[0].size[1] * int(kColumns);
        CV_Assert(int(blobs[1].total()) == m_outputs && fits(3, 3, 1, 1, 1, 1, m_inputs, m_outputs));
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, const int,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override {
        CV_Assert(inputs.size() == 1 && inputs[0].size() == 4 && inputs[0][1] == m_inputs);
        cv::dnn::MatShape shape = inputs[0];
        shape[1] = m_outputs;
        outputs.assign(1, shape);
        return false;
    }

  protected:
    void compute(const std::vector<cv::Mat>& inputs, std::vector<cv::Mat>& outputs) override {
        CV_Assert(inputs.size() == 1);
        const cv::Mat& x = inputs[0];
        cv::Mat& y = outputs[0];
        CV_Assert(x.type() == CV_32F && y.type() == CV_32F && x.isContinuous() && y.isContinuous());
        const Shape s(m_inputs, m_outputs, x.size[2], x.size[3]);
        for (int b = 0; b < x.size[0]; ++b)
            convolve(s, x.ptr<float>(b), blobs[0].ptr<float>(), blobs[1].ptr<float>(), y.ptr<float>(b));
    }

  private:
    int m_inputs = 0, m_outputs = 0;
};

#endif  // VANTELIO_WINOGRAD

}  // namespace

bool available() {
#if VANTELIO_WINOGRAD
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
#else
    return false;
#endif
}

bool fits(int kernelH, int kernelW, int strideH, int strideW, int padH, int padW, int inputs, int outputs) {
    return kernelH == 3 && kernelW == 3 && strideH == 1 && strideW == 1 && padH == 1 && padW == 1 &&
           inputs > 0 && inputs % 8 == 0 && outputs > 0 && outputs % 16 == 0;
}

cv::Mat transformFilters(const cv::Mat& filters) {
    CV_Assert(filters.dims == 4 && filters.type() == CV_32F && filters.size[2] == 3 && filters.size[3] == 3);
    const cv::Mat g = filters.isContinuous() ? filters : filters.clone();
    const int K = g.size[0], C = g.size[1];
    CV_Assert(K % int(kColumns) == 0);
    const int dims[] = {16, K / int(kColumns), C, int(kColumns)};
    cv::Mat u(4, dims, CV_32F);
    float* out = u.ptr<float>();
    const std::size_t plane = std::size_t(C) * std::size_t(K);
    for (int k = 0; k < K; ++k)
        for (int c = 0; c < C; ++c) {
            const float* w = g.ptr<float>(k, c);
            // G g, then (G g) Gᵀ, with G = [1 0 0; ½ ½ ½; ½ −½ ½; 0 0 1].
            double a[4][3];
            for (int j = 0; j < 3; ++j) {
                a[0][j] = w[j];
                a[1][j] = 0.5 * (double(w[j]) + w[3 + j] + w[6 + j]);
                a[2][j] = 0.5 * (double(w[j]) - w[3 + j] + w[6 + j]);
                a[3][j] = w[6 + j];
            }
            for (int i = 0; i < 4; ++i) {
                const double row[4] = {a[i][0], 0.5 * (a[i][0] + a[i][1] + a[i][2]),
                                       0.5 * (a[i][0] - a[i][1] + a[i][2]), a[i][2]};
                for (int j = 0; j < 4; ++j)
                    out[std::size_t(4 * i + j) * plane + std::size_t(k - k % 16) * std::size_t(C) +
                        std::size_t(c) * kColumns + std::size_t(k % 16)] = float(row[j]);
            }
        }
    return u;
}

void registerLayer() {
#if VANTELIO_WINOGRAD
    static std::once_flag once;
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer(kLayerType,
                                             [](cv::dnn::LayerParams& params) -> cv::Ptr<cv::dnn::Layer> {
                                                 return cv::makePtr<WinogradLayer>(params);
                                             });
    });
#endif
}

}  // namespace winograd
