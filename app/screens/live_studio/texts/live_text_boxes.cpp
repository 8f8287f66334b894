/*
 * Keeps the text boxes of the stage scene and the editing panel's models in step. A box's LiveText
 * is turned into a shared TemplateInput for the panel; panel changes are written back to the
 * LiveText, passed to any bound variable and then scheduled with the renderer. Boxes are found by
 * id, because places shift as boxes come and go, while the selection is a place. Edits generally
 * end in refresh(), which repaints the screen and emits changed, and those that alter the picture
 * also ask for a render. Coroutines hold a shared alive flag and test it after each wait before
 * using members.
 */
#include "app/screens/live_studio/texts/live_text_boxes.h"

#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/models/template_input.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/utils/app_dirs.h"
#include "app/utils/color_parser.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/color_picker_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

// Starts work nobody waits for: a QCoro task runs on after its handle is destroyed, so letting the
// local go does not cancel it.
void liveBoxesFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

QString liveBoxesAlignName(int align)
{
    return align == 0 ? QStringLiteral("left") : align == 2 ? QStringLiteral("right") : QStringLiteral("center");
}

// Drops lines of nothing but whitespace and keeps the others untrimmed, so two lists can be
// compared by their words alone.
QStringList liveBoxesWordLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

} // namespace

LiveTextBoxes::LiveTextBoxes(LiveStudio* screen, LiveTextRenderer* renderer, LiveVariableFeed* feed)
    : QObject(screen)
    , screen_(screen)
    , renderer_(renderer)
    , feed_(feed)
{
    // of() finds this object by this name among the screen's direct children; with another name
    // attach() would build a second one.
    setObjectName(QStringLiteral("liveTextBoxes"));
    links_ = new LiveTextLinkSync(this);
    pickColor = [](QWidget* context, QColor initial) { return showColorPickerDialog(context, initial); };
    connect(renderer, &LiveTextRenderer::panelDropped, this, [this](const QString& id) { dropInput(id); });
    // The set names the boxes that stay. Models of all others are dropped, each together with its
    // remembered size.
    connect(renderer, &LiveTextRenderer::cachesPruned, this, [this](const QSet<QString>& ids) {
        for (auto it = inputs_.begin(); it != inputs_.end();) {
            if (ids.contains(it->first)) {
                ++it;
            } else {
                modelSize_.remove(it->first);
                it = inputs_.erase(it);
            }
        }
    });
    // Puts the renderer's fitted size into the model and records it as the last known size. If a
    // box shown at 80 px is fitted to 52, the next panel change compares 52 with 52 and does not
    // take the fit for the operator's choice.
    connect(renderer, &LiveTextRenderer::textFitted, this, [this](const QString& id, double px) {
        const auto it = inputs_.find(id);
        if (it == inputs_.end())
            return;
        it->second->fontSize = px;
        for (TextDataItem& item : it->second->textItems)
            item.fontSize = px;
        modelSize_[id] = px;
    });
}

// One object serves each screen: a second call returns the first one, and the hooks are installed
// only when it is created.
LiveTextBoxes* LiveTextBoxes::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (LiveTextBoxes* existing = of(screen))
        return existing;
    LiveVariableFeed* feed = LiveVariableFeed::attach(screen);
    auto* boxes = new LiveTextBoxes(screen, LiveTextRenderer::attach(screen), feed);
    boxes->installSteps();
    return boxes;
}

// A text changed outside its panel (a frame's texts, a layout undo) is rendered again
// and its open panel starts afresh from it.
void LiveTextBoxes::installSteps()
{
    // The hooks belong to the screen's hook set, so they hold a guarded pointer and do nothing
    // once this object is gone.
    QPointer<LiveTextBoxes> self(this);
    StudioHooks& h = screen_->hooks();
    h.textPanelStale = [self](const QString& textId) {
        if (self && self->renderer_)
            self->renderer_->textPanelStale(textId);
    };
    h.scenes.renderText = [self](const QString& textId) {
        if (self)
            self->renderNow(textId);
    };
}

