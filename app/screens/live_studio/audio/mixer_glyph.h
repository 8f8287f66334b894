#pragma once
// The small line icons of the desk's sound panels (loudspeaker, headphones, microphone,
// note, globe, film, capture input, group, person, phone), drawn with the painter so
// they read the same in both looks; `crossed` strikes one through.

#include <QColor>
#include <QWidget>

class QPainter;

class MixerGlyph : public QWidget {
public:
    enum class Kind { speaker, headphones, mic, micOutline, note, globe, film, hdmi, group, person, phone, gear,
                      arrowRight, arrowDown, broadcast };

    MixerGlyph(Kind kind, QColor color, int size, bool crossed = false, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool crossed() const { return crossed_; }
    static void paintGlyph(QPainter& p, Kind kind, const QRectF& box, const QColor& color, bool crossed);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    QColor color_;
    bool crossed_;
};
