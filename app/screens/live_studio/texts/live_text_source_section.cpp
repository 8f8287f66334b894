/*
 * Builds the source controls for one text box and turns clicks into changes of its link, variable,
 * line or field. build() runs once, from the constructor, so later changes show only in a newly
 * made section. The choose handlers look the text up again by id_ instead of keeping a pointer.
 * Changes of link, field or to "none" end in sourceApplied(), and a chosen line goes to
 * LiveTextFill. A variable is picked in a coroutine, by one of two routes depending on whether a
 * draft is open.
 */
#include "app/screens/live_studio/texts/live_text_source_section.h"

#include "app/models/live/live_scene.h"
#include "app/models/live/live_source.h"
#include "app/models/live/live_text.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_tile.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// Takes the task over and drops it; the coroutine runs on, so a click handler can return at once.
void liveSourceSectionFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The scene that holds the text: the stage scene first, then the program scene.
LiveScene* liveSourceSceneOf(LiveTextBoxes* boxes, const QString& id)
{
    if (!boxes || !boxes->screen())
        return nullptr;
    LiveStudioState& s = boxes->screen()->state();
    const StudioSelection sel = s.selection();
    // Each index travels with its validity flag, so an invalid one never reaches the scene list.
    // The scene returned lies inside the studio state: use it at once and do not store it.
    for (const std::pair<bool, int>& at : {std::pair{sel.stageValid, sel.stageIdx}, std::pair{sel.activeValid, s.scenes().active}}) {
        if (!at.first)
            continue;
        LiveScene& scene = s.scenes().scenes[std::size_t(at.second)];
        for (const LiveText& t : scene.texts)
            if (t.id == id)
                return &scene;
    }
    return nullptr;
}

QString liveSourceKindLabel(LiveSourceType type)
{
    QString name = QString::fromLatin1(liveSourceTypeName(type));
    // Index 0 exists only in a string that is not empty.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QMenu* liveSourceMenu(QWidget* parent, const QString& tip)
{
    // The parent owns the menu, so it is freed together with the section.
    auto* menu = new QMenu(parent);
    menu->setToolTip(tip);
    menu->setToolTipsVisible(true);
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:%1px;padding:0 16px 0 28px;}")
                            .arg(LiveTextSourceSection::kMenuEntryHeight - 8));
    return menu;
}

} // namespace

LiveTextSourceSection::LiveTextSourceSection(LiveTextBoxes* boxes, LiveTextLinkSync* links, QString textId, bool frozen,
                                             QWidget* parent)
    : QWidget(parent)
    , boxes_(boxes)
    , links_(links)
    , id_(std::move(textId))
    , frozen_(frozen)
{
    setObjectName(QStringLiteral("liveTextSourceSection"));
    build();
}

// Custom rectangles set the number of boxes when there are any, but never beyond the windows,
// which are looked up by the same index. With 4 windows, 6 rectangles give 4, 2 give 2, and no
// custom layout gives 4.
int LiveTextSourceSection::offeredBoxes(const LiveScene& scene)
{
    const int boxes = scene.customRects ? int(scene.customRects->size()) : int(scene.windows.size());
    return std::min(boxes, int(scene.windows.size()));
}

QString LiveTextSourceSection::boxName(const LiveScene& scene, int index, const LiveTextLinkSync* links)
{
    const QString head = tr("Box %1").arg(index + 1);
    // An index out of range is treated like a vacant window, so a link to a window that no longer
    // exists still has a label: index 2 reads "Box 3 · Empty".
    if (index < 0 || index >= int(scene.windows.size()) || !scene.windows[std::size_t(index)])
        return tr("%1 · Empty").arg(head);
    const LiveSource& src = *scene.windows[std::size_t(index)];
    if (src.type == LiveSourceType::guest) {
        // The callback is optional. Without it, without a guest or with a blank name, the label
        // falls back to "Guest".
        const std::optional<LiveTextGuest> guest = links && links->guestInBox ? links->guestInBox(scene, index) : std::nullopt;
        const QString name = guest && !guest->name.trimmed().isEmpty() ? guest->name.trimmed() : tr("Guest");
        return QStringLiteral("%1 · %2").arg(head, name);
    }
    return QStringLiteral("%1 · %2").arg(head, liveSourceKindLabel(src.type));
}

