/*
 * Turns bulletin stories into title and text pairs, passes them to the teleprompter service, and
 * words the toast for a count of scripts sent.
 */
#include "app/screens/live_studio/data/bulletin_prompter.h"

#include "app/models/live/news_story.h"
#include "app/services/teleprompter_pc_service.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

QList<std::pair<QString, QString>> BulletinPrompter::scripts(const std::vector<NewsStory>& stories)
{
    QList<std::pair<QString, QString>> out;
    for (std::size_t i = 0; i < stories.size(); ++i) {
        const NewsStory& story = stories[i];
        const QString slug = story.slug();
        // Without a slug the text is the bare script, with no heading line. The number is the
        // place in the whole list, so a slugless third story is "Story 3" even when the first two
        // have slugs.
        if (slug.isEmpty())
            out.append({QCoreApplication::translate("BulletinPanel", "Story %1").arg(i + 1), story.script});
        else
            out.append({slug, QStringLiteral("## ") + slug + QLatin1Char('\n') + story.script});
    }
    return out;
}

QString BulletinPrompter::sentMessage(int appended)
{
    if (appended <= 0)
        return QCoreApplication::translate("BulletinPanel", "There is no script to send.");
    if (appended == 1)
        return QCoreApplication::translate("BulletinPanel", "Sent to the teleprompter.");
    return QCoreApplication::translate("BulletinPanel", "%1 stories sent to the teleprompter.").arg(appended);
}

QCoro::Task<int> BulletinPrompter::send(std::vector<NewsStory> stories)
{
    // The pairs are built before the wait, and the service's count is passed on unchanged.
    auto adding = TeleprompterPcService::addToRundown(scripts(stories));
    co_return co_await adding;
}
