/*
 * Judges one poll of the output: it reads the JSON answer, updates the counters in the run state
 * and returns a reaction for the caller. The checks run in a fixed order, from a missing answer
 * through the microphone, a refused disk write and a stalled encoder to running or ended, and the
 * first that decides returns. What must be remembered between polls sits in LiveRunState, so a run
 * needs the same one at every step. The time comes in as an argument. Keys that are missing or of
 * the wrong type read as 0, false or empty text.
 */
#include "app/screens/live_studio/output/live_status_poll.h"

#include <nlohmann/json.hpp>

namespace {

std::int64_t statusNumber(const nlohmann::json& s, const char* key)
{
    const auto it = s.find(key);
    if (it == s.end() || !it->is_number())
        return 0;
    // Fractions are cut toward zero, so 29.97 reads as 29.
    return it->is_number_float() ? std::int64_t(it->get<double>()) : it->get<std::int64_t>();
}

bool statusFlag(const nlohmann::json& s, const char* key)
{
    const auto it = s.find(key);
    return it != s.end() && it->is_boolean() && it->get<bool>();
}

QString statusText(const nlohmann::json& s, const char* key)
{
    const auto it = s.find(key);
    return it != s.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

LiveStatusPoll::Reaction LiveStatusPoll::step(LiveRunState& run, const std::optional<nlohmann::json>& answer,
                                              bool recording, bool live, std::int64_t nowMs)
{
    Reaction reaction;
    const bool answered = answer && answer->is_object();
    if (!answered) {
        ++run.noStatusCount;
        // Short gaps are passed over with every other counter untouched. From kAnswerlessGrace on,
        // an empty status is judged instead, which reads as not running and counts toward the end
        // of the run.
        if (run.noStatusCount < kAnswerlessGrace)
            return reaction;
    } else {
        run.noStatusCount = 0;
    }
    const nlohmann::json status = answered ? *answer : nlohmann::json::object();
    reaction.micBar = micReport(run, statusFlag(status, "micDead"), nowMs);

    const std::int64_t uptime = statusNumber(status, "uptimeSec");
    const std::int64_t fps = statusNumber(status, "fps");
    const QString lastError = statusText(status, "lastError");
    // Tested before the stall, so a refused write is reported with its own cause.
    if (recording && live && statusFlag(status, "diskError")) {
        reaction.outcome = Outcome::diskRefused;
        reaction.message = kDiskMessage;
        reaction.log = QStringLiteral("disk write refused: %1 (uptime %2s, windows)").arg(lastError).arg(uptime);
        return reaction;
    }
    if (recording && live && answered) {
        // The frame rate counts new pictures: a frozen program reads 0 while its frames
        // are still recorded. The encoder stalls when no frame reaches the output at all.
        const std::int64_t sent = statusNumber(status, "framesSent");
        const bool sending = fps > 0 || sent > run.framesSent;
        run.framesSent = sent;
        // Only silent polls in a row add up, and none count before kStallFromSec of uptime.
        if (uptime < kStallFromSec || sending) {
            run.stallCount = 0;
        } else if (++run.stallCount >= kStallPolls) {
            // Starting again from zero means a further stall needs a full series of silent polls.
            run.stallCount = 0;
            reaction.outcome = Outcome::stalled;
            reaction.message = kStallMessage;
            reaction.log = QStringLiteral("encoder produced 0 frames for 8 polls (uptime %1s, fps 0, lastError: %2)")
                               .arg(uptime)
                               .arg(lastError);
            return reaction;
        }
    }
    if (statusFlag(status, "running")) {
        run.notRunningCount = 0;
        run.uptimeSec = int(uptime);
        run.fps = int(fps);
        run.encoderName = statusText(status, "encoder").trimmed();
        // The counts start again with every output: one below the last is a new run.
        const std::int64_t repeated = statusNumber(status, "repeatedSlots");
        const std::int64_t late = statusNumber(status, "lateDropped");
        // With 10 at the last poll, 14 now gives 4 new ones, while 3 now means a restart and gives
        // 3.
        run.repeatedSincePoll = repeated >= run.repeatedSlots ? repeated - run.repeatedSlots : repeated;
        run.lateSincePoll = late >= run.lateDropped ? late - run.lateDropped : late;
        run.repeatedSlots = repeated;
        run.lateDropped = late;
        run.statusText = statusLine(recording, run.uptimeSec, statusNumber(status, "framesSent"));
        ++run.statusTick;
        reaction.outcome = Outcome::running;
        return reaction;
    }
    // A single running poll clears this count, so the run ends only after kNotRunningLimit polls
    // without one between them.
    if (++run.notRunningCount < kNotRunningLimit) {
        reaction.outcome = Outcome::notRunning;
        return reaction;
    }
    reaction.outcome = Outcome::ended;
    reaction.message = kEndedMessage;
    reaction.details = QStringLiteral("lastError: %1, uptime %2s").arg(lastError).arg(uptime);
    return reaction;
}

LiveStatusPoll::MicBar LiveStatusPoll::micReport(LiveRunState& run, bool dead, std::int64_t nowMs)
{
    if (!dead) {
        run.micDeadCount = 0;
        run.micRetryAt.reset();
        // A working microphone also clears the dismissal, so the next failure can show the bar
        // again.
        run.micBarDismissed = false;
        if (!run.micBarShown)
            return MicBar::unchanged;
        run.micBarShown = false;
        return MicBar::hide;
    }
    ++run.micDeadCount;
    if (run.micBarShown || run.micBarDismissed)
        return MicBar::unchanged;
    // The dead reports were counted during the hold as well, so the bar can appear on the first
    // one after it.
    if (run.micRetryAt && nowMs - *run.micRetryAt < kMicRetryHoldMs)
        return MicBar::unchanged;
    if (run.micDeadCount < kMicDeadReports)
        return MicBar::unchanged;
    run.micBarShown = true;
    return MicBar::show;
}

QString LiveStatusPoll::statusLine(bool recording, int uptimeSec, std::int64_t framesSent)
{
    if (recording)
        return QStringLiteral("Recording \u00b7 %1s").arg(uptimeSec);
    return QStringLiteral("Live \u00b7 %1s \u00b7 %2 frames").arg(uptimeSec).arg(framesSent);
}

bool LiveStatusPoll::statusIsNews(const QString& statusText)
{
    return statusText != QLatin1String("Ready") && statusText != QLatin1String("Camera ready");
}

// Zero counts and an empty encoder name are left out: 30 fps with 2 repeated and 0 late gives "30
// fps   ·   2 repeated".
QString LiveStatusPoll::healthLine(int fps, const QString& encoder, std::int64_t repeated, std::int64_t late)
{
    const QString dot = QStringLiteral("   \u00b7   ");
    QString line = QStringLiteral("%1 fps").arg(fps);
    if (!encoder.isEmpty())
        line += dot + encoder;
    // A program that repeats pictures, or clips that fall behind, show on air as a
    // stutter the frame rate alone hides.
    if (repeated > 0)
        line += dot + QStringLiteral("%1 repeated").arg(repeated);
    if (late > 0)
        line += dot + QStringLiteral("%1 late").arg(late);
    return line;
}
