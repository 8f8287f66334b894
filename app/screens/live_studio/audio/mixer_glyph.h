#pragma once
// The small line icons of the desk's sound panels (loudspeaker, headphones, microphone,
// note, globe, film, capture input, group, person, phone), drawn with the painter so
// they read the same in both looks; `crossed` strikes one through.

#include <QColor>
#include <QWidget>

#include <QIcon>
#include <QSize>

#include <cstdint>
#include <functional>

class QPainter;
class QToolButton;
struct ZqColors;

class MixerGlyph : public QWidget {
public:
    enum class Kind { speaker, headphones, mic, micOutline, note, globe, film, hdmi, group, person, phone, gear,
                      arrowRight, arrowDown, broadcast, videoCamera };

    MixerGlyph(Kind kind, QColor color, int size, bool crossed = false, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool crossed() const { return crossed_; }
    static void paintGlyph(QPainter& p, Kind kind, const QRectF& box, const QColor& color, bool crossed);
    // The glyph as an icon, sharp on screens up to twice the logical size.
    static QIcon icon(Kind kind, std::uint32_t argb, int size, bool crossed = false);
    // A small rounded icon button of the sound panels; `onBackground` tints it with the
    // accent, no action shows it faint and disabled.
    static QToolButton* button(Kind kind, std::uint32_t argb, bool crossed, const QString& tooltip, bool onBackground,
                               const ZqColors& c, const std::function<void()>& action, QWidget* parent,
                               QSize box = QSize(24, 22), int iconSize = 15);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    QColor color_;
    bool crossed_;
};
