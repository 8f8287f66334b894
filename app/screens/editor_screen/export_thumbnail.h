#pragma once
// The export thumbnail: a still picture the exported video shows before its first step
// for a chosen time (100 to 5000 ms). Its card heads the steps timeline; a tap picks a
// picture (cropped to the output's shape) or, once there is one, shows it over the
// canvas and opens its sheet (length, change, remove).

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>

class EditorScreen;
class QSlider;

class ExportThumbnail {
public:
    static constexpr int kMinMs = 100;
    static constexpr int kMaxMs = 5000;
    static constexpr int kStepMs = 100;

    explicit ExportThumbnail(EditorScreen& screen);

    // "2s", "1.5s", "0.1s": seconds, whole ones without decimals, else with one.
    static QString timeLabel(std::int64_t ms);
    // The slider's value for a stored length: kept between 100 and 5000.
    static int sliderMs(std::int64_t storedMs);

    void onCardTap();
    QCoro::Task<void> openSheet();
    QCoro::Task<void> pick();
    void remove();

private:
    EditorScreen& screen_;
};
