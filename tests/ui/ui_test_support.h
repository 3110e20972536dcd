#pragma once

// Helpers shared by the widget tests: the themed application, rendering a
// widget offscreen and reading its pixels.

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "analysis/photo_item.h"

#include "ui/kit/theme.h"

namespace ui_test {

// Applies the application theme once per test process.
inline void applyTheme() {
    static const bool applied = [] {
        Theme::apply(*qApp);
        return true;
    }();
    (void)applied;
}

// The widget as it would be drawn, at its size hint unless it was resized,
// at a device pixel ratio of 1.
inline QImage render(QWidget& widget) {
    if (!widget.testAttribute(Qt::WA_Resized)) widget.resize(widget.sizeHint());
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How far two colours are apart, channel by channel (0 = identical).
inline int colorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Counts the events of one type that any object of the application receives
// while the counter lives, and names their receivers for a failure message.
class EventCounter : public QObject {
  public:
    explicit EventCounter(QEvent::Type type) : m_type(type) { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    int count() const { return static_cast<int>(m_receivers.size()); }
    QString receivers() const { return m_receivers.join(QStringLiteral(", ")); }
    void reset() { m_receivers.clear(); }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == m_type) m_receivers << QString::fromLatin1(receiver->metaObject()->className());
        return false;
    }

  private:
    QEvent::Type m_type;
    QStringList m_receivers;
};

// Processes events until a round lays nothing out (a shown window settles
// over a few rounds); false when it never settles.
inline bool settleLayouts(int rounds = 20) {
    EventCounter layouts(QEvent::LayoutRequest);
    for (int i = 0; i < rounds; ++i) {
        layouts.reset();
        QApplication::processEvents();
        if (layouts.count() == 0) return true;
    }
    return false;
}

// A photo carrying the given marks and nothing else.
inline PhotoItem markedPhoto(bool picked, bool rejected, int rating, std::optional<ColorLabel> label) {
    PhotoItem item;
    item.isPicked = picked;
    item.isRejected = rejected;
    item.rating = rating;
    item.colorLabel = label;
    return item;
}

}  // namespace ui_test
