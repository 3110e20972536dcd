#pragma once

// What the culling views act on and draw from. The references outlive the
// views (the application owns them all). Main thread.

#include <QPoint>
#include <QUuid>
#include <functional>

class Desktop;
class LibraryCommands;
class LibraryModel;
class PreviewCache;
class QWidget;
class ThumbnailCache;
class ThumbnailSource;

struct CullingServices {
    LibraryModel& model;
    LibraryCommands& commands;
    Desktop& desktop;
    ThumbnailSource& thumbnailSource;
    ThumbnailCache& thumbnailCache;
    PreviewCache& previews;

    // Opens the context menu of a photo of the model at a global position,
    // parented to `parent`; a photo no longer in the model opens nothing.
    std::function<void(const QUuid& photo, const QPoint& globalPos)> photoMenu(QWidget* parent) const;
};