LiveTextBoxes* LiveTextBoxes::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveTextBoxes*>(QStringLiteral("liveTextBoxes"), Qt::FindDirectChildrenOnly) : nullptr;
}

LiveStudio* LiveTextBoxes::screen() const
{
    return screen_;
}

LiveTextRenderer* LiveTextBoxes::renderer() const
{
    return renderer_;
}

LiveVariableFeed* LiveTextBoxes::feed() const
{
    return feed_;
}

// ---- Boxes of the stage scene ----

namespace {

// Gives null without a screen or a valid stage selection, which callers must test. The result
// points into the scene list, so look it up again after a wait instead of keeping it.
LiveScene* liveBoxesStage(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    LiveStudioState& s = screen->state();
    const StudioSelection sel = s.selection();
    if (!sel.stageValid)
        return nullptr;
    return &s.scenes().scenes[static_cast<std::size_t>(sel.stageIdx)];
}

} // namespace

// Two rules apply: in studio mode the edit lock decides, even on air; outside it, being on air is
// enough to refuse.
bool LiveTextBoxes::canAdd() const
{
    if (!screen_ || !liveBoxesStage(screen_))
        return false;
    const LiveStudioState& s = screen_->state();
    if (s.studioPc())
        return !s.editLocked();
    return !s.onAir;
}

// Adds a box with sample words, waits for its first build, then selects, saves and pushes it. The
// box is in the scene before the build because the reference names it by scene and text id.
QCoro::Task<void> LiveTextBoxes::addLiveText()
{
    // The copy shares the flag with the object and outlives it, so the test after the wait does
    // not read a destroyed member.
    auto alive = alive_;
    if (!canAdd())
        co_return;
    LiveScene* stage = liveBoxesStage(screen_);
    LiveText text(QStringLiteral("txt_") + LiveIds::next(), {QStringLiteral("Text here")}, QStringLiteral("slideleft"));
    // The text is moved into the scene on the next line, so its id has to be copied first.
    const QString id = text.id;
    stage->texts.push_back(std::move(text));
    const LiveStudioState& s = screen_->state();
    auto building = renderer_->buildLiveText(LiveTextRef{s.projectId, s.portrait(), stage->id, id});
    co_await building;
    if (!*alive || !shown())
        co_return;
    // The list may have changed during the build, so the place is looked up by id. A negative
    // place means the box went away meanwhile and nothing is selected or saved.
    const int place = stagePlace(id);
    if (place < 0)
        co_return;
    // The new box is the one selection: the canvas drops the handles of whatever was
    // selected before, as it does for a new shape.
    LiveStudioState& state = screen_->state();
    state.selText = place;
    state.selWindow.reset();
    state.selSticker.reset();
    state.desk.frameSelected = false;
    state.canvas.tableSel.reset();
    state.inspector = StudioInspector::text;
    refresh();
    emit screen_->studioChanged();
    screen_->saveScenes();
    auto pushing = screen_->pushActiveScene();
    co_await pushing;
}

// Takes a place in the stage scene; a place out of range or a locked box changes nothing.
void LiveTextBoxes::deleteLiveText(int index)
{
    LiveScene* stage = liveBoxesStage(screen_);
    if (!stage || index < 0 || index >= int(stage->texts.size()))
        return;
    const LiveText& t = stage->texts[static_cast<std::size_t>(index)];
    if (t.locked)
        return;
    // A copy, since erasing the entry below leaves t dangling while the id is still needed.
    const QString id = t.id;
    // The model, the waiting render and the draft are all kept by id, so they are cleared while
    // the box still exists.
    dropInput(id);
    if (renderer_) {
        renderer_->cancelRender(id);
        renderer_->clearDraft(id);
    }
    stage->texts.erase(stage->texts.begin() + index);
    // The selection is a place, and places after the erased one move down: with box 1 gone, the
    // old box 2 is box 1. Keeping the number could select a different box.
    screen_->state().selText.reset();
    if (textSettingsId == id)
        textSettingsId.reset();
    refresh();
    screen_->saveScenes();
    liveBoxesFire(screen_->pushActiveScene());
}

