#include "platform/vision/vision_libraries.h"

#include <dlfcn.h>
#include <algorithm>
#include <mutex>
#include <opencv2/core/utility.hpp>

#include "platform/vision/permute_layer.h"
#include "platform/vision/winograd_convolution.h"

void configureVisionLibraries(int processors, int lanes) {
    static std::once_flag once;
    std::call_once(once, [processors, lanes] {
        const int usable = std::max(1, processors);
        const int parallel = std::max(1, lanes);
        cv::setNumThreads(std::max(1, usable - parallel + 1));
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
            set(std::max(1, usable / parallel));
        permute_layer::registerLayer();
        winograd::registerLayer();
    });
}
