#pragma once

// The group note at the bottom of a fitted loupe: a dot (good for the key
// photo of its group, else textSecondary), the note in medium weight and the
// "C" key of the compare view, white on a black capsule with a faint gold
// border. Main thread.

#include <QString>
#include <QWidget>

class LoupeGroupNote final : public QWidget {
    Q_OBJECT
  public:
    explicit LoupeGroupNote(QWidget* parent = nullptr);

    void setNote(const QString& note, bool isKeyPhoto);
    QString note() const { return m_note; }
    bool isKeyPhoto() const { return m_isKeyPhoto; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_note;
    bool m_isKeyPhoto = false;
};
