#pragma once

// A round avatar `size` px across: the image scaled to cover the circle
// (undistorted, the overflow clipped), or without one the symbol "person.crop.circle.fill" inset by
// 0.18 of the size in brandGold; behind either textSecondary at 0.15; ringed
// by 1 px of white at 0.35. Main thread.

#include <QImage>
#include <QWidget>
#include <optional>

class PersonFace : public QWidget {
    Q_OBJECT
  public:
    PersonFace(const std::optional<QImage>& image, qreal size, QWidget* parent = nullptr);

    void setImage(const std::optional<QImage>& image);
    bool hasImage() const { return m_image.has_value(); }

    // Where the placeholder symbol is drawn in an avatar of `size`.
    static QRectF placeholderRect(qreal size);
    static void paint(QPainter& painter, const QRectF& square, const std::optional<QImage>& image);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QImage> m_image;
    qreal m_size;
};
