// The label for counts and progress lines: the size a plain label of its text
// would ask for, and no layout asked again while that size holds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/steady_label.h"
#include "ui_test_support.h"

namespace {

TEST(SteadyLabel, TakesTheSizeAPlainLabelOfItsTextAsksFor) {
    ui_test::applyTheme();
    SteadyLabel steady;
    QLabel plain;
    for (QLabel* label : {static_cast<QLabel*>(&steady), &plain})
        Theme::setTextStyle(label, TextStyle::callout, FontWeight::semibold);
    // Longer and shorter texts in turn: a shorter text gives its room back.
    for (const QString& text :
         {QStringLiteral("0"), QStringLiteral("557"), QStringLiteral("1.032"), QStringLiteral("3"),
          QStringLiteral("Avanço automático"), QStringLiteral("9")}) {
        steady.setText(text);
        plain.setText(text);
        EXPECT_EQ(steady.minimumSize(), plain.sizeHint()) << text.toStdString();
        EXPECT_EQ(steady.maximumSize(), plain.sizeHint()) << text.toStdString();
    }

    // A new text style is a new size.
    for (QLabel* label : {static_cast<QLabel*>(&steady), &plain})
        Theme::setTextStyle(label, TextStyle::title1);
    EXPECT_EQ(steady.minimumSize(), plain.sizeHint());

    // Kept room: the widest of the texts, whichever is shown.
    steady.keepRoomFor({QStringLiteral("Sinalizar"), QStringLiteral("Sinalizada")});
    plain.setText(QStringLiteral("Sinalizada"));
    for (const QString& text : {QStringLiteral("Sinalizar"), QStringLiteral("Sinalizada")}) {
        steady.setText(text);
        EXPECT_EQ(steady.maximumSize(), plain.sizeHint()) << text.toStdString();
    }
}

TEST(SteadyLabel, ANewTextOfTheSameSizeLaysNothingOutAndALongerOneIsGivenRoom) {
    ui_test::applyTheme();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    auto* count = new SteadyLabel(QStringLiteral("556"));
    auto* plain = new QLabel(QStringLiteral("556"));
    row->addWidget(count);
    row->addWidget(plain);
    row->addStretch(1);
    column->addWidget(strip);
    window.resize(300, 80);
    window.show();
    QApplication::processEvents();

    ui_test::EventCounter layouts(QEvent::LayoutRequest);
    count->setText(QStringLiteral("557"));
    QApplication::processEvents();
    EXPECT_EQ(layouts.count(), 0) << "laid out: " << layouts.receivers().toStdString();
    EXPECT_EQ(count->text(), QStringLiteral("557"));

    // The fault it avoids: a plain label asks its layouts again for any new text.
    plain->setText(QStringLiteral("557"));
    QApplication::processEvents();
    EXPECT_GT(layouts.count(), 0);

    layouts.reset();
    count->setText(QStringLiteral("1.557"));
    QApplication::processEvents();
    EXPECT_GT(layouts.count(), 0);
    EXPECT_EQ(count->size(), count->sizeOf(QStringLiteral("1.557")));
    EXPECT_GE(plain->x(), count->geometry().right()) << "the longer count pushed its neighbour along";
}

}  // namespace
