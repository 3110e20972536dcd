// The photo grid as a screen reader finds it: over the real AT-SPI bus, from
// a client of its own, the grid is a list whose cells are named with the file
// name and the verdict, carry the selected state of the library's selection,
// and select their photo when pressed. Runs on the X11 platform with a
// session bus and accessibility on (ctest's ui_tests.over_atspi); skipped
// elsewhere.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include "atspi_client.h"
#include "culling_test_support.h"
#include "ui/culling/photo_grid_view.h"

namespace {

using namespace culling_test;
using atspi_test::Client;
using atspi_test::Node;
using atspi_test::State;

QImage grey() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

class GridOverAtSpi : public ::testing::Test {
  protected:
    void SetUp() override {
        const bool required = qEnvironmentVariableIsSet("VANTELIO_REQUIRE_ATSPI");
        const auto unavailable = [&](const char* why) {
            if (required) FAIL() << why;
            GTEST_SKIP() << why;
        };
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return unavailable("needs the X11 platform");
        if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            return unavailable("needs QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        client = Client::connect();
        if (!client) return unavailable("no accessibility bus (session bus, at-spi2-core)");
        if (!test_support::waitUntil([] { return QAccessible::isActive(); }))
            return unavailable("the toolkit's bridge did not come up on the bus");
    }

    // This process on the bus: the application the registry lists with our name.
    std::optional<Node> application() const {
        const QString name = QGuiApplication::applicationDisplayName();
        std::optional<Node> found;
        test_support::waitUntil([&] {
            for (const Node& app : client->children(Client::desktop()))
                if (client->name(app) == name) found = app;
            return found.has_value();
        });
        return found;
    }

    std::optional<Client> client;
};

TEST_F(GridOverAtSpi, CellsAreFoundByNameSelectedAndPressed) {
    Culling culling([](const QUrl&) { return grey(); });
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')), i));
    rows[1].hasClosedEyes = true;
    culling.setPhotos(rows);
    culling.model.setViewMode(DetailMode::grid);
    culling.model.setGridStacksBursts(false);
    culling.model.setSelection(rows[0].id);

    // The grid made while assistive technologies already listen, as in the
    // application, where the grid comes with the grid mode.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new PhotoGridView(culling.model, culling.source));
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::optional<Node> app = application();
    ASSERT_TRUE(app) << "this process is not on the bus";
    const QString firstName = QStringLiteral("IMG_0000.JPG, OK · 0 rosto(s)");
    const QString secondName = QStringLiteral("IMG_0001.JPG, Olhos fechados");
    const auto named = [&](const QString& text) {
        std::optional<Node> found;
        test_support::waitUntil([&] {
            found = client->find(*app, [&](const Node& n) { return client->name(n) == text; });
            return found.has_value();
        });
        return found;
    };

    const std::optional<Node> list =
        client->find(*app, [&](const Node& n) { return client->roleName(n) == QLatin1String("list"); });
    ASSERT_TRUE(list) << "the grid is no list on the bus";
    const std::vector<Node> cells = client->children(*list);
    ASSERT_GE(cells.size(), 2u);

    const std::optional<Node> first = named(firstName);
    ASSERT_TRUE(first) << "no cell named " << firstName.toStdString();
    EXPECT_EQ(cells[0], *first);
    EXPECT_EQ(client->roleName(*first), QStringLiteral("list item"));
    EXPECT_TRUE(client->states(*first).count(State::selectable));
    EXPECT_TRUE(client->states(*first).count(State::selected));

    const std::optional<Node> second = named(secondName);
    ASSERT_TRUE(second);
    EXPECT_EQ(cells[1], *second);
    EXPECT_TRUE(client->states(*second).count(State::selectable));
    EXPECT_FALSE(client->states(*second).count(State::selected));

    // Pressed by name, as a screen reader clicks: the photo is selected.
    const QStringList actions = client->actions(*second);
    const qsizetype press = actions.indexOf(QAccessibleActionInterface::pressAction());
    ASSERT_GE(press, 0) << actions.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(client->doAction(*second, static_cast<int>(press)));
    EXPECT_TRUE(test_support::waitUntil([&] { return culling.model.selection() == rows[1].id; }));
    EXPECT_TRUE(test_support::waitUntil([&] { return client->states(*second).count(State::selected) == 1; }));
    EXPECT_FALSE(client->states(*first).count(State::selected));
}

}  // namespace