// Changes the selection and the inspector only; it neither saves the scene nor renders.
void LiveTextBoxes::selectLiveText(int index)
{
    const LiveScene* stage = liveBoxesStage(screen_);
    if (!stage || index < 0 || index >= int(stage->texts.size()))
        return;
    LiveStudioState& s = screen_->state();
    s.selText = index;
    s.selWindow.reset();
    s.inspector = StudioInspector::text;
    refresh();
}

LiveText* LiveTextBoxes::activeText() const
{
    LiveScene* stage = liveBoxesStage(screen_);
    if (!stage)
        return nullptr;
    // The stored place can be left over from a longer list or another scene, so it is checked
    // against the present one.
    const std::optional<int> sel = screen_->state().selText;
    if (!sel || *sel < 0 || *sel >= int(stage->texts.size()))
        return nullptr;
    return &stage->texts[static_cast<std::size_t>(*sel)];
}

// The pointer is for immediate use: adding or deleting a box can move the texts in memory.
LiveText* LiveTextBoxes::stageText(const QString& id) const
{
    LiveScene* stage = liveBoxesStage(screen_);
    if (!stage)
        return nullptr;
    for (LiveText& t : stage->texts)
        if (t.id == id)
            return &t;
    return nullptr;
}

int LiveTextBoxes::stagePlace(const QString& id) const
{
    const LiveScene* stage = liveBoxesStage(screen_);
    if (!stage)
        return -1;
    for (std::size_t i = 0; i < stage->texts.size(); ++i)
        if (stage->texts[i].id == id)
            return int(i);
    return -1;
}

// ---- The panel bridge ----

std::shared_ptr<TemplateInput> LiveTextBoxes::inputForLiveText(const QString& id)
{
    // While an entry exists every caller gets the same model, so panel edits and fitted sizes meet
    // in one object. A fresh one is built only after the entry has been dropped.
    if (const auto it = inputs_.find(id); it != inputs_.end())
        return it->second;
    const LiveText* t = stageText(id);
    // A box away from the stage scene can still be open, so its last known reference is tried
    // before giving up.
    if (!t && renderer_) {
        if (const std::optional<LiveTextRef> ref = renderer_->refOf(id))
            t = renderer_->find(*ref);
    }
    if (!t || !screen_)
        return nullptr;
    const int outH = screen_->state().outH();
    auto in = std::make_shared<TemplateInput>();
    in->type = InputType::textInput;
    // The panel's model uses an empty string for no animation where the text stores "none";
    // onLiveTextPanelChanged() turns it back.
    in->animation = t->animation == QLatin1String("none") ? QString() : t->animation;
    in->displayName = QStringLiteral("Text");
    in->position = InputPosition::fromJson(Json::object());
    in->textColor = ColorParser::toRgbaString(ParsedColor::fromArgb(quint32(t->color)));
    in->textType = QStringLiteral("single");
    // The size is stored as a share of the output height: 0.05 at 1080 gives 54 px. The clamp to
    // 8..500 means the model can show a size that differs from the stored one.
    in->fontSize = tolerantClamp(t->sizeFrac * outH, 8.0, 500.0);
    in->timing.inTimeMs = t->inTimeMs;
    in->timing.stayTimeMs = int(std::lround(t->staySec * 1000));
    in->animationTimeMs = t->animMs;
    in->fontFamily = t->fontFamily;
    in->lineHeight = t->lineHeight;
    in->textAlign = liveBoxesAlignName(t->align);
    in->strokeEnabled = t->strokeEnabled;
    in->strokeColor = quint32(t->strokeColor);
    in->strokeWidth = t->strokeWidth;
    in->shadowEnabled = t->shadowEnabled;
    in->shadowColor = quint32(t->shadowColor);
    in->shadowBlur = t->shadowBlur;
    in->shadowDx = t->shadowDx;
    in->shadowDy = t->shadowDy;
    in->fontUserSet = true;
    // Every line gets the box's one style. On the way back only the words are read from the items;
    // font, colour, stroke and shadow come from the model's own fields.
    for (const QString& line : t->items) {
        TextDataItem item;
        item.text = line;
        item.fontFamily = t->fontFamily;
        item.fontSize = in->fontSize;
        item.color = quint32(t->color);
        item.animation = QStringLiteral("slideleft");
        item.duration = 3000;
        item.isBold = true;
        item.isItalic = false;
        item.fontWeight = 700;
        item.textAlign = in->textAlign;
        item.lineHeight = t->lineHeight;
        item.strokeEnabled = t->strokeEnabled;
        item.strokeColor = quint32(t->strokeColor);
        item.strokeWidth = t->strokeWidth;
        item.shadowEnabled = t->shadowEnabled;
        item.shadowColor = quint32(t->shadowColor);
        item.shadowBlur = t->shadowBlur;
        item.shadowDx = t->shadowDx;
        item.shadowDy = t->shadowDy;
        in->textItems.push_back(item);
    }
    inputs_[id] = in;
    // The baseline for telling a real size change from one the build made, taken after the clamp.
    modelSize_[id] = in->fontSize;
    return in;
}

