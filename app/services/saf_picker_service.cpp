#include "app/services/saf_picker_service.h"

#include <qcoro/qcorotask.h>

QCoro::Task<std::optional<QString>> SafPickerService::copyUriToCache(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<SafPickedFile>> SafPickerService::metadata(QString)
{
    co_return std::nullopt;
}
