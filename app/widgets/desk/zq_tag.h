#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_tone.h"

// A small status label ("ON AIR", "LIVE", "COPY"): 8.5 px heavy text shown as given, on a
// fill of its tone. Caller text shows as plain characters.
class ZqTag : public QWidget {
    Q_OBJECT
public:
    ZqTag(const QString& text, ZqTone tone, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTone(ZqTone tone);
    // A glyph before the text, in the text's colour.
    void setIcon(const ZqIcon& icon);
    ZqIcon icon() const { return icon_; }
    QString text() const { return text_; }
    ZqTone tone() const { return tone_; }
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ZqTone tone_;
    ZqIcon icon_;
};
