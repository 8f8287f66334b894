#pragma once
// "Fix Video": the resolution cap (Original, 1080p, 720p, 480p) and the speed (Fast,
// Balanced, Best quality) of a clean copy of one clip. Every opening starts at
// Original and Balanced.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/services/media_normalize_service.h"
#include "app/widgets/bottom_sheet.h"

class QLabel;
class QPushButton;

class FixVideoSheet : public BottomSheet {
    Q_OBJECT
public:
    explicit FixVideoSheet(QWidget* context);

    // Shows the sheet; the chosen options, or none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<VideoFixOptions>> ask(QWidget* context);
    // The line under the speed chips for a quality word.
    static QString speedLine(const QString& quality);

    void chooseHeight(int maxHeight);
    void chooseQuality(const QString& quality);
    void confirm();
    VideoFixOptions options() const;
    QString currentSpeedLine() const;

private:
    void restyle();

    int maxHeight_ = 0;
    QString quality_ = QStringLiteral("balanced");
    std::vector<std::pair<int, QPushButton*>> heightChips_;
    std::vector<std::pair<QString, QPushButton*>> speedChips_;
    QLabel* speedLine_ = nullptr;
    std::optional<VideoFixOptions> answer_;
};
