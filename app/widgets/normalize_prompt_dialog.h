#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>
#include <vector>

#include "app/services/media_normalize_service.h"

class QPushButton;
class QFrame;

// The user's answer to the conversion prompt.
enum class NormalizeChoice { skipConvertible, quickImport, convertAndImport, cancel };
QString normalizeChoiceName(NormalizeChoice choice);

// Asks once per pick what to do with the files that need converting. In camera-video
// mode (every file an MTS camera video of at most 1920 pixels, regular timing) it
// offers "Fast Convert" and "Reduce Frame Rate"; "Skip These" appears only when the
// pick holds other files.
class NormalizePromptDialog : public QDialog {
    Q_OBJECT
public:
    NormalizePromptDialog(const std::vector<NormalizeProbe>& probes, int totalPicked, QWidget* parent = nullptr);
    // The chosen answer, or nothing when the dialog was closed without a button.
    using QDialog::show;
    static QCoro::Task<std::optional<NormalizeChoice>> show(QWidget* context, std::vector<NormalizeProbe> probes,
                                                            int totalPicked);
    static bool isCameraMode(const std::vector<NormalizeProbe>& probes);

    std::optional<NormalizeChoice> answer() const { return answer_; }
    bool cameraMode() const { return cameraMode_; }
    bool hasSkipButton() const { return skip_ != nullptr; }
    // Presses the button of a choice (the main button for the tile choices).
    void choose(NormalizeChoice choice);
    void selectTile(NormalizeChoice choice);

private:
    QWidget* probeRow(const NormalizeProbe& probe);
    QWidget* tiles();
    void answerWith(NormalizeChoice choice);
    void paintTiles();

    bool cameraMode_ = false;
    std::optional<NormalizeChoice> answer_;
    NormalizeChoice selected_ = NormalizeChoice::convertAndImport;
    QPushButton* skip_ = nullptr;
    QPushButton* fastTile_ = nullptr;
    QPushButton* reduceTile_ = nullptr;
};
