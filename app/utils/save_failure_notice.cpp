/*
 * Words a failed save, logs it and passes the sentence to the one registered listener, if set.
 */
#include "app/utils/save_failure_notice.h"

#include "app/utils/app_logger.h"

namespace {

SaveFailureNotice::Listener& listener()
{
    static SaveFailureNotice::Listener fn;
    return fn;
}

} // namespace

QString SaveFailureNotice::sentence(const QString& what, const QString& error)
{
    QString text = QStringLiteral("%1 could not be saved").arg(what);
    if (!error.isEmpty())
        text += QStringLiteral(" (%1)").arg(error);
    return text + QStringLiteral(". Your last change is not kept.");
}

void SaveFailureNotice::report(const QString& what, const QString& error)
{
    const QString text = sentence(what, error);
    AppLogger::warn(QStringLiteral("Storage"), text);
    if (listener()) {
        // Called through a copy, so a listener that calls setListener does not destroy the
        // function that is running.
        auto fn = listener();
        fn(text);
    }
}

void SaveFailureNotice::setListener(Listener fn)
{
    listener() = std::move(fn);
}