// The key follows the renderer's generation count for the box, so it differs once that count moves
// on. Without a renderer the count reads 0.
QString LiveTextBoxes::panelKey(const QString& id) const
{
    return QStringLiteral("livetext_%1_%2").arg(id).arg(renderer_ ? renderer_->panelGeneration(id) : 0);
}

// Writes the panel's model back into the text, then into a bound variable, and schedules a render.
// Without a model, or when the text can no longer be found, the change is dropped.
void LiveTextBoxes::onLiveTextPanelChanged(const QString& id)
{
    const auto it = inputs_.find(id);
    if (it == inputs_.end() || !renderer_ || !screen_)
        return;
    const std::optional<LiveTextRef> ref = renderer_->refOf(id);
    LiveText* t = ref ? renderer_->find(*ref) : nullptr;
    if (!t)
        return;
    const TemplateInput& in = *it->second;
    QStringList items;
    for (const TextDataItem& item : in.textItems)
        items << item.text;
    // With stored lines "A", "", "B" and panel lines "A", "B", both lists reduce to "A", "B", so
    // the stored three are kept. If the panel says "A", "C", the words differ and the blank line
    // goes.
    items = liveBoxesWordLines(items);
    // A panel change that leaves the words as they were (a style edit, the panel closing)
    // keeps the text's blank lines in place: a bound variable's values keep the indexes a
    // phone gave them.
    if (items == liveBoxesWordLines(t->items))
        items = t->items;
    t->items = items;
    t->fontFamily = in.fontFamily;
    t->lineHeight = tolerantClamp(in.lineHeight, 0.5, 4.0);
    const int outH = screen_->state().outH();
    if (outH > 0) {
        // Only a size the operator really changed counts: the model may show a size the
        // build clamped or fitted, which is no choice of theirs.
        const double last = modelSize_.value(id, in.fontSize);
        // The half pixel of slack absorbs rounding. Going from 54 to 72 px at height 1080 turns
        // automatic sizing off and stores 72 / 1080, about 0.067; a move from 54 to 54.3 keeps the
        // stored size.
        if (std::abs(in.fontSize - last) > 0.5) {
            t->autoSize = false;
            t->sizeFrac = tolerantClamp(in.fontSize / outH, 0.02, 0.5);
            modelSize_[id] = in.fontSize;
        }
    }
    t->color = ColorParser::parse(in.textColor).argb();
    // Any name other than left or right counts as centre, 1, which mirrors liveBoxesAlignName().
    t->align = in.textAlign == QLatin1String("left") ? 0 : in.textAlign == QLatin1String("right") ? 2 : 1;
    t->strokeEnabled = in.strokeEnabled;
    t->strokeColor = in.strokeColor;
    t->strokeWidth = in.strokeWidth;
    t->shadowEnabled = in.shadowEnabled;
    t->shadowColor = in.shadowColor;
    t->shadowBlur = in.shadowBlur;
    t->shadowDx = in.shadowDx;
    t->shadowDy = in.shadowDy;
    t->staySec = in.timing.stayTimeMs / 1000.0;
    t->inTimeMs = tolerantClamp(in.timing.inTimeMs, 0, 60000);
    t->animation = in.animation.isEmpty() ? QStringLiteral("none") : in.animation;
    t->animMs = in.animationTimeMs;

    // A box bound to one index writes its first line into that entry alone; a box bound without an
    // index replaces the variable's whole list. A name the book does not hold is passed over.
    if (t->variable) {
        if (LiveVariable* variable = screen_->state().book.variables.byName(*t->variable)) {
            QStringList values = variable->values;
            if (t->varIndex) {
                const int index = *t->varIndex;
                // A stored index outside the remote range would grow the list without end.
                if (index >= 0 && index <= kMaxVarIndex) {
                    // Pads up to the wanted entry: one value "A" with index 3 becomes "A", "", ""
                    // and then the new line. A box with no lines writes an empty string.
                    while (values.size() <= index)
                        values.append(QString());
                    values[index] = t->items.value(0);
                }
            } else {
                values = t->items;
            }
            // Unchanged words stop here, so a pure style edit is not sent round to the variable's
            // other boxes.
            if (!LiveVariableFeed::sameWords(values, variable->values)) {
                variable->values = values;
                if (feed_)
                    feed_->pushVariableToBoxes(variable->name, id);
            }
        }
    }
    refresh();
    renderer_->scheduleLiveTextRender(id);
}

