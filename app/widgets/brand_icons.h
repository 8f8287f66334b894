#pragma once

#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <optional>

class QIcon;
class QPainter;

// Path data of the subset of the SVG grammar that the service marks use (M L H V C S A Z
// and their relative forms; Q, T and other letters are skipped with their numbers).
// A short group or a move without its pair ends the parse with `error` set.
struct SvgPathParse {
    QPainterPath path;
    QString error; // empty when the whole text was read
    bool ok() const { return error.isEmpty(); }
};
SvgPathParse parseSvgPath(QStringView data);

// A service mark drawn from its outlines in a box of fixed size.
class BrandIcon : public QWidget {
public:
    using Painter = void (*)(QPainter&, const QRectF&);
    QSize sizeHint() const override { return box_.toSize(); }
    QSizeF box() const { return box_; }

protected:
    BrandIcon(QSizeF box, Painter painter, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF box_;
    Painter painter_;
};

// The red play mark of the video service, `size` high (at least 20), 159:110 wide.
class YouTubeIcon : public BrandIcon {
public:
    explicit YouTubeIcon(int size, QWidget* parent = nullptr);
    static void paint(QPainter& p, const QRectF& box);
};

// The round blue mark of the social network, a square of `size` (at least 20).
class FacebookIcon : public BrandIcon {
public:
    explicit FacebookIcon(int size, QWidget* parent = nullptr);
    static void paint(QPainter& p, const QRectF& box);
};

namespace BrandIcons {
// The four constant outlines as parsed once (for tests and painting).
const SvgPathParse& youTubeBody();
const SvgPathParse& youTubePlay();
const SvgPathParse& facebookCircle();
const SvgPathParse& facebookLetter();
// Pixmaps of the two marks for chips and field icons.
QIcon youTubeIcon(int size);
QIcon facebookIcon(int size);
} // namespace BrandIcons
