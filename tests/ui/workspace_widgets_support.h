#pragma once

// The photo workspace's widgets over a real model: photos written as small
// JPEG files in a temporary folder (each its own colour, faces where the
// test puts them), the application's image caches and loaders, commands on a
// fake desktop.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "library/model_test_access.h"
#include "support/wait_until.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/workspace/workspace_services.h"
#include "ui_test_support.h"
#include "workspace_model_support.h"

namespace workspace_test {

using test_support::waitUntil;

// A photo of `size` in a plain colour with a light square where each face is.
inline QString writePhoto(const QString& path, QSize size, QColor colour,
                          const std::vector<QRect>& faces = {}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    for (const QRect& face : faces) painter.fillRect(face, QColor(235, 200, 170));
    painter.end();
    EXPECT_TRUE(image.save(path, "JPEG", 90)) << path.toStdString();
    return path;
}

struct WidgetFixture : ModelFixture {
    QTemporaryDir folder;
    PreviewCache previews;
    ThumbnailCache thumbnailCache;
    ThumbnailSource thumbnailSource{thumbnailCache};
    PersonAvatars avatars{model, thumbnailCache};
    std::vector<QColor> colours;

    void SetUp() override {
        ModelFixture::SetUp();
        ui_test::applyTheme();
    }
    void TearDown() override {
        thumbnailSource.shutdown();
        avatars.shutdown();
        previews.shutdown();
        ModelFixture::TearDown();
    }

    // Runs the preview decodes under way to their end and delivers their
    // answers (and the decodes those start), before a check that something
    // did not happen.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            previews.waitForLoads();
            previews.waitForPrefetches();
            test_support::drainEvents();
        }
    }

    WorkspaceServices services() {
        return {model, *commands, desktop, previews, thumbnailCache, thumbnailSource, avatars};
    }

    // `count` analysed photos of 800 × 600 with one face each, "P0.JPG"…,
    // each a different colour; the face of photo i is at (200 + 20 i, 150).
    std::vector<PhotoItem> writePhotos(int count) {
        std::vector<PhotoItem> rows;
        for (int i = 0; i < count; ++i) {
            const QColor colour = QColor::fromHsv((i * 47) % 360, 200, 160);
            colours.push_back(colour);
            const QRect faceBox(200 + 20 * i, 150, 160, 160);
            const QString name = QStringLiteral("P%1.JPG").arg(i);
            writePhoto(folder.filePath(name), {800, 600}, colour, {faceBox});
            ImageAnalysis a = analysis({face(true, QRectF(faceBox))}, name);
            a.url = QUrl::fromLocalFile(folder.filePath(name));
            a.imageSize = QSizeF(800, 600);
            PhotoItem item = analysedPhoto(a);
            item.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(14, 0, i));
            rows.push_back(item);
        }
        return rows;
    }
};

}  // namespace workspace_test
