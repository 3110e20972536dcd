#pragma once

// The standard presentation of content that is not there: a large symbol, a
// title and a description, centred in all the space the widget is given.

#include <QWidget>

class QLabel;

class EmptyState : public QWidget {
    Q_OBJECT
  public:
    EmptyState(const QString& symbol, const QString& title, const QString& description,
               QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setDescription(const QString& description);

    QString title() const;
    QString description() const;

  private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
    QString m_symbolName;
};
