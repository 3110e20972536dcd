/*
 * Loads a landmark model stored as a cascade of regression forests in dlib's shape predictor
 * format, and fits it to many face boxes in one pass. load parses the initial shape, then each
 * level's trees into flat split and leaf arrays, then each level's anchors and deltas, checking
 * split indices against each level's feature count once that count is known. fitAll starts every
 * box at the initial shape. At each level it samples pixel features from the current shapes, walks
 * every tree to a leaf, and adds the chosen leaves. The finished shapes are then mapped from
 * box-relative to image coordinates. The loaded model is shared as const and only read by fitAll.
 */
#include "platform/vision/landmark_cascade.h"

#include "platform/vision/dlib_reader.h"

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace {

// One tree node: go right when feature idx1 minus feature idx2 exceeds thresh. The indices are
// narrowed to 32 bits and checked against their level's feature count at load.
struct Split {
    std::uint32_t idx1;
    std::uint32_t idx2;
    float thresh;
};

// How many trees ahead a leaf is fetched before it is added.
constexpr std::size_t kPrefetchAhead = 6;

}  // namespace

// Indices into the flat arrays: levelTrees counts trees, treeSplits counts splits, and treeLeaves
// counts whole leaves, so a leaf's floats start at treeLeaves[t] times the shape size.
struct LandmarkCascade::Model {
    dlib::matrix<float, 0, 1> initialShape;
    std::vector<std::vector<unsigned long>> anchors;          // per level
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;  // per level
    std::vector<std::size_t> levelTrees;                      // first tree of each level, plus the end
    std::vector<std::uint32_t> treeSplits;                    // first split of each tree, plus the end
    std::vector<std::uint32_t> treeLeaves;                    // first leaf of each tree
    std::vector<Split> splits;
    std::vector<float> leaves;  // leaf after leaf, each initialShape.size() floats
};

LandmarkCascade::LandmarkCascade(std::unique_ptr<Model> model) : model_(std::move(model)) {}
LandmarkCascade::~LandmarkCascade() = default;

// The shape stores x and y for each part, so 10 floats give 5 parts.
int LandmarkCascade::parts() const {
    return int(model_->initialShape.size() / 2);
}

// Reads the whole file into memory and parses it from there. Throws runtime_error when the file
// cannot be opened or read.
std::shared_ptr<const LandmarkCascade> LandmarkCascade::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) throw std::runtime_error("cannot read " + path);
    std::string bytes(std::size_t(size), '\0');
    if (!in.read(bytes.data(), size)) throw std::runtime_error("cannot read " + path);
    return load(std::string_view(bytes));
}

std::shared_ptr<const LandmarkCascade> LandmarkCascade::load(std::string_view bytes) {
    auto model = std::make_unique<Model>();
    DlibReader in(bytes);
    if (in.integer<int>() != 1) throw std::runtime_error("unknown cascade version");
    std::vector<float> initial;
    const std::size_t dim = in.column(initial);
    // The shape must hold whole x/y pairs.
    if (dim == 0 || dim % 2 != 0) throw std::runtime_error("bad initial shape");
    model->initialShape.set_size(long(dim));
    for (std::size_t i = 0; i < dim; ++i) model->initialShape(long(i)) = initial[i];

    // The forests, level after level, straight into the flat arrays; the
    // splits are checked against their level's features once those are read.
    // A number takes at least four bytes of the file, so the leaves fit in
    // what is reserved here: they are never moved while they grow, and the
    // pages they leave untouched are never given memory.
    model->leaves.reserve(bytes.size() / 4);
    const std::size_t levels = in.count();
    for (std::size_t level = 0; level < levels; ++level) {
        // treeLeaves has one entry per tree read so far, so its size is the index of this level's
        // first tree.
        model->levelTrees.push_back(model->treeLeaves.size());
        const std::size_t trees = in.count();
        for (std::size_t t = 0; t < trees; ++t) {
            model->treeSplits.push_back(std::uint32_t(model->splits.size()));
            model->treeLeaves.push_back(std::uint32_t(model->leaves.size() / dim));
            const std::size_t splits = in.count();
            for (std::size_t i = 0; i < splits; ++i) {
                const auto idx1 = in.integer<unsigned long>();
                const auto idx2 = in.integer<unsigned long>();
                const float thresh = in.real();
                // Checks the range before narrowing to 32 bits. Whether the index fits the level's
                // features is checked after the deltas are read.
                if (idx1 > std::numeric_limits<std::uint32_t>::max() ||
                    idx2 > std::numeric_limits<std::uint32_t>::max())
                    throw std::runtime_error("split out of range");
                model->splits.push_back({std::uint32_t(idx1), std::uint32_t(idx2), thresh});
            }
            // A full binary tree: n splits, n + 1 leaves, the walk ends on a leaf.
            if (in.count() != splits + 1) throw std::runtime_error("bad tree");
            // Each leaf column is appended to leaves and must have exactly the shape's size.
            for (std::size_t i = 0; i <= splits; ++i)
                if (in.column(model->leaves) != dim) throw std::runtime_error("bad leaf");
            // Keeping both counts under half the 32-bit range keeps the walk's 2 * i + 2 and the
            // leaf index arithmetic in fitAll from wrapping.
            if (model->leaves.size() / dim > std::numeric_limits<std::uint32_t>::max() / 2 ||
                model->splits.size() > std::numeric_limits<std::uint32_t>::max() / 2)
                throw std::runtime_error("cascade too large");
        }
    }
    // Closing entries let every level and tree be read as the range [x, x + 1).
    model->levelTrees.push_back(model->treeLeaves.size());
    model->treeSplits.push_back(std::uint32_t(model->splits.size()));

    if (in.count() != levels) throw std::runtime_error("levels disagree");
    model->anchors.resize(levels);
    for (auto& anchors : model->anchors) {
        anchors.resize(in.count());
        for (auto& a : anchors) {
            a = in.integer<unsigned long>();
            // An anchor names a part, so it must be below the part count.
            if (a >= dim / 2) throw std::runtime_error("anchor out of range");
        }
    }
    if (in.count() != levels) throw std::runtime_error("levels disagree");
    model->deltas.resize(levels);
    for (std::size_t level = 0; level < levels; ++level) {
        auto& deltas = model->deltas[level];
        deltas.resize(in.count());
        for (auto& d : deltas) {
            d.x() = in.real();
            d.y() = in.real();
        }
        // Each feature has one anchor part and one delta offset, so the two lists must match.
        if (model->anchors[level].size() != deltas.size()) throw std::runtime_error("anchors disagree");
        const std::size_t features = deltas.size();
        for (std::size_t t = model->levelTrees[level]; t < model->levelTrees[level + 1]; ++t)
            for (std::uint32_t i = model->treeSplits[t]; i < model->treeSplits[t + 1]; ++i)
                if (model->splits[i].idx1 >= features || model->splits[i].idx2 >= features)
                    throw std::runtime_error("split out of range");
    }
    model->splits.shrink_to_fit();
    return std::shared_ptr<const LandmarkCascade>(new LandmarkCascade(std::move(model)));
}

