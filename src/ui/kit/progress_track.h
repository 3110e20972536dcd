#pragma once

// A horizontal bar of the culling progress, as wide as it is given and of a
// fixed height: the picked share in brandGold from the left edge, the
// rejected share in bad right after it, over a track of white at 0.08, all
// clipped to a capsule. Shares outside 0…1 are clamped so that the two parts
// never overflow the track. Main thread.

#include <QWidget>

class ProgressTrack : public QWidget {
    Q_OBJECT
  public:
    ProgressTrack(double picked, double rejected, qreal height, QWidget* parent = nullptr);

    void setShares(double picked, double rejected);
    double picked() const { return m_picked; }
    double rejected() const { return m_rejected; }

    QSize sizeHint() const override;

    // The drawn widths of the track's two parts, as fractions of the track: the
    // picked share within 0…1, the rejected share within 0…(1 − picked).
    struct Segments {
        double picked = 0;
        double rejected = 0;
    };
    static Segments segments(double pickedShare, double rejectedShare);

    // The track drawn into `rect` (also used by views that paint it themselves).
    static void paint(QPainter& painter, const QRectF& rect, double picked, double rejected);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double m_picked;
    double m_rejected;
    qreal m_height;
};