void LiveTextBoxes::onLiveTextDraftChanged(const QString& id, const QString& text, std::optional<int> item)
{
    if (!renderer_)
        return;
    // Both the draft's words and its line must match to skip; the same words typed into another
    // line still need a render.
    if (renderer_->draft(id) == text && renderer_->draftItem(id) == item)
        return;
    renderer_->setDraft(id, text, item);
    renderer_->scheduleLiveTextRender(id, LiveTextRenderer::kRenderDelayMs, false);
}

QString LiveTextBoxes::linePicturePath(const QString& filesFolder, const QString& id, int line)
{
    // The id becomes part of a file name, so separators and dots are refused; they could lead out
    // of the folder.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (filesFolder.isEmpty() || line < 0 || !safe.match(id).hasMatch())
        return {};
    const QDir folder(QDir(filesFolder).filePath(QStringLiteral("live_text")));
    const QString path = folder.filePath(QStringLiteral("%1_%2.png").arg(id).arg(line));
    // Only a direct child of the folder, even through links.
    const QFileInfo file(path);
    // Both sides are resolved before comparing, so a link higher up the path does not make them
    // differ. A folder that does not exist resolves to an empty string and is refused.
    const QString realFolder = QFileInfo(folder.absolutePath()).canonicalFilePath();
    const QString realParent = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (realFolder.isEmpty() || realParent != realFolder || file.isSymLink() || !file.isFile())
        return {};
    return path;
}

// Removes just the line's picture; the text's own lines are changed through the panel. A picture
// that was never made is no error.
void LiveTextBoxes::onLiveTextItemDeleted(const QString& id, int line)
{
    const QString path = linePicturePath(AppDirs::files(), id, line);
    if (!path.isEmpty())
        QFile::remove(path);
}

// Refused while on air in either mode. A size the renderer then fits comes back through textFitted
// and updates the open model.
void LiveTextBoxes::setAutoSize(const QString& id)
{
    if (!screen_ || screen_->state().onAir || !renderer_)
        return;
    const std::optional<LiveTextRef> ref = renderer_->refOf(id);
    LiveText* t = ref ? renderer_->find(*ref) : nullptr;
    if (!t)
        return;
    t->autoSize = true;
    refresh();
    renderNow(id);
}

std::optional<QString> LiveTextBoxes::boundVariableName(const QString& id) const
{
    if (!screen_ || !renderer_)
        return std::nullopt;
    const std::optional<LiveTextRef> ref = renderer_->refOf(id);
    const LiveText* t = ref ? renderer_->find(*ref) : nullptr;
    if (!t || !t->variable)
        return std::nullopt;
    const LiveVariable* variable = screen_->state().book.variables.byName(*t->variable);
    // The name comes from the variable found in the book, so a binding whose variable has gone
    // counts as none.
    return variable ? std::optional(variable->name) : std::nullopt;
}