std::vector<std::vector<cv::Point>> LandmarkCascade::fitAll(const cv::Mat& bgr,
                                                            const std::vector<cv::Rect>& boxes) const {
    // Throws invalid_argument for anything but a nonempty 8-bit 3-channel image.
    if (bgr.empty() || bgr.type() != CV_8UC3) throw std::invalid_argument("fit needs an 8-bit BGR image");
    const Model& m = *model_;
    const dlib::cv_image<dlib::bgr_pixel> image(bgr);
    const std::size_t dim = std::size_t(m.initialShape.size());
    const std::size_t n = boxes.size();

    std::vector<dlib::rectangle> rects;
    // dlib rectangles use inclusive corners: x 10 with width 20 gives left 10 and right 29.
    for (const cv::Rect& b : boxes) rects.emplace_back(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
    std::vector<dlib::matrix<float, 0, 1>> shapes(n, m.initialShape);
    std::vector<float> features;
    std::vector<const float*> picked;  // tree-major: the leaves of every fit for one tree side by side
    for (std::size_t level = 0; level + 1 < m.levelTrees.size(); ++level) {
        const std::size_t first = m.levelTrees[level], trees = m.levelTrees[level + 1] - first;
        // Laid out as t * n + f: for each tree, the leaves of all fits sit side by side.
        picked.resize(trees * n);
        // Walk every tree for every fit first (splits are small and contiguous) ...
        for (std::size_t f = 0; f < n; ++f) {
            // Features are sampled relative to the shape as earlier levels left it. Within a
            // level, all trees see the same features because leaves are added only after every
            // walk.
            dlib::impl::extract_feature_pixel_values(image, rects[f], shapes[f], m.initialShape,
                                                     m.anchors[level], m.deltas[level], features);
            for (std::size_t t = 0; t < trees; ++t) {
                const std::uint32_t s0 = m.treeSplits[first + t], count = m.treeSplits[first + t + 1] - s0;
                std::uint32_t i = 0;
                while (i < count) {
                    const Split& s = m.splits[s0 + i];
                    // Nodes form an implicit heap, with children at 2i+1 and 2i+2. Once i reaches
                    // count it names leaf i - count. With one split, i goes from 0 to 1 or 2,
                    // which is leaf 0 or leaf 1.
                    i = features[s.idx1] - features[s.idx2] > s.thresh ? 2 * i + 1 : 2 * i + 2;
                }
                picked[t * n + f] =
                    m.leaves.data() + std::size_t(m.treeLeaves[first + t] + (i - count)) * dim;
            }
        }
        // ... then add the leaves in tree order, fetching a few trees ahead.
        for (std::size_t k = 0; k < picked.size(); ++k) {
            // Prefetches the leaf this same fit uses kPrefetchAhead trees later, one 64-byte step
            // at a time.
            if (k + kPrefetchAhead * n < picked.size()) {
                const char* ahead = reinterpret_cast<const char*>(picked[k + kPrefetchAhead * n]);
                for (std::size_t b = 0; b < dim * sizeof(float); b += 64) __builtin_prefetch(ahead + b);
            }
            // Entries are tree-major, so k % n is the fit that the leaf belongs to.
            float* __restrict out = &shapes[k % n](0);
            const float* __restrict leaf = picked[k];
            for (std::size_t j = 0; j < dim; ++j) out[j] += leaf[j];
        }
    }

    std::vector<std::vector<cv::Point>> out(n);
    for (std::size_t f = 0; f < n; ++f) {
        // Shapes are fitted relative to the box; this transform takes them back to image pixels.
        const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rects[f]);
        out[f].resize(dim / 2);
        for (std::size_t i = 0; i < dim / 2; ++i) {
            const dlib::point p = toImage(dlib::impl::location(shapes[f], i));
            // Coordinates are truncated toward zero to whole pixels.
            out[f][i] = cv::Point(int(p.x()), int(p.y()));
        }
    }
    return out;
}