void LiveTextSourceSection::build()
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    // A second lookup, for a text that stageText() does not return.
    if (!t && boxes_ && boxes_->renderer())
        if (const std::optional<LiveTextRef> ref = boxes_->renderer()->refOf(id_))
            t = boxes_->renderer()->find(*ref);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new ZqSection(tr("Source"), this);
    outer->addWidget(section);
    outer->addStretch(1);
    // Without a text the section stays as a bare title. Past this point a found text also means
    // boxes_ is set, which the code below relies on.
    if (!t)
        return;
    const LiveScene* scene = liveSourceSceneOf(boxes_, id_);
    const QString mode = LiveTextSource::mode(*t);
    auto* modes = new ZqSegmented({{QStringLiteral("none"), tr("None")},
                                   {QStringLiteral("var"), tr("Variable")},
                                   {QStringLiteral("box"), tr("Connect with source")}},
                                  mode, section);
    modes->setObjectName(QStringLiteral("liveTextSourceMode"));
    modes->setEnabled(!frozen_);
    connect(modes, &ZqSegmented::tapped, this, [this](const QVariant& v) { chooseMode(v.toString()); });
    section->addChild(modes);

    if (mode == QLatin1String("var")) {
        // The text stores a name, not a pointer, so the variable may not be found. The tile then
        // asks for a pick and the line tile is left out.
        const LiveVariable* variable = boxes_->screen()->state().book.variables.byName(t->variable.value_or(QString()));
        auto* pick = new ZqTile(variable ? variable->name : tr("Pick a variable"), section);
        pick->setObjectName(QStringLiteral("liveTextSourceVariable"));
        pick->setIcon(ZqIcon::Glyph::inbox);
        pick->setSelected(variable != nullptr);
        pick->setTappable(!frozen_);
        connect(pick, &ZqTile::clicked, this, [this] {
            if (!frozen_)
                openVariablePicker();
        });
        section->addChild(pick);
        if (variable) {
            lineMenu_ = liveSourceMenu(this, tr("Which line this box shows"));
            const QStringList entries = LiveTextSource::lineMenu(*variable);
            for (int i = 0; i < entries.size(); ++i) {
                QAction* a = lineMenu_->addAction(entries[i]);
                a->setCheckable(true);
                a->setChecked(i == 0 ? !t->varIndex : t->varIndex == i - 1);
                const std::optional<int> index = i == 0 ? std::nullopt : std::optional<int>(i - 1);
                connect(a, &QAction::triggered, this, [this, index] { chooseLine(index); });
            }
            auto* line = new ZqTile(tr("Line"), section);
            line->setObjectName(QStringLiteral("liveTextSourceLine"));
            line->setIcon(ZqIcon::Glyph::layers);
            line->setSubtitle(LiveTextSource::lineTitle(*t));
            line->setMaximumWidth(kLineTileWidth);
            line->setTappable(!frozen_);
            // popup() returns at once, below the tile's lower left corner; the choice comes later
            // through the action's triggered signal.
            connect(line, &ZqTile::clicked, this, [this, line] { lineMenu_->popup(line->mapToGlobal(QPoint(0, line->height()))); });
            section->addChild(line);
        }
    }
    // The number of boxes and their names come from the scene, so without one these controls are
    // left out.
    if (mode == QLatin1String("box") && scene) {
        boxMenu_ = liveSourceMenu(this, tr("Which box"));
        for (int i = 0; i < offeredBoxes(*scene); ++i) {
            QAction* a = boxMenu_->addAction(boxName(*scene, i, links_));
            a->setCheckable(true);
            a->setChecked(t->linkWin == i);
            connect(a, &QAction::triggered, this, [this, i] { chooseBox(i); });
        }
        auto* box = new ZqTile(t->linkWin ? boxName(*scene, *t->linkWin, links_) : tr("Pick a box"), section);
        box->setObjectName(QStringLiteral("liveTextSourceBox"));
        box->setIcon(ZqIcon::Glyph::camera);
        box->setTappable(!frozen_);
        connect(box, &ZqTile::clicked, this, [this, box] { boxMenu_->popup(box->mapToGlobal(QPoint(0, box->height()))); });
        section->addChild(box);
        auto* field = new ZqSegmented({{QStringLiteral("name"), tr("Name")}, {QStringLiteral("designation"), tr("Designation")}},
                                      t->linkField, section);
        field->setObjectName(QStringLiteral("liveTextSourceField"));
        field->setEnabled(!frozen_);
        connect(field, &ZqSegmented::tapped, this, [this](const QVariant& v) { chooseField(v.toString()); });
        section->addChild(field);
    }
}

