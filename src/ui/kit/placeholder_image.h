#pragma once

#include <QImage>

// The image a photo cell shows before its thumbnail is there: a 320 × 320
// translucent gray square with a small photo symbol. Built once and shared;
// any thread.
namespace PlaceholderImage {

QImage image();

}  // namespace PlaceholderImage
