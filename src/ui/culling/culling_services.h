#pragma once

// What the culling views act on and draw from. The references outlive the
// views (the application owns them all). Main thread.

class Desktop;
class LibraryCommands;
class LibraryModel;
class PreviewCache;
class ThumbnailCache;
class ThumbnailSource;

struct CullingServices {
    LibraryModel& model;
    LibraryCommands& commands;
    Desktop& desktop;
    ThumbnailSource& thumbnails;
    ThumbnailCache& thumbnailCache;
    PreviewCache& previews;
};
