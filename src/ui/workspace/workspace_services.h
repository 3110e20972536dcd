#pragma once

// What the views of the detail area work with: the model of the opened
// folder, the commands and the desktop, and the image caches and loaders the
// application owns. Every reference outlives the views. Main thread.

#include "ui/kit/photo_action_menu.h"

class Desktop;
class LibraryCommands;
class LibraryModel;
class PersonAvatars;
class PreviewCache;
class ThumbnailCache;
class ThumbnailSource;

struct WorkspaceServices {
    LibraryModel& model;
    LibraryCommands& commands;
    Desktop& desktop;
    PreviewCache& previews;
    ThumbnailCache& thumbnailCache;
    ThumbnailSource& thumbnailSource;
    PersonAvatars& avatars;

    PhotoActionContext actions() const { return {model, commands, desktop}; }
};
