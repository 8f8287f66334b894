#pragma once

#include <QString>

#include <algorithm>
#include <memory>

#include "app/services/media_normalize_service.h"

// What a running conversion job shares with its progress dialog: plain fields the job
// writes and the dialog polls. The dialog's Cancel cancels the token.
struct NormalizeProgressController {
    int current = 0; // 1-based file number
    int total = 1;
    QString fileName;
    double progress = 0.0;
    bool indeterminate = false;
    std::shared_ptr<NormalizeCancelToken> cancelToken = std::make_shared<NormalizeCancelToken>();

    void setFile(bool isIndeterminate, int number, const QString& name, int count)
    {
        indeterminate = isIndeterminate;
        current = number;
        fileName = name;
        total = count;
        progress = 0.0;
    }
    void updateProgress(double fraction) { progress = std::clamp(fraction, 0.0, 1.0); }
};
