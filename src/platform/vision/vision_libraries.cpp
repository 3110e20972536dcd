#include "platform/vision/vision_libraries.h"

#include <dlfcn.h>
#include <mutex>
#include <opencv2/core/utility.hpp>

#include "platform/vision/permute_layer.h"
#include "platform/vision/winograd_convolution.h"

void configureVisionLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        cv::setNumThreads(1);
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) set(1);
        permute_layer::registerLayer();
        winograd::registerLayer();
    });
}
