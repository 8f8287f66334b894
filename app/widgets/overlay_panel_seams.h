#pragma once
// What the editor's overlay panels ask the user or the system for: a font, a colour,
// media files, a date, a time, a GIF's key colour, an ad type, a confirmation, and the
// canvas of the logo studio. Each is replaceable (tests put fakes in place; reset()
// restores the real ones). Every chooser completes with none when the user cancels.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

class ProjectModel;
class QWidget;
struct StepData;
struct VideoFileItem;
enum class PickerMode;

// What the editor hands a panel: the project and the step it edits in place, and the
// change and close callbacks. The step is fetched on each use (the step list may grow).
struct OverlayPanelContext {
    ProjectModel* project = nullptr;
    std::function<StepData&()> step;
    std::function<void()> onChanged;
    std::function<void()> onClose;
};

// The close control of a panel's header; it calls `onClose` (when there is one).
class QToolButton;
QToolButton* overlayCloseButton(QWidget* panel, const QString& objectName, std::function<void()> onClose);

struct OverlayPanelSeams {
    // The family chosen in the font picker, or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString currentFamily)> pickFont;
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* parent, QColor initial)> pickColor;
    // The picked media items (empty when the picker was closed without a file).
    std::function<QCoro::Task<std::vector<VideoFileItem>>(QWidget* parent, PickerMode mode, bool allowMultiple)> pickMedia;
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* parent, QDate initial, QDate first, QDate last)> pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* parent, QTime initial)> pickTime;
    // The key colour a GIF logo is laid over (Green or Blue), or none.
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* parent, QString gifPath)> askGifBackground;
    // "lband" or "banner", or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString current)> askBandType;
    // A yes/no question with a title, a text and the confirming button's label.
    std::function<QCoro::Task<bool>(QWidget* parent, QString title, QString text, QString confirm)> confirm;
    // The ad size guide for a template size.
    std::function<void(QWidget* parent, int width, int height)> openAdSizeGuide;
    // A short notice over the panel (milliseconds shown).
    std::function<void(QWidget* parent, QString text, int ms)> notice;

    static OverlayPanelSeams& current();
    static void reset();
};
