// Person pictures: the crop around the representative face, and pictures of
// an earlier folder or an earlier organizing result never landing.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "library/library_model.h"
#include "library/model_test_access.h"
#include "support/image_fixtures.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/thumbnail_cache.h"

namespace {

// Waits until the pictures of the current people are made or given up.
void settle(PersonAvatars& avatars) {
    for (int i = 0; i < 20; ++i) {
        avatars.waitForDone();
        QCoreApplication::sendPostedEvents();
    }
}

// A photo on disk with one analysed face and the person it shows.
struct PhotoWithPerson {
    PhotoItem item;
    PersonCluster person;
};

PhotoWithPerson photoWithPerson(const QString& path) {
    EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(800, 600)));
    PhotoWithPerson p;
    p.item.id = QUuid::createUuid();
    p.item.url = QUrl::fromLocalFile(path);
    p.item.isAnalyzing = false;
    ImageAnalysis analysis;
    analysis.id = p.item.id;
    analysis.imageSize = QSizeF(800, 600);
    FaceMeasurement face;
    face.id = QUuid::createUuid();
    face.pixelBounds = QRectF(300, 200, 200, 200);
    analysis.faces = {face};
    p.item.analysis = analysis;
    p.person.id = QUuid::createUuid();
    p.person.photoIDs = {p.item.id};
    p.person.faceIDs = {face.id};
    p.person.avatarPhotoID = p.item.id;
    p.person.avatarFaceID = face.id;
    return p;
}

}  // namespace

TEST(PersonAvatarsTest, FaceCropIsGrownClippedAndNeverTiny) {
    PhotoItem item;
    ImageAnalysis analysis;
    analysis.imageSize = QSizeF(1000, 500);
    FaceMeasurement face;
    face.id = QUuid::createUuid();
    face.pixelBounds = QRectF(0, 100, 200, 200);  // touches the left edge
    analysis.faces = {face};
    item.analysis = analysis;
    PersonCluster person;
    person.avatarFaceID = face.id;
    const QImage thumb(500, 250, QImage::Format_RGB32);

    const auto crop = PersonAvatars::cropFace(person, item, thumb);
    ASSERT_TRUE(crop);
    // 100 × 100 in the thumbnail, grown by 18 on each side, clipped at x = 0.
    EXPECT_EQ(crop->width(), 118);
    EXPECT_EQ(crop->height(), 136);

    item.analysis->faces[0].pixelBounds = QRectF(500, 200, 12, 12);  // 6 px, grown to ~8.2 → 9 or 10 px
    EXPECT_TRUE(PersonAvatars::cropFace(person, item, thumb));
    item.analysis->faces[0].pixelBounds = QRectF(500, 200, 8, 8);  // 4 px: too small
    EXPECT_FALSE(PersonAvatars::cropFace(person, item, thumb));
    item.analysis->imageSize = QSizeF(0, 500);
    EXPECT_FALSE(PersonAvatars::cropFace(person, item, thumb));
    person.avatarFaceID = QUuid::createUuid();  // a face the analysis does not have
    item.analysis->imageSize = QSizeF(1000, 500);
    EXPECT_FALSE(PersonAvatars::cropFace(person, item, thumb));
}

TEST(PersonAvatarsTest, PicturesAreMadeForTheCurrentPeopleOnly) {
    QTemporaryDir dir;
    const PhotoWithPerson ana = photoWithPerson(dir.path() + QStringLiteral("/ana.jpg"));
    LibraryModel model;
    ThumbnailCache thumbnails;
    PersonAvatars avatars(model, thumbnails);
    LibraryModelTestAccess::setItems(model, {ana.item});

    LibraryModelTestAccess::setPeople(model, {ana.person});
    settle(avatars);
    const auto picture = avatars.avatar(ana.person.id);
    ASSERT_TRUE(picture.has_value());
    EXPECT_GT(picture->width(), 8);
    EXPECT_EQ(picture->width(), picture->height());

    // Another folder opened while the picture is being made: it never lands,
    // although no newer organizing run started.
    LibraryModelTestAccess::setPeople(model, {ana.person});
    thumbnails.memory().clear();
    model.openFiles({});
    settle(avatars);
    EXPECT_FALSE(avatars.avatar(ana.person.id).has_value());
    EXPECT_TRUE(avatars.avatars().isEmpty());
}
