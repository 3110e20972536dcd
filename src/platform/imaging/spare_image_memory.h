#pragma once

// Memory for decoded images too large for the C library to keep between uses.
//
// glibc maps every block of 32 MiB or more afresh and unmaps it when it is freed, so each page
// of a new full-size rendering (72 MB for 24 megapixels) is faulted in and zeroed again; on a
// virtual machine that costs several times the decode itself. Images made through this allocator
// take such a block from a few spares kept mapped instead, and give it back when their last
// reference goes. Smaller images are allocated as OpenCV's own allocator does.

#include <opencv2/core.hpp>

#include <cstddef>

namespace imaging {

// Blocks of at least this many bytes are served from, and given back to, the spares.
inline constexpr std::size_t kSpareBlockMinBytes = std::size_t{32} << 20;
// At most this many blocks, of at most this many bytes together, are kept spare; beyond either
// the oldest are unmapped, and a block larger than the bytes is never kept.
inline constexpr int kMaxSpareBlocks = 2;
inline constexpr std::size_t kSpareBlockMaxBytes = std::size_t{256} << 20;

// The process-wide allocator. Thread-safe: images may be created and released on any threads.
// It lives as long as the process (never destroyed), so images may outlive anything else.
// The pixels of a new image are undefined (a reused block holds an earlier image): callers
// write every pixel, as with cv::Mat::create.
cv::MatAllocator* spareImageAllocator();

// `image.create(rows, cols, type)` through spareImageAllocator(). A Mat holding other memory is
// released first; the allocator stays attached to `image`, so a later create on it goes the same
// way.
void createImage(cv::Mat& image, int rows, int cols, int type);

// Makes spare blocks ready ahead of the images that will need them: `count` blocks for images of
// `bytes` each, as many as the spares may hold (at most kMaxSpareBlocks, together at most
// kSpareBlockMaxBytes; none for images below kSpareBlockMinBytes). Spare blocks that already fit
// such an image, and blocks another call is preparing for one, count; each missing block is mapped
// and every one of its pages written, then kept spare as a block given back is (the oldest spares
// going first when the limits are reached). Works on the calling thread for as long as writing
// the pages takes (a few hundred milliseconds for a 24-megapixel image on a virtual machine): call
// it off the UI thread; returns when its blocks are spare (or already taken). Thread-safe: an image
// that asks meanwhile for a block no spare fits but one being prepared does helps write that
// block's remaining pages, then takes it, rather than mapping and faulting in one of its own.
void prepareSpareBlocks(std::size_t bytes, int count = 1);

// How many blocks are spare right now, and how many bytes they hold; how many are being prepared
// (for tests and tools).
int spareBlockCount();
std::size_t spareBlockBytes();
int spareBlocksInPreparation();

// Unmaps every spare block; images still held keep theirs. Thread-safe.
void releaseSpareBlocks();

}  // namespace imaging
