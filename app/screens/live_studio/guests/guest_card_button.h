#pragma once
// A guest card's round button: a 22 px circle in black at 54 % with a 13 px drawing and a
// tooltip. A button without an action stays enabled, so its tooltip still tells why it
// does nothing (a disabled widget gets no tooltip).

#include "app/screens/live_studio/guests/guest_glyphs.h"

#include <QToolButton>

#include <functional>

class GuestCardButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 22;
    static constexpr int kIconSize = 13;

    GuestCardButton(GuestGlyphs::Kind kind, const QColor& color, const QString& tooltip, std::function<void()> action,
                    QWidget* parent);

    GuestGlyphs::Kind kind() const { return kind_; }
    QColor color() const { return color_; }
    bool hasAction() const { return static_cast<bool>(action_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GuestGlyphs::Kind kind_;
    QColor color_;
    std::function<void()> action_;
};
