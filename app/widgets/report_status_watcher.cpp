/*
 * Polls two report lists, compares them with a status map stored on disk and raises one notice for
 * the differences. A timer tick or start() runs check(), which loads the stored map, walks both
 * replies into a new map plus a list of events, writes the new map and only then announces. Since
 * check() is suspended while it waits for replies and for the write, a generation number tells it
 * whether stop() ran in between. The primed flag holds back events until a stored state of the
 * same account, or an earlier check of this run, gives something to compare with.
 */
#include "app/widgets/report_status_watcher.h"

#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/action_notice.h"

namespace {

using WatchJson = nlohmann::ordered_json;
using SeenMap = QMap<QString, QString>;
// Shares the JSON object with the report keys. It cannot clash with them, because those start with
// "raw_" or "news_".
constexpr char kSeenUserKey[] = "_user";

// A whole number from a number or a numeric text; 0 for anything else.
qint64 reportWatchWhole(const WatchJson& value)
{
    // Fractions are cut towards zero (12.9 gives 12). Text is trimmed and must be a whole number
    // throughout: " 42 " gives 42, while "4.5" and "42a" give 0.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return qint64(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// A missing or null value gives an empty text. A value that is not a string is given as its JSON
// text, so the number 12 becomes "12".
QString reportWatchText(const WatchJson& item, const char* key)
{
    auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

qint64 reportWatchField(const WatchJson& item, const char* key)
{
    auto it = item.find(key);
    return it == item.end() ? 0 : reportWatchWhole(*it);
}

// What one list of a check reads, and how its reports are named.
struct ReportWatchList {
    const char* listKey;   // "reports" or "uploads"
    const char* keyPrefix; // "raw_" or "news_"
    const char* titleKey;  // "title" or "file_name"
    bool isNews;
};

// Whose reports a check compares, and what it found so far.
struct ReportWatchScan {
    // Selects the rule in reportWatchDiff(): new pending reports of others for an agency, status
    // changes of own reports for a reporter.
    bool agency = false;
    qint64 ownId = 0;
    // `seen` is the state before this check and is only read. `current` is what the check will
    // store, filled from the replies or, for a list that failed, from `seen`.
    SeenMap seen;
    SeenMap current;
    std::vector<ReportStatusWatcher::Event> events;
};

// An empty verb marks a status that is not worth a notice, such as a return to "pending".
QString reportWatchVerb(const QString& status)
{
    if (status == QLatin1String("approved"))
        return QStringLiteral("was approved");
    if (status == QLatin1String("published"))
        return QStringLiteral("was published");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("was rejected");
    return {};
}

// One report against the statuses seen at the previous check.
void reportWatchDiff(ReportWatchScan& scan, const ReportWatchList& list, const QString& key, bool own,
                     const QString& status, const QString& title, const QString& uploader)
{
    const auto earlier = scan.seen.constFind(key);
    const bool known = earlier != scan.seen.constEnd();
    if (scan.agency) {
        // For an agency only a report with an unknown key counts as new, so a later change in its
        // status stays silent.
        if (known || status != QLatin1String("pending") || own)
            return;
        scan.events.push_back({uploader.isEmpty() ? QStringLiteral("New report received")
                                                  : QStringLiteral("New report from ") + uploader,
                               list.isNews});
        return;
    }
    const QString verb = reportWatchVerb(status);
    // A reporter hears nothing of a report seen for the first time, whatever its status. With
    // "raw_7" stored as "pending" and now "approved", a title of Flood gives the text "Flood" was
    // approved, with the quotes.
    if (!own || !known || *earlier == status || verb.isEmpty())
        return;
    const QString name = title.isEmpty() ? QStringLiteral("Your report") : QLatin1Char('"') + title + QLatin1Char('"');
    scan.events.push_back({name + QLatin1Char(' ') + verb, list.isNews});
}

// A list that could not be read keeps the statuses seen before, so that its reports
// are not announced again as new at the next check.
void reportWatchKeepSeen(ReportWatchScan& scan, const ReportWatchList& list)
{
    // The prefix limits the copy to the failed list; the entries of the other list come from its
    // own reply.
    for (auto it = scan.seen.constBegin(); it != scan.seen.constEnd(); ++it)
        if (it.key().startsWith(QLatin1String(list.keyPrefix)))
            scan.current.insert(it.key(), it.value());
}

// Walks one list reply; a malformed item ends the walk, keeping what was read before it.
void reportWatchWalk(ReportWatchScan& scan, const ReportWatchList& list, const WatchJson& reply)
{
    // find() on a reply that is not an object returns end(), so such a reply also counts as
    // unread.
    auto status = reply.find("status");
    if (status == reply.end() || !status->is_boolean() || !status->get<bool>())
        return reportWatchKeepSeen(scan, list);
    auto items = reply.find(list.listKey);
    if (items == reply.end() || !items->is_array())
        return reportWatchKeepSeen(scan, list);
    for (const WatchJson& item : *items) {
        if (!item.is_object())
            return;
        const qint64 id = reportWatchField(item, "id");
        if (id < 1)
            continue;
        QString state = reportWatchText(item, "status");
        // Only a missing or null status becomes "pending"; an empty string stays empty. The find()
        // must come before the indexing, since reading a missing key of a const object by [] is
        // undefined.
        if (state.isEmpty() && (item.find("status") == item.end() || item["status"].is_null()))
            state = QStringLiteral("pending");
        const QString key = QLatin1String(list.keyPrefix) + QString::number(id);
        // The status is recorded before it is compared, and also when no event follows, because
        // the next check needs it as its earlier state.
        scan.current.insert(key, state);
        const bool own = reportWatchField(item, "user_id") == scan.ownId;
        reportWatchDiff(scan, list, key, own, state, reportWatchText(item, list.titleKey),
                        reportWatchText(item, "uploader_name"));
    }
}

} // namespace

ReportStatusWatcher& ReportStatusWatcher::instance()
{
    // Created on first use and not deleted, so no destructor of this QObject runs during static
    // destruction, after the application object has gone.
    static ReportStatusWatcher* watcher = new ReportStatusWatcher;
    return *watcher;
}

ReportStatusWatcher::ReportStatusWatcher()
{
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { AppErrorHooks::runGuarded(check()); });
    // A sign-out ends the polling of that account.
    connect(&AuthService::instance(), &AuthService::userChanged, this, [this] {
        if (!AuthService::instance().isSignedIn())
            stop();
    });
}

QString ReportStatusWatcher::seenFile()
{
    QString path = AppDirs::files() + QStringLiteral("/tarnwick_report_status_seen.json");
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The role is read here once to decide on polling. Manual ticks leave only the timer out; the
// immediate check still runs, so that switch must be set before the call.
void ReportStatusWatcher::start()
{
    const QString type = AuthService::instance().roles().userType();
    if (type != QLatin1String("agency") && type != QLatin1String("reporter"))
        return;
    if (running_)
        return;
    running_ = true;
    if (!manualTicks_)
        timer_->start();
    AppErrorHooks::runGuarded(check());
}

void ReportStatusWatcher::stop()
{
    timer_->stop();
    running_ = false;
    primed_ = false;
    // check() compares this number after its waits. busy_ is left alone here because the old check
    // may still be suspended; its outdated generation lets a new run begin regardless.
    ++generation_;
}

QCoro::Task<void> ReportStatusWatcher::tickForTesting()
{
    if (running_)
        co_await check();
}

void ReportStatusWatcher::resetForTesting()
{
    stop();
    busy_ = false;
    manualTicks_ = false;
    viewHandler_ = nullptr;
}

QString ReportStatusWatcher::noticeLine(const std::vector<Event>& events)
{
    if (events.empty())
        return {};
    QString line = events.front().text;
    if (events.size() >= 2)
        line += QStringLiteral(" (+%1 more)").arg(events.size() - 1);
    return line;
}

// Sets primed_ as a side effect once a usable file is found, even one without reports. A missing
// file or another account's file leaves the flag as it was. A file without an owner entry is
// accepted.
SeenMap ReportStatusWatcher::readSeen(qint64 ownId)
{
    const WatchJson stored = AtomicJsonFile::readSync(seenFile(), AtomicJsonFile::Shape::Object);
    if (!stored.is_object())
        return {};
    auto owner = stored.find(kSeenUserKey);
    if (owner != stored.end() && reportWatchWhole(*owner) != ownId)
        return {}; // another account's statuses say nothing about this one's
    primed_ = true;
    SeenMap seen;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key() != kSeenUserKey)
            seen.insert(QString::fromStdString(it.key()), reportWatchText(stored, it.key().c_str()));
    }
    return seen;
}