QCoro::Task<void> LiveTextBoxes::pickTextVariable(QWidget* context, QString id)
{
    auto alive = alive_;
    if (!screen_ || !pickVariable)
        co_return;
    // The samples and election variables are brought up to date before the picker opens, so that
    // it can offer them.
    screen_->state().book.variables.ensureSamples();
    if (feed_)
        feed_->syncElectionVariables();
    auto picking = pickVariable(context, boundVariableName(id));
    const std::optional<QString> chosen = co_await picking;
    if (!*alive || !shown() || !chosen || !feed_)
        co_return;
    // An empty choice removes the binding, whereas a picker that returns no value was cancelled
    // and has already left above.
    feed_->bindTextToVariable(id, chosen->isEmpty() ? std::nullopt : chosen);
    refresh();
}

// ---- The settings column ----

namespace {

// The shared gate of the plate and line mode edits: null while on air, in studio mode too, or when
// the box cannot be found.
LiveText* liveBoxesEditable(LiveStudio* screen, LiveTextRenderer* renderer, const QString& id)
{
    if (!screen || !renderer || screen->state().onAir)
        return nullptr;
    const std::optional<LiveTextRef> ref = renderer->refOf(id);
    return ref ? renderer->find(*ref) : nullptr;
}

} // namespace

void LiveTextBoxes::setPlateOff(const QString& id)
{
    LiveText* t = liveBoxesEditable(screen_, renderer_, id);
    if (!t)
        return;
    // The colour and its alpha stay stored, so setPlateSwatch() can take up the same opacity
    // later.
    t->plateEnabled = false;
    refresh();
    renderNow(id);
}

void LiveTextBoxes::setPlateSwatch(const QString& id, std::uint32_t argb)
{
    LiveText* t = liveBoxesEditable(screen_, renderer_, id);
    if (!t)
        return;
    // The swatch gives the colour and the old plate the opacity: 0x80112233 with swatch 0xFFC62828
    // becomes 0x80C62828. A fully clear plate turns opaque, or the chosen swatch would not show.
    std::uint32_t alpha = std::uint32_t(t->plateColor) >> 24;
    if (alpha == 0)
        alpha = 255;
    t->plateEnabled = true;
    t->plateColor = std::int64_t((alpha << 24) | (argb & 0x00FFFFFFu));
    refresh();
    renderNow(id);
}

QCoro::Task<void> LiveTextBoxes::pickPlateColor(QWidget* context, QString id)
{
    auto alive = alive_;
    const LiveText* t = liveBoxesEditable(screen_, renderer_, id);
    if (!t || !pickColor)
        co_return;
    auto picking = pickColor(context, QColor::fromRgba(quint32(t->plateColor)));
    const std::optional<QColor> chosen = co_await picking;
    if (!*alive || !shown() || !chosen)
        co_return;
    // While the picker was open the box may have been deleted or the show gone on air, so the old
    // pointer is not used again.
    LiveText* again = liveBoxesEditable(screen_, renderer_, id);
    if (!again)
        co_return;
    again->plateEnabled = true;
    // Unlike a swatch, the picked colour brings its own alpha, which replaces the old one.
    again->plateColor = std::int64_t(chosen->rgba());
    refresh();
    renderNow(id);
}

// Called for each step of the slider: it updates the stored alpha and the view but starts no
// render, which waits for releasePlateAlpha().
void LiveTextBoxes::dragPlateAlpha(const QString& id, double alpha)
{
    LiveText* t = liveBoxesEditable(screen_, renderer_, id);
    if (!t)
        return;
    const auto a = std::uint32_t(tolerantClamp<long>(std::lround(alpha), 0, 255));
    // Replaces the top byte alone: alpha 128 on 0xFF112233 gives 0x80112233.
    t->plateColor = std::int64_t((a << 24) | (std::uint32_t(t->plateColor) & 0x00FFFFFFu));
    refresh();
}

