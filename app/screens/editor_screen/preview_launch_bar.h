#pragma once
// The row under the editor canvas: "Preview" opens the full-screen step preview, the
// play button plays the step's sound through the engine preview (and stops it), then
// the step chip and the step's length (or the position while playing).

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

class PreviewLaunchBar : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<int> stepNumber; // none in live-frame mode
        double lengthSec = 0;
        bool playing = false;
        double positionSec = 0;
        bool busy = false;
    };

    explicit PreviewLaunchBar(Model model, QWidget* parent = nullptr);
    void showPlayback(bool playing, double positionSec, bool busy);

signals:
    void previewClicked();
    void playClicked();

private:
    Model model_;
    QPushButton* play_ = nullptr;
    QLabel* clock_ = nullptr;
};
