/*
 * Decides by strict parsing whether an address may be streamed to; surrounding blanks are ignored
 * in the test, yet keepIfAccepted returns them with the text.
 */
#include "app/screens/live_studio/output/stream_url_rule.h"

#include <QUrl>

namespace StreamUrlRule {

bool accepts(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps")) && !parsed.host().isEmpty();
}

QString keepIfAccepted(const QString& url)
{
    return accepts(url) ? url : QString();
}

} // namespace StreamUrlRule
