#pragma once

// dlib's ResNet models (the face descriptor and the ImageNet classifier), layer
// for layer as their files hold them, and the residual blocks they share.
// Private to this folder's network .cpp files (and the tests that compare
// with dlib): it pulls in dlib's DNN headers, which must not reach any other
// layer.

#include <dlib/dnn.h>

namespace dlib_resnet {

template <template <int, template <typename> class, int, typename> class block, int N,
          template <typename> class BN, typename SUBNET>
using residual = dlib::add_prev1<block<N, BN, 1, dlib::tag1<SUBNET>>>;

template <template <int, template <typename> class, int, typename> class block, int N,
          template <typename> class BN, typename SUBNET>
using residual_down =
    dlib::add_prev2<dlib::avg_pool<2, 2, 2, 2, dlib::skip1<dlib::tag2<block<N, BN, 2, dlib::tag1<SUBNET>>>>>>;

template <int N, template <typename> class BN, int stride, typename SUBNET>
using block = BN<dlib::con<N, 3, 3, 1, 1, dlib::relu<BN<dlib::con<N, 3, 3, stride, stride, SUBNET>>>>>;

template <int N, typename SUBNET>
using ares = dlib::relu<residual<block, N, dlib::affine, SUBNET>>;
template <int N, typename SUBNET>
using ares_down = dlib::relu<residual_down<block, N, dlib::affine, SUBNET>>;

// The ImageNet ResNet-34 (1000 classes) reading squares of `side` pixels.
template <typename SUBNET>
using level1 = ares<512, ares<512, ares_down<512, SUBNET>>>;
template <typename SUBNET>
using level2 = ares<256, ares<256, ares<256, ares<256, ares<256, ares_down<256, SUBNET>>>>>>;
template <typename SUBNET>
using level3 = ares<128, ares<128, ares<128, ares_down<128, SUBNET>>>>;
template <typename SUBNET>
using level4 = ares<64, ares<64, ares<64, SUBNET>>>;

template <std::size_t side>
using ImageNetResNet = dlib::loss_multiclass_log<dlib::fc<
    1000, dlib::avg_pool_everything<level1<level2<level3<level4<dlib::max_pool<
              3, 3, 2, 2,
              dlib::relu<dlib::affine<dlib::con<64, 7, 7, 2, 2, dlib::input_rgb_image_sized<side>>>>>>>>>>>>;

// The face recognition ResNet (29 convolutions, `dimension` outputs) reading
// chips of `side` pixels.
template <typename SUBNET>
using alevel0 = ares_down<256, SUBNET>;
template <typename SUBNET>
using alevel1 = ares<256, ares<256, ares_down<256, SUBNET>>>;
template <typename SUBNET>
using alevel2 = ares<128, ares<128, ares_down<128, SUBNET>>>;
template <typename SUBNET>
using alevel3 = ares<64, ares<64, ares<64, ares_down<64, SUBNET>>>>;
template <typename SUBNET>
using alevel4 = ares<32, ares<32, ares<32, SUBNET>>>;

template <unsigned long dimension, std::size_t side>
using FaceResNet = dlib::loss_metric<dlib::fc_no_bias<
    dimension,
    dlib::avg_pool_everything<alevel0<alevel1<alevel2<alevel3<alevel4<dlib::max_pool<
        3, 3, 2, 2,
        dlib::relu<dlib::affine<dlib::con<32, 7, 7, 2, 2, dlib::input_rgb_image_sized<side>>>>>>>>>>>>>;

}  // namespace dlib_resnet
