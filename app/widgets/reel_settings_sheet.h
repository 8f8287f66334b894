#pragma once
// "Reel Settings": the reel's output facts, its crossfade and one duration for every
// picture at once.

#include <QDialog>

#include <optional>

struct ImageReelData;

struct ReelSettingsResult {
    double crossfadeSec = 0.5;
    std::optional<double> perImageDurationSec; // set when "Apply same duration" is ticked
};

class ReelSettingsSheet : public QDialog {
    Q_OBJECT
public:
    struct Facts {
        double crossfadeSec = 0.5;
        int outputWidth = 0, outputHeight = 0, fps = 30, imageCount = 0;
        double totalDurationSec = 0.0;
    };
    explicit ReelSettingsSheet(const Facts& facts, QWidget* parent = nullptr);

    // Set after "Apply"; nothing after Cancel or close.
    std::optional<ReelSettingsResult> result() const { return result_; }

    // Whether a result changes the reel: a crossfade moved by more than 0.005 s, or
    // durations given.
    static bool changes(const ImageReelData& reel, const ReelSettingsResult& result);
    // Applies a result that changes the reel.
    static void apply(ImageReelData& reel, const ReelSettingsResult& result);

private:
    double crossfade_;
    double perImage_ = 4.0;
    bool applyToAll_ = false;
    std::optional<ReelSettingsResult> result_;
};
