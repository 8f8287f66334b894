/*
 * Builds the list of ways to add media to a box and shows it as a bottom sheet with one tappable
 * row per choice. The rows come from a pure function of the passed state, so which choices appear,
 * their wording and whether they are enabled are settled once, at construction. A tap goes through
 * a lookup in the stored entries, and the sheet then finishes with the chosen action as an
 * integer.
 */
#include "app/widgets/video_edit_panel/add_file_menu_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/config/app_theme.h"

std::vector<AddFileMenuSheet::Entry> AddFileMenuSheet::entriesFor(const State& s)
{
    std::vector<Entry> out;
    out.push_back({addVideos, QStringLiteral("Add videos"), QStringLiteral("Pick videos or images from your device")});
    // A live frame gets a short menu of two rows; the early return keeps the other sources out of
    // it.
    if (s.liveFrame) {
        out.push_back({fillColour, QStringLiteral("Fill colour"), QStringLiteral("Solid green or blue source area")});
        return out;
    }
    out.push_back({quickPick, QStringLiteral("Quick pick"), QStringLiteral("Recently used media, fast")});
    out.push_back({imageSlider, QStringLiteral("Image slider"), QStringLiteral("Make a slideshow from images")});
    out.push_back({virtualStudio, s.hasStudio ? QStringLiteral("Virtual studio ✓") : QStringLiteral("Virtual studio"),
                   s.canUseStudio ? QStringLiteral("Green-screen compositing")
                                  : QStringLiteral("Remove all videos from this box first, then add Studio"),
                   s.canUseStudio, true});
    // The saved count only changes the title, for example "(3)" when hasSavedParts is set and
    // savedPartCount is 3. Whether the row is enabled depends on canUseStudio alone, as for the
    // studio row.
    out.push_back({savedPart,
                   s.hasSavedParts ? QStringLiteral("Pick from saved part (%1)").arg(s.savedPartCount)
                                   : QStringLiteral("Pick from saved part"),
                   s.canUseStudio ? QStringLiteral("Reuse a trimmed part saved from another step")
                                  : QStringLiteral("Remove all videos from this box first"),
                   s.canUseStudio});
    return out;
}

namespace {

const char* addFileMenuIcon(AddFileMenuSheet::Action action)
{
    switch (action) {
    case AddFileMenuSheet::addVideos: return "🎞";
    case AddFileMenuSheet::fillColour: return "🎨";
    case AddFileMenuSheet::quickPick: return "⚡";
    case AddFileMenuSheet::imageSlider: return "🖼";
    case AddFileMenuSheet::virtualStudio: return "🎬";
    case AddFileMenuSheet::savedPart: return "✂";
    }
    // Reached only by a value outside the cases above; the row then has an empty icon label.
    return "";
}

} // namespace

// The base class is initialised before entries_, so the list is built a second time here just to
// count its rows. The first size value grows with that count: 2 rows give 0.38 and 5 rows give
// 0.65.
AddFileMenuSheet::AddFileMenuSheet(QWidget* context, const State& state)
    : BottomSheet(context, {0.2 + 0.09 * double(entriesFor(state).size()), 0.25, 0.95})
    , entries_(entriesFor(state))
{
    setObjectName(QStringLiteral("addFileMenu"));
    const ThemeColors& c = AppTheme::current().colors;
    for (const Entry& e : entries_) {
        auto* row = new QPushButton(card());
        // The name ends in the action's enum number, so renumbering the enum changes it, along
        // with the sheet's result.
        row->setObjectName(QStringLiteral("addFileEntry%1").arg(int(e.action)));
        row->setEnabled(e.enabled);
        row->setCursor(Qt::PointingHandCursor);
        row->setFlat(true);
        row->setProperty("variant", QStringLiteral("text")); // a menu row: no filled background under its dark labels
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        auto* icon = new QLabel(QString::fromUtf8(addFileMenuIcon(e.action)), row);
        icon->setStyleSheet(QStringLiteral("font-size: 22px; color: %1;")
                                .arg((e.enabled ? c.primary : c.outline).name()));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* titleRow = new QHBoxLayout;
        auto* title = new QLabel(e.title, row);
        title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        titleRow->addWidget(title);
        if (e.newBadge) {
            auto* badge = new QLabel(QStringLiteral("NEW"), row);
            badge->setStyleSheet(QStringLiteral("background: #e53935; color: white; border-radius: 6px;"
                                                " padding: 1px 5px; font-size: 10px; font-weight: 700;"));
            titleRow->addWidget(badge);
        }
        // The stretch takes the spare width, keeping the badge right beside the title.
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        auto* subtitle = new QLabel(e.subtitle, row);
        subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.onSurfaceVariant.name()));
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        // A copy is captured, so the handler doesn't depend on the loop's reference.
        const Action action = e.action;
        connect(row, &QPushButton::clicked, this, [this, action] { choose(action); });
        body()->addWidget(row);
    }
    body()->addStretch(1);
}

// Looks the action up again, so a direct call with an absent or disabled action does nothing and
// leaves the sheet open.
void AddFileMenuSheet::choose(Action action)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [action](const Entry& e) { return e.action == action; });
    if (it != entries_.end() && it->enabled)
        finish(int(action));
}
