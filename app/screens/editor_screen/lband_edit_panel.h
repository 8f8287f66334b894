#pragma once
// The editor's side panel for L-band and banner advertisements ("Advertisement"): adds
// pictures as ads (several at once), shows one card per ad (type, stretch, preview with
// a countdown, per-step visibility, order, delete, per-ad times), the per-step switch
// and the "Ad settings" dialog. Edits go straight into the project or the step and are
// reported through the change callback.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/overlay_panel_seams.h"

class CanvasBridge;
class QDialog;
class QTimer;
class QVBoxLayout;
class ProjectModel;
struct LBandItem;
struct VideoFileItem;

class LBandEditPanel : public QWidget {
    Q_OBJECT
public:
    LBandEditPanel(OverlayPanelContext context, std::function<CanvasBridge*()> canvas, int lbandColumnWidth,
                   int bandHeight, QWidget* parent = nullptr);
    ~LBandEditPanel() override;

    // "Add": the type (asked when the size has an L shape), then the picker.
    void addImage();
    // Adds the picked items as ads of `type` (ids "<ms>_<n>").
    QCoro::Task<void> onMediaSelected(std::vector<VideoFileItem> items, QString type, std::int64_t nowMs);
    void changeItemType(int index);
    void toggleStretch(int index);
    void previewItem(int index);
    void toggleHidden(int index);
    void swapItems(int index, int target);
    void removeItem(int index);
    // Per-ad times: Show within 0.5..999, Gap within 0..999.
    void setItemStay(int index, double seconds);
    void setItemGap(int index, double seconds);
    // Every ad at once, within 1..999.
    void setStayTimeAll(double seconds);
    void setRepeatTimeAll(double seconds);
    void setBannerPos(const QString& position);
    // The typed entry: a dialog with one number; hands `apply` the number within
    // `lower`..999 when one was typed; anything else changes nothing.
    void showTimeInputDialog(const QString& title, double current, std::function<void(double)> apply, double lower = 1);
    // "Ad settings".
    void openSettingsSheet();

    std::optional<QString> previewedId() const { return previewedId_; }
    int secondsLeft() const { return secondsLeft_; }
    // The notice line over the list ("" for none).
    QString infoText() const;
    void refresh();

private:
    ProjectModel& project() const { return *context_.project; }
    bool bannerOnly() const { return columnWidth_ == 0; }
    void changed();
    QWidget* buildCard(int index, QWidget* parent);
    QWidget* buildTimeControl(QWidget* parent, const QString& name, const QString& label, double value,
                              std::function<void(double)> set, double lower, const QString& title);
    void fillSettings(QDialog* dialog);

    OverlayPanelContext context_;
    std::function<CanvasBridge*()> canvas_;
    int columnWidth_;
    int bandHeight_;
    QVBoxLayout* list_ = nullptr;
    QVBoxLayout* info_ = nullptr;
    std::optional<QString> previewedId_;
    int secondsLeft_ = 0;
    QTimer* countdown_ = nullptr;
    QDialog* settings_ = nullptr;
};
