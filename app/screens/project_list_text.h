#pragma once
// The texts of the projects page's cards.

#include <QDateTime>
#include <QString>

class ProjectModel;

namespace ProjectListText {
// "Just now" (under a minute, or in the future), "<m>m ago", "<h>h ago", "<d>d ago",
// then "<day> <Mon>" without a year.
QString age(const QDateTime& date, const QDateTime& now);
// "<n> step(s)" then " · <v> video" and " · <t> text" over the template inputs of every
// step (inputs, not media items).
QString projectInfo(const ProjectModel& project);
// "<n> scene" / "<n> scenes".
QString sceneCount(int scenes);
} // namespace ProjectListText
