#pragma once

// The zoom controls at the bottom of a zoomed-in loupe, in a translucent
// capsule: zoom out, a slider over the loupe's scale range, the percentage,
// zoom in, "Ajustar", and for a photo with faces "Rosto" and the "Caixas"
// switch. It shows what it is given and reports what the user does; the
// loupe owns the zoom.
//
// Every control stays whole within the width the loupe leaves it, as the
// action bar's chips do (ActionBarLayout): in a narrow loupe the slider
// shortens first, then "Ajustar", "Rosto" and "Caixas" wrap onto further rows,
// and the zoom group (out, slider, percentage, in) never splits. Main thread.

#include <QWidget>

#include "ui/workspace/loupe_presenter.h"

class QLabel;
class QPushButton;
class QSlider;
class ToggleSwitch;

class LoupeControls final : public QWidget {
    Q_OBJECT
  public:
    explicit LoupeControls(QWidget* parent = nullptr);

    // The controls' states, the scale shown by the slider and the boxes switch.
    void present(const LoupePresenter::Controls& controls, double scale, double minScale, double maxScale,
                 bool faceBoxes);
    // The widest the controls may be; they arrange themselves and take the
    // size they need within it (sizeHint()).
    void setAvailableWidth(int width);

    QSize sizeHint() const override;

    QSlider* slider() const { return m_slider; }
    QString percentText() const;

    static constexpr int kSliderSteps = 1000;
    static constexpr int kSliderWidth = 140;
    static constexpr int kShortSliderWidth = 64;

  Q_SIGNALS:
    void zoomOutClicked();
    void zoomInClicked();
    void fitClicked();
    void faceClicked();
    void boxesToggled(bool on);
    void sliderMoved(double scale);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void arrange();

    QPushButton* m_zoomOut;
    QSlider* m_slider;
    QLabel* m_percent;
    QPushButton* m_zoomIn;
    QPushButton* m_fit;
    QPushButton* m_face;
    ToggleSwitch* m_boxes;
    double m_min = 1;
    double m_max = 8;
    bool m_updating = false;
    int m_available = QWIDGETSIZE_MAX;
    QSize m_size;
    int m_rows = 1;
};