void LiveTextBoxes::releasePlateAlpha(const QString& id)
{
    if (liveBoxesEditable(screen_, renderer_, id))
        renderNow(id);
}

// Choosing the present mode does nothing. Otherwise the panel's model is dropped, so the next
// request builds it anew from the text.
void LiveTextBoxes::setLineMode(const QString& id, bool multiline)
{
    LiveText* t = liveBoxesEditable(screen_, renderer_, id);
    if (!t || t->multiline == multiline)
        return;
    t->multiline = multiline;
    refresh();
    dropInput(id);
    renderNow(id);
}

// Gives null when no settings are open and also when their box is not on the stage scene, so a
// left-over id is harmless to look up.
LiveText* LiveTextBoxes::textSettingsFor() const
{
    return textSettingsId ? stageText(*textSettingsId) : nullptr;
}

void LiveTextBoxes::layoutCheckpoint()
{
    // A set callback takes over entirely; the save and push below are the fallback when there is
    // none.
    if (checkpoint) {
        checkpoint();
        return;
    }
    if (!screen_)
        return;
    screen_->saveScenes();
    liveBoxesFire(screen_->pushActiveScene());
}

// ---- View state ----

void LiveTextBoxes::toggleFullScreenTyping()
{
    // With the callback set, the screen's state owns the mode and the flag here only mirrors it
    // afterwards. Without one the flag is flipped locally.
    if (toggleTyping && screen_) {
        toggleTyping();
        fullScreenTyping = screen_->state().textPortrait;
        refresh();
        return;
    }
    fullScreenTyping = !fullScreenTyping;
    // Full-screen typing opens on fresh models, so the panel shows what the box holds now.
    if (fullScreenTyping)
        clearInputs();
    refresh();
}

// Both maps are emptied together, because a remembered size left behind would be compared with a
// model it does not belong to.
void LiveTextBoxes::clearInputs()
{
    inputs_.clear();
    modelSize_.clear();
}

void LiveTextBoxes::setTextListOpen(bool open)
{
    textListOpen = open;
    refresh();
}

// Newlines become spaces and a blank box gets its number, so place 2 reads "Box 3". The ellipsis
// comes on top of kLabelChars, making a cut label one character longer.
QString LiveTextBoxes::sideListLabel(const LiveText& text, int place)
{
    QString label = text.joined().replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (label.trimmed().isEmpty())
        label = QStringLiteral("Box %1").arg(place + 1);
    if (label.size() > kLabelChars)
        label = label.left(kLabelChars) + QStringLiteral("…");
    return label;
}

// Scales the top byte to whole percent: alpha 128 is 50.2 and reads "50%".
QString LiveTextBoxes::plateOpacityLabel(std::int64_t plateColor)
{
    const int alpha = int(std::uint32_t(plateColor) >> 24);
    return QStringLiteral("%1%").arg(std::lround(alpha * 100.0 / 255.0));
}

// A panel still holding the old model keeps it alive through the shared pointer, but edits to it
// no longer reach the text.
void LiveTextBoxes::dropInput(const QString& id)
{
    inputs_.erase(id);
    modelSize_.remove(id);
}

void LiveTextBoxes::renderNow(const QString& id)
{
    // A delay of 0 skips the pause used while typing, for edits that are complete in one step.
    if (renderer_)
        renderer_->scheduleLiveTextRender(id, 0);
}

// Repaints and tells listeners such as the move bar; it saves nothing and renders no text, so
// callers do that themselves.
void LiveTextBoxes::refresh()
{
    if (screen_)
        screen_->update();
    emit changed();
}

// Callers in a coroutine must test their own copy of the flag first, since calling this on a
// destroyed object would already be invalid.
bool LiveTextBoxes::shown() const
{
    return *alive_ && !screen_.isNull();
}

// Coroutines still waiting hold copies of this shared flag; clearing it makes them stop when they
// resume.
LiveTextBoxes::~LiveTextBoxes()
{
    *alive_ = false;
}
