#pragma once
// The desk's chroma key panel for the selected box: the key switch, the key colour
// tiles, the five key sliders with their Reset, and the box's background picture. It
// keeps no state; every change goes through the box's chroma key and background
// operations.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include "app/widgets/desk/zq_icon.h"

#include <functional>

class LiveSource;
class LiveStudio;
class ZqSliderRow;

class ChromaPanel : public KeyedPanel {
    Q_OBJECT
public:
    ChromaPanel(LiveStudio& screen, QWidget* parent);

    // Fills the desk's "mChroma" slot with this panel.
    static void install(LiveStudio& screen);
    // Opens this panel for the selected box (the Chroma tiles of the source panels).
    static void open(LiveStudio& screen);

    // A key slider: its readout is the position within min .. max as a whole percent;
    // `change` hears (value, false) while it moves and (value, true) at the end.
    static ZqSliderRow* chromaSlider(const ZqIcon& icon, const QString& label,
                                     std::function<void(double value, bool released)> change, double value,
                                     double min, double max, QWidget* parent);
    static QString readout(double value, double min, double max);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;

private:
    const LiveSource* selected(int* win) const;
    QWidget* keySwitch(int win, const LiveSource& source, QWidget* parent) const;
    QWidget* keyColourRow(int win, const LiveSource& source, QWidget* parent) const;
    QWidget* keySliders(int win, const LiveSource& source, QWidget* parent) const;
    QWidget* chromaBackground(int win, const LiveSource& source, QWidget* parent) const;
};
