#pragma once

// A cascade of regression trees that fits facial landmarks (the 68-point model
// file), held in flat arrays so a fit walks memory in order: the splits of all
// trees side by side, and every leaf's shape update in one block. A fit gives
// exactly the points the model's reference evaluator gives; it only touches the
// model's ~65 MB of leaves far fewer times and in a predictable order, which is
// what a fit's time is spent on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/types.hpp>

namespace cv {
class Mat;
}

class LandmarkCascade {
  public:
    // Reads a model file. Throws std::runtime_error when it cannot be read or
    // does not hold a well-formed cascade.
    static std::shared_ptr<const LandmarkCascade> load(const std::string& path);
    // The same from a model file's content.
    static std::shared_ptr<const LandmarkCascade> load(std::string_view bytes);

    ~LandmarkCascade();
    LandmarkCascade(const LandmarkCascade&) = delete;
    LandmarkCascade& operator=(const LandmarkCascade&) = delete;

    int parts() const;

    // The landmarks of the face in each box of an 8-bit BGR image, in image
    // pixels, one shape per box. The fits run level by level together, so the
    // leaves that boxes close to each other pick in common are read from
    // memory once. Safe to call from several threads at once.
    std::vector<std::vector<cv::Point>> fitAll(const cv::Mat& bgr, const std::vector<cv::Rect>& boxes) const;

  private:
    struct Model;
    explicit LandmarkCascade(std::unique_ptr<Model> model);
    std::unique_ptr<Model> model_;
};
