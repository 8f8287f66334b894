#pragma once
// The text-sticker builder's canvas area: a dark surround holding the largest canvas of
// the sticker's shape that fits, with the transparency checkerboard (background None),
// the sticker drawn at the display scale, the "Tap to start typing" hint, the "Editing"
// badge and the caret while it has the focus. Typing goes into the sticker's text
// (Enter starts a new line, Backspace removes the last character, Ctrl+V pastes).

#include <QWidget>

#include <functional>

struct StickerBuilderState;

class StickerBuilderCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;

    StickerBuilderCanvas(StickerBuilderState& state, std::function<void()> textChanged, QWidget* parent = nullptr);

    // The canvas inside the surround (widget pixels).
    QRectF canvasRect() const;
    // Display pixels per canvas pixel.
    double displayScale() const;
    bool rightToLeft() const { return rightToLeft_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void insert(const QString& text);

    StickerBuilderState& state_;
    std::function<void()> textChanged_;
    bool rightToLeft_ = false;
};
