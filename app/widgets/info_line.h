#pragma once

#include <QWidget>

class QLabel;

// A line that tells how a screen works: a small info icon, then the words, wrapped.
class InfoLine : public QWidget {
    Q_OBJECT
public:
    explicit InfoLine(const QString& text, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

private:
    QLabel* label_ = nullptr;
};
