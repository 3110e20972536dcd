#pragma once

// A key name drawn like a key: small semibold letters in textSecondary on a
// faint rounded tile, at least 18 × 18, 5 px of padding on each side.

#include <QWidget>

class KeyCap : public QWidget {
    Q_OBJECT
  public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The cap's size for `text`, and the cap drawn centred in `rect`.
    static QSizeF sizeFor(const QString& text);
    static void paint(QPainter& painter, const QRectF& rect, const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
};
