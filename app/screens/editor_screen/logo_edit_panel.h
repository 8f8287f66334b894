#pragma once
// The editor's side panel for the application-wide station logo: picks a still, a GIF
// (laid over a key colour first) or a video as the logo, always composes it in the logo
// studio, replaces, edits and removes it, sets its size, position and per-step
// visibility, and keeps to the logo rights of agency and reporter accounts (a managed
// logo cannot be replaced or removed here; a locked one has a minimum size). Those rights
// are enforced in this panel only.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/widgets/overlay_panel_seams.h"

class QVBoxLayout;
class ProjectModel;
class UserRoles;
struct StudioData;
struct VideoFileItem;

class LogoEditPanel : public QWidget {
    Q_OBJECT
public:
    // The account facts the panel follows; the editor's signed-in user unless a test sets them.
    struct Rights {
        QString userType = QStringLiteral("user");
        bool managed = false;
        bool locked = false;
        bool blocked = false;
        int minScalePercent = 0;
    };
    static Rights rightsOf(const UserRoles& roles);

    LogoEditPanel(OverlayPanelContext context, QWidget* parent = nullptr);
    LogoEditPanel(OverlayPanelContext context, Rights rights, QWidget* parent = nullptr);

    // Slider limits: the minimum scale and the number of 0.02 steps up to 1.
    double minScale() const;
    int scaleSteps() const;
    void setScale(double scale);
    // Moves the logo by the nudge step (pixels per 1000) in a direction: "up", "down",
    // "left", "right" or "centre".
    void nudge(const QString& direction);
    void setNudgeStep(int pixels) { nudgeStep_ = pixels; }
    void applyPreset(double posX, double posY);
    // "Pick Logo" / "Replace".
    void pickLogo();
    QCoro::Task<void> onLogoMediaSelected(std::vector<VideoFileItem> items);
    void editStudioLogo();
    void removeLogo();
    void refresh();

    // A GIF laid over a key colour as "logo_gif_<ms>.mp4" in `folder` (15 fps, H.264,
    // yuv420p, no sound); written under a temporary name, renamed when ffmpeg succeeded.
    static QCoro::Task<std::optional<QString>> convertGifWithBackground(QString gifPath, QColor colour, QString folder);
    // The file name shown for the logo: without folder and last extension.
    static QString displayName(const QString& path);
    // "1.5 MB" from 1048576 bytes on, else "12 KB".
    static QString sizeText(qint64 bytes);

private:
    ProjectModel& project() const { return *context_.project; }
    void changed();
    void build();
    QWidget* buildEmpty(QWidget* parent);
    QWidget* buildSettings(QWidget* parent);
    QCoro::Task<void> applyStudioLogo(StudioData data, bool isNew, double aspect);
    // The logo studio on `data` over a `box` canvas; a saved composite becomes the logo.
    QCoro::Task<void> composeInStudio(StudioData data, QSize box, bool isNew, double aspect);
    void refreshAfterStudio();
    void afterPositionEdit();

    OverlayPanelContext context_;
    Rights rights_;
    int nudgeStep_ = 5;
    QVBoxLayout* body_ = nullptr;
};
