#pragma once
// The labelled rows the studio panels are built from. Each shows a value read from the
// studio document and reports a change through its callback; none writes the document.

#include "app/config/zq_colors.h"
#include "app/screens/live_studio_workspace/studio_num.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QScrollArea;
class QWidget;

class StudioRows {
public:
    using Items = std::vector<std::pair<QVariant, QString>>;

    static QWidget* field(const ZqColors& c, const QString& label, QWidget* control);
    static QWidget* num(const ZqColors& c, const QString& label, std::function<void(double)> onChanged, double value,
                        StudioNum::Range range = {});
    static QWidget* slider(const ZqColors& c, const QString& label, std::function<void(double)> onChanged, double value,
                           double min, double max);
    static QWidget* toggle(const ZqColors& c, const QString& label, bool value, std::function<void(bool)> onChanged);
    // The workspace's own look for a drop-down: the app's style would draw it light in the dark studio.
    static void styleCombo(const ZqColors& c, QComboBox* combo);
    static QWidget* dropdown(const ZqColors& c, const QString& label, const QVariant& value, const Items& items,
                             std::function<void(const QVariant&)> onChanged);
    static QWidget* color(const ZqColors& c, const QString& label, std::uint32_t argb,
                          std::function<void(std::uint32_t)> onChanged);
    static QWidget* swatch(const ZqColors& c, std::uint32_t argb, std::function<void(std::uint32_t)> onChanged,
                           int w = 44);
    static QWidget* listRow(const ZqColors& c, const QString& icon, const QString& label, std::function<void()> onTap,
                            bool selected, QWidget* trailing = nullptr, bool dim = false);
    static QWidget* section(const ZqColors& c, const QString& title, QWidget* trailing = nullptr);
    // Small dim text under or beside a control.
    static QLabel* note(const ZqColors& c, const QString& text, double px = 11);
    static QWidget* button(const ZqColors& c, const QString& label, const QString& icon, std::function<void()> onPress,
                           bool danger = false);

    // The arrow at the end of a horizontal strip: scrolls it 320 px further, eased, never
    // past the end.
    static QWidget* stripArrow(const ZqColors& c, QScrollArea* strip);

    // An icon of the installed icon font by its ligature name, in one colour.
    static QIcon glyphIcon(const QString& name, int size, const QColor& ink);

    // Slider positions are whole steps of a fixed resolution over the range.
    static constexpr int kSliderSteps = 1000;
};
