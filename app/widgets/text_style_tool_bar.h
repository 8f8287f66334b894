#pragma once
// The tool bar at the top of the text panel: font family, smaller, size, larger, colour,
// weight, italic, alignment, animation, line height, stroke and shadow, then the host's
// extra tools and (when the panel has a close action) a close button; below it the
// inline stroke and shadow panels. Every control sets the box and the line being
// edited (never the other lines), then redraws and notifies through the panel.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class FlowLayout;
class NumberPromptDialog;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QToolButton;
class TextEditPanel;
struct FontPickResult;

class TextStyleToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinFontSize = 8;
    static constexpr double kMaxFontSize = 500;

    TextStyleToolBar(TextEditPanel& panel, QWidget* parent = nullptr);

    // Re-reads the box into the controls and the inline panels.
    void refresh();
    void setDense(bool dense);
    void closeInlinePanels();

    // "font", "smaller", "size", "larger", "color", "weight", "italic", "align",
    // "animation", "lineHeight", "stroke", "shadow".
    QToolButton* control(const QString& name) const { return controls_.value(name); }
    QToolButton* strokeClear() const { return strokeClear_; }
    QToolButton* shadowClear() const { return shadowClear_; }
    QWidget* strokePanel() const { return strokePanel_; }
    QWidget* shadowPanel() const { return shadowPanel_; }
    QSlider* strokeWidthSlider() const { return strokeWidth_; }
    QSlider* shadowSlider(int which) const { return shadowSliders_[which]; } // 0 blur, 1 x, 2 y
    QLabel* strokeHex() const { return strokeHex_; }
    QLabel* shadowHex() const { return shadowHex_; }
    QScrollArea* denseStrip() const { return denseArea_; }

    // The operations behind the controls.
    void stepFontSize(int delta);
    void applyFontSize(double size);
    void applyLineHeight(double value);
    void cycleAlign();
    void toggleItalic();
    void chooseWeight(int weight);
    void applyFontPick(const FontPickResult& pick);
    void applyColour(const QColor& colour);
    void tapStroke();
    void clearStroke();
    void tapShadow();
    void clearShadow();
    void applyStrokeColour(const QColor& colour);
    void applyShadowColour(const QColor& colour);

    // The menus as they pop up under their buttons (deleted when they close).
    QMenu* openSizeMenu();
    QMenu* openWeightMenu();
    QMenu* openLineHeightMenu();
    // The dialogs, shown and not waited for; their answer applies when they close.
    NumberPromptDialog* openSizeDialog();
    NumberPromptDialog* openLineHeightDialog();
    void openAnimationSheet();

    // A size from 8 to 500 (fractions allowed); nothing else.
    static std::optional<double> readFontSize(const QString& text);
    // Any positive number, clamped to 0.1..5.0.
    static std::optional<double> readLineHeight(const QString& text);
    // "#" and six upper-case digits of red, green and blue.
    static QString hexOf(std::uint32_t argb);
    // The short weight names of the weight menu ("SemiBd"); other weights as numbers.
    static QString weightLabel(int weight);

    // The font and colour choosers tests answer.
    using FontChooser = std::function<QCoro::Task<std::optional<FontPickResult>>(QWidget*, std::optional<QString>)>;
    using ColourChooser = std::function<QCoro::Task<std::optional<QColor>>(QWidget*, QColor)>;
    static void setChoosersForTesting(FontChooser font, ColourChooser colour);

private:
    QToolButton* addTool(const QString& name, const QString& tip);
    QWidget* buildStrokePanel();
    QWidget* buildShadowPanel();
    QCoro::Task<void> runFontPick();
    QCoro::Task<void> runColourPick(int target); // 0 text, 1 stroke, 2 shadow
    void placeTools();

    TextEditPanel& panel_;
    QMap<QString, QToolButton*> controls_;
    QList<QWidget*> tools_;
    QWidget* flowHost_;
    FlowLayout* flow_;
    QScrollArea* denseArea_;
    QHBoxLayout* denseRow_;
    QToolButton* close_ = nullptr;
    QToolButton* strokeClear_ = nullptr;
    QToolButton* shadowClear_ = nullptr;
    QWidget* strokePanel_;
    QWidget* shadowPanel_;
    QSlider* strokeWidth_ = nullptr;
    QLabel* strokeWidthValue_ = nullptr;
    QToolButton* strokeSwatch_ = nullptr;
    QLabel* strokeHex_ = nullptr;
    QSlider* shadowSliders_[3] = {};
    QLabel* shadowValues_[3] = {};
    QToolButton* shadowSwatch_ = nullptr;
    QLabel* shadowHex_ = nullptr;
    bool showStroke_ = false;
    bool showShadow_ = false;
    bool dense_ = false;
    bool refreshing_ = false;
};
