/*
 * Puts the steps of saving a recording on one scale from 0 to 1: the stop phases fill it to 0.5,
 * the repack to 0.75 and the move to 1, all through set(), which tells listeners of changes.
 */
#include "app/screens/live_studio/output/live_save_progress.h"

#include <QtGlobal>

#include <algorithm>

LiveSaveProgress::LiveSaveProgress(QObject* parent) : QObject(parent) {}

void LiveSaveProgress::set(const QString& message, std::optional<double> fraction)
{
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    const Value next{message, fraction};
    // Repeated reports of the same value emit nothing.
    if (next == value_)
        return;
    value_ = next;
    emit changed();
}

void LiveSaveProgress::stopPhase(int phase)
{
    if (const std::optional<Value> step = forStopPhase(phase))
        set(step->message, step->fraction);
}

void LiveSaveProgress::repack(double fraction)
{
    set(kFinishing, 0.5 + 0.25 * std::clamp(fraction, 0.0, 1.0));
}

void LiveSaveProgress::move(double fraction)
{
    set(kSaving, 0.75 + 0.25 * std::clamp(fraction, 0.0, 1.0));
}

std::optional<LiveSaveProgress::Value> LiveSaveProgress::forStopPhase(int phase)
{
    static const QString kPhaseMessages[] = {QStringLiteral("Stopping the sound\u2026"),
                                             QStringLiteral("Releasing the camera\u2026"),
                                             QStringLiteral("Stopping the picture\u2026"),
                                             QStringLiteral("Finishing the file\u2026")};
    if (phase < 1 || phase > 4)
        return std::nullopt;
    // Phase 3 takes message index 2 and 3 / 4.0 * 0.5 = 0.375. The 4.0 keeps the division from
    // being cut to a whole number.
    return Value{kPhaseMessages[phase - 1], phase / 4.0 * 0.5};
}

QString LiveSaveProgress::percentText(double fraction)
{
    return QStringLiteral("%1%").arg(qRound(std::clamp(fraction, 0.0, 1.0) * 100));
}
