#pragma once
// The small controls the canvas panels build their rows from: a labelled row, a section
// head, a link, an icon button, a button, a toggle chip and the fit-mode strip. A control
// without a handler is drawn muted and does nothing.

#include <QString>

#include <functional>
#include <vector>

class QWidget;
class ZqIcon;

class PcBoxControls {
public:
    using Tap = std::function<void()>;

    // A 30 px row: the label in a 78 px column (cut with an ellipsis), then the controls
    // 4 px apart; a number field among them takes the room left.
    static QWidget* row(const QString& label, const std::vector<QWidget*>& controls, QWidget* parent);
    // The label in small spaced capitals, a rule to the right, then `trailing` (may be null).
    static QWidget* head(const QString& label, QWidget* trailing, QWidget* parent);
    static QWidget* link(const QString& label, Tap tap, QWidget* parent);
    static QWidget* icon(const ZqIcon& icon, const QString& tooltip, Tap tap, QWidget* parent);
    static QWidget* button(const ZqIcon& icon, const QString& label, Tap tap, QWidget* parent);
    // While on: an accent border, a faint accent fill and bold accent text.
    static QWidget* toggle(const QString& label, bool on, Tap tap, QWidget* parent, const ZqIcon* icon = nullptr);
    // The lock strip heading a locked-or-not element's panel: the lock glyph, "Locked" or
    // "Unlocked", and the "Lock" / "Unlock" toggle; accent-tinted while locked.
    static QWidget* lockStrip(const QString& name, bool locked, Tap flip, QWidget* parent);
    // The body under a lock strip while locked: faded and deaf to the pointer, so its
    // rows still tell the values without taking a change.
    static void dimLocked(QWidget* body);
    // "Stretch" (2), "Fit" (1), "Fill" (0); the segment of `value` (held to 0 .. 2) is lit.
    static QWidget* seg(int value, std::function<void(int)> pick, QWidget* parent);
};
