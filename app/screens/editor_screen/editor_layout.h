#pragma once
// What the editor page shows, built from its state on every rebuild: the top bar, the
// canvas column, the status strip and timeline, the panels and the toolkit. Wide from
// 1000 logical pixels on (canvas left, panels right), one column below.

class EditorScreen;
class QWidget;

class EditorLayout {
public:
    // The on-screen keyboard inset is always 0 on the desktop, so "keyboard open" never holds.
    static constexpr bool kKeyboardOpen = false;

    static QWidget* build(EditorScreen& screen);
    static QWidget* buildAppBar(EditorScreen& screen, bool wide);
};
