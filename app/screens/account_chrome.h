#pragma once

#include <QPixmap>
#include <QWidget>

class QColor;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The pieces the sign-in and registration pages share: the branding half of their
// wide layout, the blue header of their narrow layout, the back arrow and headings.

// The edition's logo in a softly glowing circle, its name and the tagline on a dark
// blue gradient. Extra content (a support card) goes under the tagline.
class AccountBrandingPanel : public QWidget {
public:
    AccountBrandingPanel(const QString& objectPrefix, QWidget* parent);
    void addBelow(QWidget* widget, int maximumWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap logo_;
    QLabel* title_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// The blue band across the top of a narrow account page.
class AccountHeaderBand : public QWidget {
public:
    AccountHeaderBand(const QString& objectName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace AccountChrome {

QToolButton* backButton(QWidget* parent, const QColor& colour, const QString& objectName);
QLabel* heading(const QString& text, int pixelSize, bool bold, QWidget* parent);

} // namespace AccountChrome
