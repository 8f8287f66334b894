#pragma once
// The editor's side panel for the date-and-time stamp ("Date & Time"): type chips,
// per-step "Show", the custom text, date and time format menus, the alternation period,
// the time source (the live clock or a set date-time), corner chips and a nudge pad,
// box and text colours, font, bold and size. Edits go straight into the project or the
// step and are reported through the change callback; a corner goes to the editor, which
// measures the stamp and places it.

#include <QDateTime>
#include <QWidget>

#include <functional>

#include "app/widgets/overlay_panel_seams.h"

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class ProjectModel;

class TimestampEditPanel : public QWidget {
    Q_OBJECT
public:
    // One entry of a format menu: the stored pattern and its fixed sample.
    struct Format {
        const char* pattern;
        const char* sample;
    };
    static const std::vector<Format>& dateFormats();
    static const std::vector<Format>& timeFormats();
    // The sample shown for a stored pattern (the first entry's when it is not listed).
    static QString sampleFor(const std::vector<Format>& formats, const QString& pattern);

    TimestampEditPanel(OverlayPanelContext context, std::function<void(const QString&)> onCorner,
                       std::function<bool()> rebuilding, QWidget* parent = nullptr);

    // The local date-time the custom source starts from: the stored custom moment, else now.
    QDateTime baseTime() const;
    void setType(const QString& type);
    // Moves the stamp by (dx, dy) fractions, each kept within 0.02..0.98.
    void nudge(double dx, double dy);
    void stepSize(int direction); // -1 or +1: 2 points, within 10..120
    // Date picker, then time picker; a dismissed date picker changes nothing.
    void pickCustomDateTime();
    // Rebuilds the controls from the stored values (the custom text field stays).
    void refresh();

private:
    ProjectModel& project() const { return *context_.project; }
    void changed();
    QWidget* buildTop(QWidget* parent);
    QWidget* buildRest(QWidget* parent);
    QString setButtonText() const;
    void pickColour(bool box);
    void pickFont();

    OverlayPanelContext context_;
    std::function<void(const QString&)> onCorner_;
    std::function<bool()> rebuilding_;
    QLabel* ring_ = nullptr;
    QLabel* customTextLabel_ = nullptr;
    QLineEdit* customText_ = nullptr;
    QVBoxLayout* top_ = nullptr;
    QVBoxLayout* rest_ = nullptr;
    QTimer* clock_ = nullptr;
};
