#include "platform/vision/landmark_cascade.h"

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/serialize.h>

#include <fstream>
#include <limits>
#include <opencv2/core.hpp>
#include <stdexcept>

namespace {

struct Split {
    std::uint32_t idx1;
    std::uint32_t idx2;
    float thresh;
};

// How many trees ahead a leaf is fetched before it is added.
constexpr std::size_t kPrefetchAhead = 6;

}  // namespace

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

int LandmarkCascade::parts() const {
    return int(model_->initialShape.size() / 2);
}

std::shared_ptr<const LandmarkCascade> LandmarkCascade::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return load(in);
}

std::shared_ptr<const LandmarkCascade> LandmarkCascade::load(std::istream& in) {
    auto model = std::make_unique<Model>();
    std::vector<std::vector<dlib::impl::regression_tree>> forests;
    try {
        int version = 0;
        dlib::deserialize(version, in);
        if (version != 1) throw std::runtime_error("unknown cascade version");
        dlib::deserialize(model->initialShape, in);
        dlib::deserialize(forests, in);
        dlib::deserialize(model->anchors, in);
        dlib::deserialize(model->deltas, in);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {  // a damaged size field can ask for any allocation
        throw std::runtime_error(e.what());
    }

    const std::size_t dim = std::size_t(model->initialShape.size());
    if (dim == 0 || dim % 2 != 0) throw std::runtime_error("bad initial shape");
    if (forests.size() != model->anchors.size() || forests.size() != model->deltas.size())
        throw std::runtime_error("levels disagree");

    std::size_t splitCount = 0, leafCount = 0, treeCount = 0;
    for (const auto& level : forests)
        for (const auto& tree : level) {
            splitCount += tree.splits.size();
            leafCount += tree.leaf_values.size();
            ++treeCount;
        }
    if (leafCount > std::numeric_limits<std::uint32_t>::max() / 2 ||
        splitCount > std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::runtime_error("cascade too large");
    model->splits.reserve(splitCount);
    model->leaves.reserve(leafCount * dim);
    model->treeSplits.reserve(treeCount + 1);
    model->treeLeaves.reserve(treeCount);

    for (std::size_t level = 0; level < forests.size(); ++level) {
        const std::size_t features = model->deltas[level].size();
        if (model->anchors[level].size() != features) throw std::runtime_error("anchors disagree");
        for (unsigned long a : model->anchors[level])
            if (a >= dim / 2) throw std::runtime_error("anchor out of range");
        model->levelTrees.push_back(model->treeLeaves.size());
        for (auto& tree : forests[level]) {
            // A full binary tree: n splits, n + 1 leaves, the walk ends on a leaf.
            if (tree.leaf_values.size() != tree.splits.size() + 1) throw std::runtime_error("bad tree");
            model->treeSplits.push_back(std::uint32_t(model->splits.size()));
            model->treeLeaves.push_back(std::uint32_t(model->leaves.size() / dim));
            for (const auto& s : tree.splits) {
                if (s.idx1 >= features || s.idx2 >= features) throw std::runtime_error("split out of range");
                model->splits.push_back({std::uint32_t(s.idx1), std::uint32_t(s.idx2), s.thresh});
            }
            for (const auto& leaf : tree.leaf_values) {
                if (std::size_t(leaf.size()) != dim) throw std::runtime_error("bad leaf");
                model->leaves.insert(model->leaves.end(), leaf.begin(), leaf.end());
            }
            tree = {};  // give the memory back as we go
        }
    }
    model->levelTrees.push_back(model->treeLeaves.size());
    model->treeSplits.push_back(std::uint32_t(model->splits.size()));
    return std::shared_ptr<const LandmarkCascade>(new LandmarkCascade(std::move(model)));
}

std::vector<std::vector<cv::Point>> LandmarkCascade::fitAll(const cv::Mat& bgr,
                                                            const std::vector<cv::Rect>& boxes) const {
    if (bgr.empty() || bgr.type() != CV_8UC3) throw std::invalid_argument("fit needs an 8-bit BGR image");
    const Model& m = *model_;
    const dlib::cv_image<dlib::bgr_pixel> image(bgr);
    const std::size_t dim = std::size_t(m.initialShape.size());
    const std::size_t n = boxes.size();

    std::vector<dlib::rectangle> rects;
    for (const cv::Rect& b : boxes) rects.emplace_back(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
    std::vector<dlib::matrix<float, 0, 1>> shapes(n, m.initialShape);
    std::vector<float> features;
    std::vector<const float*> picked;  // tree-major: the leaves of every fit for one tree side by side
    for (std::size_t level = 0; level + 1 < m.levelTrees.size(); ++level) {
        const std::size_t first = m.levelTrees[level], trees = m.levelTrees[level + 1] - first;
        picked.resize(trees * n);
        // Walk every tree for every fit first (splits are small and contiguous) ...
        for (std::size_t f = 0; f < n; ++f) {
            dlib::impl::extract_feature_pixel_values(image, rects[f], shapes[f], m.initialShape,
                                                     m.anchors[level], m.deltas[level], features);
            for (std::size_t t = 0; t < trees; ++t) {
                const std::uint32_t s0 = m.treeSplits[first + t], count = m.treeSplits[first + t + 1] - s0;
                std::uint32_t i = 0;
                while (i < count) {
                    const Split& s = m.splits[s0 + i];
                    i = features[s.idx1] - features[s.idx2] > s.thresh ? 2 * i + 1 : 2 * i + 2;
                }
                picked[t * n + f] =
                    m.leaves.data() + std::size_t(m.treeLeaves[first + t] + (i - count)) * dim;
            }
        }
        // ... then add the leaves in tree order, fetching a few trees ahead.
        for (std::size_t k = 0; k < picked.size(); ++k) {
            if (k + kPrefetchAhead * n < picked.size()) {
                const char* ahead = reinterpret_cast<const char*>(picked[k + kPrefetchAhead * n]);
                for (std::size_t b = 0; b < dim * sizeof(float); b += 64) __builtin_prefetch(ahead + b);
            }
            float* __restrict out = &shapes[k % n](0);
            const float* __restrict leaf = picked[k];
            for (std::size_t j = 0; j < dim; ++j) out[j] += leaf[j];
        }
    }

    std::vector<std::vector<cv::Point>> out(n);
    for (std::size_t f = 0; f < n; ++f) {
        const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rects[f]);
        out[f].resize(dim / 2);
        for (std::size_t i = 0; i < dim / 2; ++i) {
            const dlib::point p = toImage(dlib::impl::location(shapes[f], i));
            out[f][i] = cv::Point(int(p.x()), int(p.y()));
        }
    }
    return out;
}
