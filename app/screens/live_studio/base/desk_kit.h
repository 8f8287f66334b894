#pragma once
// The small pieces every desk panel is made of: the head bar, chips, captions, icon
// buttons, panel heads and the icon of a source's kind, in the desk's colours.

#include "app/widgets/desk/zq_icon.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class LiveSource;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPalette;
class QToolButton;
class QWidget;
struct LivePalette;
struct TextPanelLook;
struct ZqColors;

class DeskKit {
public:
    using Action = std::function<void()>;

    static constexpr int kBarHeight = 40;
    static constexpr int kChipRadius = 6;
    static constexpr int kChipPadX = 11;
    static constexpr int kChipPadY = 5;
    static constexpr int kChipTextPx = 12;
    static constexpr int kSectionLabelPx = 11;

    // The desk colour set (accent, panel, border, text, textMuted, bg and the rest).
    static const ZqColors& colors(const QWidget* at = nullptr);
    // The theme of the live desk panels for the current dark or light appearance.
    static const LivePalette& livePanelTheme(const QWidget* at = nullptr);
    // An ARGB colour as a style sheet colour.
    static QString css(std::uint32_t argb);
    // `base` with the desk's colours in every role a plain widget draws with (window,
    // text, fields, buttons, selection, tool tips). The studio sets it on its root, so a
    // label or slider that names no colour of its own reads on the desk whatever look the
    // rest of the app has (the app's dark look gave the light desk near-white text).
    static QPalette palette(const QPalette& base, const QWidget* at = nullptr);
    // The shared text panel in the desk's colours.
    static TextPanelLook textPanelLook(const QWidget* at = nullptr);

    // A 40 px head bar holding `row`.
    static QWidget* bar(QHBoxLayout* row, QWidget* parent);
    // A rounded chip: selected, filled and bordered in the accent with white text;
    // otherwise the field colour with a border, its text dimmed without an action.
    static QAbstractButton* chip(const QString& label, bool selected, Action action, QWidget* parent);
    // A desk chip with on colours while on.
    static QAbstractButton* zqChip(const QString& label, Action action, bool on, QWidget* parent);
    // A small caption: 11 px semi-bold in the secondary text colour.
    static QLabel* sectionLabel(const QString& text, QWidget* parent);
    // An icon button with a tooltip; disabled when there is no action.
    static QToolButton* iconBtn(const ZqIcon& icon, const QString& tooltip, Action action, QWidget* parent,
                                int size = 28, int iconSize = 16);
    // A panel's head row: its title and its action controls at the right.
    static QWidget* panelHead(const QString& title, const QList<QWidget*>& actions, QWidget* parent);
    // The icon of a source's kind; none without a source.
    static ZqIcon::Glyph thumbIcon(const LiveSource* source);
    // A text field has the keyboard focus (the desk's keys leave it the key).
    static bool typingFocus();
};
