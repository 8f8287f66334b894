#pragma once

#include <QCoreApplication>
#include <QNetworkReply>

namespace testsupport {

// Marks a reply still running when its case's server stopped. Such a reply is no part
// of a later case: Qt can keep one running without a connection until the app's own
// time-out (30 s) ends it, after a server closed a connection it had not answered on.
inline constexpr char kLeftByAnEndedCase[] = "tarnwickLeftByAnEndedCase";

// Whether any request of the application is still unanswered (leaving out what an ended
// case left behind).
inline bool repliesRunning()
{
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
        if (reply->isRunning() && !reply->property(kLeftByAnEndedCase).toBool())
            return true;
    return false;
}

} // namespace testsupport
