#pragma once

#include <QColor>
#include <QWidget>

// A round badge with the first letter of the user's name in capitals ("?" for no name).
class PanelAvatar : public QWidget {
    Q_OBJECT
public:
    PanelAvatar(int diameter, int fontPx, QWidget* parent = nullptr);
    void setName(const QString& name);
    void setColours(const QColor& fill, const QColor& letter);
    QString letter() const { return letter_; }

    // "?" for an empty name, else its first letter in capitals.
    static QString initialOf(const QString& name);
    // "User" for an empty name.
    static QString shownName(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fontPx_;
    QString letter_ = QStringLiteral("?");
    QColor fill_;
    QColor ink_;
};