void LiveTextSourceSection::chooseMode(const QString& mode)
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t || frozen_)
        return;
    // Tapping the current mode must not start over: a text linked to window 2 would otherwise jump
    // to the first guest.
    if (mode == LiveTextSource::mode(*t))
        return;
    if (mode == QLatin1String("none")) {
        t->linkWin.reset();
        t->variable.reset();
        t->varIndex.reset();
        sourceApplied();
    } else if (mode == QLatin1String("var")) {
        // mode() tests the link before the variable, so a link left in place would hide the
        // variable. Until the picker binds one, a text without a variable counts as "none", and it
        // stays unlinked if nothing is picked.
        t->linkWin.reset();
        emit boxes_->changed();
        openVariablePicker();
    } else if (mode == QLatin1String("box")) {
        const LiveScene* scene = liveSourceSceneOf(boxes_, id_);
        // The link starts at the first guest window, or at window 0 when there is no guest.
        // Windows holding nothing, a camera, a guest and a guest give 2.
        int first = 0;
        if (scene)
            for (int i = 0; i < int(scene->windows.size()); ++i)
                if (scene->windows[std::size_t(i)] && scene->windows[std::size_t(i)]->type == LiveSourceType::guest) {
                    first = i;
                    break;
                }
        t->linkWin = first;
        // A link and a variable exclude each other, so the variable goes together with its line
        // index.
        t->variable.reset();
        t->varIndex.reset();
        sourceApplied();
    }
}

void LiveTextSourceSection::openVariablePicker()
{
    if (!boxes_)
        return;
    // hasDraft is an optional callback, so it is tested before it is called. With a draft the pick
    // is handled in this class; otherwise the boxes handle it.
    if (boxes_->hasDraft && boxes_->hasDraft())
        liveSourceSectionFire(pickDraftTextVar(*boxes_, this, id_));
    else
        liveSourceSectionFire(boxes_->pickTextVariable(this, id_));
}

void LiveTextSourceSection::chooseLine(std::optional<int> index)
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t || frozen_)
        return;
    const LiveVariable* variable = boxes_->screen()->state().book.variables.byName(t->variable.value_or(QString()));
    // If the bound name matches no variable, the line and the words stay as they are.
    if (!variable)
        return;
    // Stored first because linesFrom() is given the values but not the line, which it can only
    // take from the text itself.
    t->varIndex = index;
    t->items = t->linesFrom(variable->values);
    liveSourceSectionFire(LiveTextFill::fillChanged(*boxes_, id_, true));
}

void LiveTextSourceSection::chooseBox(int window)
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t || frozen_)
        return;
    t->linkWin = window;
    sourceApplied();
}

void LiveTextSourceSection::chooseField(const QString& field)
{
    LiveText* t = boxes_ ? boxes_->stageText(id_) : nullptr;
    if (!t || frozen_ || t->linkField == field)
        return;
    // Anything other than "designation" is stored as "name", so this handler never writes a third
    // value.
    t->linkField = field == QLatin1String("designation") ? field : QStringLiteral("name");
    sourceApplied();
}

// Callers have found their text through boxes_, so it is set when the signal goes out. It is
// checked again before the checkpoint because listeners and the sync run in between. The
// checkpoint comes last, so it is taken after both, and only with an open draft.
void LiveTextSourceSection::sourceApplied()
{
    QPointer<LiveTextBoxes> boxes = boxes_;
    const QString id = id_;
    emit boxes->changed();
    if (links_)
        links_->syncNow(id);
    if (boxes && boxes->hasDraft && boxes->hasDraft())
        boxes->layoutCheckpoint();
}

// boxes is a reference and this coroutine waits, so after the wait only the guard may be used. The
// id is held by value for the same reason.
QCoro::Task<void> LiveTextSourceSection::pickDraftTextVar(LiveTextBoxes& boxes, QWidget* context, QString id)
{
    QPointer<LiveTextBoxes> guard(&boxes);
    // Fixed before the wait, so the answer goes to the text the picker was opened for, whatever is
    // selected by then.
    const std::optional<LiveTextRef> ref = boxes.renderer() ? boxes.renderer()->refOf(id) : std::nullopt;
    if (!boxes.screen() || !ref || !boxes.pickVariable)
        co_return;
    // Both updates run before the picker opens, so it starts from the variables as they leave
    // them.
    boxes.screen()->state().book.variables.ensureSamples();
    if (boxes.feed())
        boxes.feed()->syncElectionVariables();
    auto picking = boxes.pickVariable(context, boxes.boundVariableName(id));
    const std::optional<QString> chosen = co_await picking;
    // No answer changes nothing, whereas an empty name is an answer and removes the binding below.
    if (!guard || !guard->screen() || !guard->renderer() || !chosen)
        co_return;
    // Looked up only now, since a pointer taken before the wait could have gone stale.
    LiveText* t = guard->renderer()->find(*ref);
    if (!t)
        co_return;
    // A name that matches no variable also removes the binding. The items are then left alone, so
    // the box keeps its last words.
    const LiveVariable* variable = chosen->isEmpty() ? nullptr : guard->screen()->state().book.variables.byName(*chosen);
    t->variable = variable ? std::optional<QString>(variable->name) : std::nullopt;
    // The line index belonged to the earlier variable. It is cleared before linesFrom() runs, so
    // the new words are taken without a line choice.
    t->varIndex.reset();
    if (variable)
        t->items = t->linesFrom(variable->values);
    co_await LiveTextFill::fillChanged(*guard, id, true);
}