QCoro::Task<void> ReportStatusWatcher::check()
{
    if (busy_ && busyGeneration_ == generation_)
        co_return; // checks of one run never overlap; one left over from before a stop() does not count
    // Copied before the first wait, so that a later stop() shows as a difference. If stop() raises
    // the generation from 3 to 4, this check still holds 3 and drops its results.
    const int generation = generation_;
    busy_ = true;
    busyGeneration_ = generation;
    try {
        AuthService& auth = AuthService::instance();
        ReportWatchScan scan;
        scan.agency = auth.roles().userType() == QLatin1String("agency");
        scan.ownId = auth.user() ? reportWatchField(*auth.user(), "id") : 0;
        scan.seen = readSeen(scan.ownId);
        static const ReportWatchList raw{"reports", "raw_", "title", false};
        static const ReportWatchList news{"uploads", "news_", "file_name", true};
        // Each list has its own try block, so a failure of the first does not keep the second from
        // being read.
        try {
            QCoro::Task<WatchJson> call = auth.getRawReports();
            const WatchJson reply = co_await call;
            reportWatchWalk(scan, raw, reply);
        } catch (...) { // a list that fails keeps what was seen of it
            reportWatchKeepSeen(scan, raw);
        }
        try {
            QCoro::Task<WatchJson> call = auth.getReportUploads();
            const WatchJson reply = co_await call;
            reportWatchWalk(scan, news, reply);
        } catch (...) {
            reportWatchKeepSeen(scan, news);
        }
        if (generation == generation_) {
            // The file is built anew from this check, so reports that have left a list that was
            // read also leave the file.
            WatchJson file = WatchJson::object();
            file[kSeenUserKey] = QString::number(scan.ownId).toStdString();
            for (auto it = scan.current.constBegin(); it != scan.current.constEnd(); ++it)
                file[it.key().toStdString()] = it.value().toStdString();
            QCoro::Task<bool> write = AtomicJsonFile::write(seenFile(), file);
            co_await write; // a failed write only repeats notices
            // Taken after readSeen(), which may have set the flag in this same check. Without it,
            // an agency's first check would announce each pending report already in the list.
            const bool wasPrimed = primed_;
            primed_ = true;
            // The write was one more wait, so stop() may have run since the comparison above.
            if (wasPrimed && !scan.events.empty() && generation == generation_)
                announce(scan.events);
        }
    } catch (...) {
    }
    // Clears the flag only while it still belongs to this check. If a newer run has begun its own
    // check, busyGeneration_ has moved on and the flag is left to that one.
    if (busyGeneration_ == generation)
        busy_ = false;
}

void ReportStatusWatcher::announce(const std::vector<Event>& events)
{
    QWidget* context = AuthService::navigatorKey().currentContext();
    if (!context)
        return;
    // The first event gives both the wording of the notice and the list that "View" opens.
    const bool isNews = events.front().isNews;
    // The handler is looked up when "View" is pressed, so one set after the notice appeared is
    // used too.
    ActionNotice::show(context, noticeLine(events), QStringLiteral("View"), [isNews] {
        ReportStatusWatcher& watcher = ReportStatusWatcher::instance();
        if (watcher.viewHandler_)
            watcher.viewHandler_(isNews);
    });
}
