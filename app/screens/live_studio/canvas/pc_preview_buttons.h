#pragma once
// The preview's buttons in the desk's top bar: the eye (hide or show the controls on the
// preview), full screen, the orientation ("16:9" / "9:16", not while on air) and the
// round back button. Each is a small painted button; refresh() follows the state.

#include <QAbstractButton>

#include <functional>

class PcLayout;

class PcPreviewButton : public QAbstractButton {
public:
    enum class Kind { eye, fullScreen, shape, circle };

    // `action` only for the circle: what its press runs.
    PcPreviewButton(PcLayout& layout, Kind kind, std::function<void()> action = {}, QWidget* parent = nullptr);

    void refresh();
    // The top bar's row: the eye, full screen and the orientation, refreshed each time
    // the row is shown.
    static QWidget* row(PcLayout& layout, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press();

    PcLayout& layout_;
    Kind kind_;
    std::function<void()> action_;
};
