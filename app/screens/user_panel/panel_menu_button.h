#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

#include <optional>

class QVariantAnimation;

// One entry of the panel's lists (drawer, sidebar navigation and account entries): a
// symbol and a label, and when highlighted a light primary tint, the label in the
// primary colour and bold and a small bar at the right end. The highlight fades in
// and out over 200 ms.
class PanelMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int symbolSize = 18;
        int fontPx = 12;
        int fontWeight = 400;
        int barHeight = 14; // 0: no bar
        int height = 40;
    };
    static constexpr int kHighlightMs = 200;

    PanelMenuButton(const QString& symbol, const QString& label, const Look& look, QWidget* parent = nullptr);

    // A symbol shown while highlighted (the filled form of a navigation icon).
    void setHighlightSymbol(const QString& symbol) { highlightSymbol_ = symbol; }
    // Label and symbol in this colour (the primary, error or switch colours).
    void setTint(const QColor& colour) { tint_ = colour; update(); }
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    QString label() const { return text(); }
    QSize sizeHint() const override;
    // The symbol as drawn: a name of the icon font, or a plain glyph drawn with firm strokes.
    static QPixmap symbolPixmap(const QString& symbol, int size, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString highlightSymbol_;
    Look look_;
    std::optional<QColor> tint_;
    bool highlighted_ = false;
    qreal progress_ = 0;
    QVariantAnimation* fade_;
};
