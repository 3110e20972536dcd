#pragma once

// Test access to LibraryModel state that only the pipeline sets: groups,
// people, avatars, and a restored session (so that mark changes ask for a
// session save). Also small builders of synthetic groups.

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QUuid>
#include <initializer_list>
#include <vector>

#include "library/library_model.h"

struct LibraryModelTestAccess {
    static void setGroups(LibraryModel& model, std::vector<PhotoGroup> groups) {
        model.setGroups(std::move(groups));
    }
    static void setPeople(LibraryModel& model, std::vector<PersonCluster> people) {
        model.setPeople(std::move(people));
    }
    static void setPersonAvatars(LibraryModel& model, QHash<QUuid, QImage> avatars) {
        model.setPersonAvatars(std::move(avatars));
    }
    // As after a folder's saved marks were applied: saves go to `folder`.
    static void restoreSession(LibraryModel& model, const QString& folder) {
        model.setSessionFolder(QUrl::fromLocalFile(folder));
        model.setIsSessionRestored(true);
    }
    static void cancelPendingSave(LibraryModel& model) { model.cancelPendingSave(); }
};

namespace library_test {

// Makes the rows members of one group (groupID, groupKind, key photo) and
// returns the group, members in the given order.
inline PhotoGroup makeGroup(PhotoGroupKind kind, std::initializer_list<PhotoItem*> members,
                            PhotoItem* key = nullptr) {
    PhotoGroup group;
    group.id = QUuid::createUuid();
    group.kind = kind;
    for (PhotoItem* member : members) {
        member->groupID = group.id;
        member->groupKind = kind;
        member->isKeyPhoto = member == key;
        group.photoIDs.push_back(member->id);
    }
    if (key) group.keyPhotoID = key->id;
    return group;
}

}  // namespace library_test
