// A chip row cut by a narrow window: the edges fade exactly while more of the
// row lies beyond them, the wheel scrolls it sideways, and the fade never
// takes a click meant for a chip under it.

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ui/kit/sideways_scroll_area.h"
#include "ui_test_support.h"

namespace {

struct Row {
    SidewaysScrollArea area;
    QPushButton* last = nullptr;

    explicit Row(int contentWidth) {
        auto* content = new QWidget;
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 6; ++i) {
            auto* button = new QPushButton(QStringLiteral("chip"), content);
            button->setFixedWidth(contentWidth / 6 - 8);
            layout->addWidget(button);
            last = button;
        }
        layout->addStretch(1);
        area.setWidget(content);
        area.setFixedHeight(48);
    }

    void wheel(int angle) {
        const QPointF at(area.width() / 2.0, 24);
        QWheelEvent event(at, area.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &event);
    }
};

TEST(SidewaysScrollArea, EdgesFadeWhileMoreOfTheRowLiesBeyondThem) {
    ui_test::applyTheme();
    Row row(900);
    row.area.resize(300, 48);
    row.area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row.area, 30000));
    QScrollBar* bar = row.area.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    EXPECT_FALSE(row.area.fadesLeft());
    EXPECT_TRUE(row.area.fadesRight());

    row.wheel(-120);  // a wheel turned towards the user goes right
    EXPECT_EQ(bar->value(), 120);
    EXPECT_TRUE(row.area.fadesLeft());
    EXPECT_TRUE(row.area.fadesRight());

    bar->setValue(bar->maximum());
    EXPECT_TRUE(row.area.fadesLeft());
    EXPECT_FALSE(row.area.fadesRight());

    // The fade lies over the whole row: a chip under it still takes the click.
    const QPoint onLast = row.last->mapTo(&row.area, row.last->rect().center());
    EXPECT_EQ(row.area.childAt(onLast), row.last);

    // Wide enough for the whole row: nothing fades.
    row.area.resize(1000, 48);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row.area.fadesLeft());
    EXPECT_FALSE(row.area.fadesRight());
}

}  // namespace
