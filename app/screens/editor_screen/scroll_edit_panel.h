#pragma once
// The editor's side panel for the ticker and the exclusive band: the tab "Scroll" edits
// the ticker (text, font, size, colours, speed, bar height, Y position, direction,
// bold, italic, per-step visibility, picture), the tab "Exclusive" the band. Every edit
// goes straight into the project or the step and is then reported through the change
// callback; the panel keeps no copy of the settings.

#include <QWidget>

#include <cstdint>
#include <functional>

#include "app/widgets/overlay_panel_seams.h"

class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class ProjectModel;
struct SliderScale;

class ScrollEditPanel : public QWidget {
    Q_OBJECT
public:
    enum class Section { none, fontSize, speed, height, posY, direction };

    explicit ScrollEditPanel(OverlayPanelContext context, QWidget* parent = nullptr);

    int activeTab() const;
    void setActiveTab(int index);
    Section openSection() const { return section_; }
    // Opens a section, or closes it when it is the open one.
    void toggleSection(Section section);
    QLineEdit* tickerField() const { return textField_; }
    QLineEdit* bandField() const { return bandField_; }

    // "Auto → Left → Right for this text" or the right-to-left form.
    static QString autoDirectionLine(bool leftToRight);
    // The maximum of the band's "Distance from bottom" slider for a step height.
    double bandMaxPosY() const;

    // Rebuilds the parts that follow the stored values (not the text fields).
    void refresh();

private:
    ProjectModel& project() const { return *context_.project; }
    void changed();
    QWidget* buildToolbar(QWidget* parent);
    QWidget* buildSection(QWidget* parent);
    QWidget* buildImageSection(QWidget* parent);
    QWidget* buildExclusiveBody(QWidget* parent);
    QWidget* compactSlider(QWidget* parent, const QString& name, const QString& label, const SliderScale& scale,
                           double shown, std::function<QString(double)> valueText, std::function<void(double)> store);
    void animateSection();
    void onTickerEdited(const QString& text);
    void onBandEdited(const QString& text);
    void removeScroll();
    void removeExclusive();
    void pickColor(std::uint32_t current, std::function<void(std::uint32_t)> store);
    void pickFont(QString current, std::function<void(QString)> store);
    void pickImage(QString prefix, std::function<void(QString)> store);

    OverlayPanelContext context_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QLineEdit* bandField_ = nullptr;
    QVBoxLayout* tickerDynamic_ = nullptr;
    QVBoxLayout* bandDynamic_ = nullptr;
    QWidget* sectionBox_ = nullptr;
    Section section_ = Section::none;
};
