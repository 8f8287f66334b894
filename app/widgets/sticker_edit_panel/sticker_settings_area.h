#pragma once
// The selected sticker's settings below the sticker list: "Position & Size" (3 x 3 grid
// and a size slider), "Display" (Always / One-time / Loop with their timing sliders)
// and "Animation" (In and Out chips that open "Pick Animation", and their lengths). At
// most one section is open. Each control writes its field of the sticker in place and
// reports the change; slider moves update the values shown here without rebuilding.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/widgets/sticker_edit_panel/sticker_timing.h"

class QLabel;
class QPushButton;
class QSlider;
struct StickerItem;

class StickerSettingsArea : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<StickerItem*()> sticker; // the selected sticker, null when gone
        std::function<double()> stepSec;
        std::function<void()> changed;          // a field changed (values shown here already follow)
        std::function<void()> structureChanged; // the panel rebuilds (mode, section, animation)
        std::function<void()> close;            // the close button: nothing selected
        std::function<void(bool in)> pickAnimation;
        StickerTiming::Rules rules = StickerTiming::Rules::step;
    };
    // The grounds and inks of the grid cells, mode buttons and animation chips, lit and
    // not. By default the app's own; a panel on another ground gives its own.
    struct Accents {
        QColor lit, litInk, plain, plainInk;
        static Accents ofApp();
    };
    // `openSection` is the panel's: "pos", "display", "anim" or empty.
    StickerSettingsArea(Hooks hooks, QString& openSection, QWidget* parent = nullptr);

    void setAccents(const Accents& accents);

    // Shows the sticker's current values in the controls that are not being dragged.
    void updateValues();
    // The Size slider's stops: 0.02..1.0 in 49 steps.
    static constexpr int kSizeDivisions = 49;

private:
    struct TimingRow {
        StickerTimingSlider spec;
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
    };
    QWidget* sectionHeader(const QString& key, const QString& icon, const QString& title, QLabel** summary);
    QWidget* positionSection();
    QWidget* displaySection();
    QWidget* animationSection();
    void addTimingRow(QWidget* parent, class QVBoxLayout* column, const StickerTimingSlider& spec);
    void refreshTimingRows();
    QString accentStyle(bool lit) const;
    void styleChoice(QPushButton* button, bool lit) const;

    Hooks hooks_;
    QString& openSection_;
    Accents accents_ = Accents::ofApp();
    QLabel* sizeSummary_ = nullptr;
    QLabel* displaySummary_ = nullptr;
    QLabel* animSummary_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLabel* caption_ = nullptr;
    std::vector<QPushButton*> gridCells_;
    std::vector<TimingRow> timingRows_;
};
