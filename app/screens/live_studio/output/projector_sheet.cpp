/*
 * Shows the screens the program can be projected on and opens or closes the projector there. The
 * static open asks the service for the screens and the projector's state before it builds the
 * sheet. From then on data takes one path: load asks again, take stores the answer and settles the
 * chosen screen, and rebuild draws everything from the members. Opening and closing both end in
 * load, so the sheet shows what the service reports and not what the click hoped for. The sheet
 * can disappear during any wait, so the coroutines check a QPointer before they touch it again.
 */
#include "app/screens/live_studio/output/projector_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>

#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_screen_capture_dialog.h"

namespace {

// A missing id, or one that is not a string, gives an empty id, which rebuild treats as nothing to
// open.
QString projectorScreenId(const nlohmann::json& screen)
{
    const auto it = screen.find("id");
    return it != screen.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool projectorScreenIsMain(const nlohmann::json& screen)
{
    const auto it = screen.find("primary");
    return it != screen.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

ProjectorSheet::ProjectorSheet(std::vector<nlohmann::json> screens, bool open, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("projectorSheet"));
    // The column must exist before take, because take ends in rebuild, which adds the content to
    // it.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 4, 12, 16);
    column_->setSpacing(8);
    take(std::move(screens), open);
}

QCoro::Task<void> ProjectorSheet::open(QWidget* at)
{
    // The opener may be destroyed while the two questions are waiting for answers; then no sheet
    // is shown.
    QPointer<QWidget> guard(at);
    auto listing = LiveStreamService::screenMonitors();
    std::vector<nlohmann::json> screens = co_await listing;
    auto asking = LiveStreamService::projectorOpen();
    const bool open = co_await asking;
    if (!guard)
        co_return;
    const std::function<QWidget*(ZqSheet*)> build = [screens, open](ZqSheet* sheet) {
        return new ProjectorSheet(screens, open, sheet);
    };
    co_await ZqSheet::show(at, tr("Projector"), build);
}

// The screens and whether the projector is up, then the sheet drawn again.
QCoro::Task<void> ProjectorSheet::load()
{
    // Checked after each wait, since closing the sheet destroys this object while the coroutine is
    // suspended.
    QPointer<ProjectorSheet> self(this);
    auto listing = LiveStreamService::screenMonitors();
    std::vector<nlohmann::json> screens = co_await listing;
    if (!self)
        co_return;
    auto asking = LiveStreamService::projectorOpen();
    const bool open = co_await asking;
    if (self)
        take(std::move(screens), open);
}

// A screen still listed stays chosen; otherwise the main one (or the first) is.
void ProjectorSheet::take(std::vector<nlohmann::json> screens, bool open)
{
    screens_ = std::move(screens);
    open_ = open;
    const bool known = std::any_of(screens_.begin(), screens_.end(),
                                   [this](const nlohmann::json& s) { return projectorScreenId(s) == chosen_; });
    if (!known) {
        // With the chosen screen unplugged, the choice moves to the one marked primary, or to the
        // first in the list if none is marked. An empty list leaves an empty id, which disables
        // the open button.
        const auto main = std::find_if(screens_.begin(), screens_.end(), projectorScreenIsMain);
        chosen_ = main != screens_.end() ? projectorScreenId(*main) : screens_.empty() ? QString() : projectorScreenId(screens_.front());
    }
    rebuild();
}

QCoro::Task<void> ProjectorSheet::openProjector()
{
    QPointer<ProjectorSheet> self(this);
    auto opening = LiveStreamService::openProjector(chosen_, fullScreen_);
    const bool opened = co_await opening;
    if (!self)
        co_return;
    // Set before the reload, because the reload draws the sheet and the notice reads this flag.
    failed_ = !opened;
    auto reloading = load();
    // Nothing touches the sheet after this wait, so no further check is needed.
    co_await reloading;
}

QCoro::Task<void> ProjectorSheet::closeProjector()
{
    QPointer<ProjectorSheet> self(this);
    auto closing = LiveStreamService::closeProjector();
    // The answer is not looked at; the reload asks whether the projector is still up, and that
    // decides what is shown.
    co_await closing;
    if (!self)
        co_return;
    failed_ = false;
    auto reloading = load();
    co_await reloading;
}

QString ProjectorSheet::chosenLabel() const
{
    for (const nlohmann::json& s : screens_)
        if (projectorScreenId(s) == chosen_)
            return screenEntryLabel(s);
    return {};
}

// Replaces the whole content instead of updating it in place. Whatever must survive, such as the
// chosen screen and the full screen switch, therefore has to live in a member and not in a widget.
void ProjectorSheet::rebuild()
{
    if (content_) {
        // Out of sight at once: it may be the tile being clicked, so it goes later.
        content_->hide();
        content_->deleteLater();
    }
    // Replaced before addScreens runs, since that method parents its section to content_.
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    addScreens(column);

    auto* full = new ZqSwitchRow(tr("Full screen"), fullScreen_, content_);
    full->setObjectName(QStringLiteral("projectorFullScreen"));
    // Only remembered for the next opening; nothing else on the sheet depends on it, so no rebuild
    // follows.
    connect(full, &ZqSwitchRow::toggled, this, [this](bool on) { fullScreen_ = on; });
    column->addWidget(full);

    // One line of state and both buttons at all times, so the sheet keeps its height.
    const QString state = open_     ? tr("The program is showing on %1.").arg(chosenLabel())
                          : failed_ ? tr("The projector could not open on this screen.")
                                    : tr("The projector is closed.");
    // The error look is used only while the projector is down, in step with the text above, which
    // tests open_ first.
    auto* notice = new ZqNotice(state, failed_ && !open_, content_);
    notice->setObjectName(QStringLiteral("projectorState"));
    column->addWidget(notice);

    // Stays usable while the projector is up, so it can be opened again on another screen or with
    // the other full screen setting.
    auto* go = new ZqButton(open_ ? tr("Open again") : tr("Open projector"), content_);
    go->setObjectName(QStringLiteral("projectorOpen"));
    go->setPrimary(true);
    go->setEnabled(!chosen_.isEmpty());
    connect(go, &QAbstractButton::clicked, this, [this] { runLogged(openProjector(), "[Projector] open"); });
    column->addWidget(go);
    auto* stop = new ZqButton(tr("Close projector"), content_);
    stop->setObjectName(QStringLiteral("projectorClose"));
    stop->setDanger(true);
    stop->setEnabled(open_);
    connect(stop, &QAbstractButton::clicked, this, [this] { runLogged(closeProjector(), "[Projector] close"); });
    column->addWidget(stop);
    // The old content may still be in the layout until its delayed deletion, but being hidden it
    // takes no room.
    column_->addWidget(content_);
}

void ProjectorSheet::addScreens(QVBoxLayout* column)
{
    auto* section = new ZqSection(tr("Screen"), content_);
    if (screens_.empty())
        section->addChild(new ZqNotice(tr("No screen found."), true, section));
    for (const nlohmann::json& s : screens_) {
        const QString id = projectorScreenId(s);
        auto* tile = new ZqTile(screenEntryLabel(s), section);
        tile->setObjectName(QStringLiteral("projectorScreen.") + id);
        tile->setSelected(id == chosen_);
        // The id is captured by copy, because the loop variable refers into screens_, which the
        // next reload replaces.
        connect(tile, &ZqTile::clicked, this, [this, id] {
            chosen_ = id;
            rebuild();
        });
        section->addChild(tile);
    }
    column->addWidget(section);
}
