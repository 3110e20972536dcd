// The list model the photo views sit on: checked by QAbstractItemModelTester
// while the library model marks, filters, sorts and replaces its rows; a mark
// is a change of one row, a filter change moves rows in and out without a
// reset, a new order keeps persistent indexes on their photos.

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "ui/kit/photo_list_model.h"

namespace {

PhotoItem scoredPhoto(const QString& name, double score) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/fotos/") + name);
    p.capturedAt = QDateTime(QDate(2024, 6, 1), QTime(15, 0)).addSecs(name.mid(1).toInt());
    p.isAnalyzing = false;
    p.combinedScore = score;
    return p;
}

class PhotoListModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i)
            rows.push_back(scoredPhoto(QStringLiteral("p%1.jpg").arg(i), 0.1 * (i % 3)));
        LibraryModelTestAccess::setItems(model, rows);
        for (QSignalSpy* spy : {&resets, &changed, &inserted, &removed, &layouts}) spy->clear();
    }
    QStringList shown() const {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.index(r).data().toString();
        return out;
    }

    LibraryModel model;
    std::vector<PhotoItem> rows;
    PhotoListModel list{model};
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&list, &QAbstractItemModel::modelReset};
    QSignalSpy changed{&list, &QAbstractItemModel::dataChanged};
    QSignalSpy inserted{&list, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&list, &QAbstractItemModel::rowsRemoved};
    QSignalSpy layouts{&list, &QAbstractItemModel::layoutChanged};
};

}  // namespace

TEST_F(PhotoListModelTest, AMarkChangesExactlyItsRow) {
    ASSERT_EQ(list.rowCount(), 6);
    model.pick({rows[3].id});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 3);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 3);
    model.pick({rows[1].id, rows[2].id, rows[5].id});  // one mark action, two runs of rows
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[1][1].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[2][0].value<QModelIndex>().row(), 5);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count() + removed.count() + layouts.count(), 0);
    EXPECT_EQ(list.photo(3)->id, rows[3].id);
    EXPECT_TRUE(list.photo(3)->isPicked);
    EXPECT_EQ(list.index(3).data(PhotoListModel::PhotoIdRole).toUuid(), rows[3].id);
}

TEST_F(PhotoListModelTest, FilterChangesMoveRowsInAndOutWithoutAReset) {
    model.pick({rows[1].id, rows[4].id});
    QPersistentModelIndex kept = list.index(4);
    model.setFilter(PhotoFilter::unmarked);
    EXPECT_EQ(shown(), (QStringList{"p0.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
    EXPECT_FALSE(kept.isValid());  // p4 left the list
    QPersistentModelIndex p3 = list.index(2);
    model.pick({rows[3].id});  // marked under the unmarked filter: it leaves the list
    EXPECT_EQ(shown(), (QStringList{"p0.jpg", "p2.jpg", "p5.jpg"}));
    EXPECT_FALSE(p3.isValid());
    QPersistentModelIndex p5 = list.index(2);
    model.undoLastMark();  // and comes back at its place
    EXPECT_EQ(shown(), (QStringList{"p0.jpg", "p2.jpg", "p3.jpg", "p5.jpg"}));
    EXPECT_EQ(p5.row(), 3);
    model.setFilter(PhotoFilter::all);
    EXPECT_EQ(list.rowCount(), 6);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_GT(removed.count(), 0);
}

TEST_F(PhotoListModelTest, ANewOrderKeepsPersistentIndexesOnTheirPhotos) {
    model.setViewMode(DetailMode::grid);
    QPersistentModelIndex p2 = list.index(2);  // score 0.2
    QPersistentModelIndex p3 = list.index(3);  // score 0.0
    model.setGridSortsByScore(true);
    EXPECT_EQ(shown(), (QStringList{"p2.jpg", "p5.jpg", "p1.jpg", "p4.jpg", "p0.jpg", "p3.jpg"}));
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(p2.row(), 0);
    EXPECT_EQ(p3.row(), 5);
    EXPECT_EQ(p2.data().toString(), QStringLiteral("p2.jpg"));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(PhotoListModelTest, OnlyANewTableResets) {
    model.removeItems({rows[0].id});  // rows removed: the list follows without a reset
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(list.rowCount(), 5);
    LibraryModelTestAccess::setItems(model, {scoredPhoto(QStringLiteral("q1.jpg"), 0.5)});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("q1.jpg")});
    EXPECT_EQ(list.rowOf(rows[1].id), -1);
    LibraryModelTestAccess::drain(model);  // the organizing started by removeItems changes nothing here
    EXPECT_EQ(list.rowCount(), 1);
}
