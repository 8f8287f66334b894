/*
 * Ties the studio boxes of a live scene to the 3D studio library: it makes a new source, builds
 * the settings panel, opens the workspace and collects the shots that can be triggered. A box's
 * settings live in its vstudio JSON, whose "dir" names the studio folder, and the studio document
 * itself is loaded from the library when needed. Panel edits go through setInst(), which finds the
 * box again, changes its JSON and hands over to pcStudioChanged() to commit. Dialogs and engine
 * calls run through replaceable std::function members. Several operations are coroutines, so they
 * hold a QPointer to this part and test it before touching members after a wait.
 */
#include "app/screens/live_studio/sources/studio3d_sources.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/studio_picker.h"
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_text.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace studio3d_parts {

// Reads a string and gives the fallback when the map is not an object, the key is missing or the
// value is not a string. A stored empty string counts as a value and is returned as it is; the
// start motion "None" depends on that.
QString textOf(const Json& map, const char* key, const QString& fallback = {})
{
    if (!map.is_object())
        return fallback;
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// A slot, view or motion without a name is shown by its id.
QString nameOf(const Json& entry)
{
    const QString name = textOf(entry, "name");
    return name.isEmpty() ? textOf(entry, "id") : name;
}

// Returns a reference into `studio`, so the caller must keep the document alive while it walks the
// list. A missing or mistyped list yields the shared empty array, which is static because a local
// one would be gone by the time the caller iterates.
const Json& listOf(const Json& studio, const char* key)
{
    static const Json empty = Json::array();
    if (!studio.is_object())
        return empty;
    const auto it = studio.find(key);
    return it != studio.end() && it->is_array() ? *it : empty;
}

QString folderOf(const LiveSource& source)
{
    return textOf(source.vstudio, "dir");
}

// Null when the scene is unknown, the index is out of range, the box is empty or it holds another
// kind of source. The pointer leads into the scene's own window list, so look it up again after a
// wait or an edit instead of keeping it.
LiveSource* studioBox(LiveStudioState& s, const QString& sceneId, int window)
{
    LiveScene* scene = s.sceneById(sceneId);
    if (!scene || window < 0 || window >= static_cast<int>(scene->windows.size()))
        return nullptr;
    auto& box = scene->windows[static_cast<std::size_t>(window)];
    return box && box->type == LiveSourceType::studio ? &*box : nullptr;
}

// Plain text format matters here: studio names come from a document, and with Qt's automatic
// detection a name containing markup would be rendered instead of shown as written.
QLabel* studioLine(const QString& text, const ZqTextStyle& style, QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style.applyTo(l);
    l->setText(text);
    return l;
}

// Lays the buttons out two to a row and takes them over as children of the new box. Five buttons
// give rows of 2, 2 and 1.
QWidget* buttonFlow(const std::vector<QWidget*>& buttons, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QHBoxLayout* row = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i % 2 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(4);
            column->addLayout(row);
        }
        buttons[i]->setParent(box);
        row->addWidget(buttons[i], 1);
    }
    // An odd count leaves one button in the last row; the stretch takes the other half, so that
    // button does not grow to full width.
    if (row && buttons.size() % 2 == 1)
        row->addStretch(1);
    return box;
}

} // namespace studio3d_parts
} // namespace

namespace s3p = studio3d_parts;

// Fills the hooks with the real dialogs and service calls; pickStudio is left to install(). The
// screen is the QObject parent, so this part is destroyed along with it.
Studio3dSources::Studio3dSources(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveStudio3dSources"));
    pickModelFile = [](QWidget* at) -> QCoro::Task<std::optional<QString>> {
        const QString path = QFileDialog::getOpenFileName(at, tr("Choose a 3D studio model"), QString(),
                                                          tr("3D studio models (*.glb *.gltf)"));
        // Qt returns an empty path when the dialog is cancelled, which becomes "no file" for the
        // caller.
        co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    // The workspace speaks ordered_json while the box stores Json, so the settings are converted
    // on the way in and on the way back. No result passes through as nullopt, which leaves the
    // box's settings as they were.
    openWorkspace = [](QWidget* at, std::vector<StudioBoxChoice> choices, int outW, int outH, QString folder,
                       Json settings) -> QCoro::Task<std::optional<Json>> {
        auto opening = LiveStudioWorkspace::open(at, std::move(choices), outW, outH, std::move(folder),
                                                 nlohmann::ordered_json(settings));
        const std::optional<nlohmann::ordered_json> result = co_await opening;
        if (!result)
            co_return std::nullopt;
        co_return Json(*result);
    };
    goShot = [](int window, const QString& shot, bool preview) {
        runLogged(LiveStudioService::goShot(window, shot, preview), "studio3d");
    };
    playMotion = [](int window, const QString& motion, bool preview) {
        runLogged(LiveStudioService::playMotion(window, motion, preview), "studio3d");
    };
}

Studio3dSources* Studio3dSources::attach(LiveStudio* screen)
{
    return screen_part::attach<Studio3dSources>(screen);
}

// The lookup name must stay equal to the object name set in the constructor.
Studio3dSources* Studio3dSources::of(const LiveStudio* screen)
{
    return screen_part::find<Studio3dSources>(screen, QStringLiteral("liveStudio3dSources"));
}

// Joins this part to its neighbours: the studio picker gets a way to import a model, and the
// source picker gets a way to make a studio source. The hooks hold a QPointer and answer "none"
// once this part is gone. A SourcePicker not found at this moment gets no hook, so it has to exist
// before this runs.
void Studio3dSources::install()
{
    QPointer<Studio3dSources> self(this);
    pickStudio = [self](QWidget* at) -> QCoro::Task<std::optional<QString>> {
        // Kept as a local of the coroutine, so the import callback lives until the picker has
        // answered.
        std::function<QCoro::Task<std::optional<QString>>()> importing = [self]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            auto running = self->pcImportStudio();
            co_return co_await running;
        };
        auto picking = StudioPicker::open(at, importing);
        co_return co_await picking;
    };
    if (SourcePicker* picker = SourcePicker::of(screen_))
        picker->asks.studioSource = [self]() -> QCoro::Task<std::optional<LiveSource>> {
            if (!self)
                co_return std::nullopt;
            auto making = self->pcNewStudioSource();
            co_return co_await making;
        };
}

// Cuts the folder part first, so that a dot in a folder name is not taken for the file's
// extension. Both separators count: "C:\models\News.room.glb" becomes "News.room.glb" and then
// "News.room". Without a separator the index is -1 and the whole path is the name.
QString Studio3dSources::studioNameOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    // The name becomes a folder of the library: one plain component, never empty.
    return LiveStudioService::_safeName(name.trimmed());
}

// Waits for a folder from pickStudio(), then loads that studio to copy its name into a fresh
// source. Cancelling ends quietly with nullopt; a studio that does not load also shows a toast.
QCoro::Task<std::optional<LiveSource>> Studio3dSources::pcNewStudioSource()
{
    QPointer<Studio3dSources> self(this);
    auto picking = pickStudio(screen_);
    const std::optional<QString> folder = co_await picking;
    // This part may have been destroyed while the picker was open, so `self` is tested before
    // screen_ is used again.
    if (!self || !folder)
        co_return std::nullopt;
    const std::optional<Json> studio = LiveStudioService::load(*folder);
    if (!studio) {
        screen_->toast(tr("This studio could not be opened."));
        co_return std::nullopt;
    }
    LiveSource source(LiveSourceType::studio);
    source.audioOn = false;
    source.monitorOn = false;
    // The box starts with no slot filled, so each slot dropdown shows "None", and with quality 1,
    // the "Medium" chip. Start view and motion are left out on purpose of the fallback: the panel
    // then shows the studio's own defaults until the user chooses.
    source.vstudio = Json{{"dir", folder->toStdString()},
                          {"name", s3p::textOf(*studio, "name").toStdString()},
                          {"slots", Json::object()},
                          {"quality", 1}};
    co_return source;
}

// Asks for a model file, imports it under a name made by studioNameOf() and returns the new
// studio's folder. It is also what the studio picker runs through the callback given in install().
QCoro::Task<std::optional<QString>> Studio3dSources::pcImportStudio()
{
    QPointer<Studio3dSources> self(this);
    auto picking = pickModelFile(screen_);
    const std::optional<QString> path = co_await picking;
    if (!self || !path)
        co_return std::nullopt;
    // The message is shared between this coroutine and the callback handed to the service, so the
    // string stays valid for whichever of them lasts longer.
    auto reported = std::make_shared<QString>();
    auto importing = LiveStudioService::importModel(*path, studioNameOf(*path),
                                                    [reported](const QString& message) { *reported = message; });
    const std::optional<QString> folder = co_await importing;
    // A finished import is returned even if this part has gone meanwhile, since the folder needs
    // no member; the toast below does, and is guarded.
    if (folder)
        co_return folder;
    if (self)
        screen_->toast(reported->isEmpty() ? tr("This file could not be opened as a 3D studio.") : *reported);
    co_return std::nullopt;
}

// True in studio mode while the edited scene is not the program. The view and motion buttons pass
// this on as `preview`.
bool Studio3dSources::pcStudioOnPreview() const
{
    const LiveStudioState& s = screen_->state();
    return s.desk.studioMode && !s.editingProgram();
}

// Commits a change to a studio box. In studio mode the change goes through the layout's own change
// handling and the program is not pushed here; otherwise the scenes are saved and the active scene
// is pushed at once.
void Studio3dSources::pcStudioChanged()
{
    LiveStudioState& s = screen_->state();
    // Forgets what was last sent to the Preview before layoutChanged() runs, so the new settings
    // are not measured against the old record.
    s.desk.previewSentScene.clear();
    if (s.desk.studioMode) {
        screen_->pcLayout().layoutChanged();
    } else {
        screen_->saveScenes();
        runLogged(screen_->pushActiveScene(), "studio3d");
    }
    screen_->pcLayout().rebuild();
}

// The box is found anew by scene id and index because the panel's callbacks run long after the
// panel was built. If the scene is gone or the box no longer holds a studio, the change is dropped
// and nothing is committed.
void Studio3dSources::setInst(const QString& sceneId, int window, const std::function<void(Json&)>& change)
{
    LiveSource* box = s3p::studioBox(screen_->state(), sceneId, window);
    if (!box)
        return;
    // The callbacks call value() on these settings, which throws in nlohmann::json when the value
    // is not an object, so anything else is replaced by an empty object first.
    if (!box->vstudio.is_object())
        box->vstudio = Json::object();
    change(box->vstudio);
    screen_->pcLayout().rebuild();
    pcStudioChanged();
}

QWidget* Studio3dSources::pcStudioDropdown(const QString& label, const QVariant& current, const Choices& choices,
                                           std::function<void(const QVariant&)> onChange, QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(parent);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("studioDropdown"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* name = new QLabel(row);
    name->setTextFormat(Qt::PlainText);
    name->setFixedWidth(110);
    // The style goes on before the text is shortened, because the elision measures with the
    // label's current font. The tooltip keeps the full label.
    ZqText::label(c).applyTo(name);
    name->setText(name->fontMetrics().elidedText(label, Qt::ElideRight, 110));
    name->setToolTip(label);
    line->addWidget(name);
    auto* box = new QComboBox(row);
    box->setObjectName(QStringLiteral("studioDropdownBox"));
    // Long box labels must not widen the panel.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Stays -1 when no choice equals `current`, which leaves the dropdown blank. That happens, for
    // example, when a slot still points at a box that has since been emptied.
    int selected = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        box->addItem(choices[i].second, choices[i].first);
        if (choices[i].first == current)
            selected = static_cast<int>(i);
    }
    box->setCurrentIndex(selected);
    // `activated` fires on a user's choice, also when the same entry is picked again, and not on
    // setCurrentIndex(). Choosing the same start view to restart it needs exactly that;
    // currentIndexChanged would stay silent.
    QObject::connect(box, &QComboBox::activated, box, [box, onChange](int index) {
        if (onChange && index >= 0)
            onChange(box->itemData(index));
    });
    line->addWidget(box, 1);
    return row;
}

// Returns nothing without an edited scene, the head section alone when the studio cannot be
// loaded, and otherwise head, slots, camera and views in that order. The studio is loaded afresh
// for each build, so edits to its document show up the next time the panel is made.
QList<QWidget*> Studio3dSources::pcStudioSettingsBody(int window, const LiveSource& source, QWidget* parent)
{
    QList<QWidget*> out;
    const LiveStudioState& s = screen_->state();
    const LiveScene* scene = s.editScene();
    if (!scene)
        return out;
    const ZqColors& c = DeskKit::colors(parent);
    // Copied, not referenced: the callbacks below outlive this call and identify the scene by its
    // id.
    const QString sceneId = scene->id;
    const QString folder = s3p::folderOf(source);
    const std::optional<Json> studio = LiveStudioService::load(folder);
    auto* head = new ZqSection(tr("3D studio"), parent);
    head->setObjectName(QStringLiteral("studioHead"));
    out << head;
    if (!studio) {
        head->addChild(s3p::studioLine(tr("This studio is missing from My Studios."),
                                       ZqText::body(c).colored(ZqText::color(c.red)), head, "studioMissing"));
        return out;
    }
    QPointer<Studio3dSources> self(this);
    // Wraps the member of the same name with the scene and box fixed, and does nothing once this
    // part is gone.
    auto setInst = [self, sceneId, window](std::function<void(Json&)> change) {
        if (self)
            self->setInst(sceneId, window, change);
    };

    QFont semi = ZqText::title(c).font;
    auto* title = s3p::studioLine(s3p::textOf(*studio, "name"), ZqText::title(c), head, "studioName");
    semi.setWeight(QFont::DemiBold);
    title->setFont(semi);
    head->addChild(title);
    auto* edit = new ZqButton(tr("Edit studio"), head);
    edit->setObjectName(QStringLiteral("studioEdit"));
    edit->setIcon(ZqIcon::Glyph::place);
    edit->setSmall(true);
    QObject::connect(edit, &QAbstractButton::clicked, edit, [self, window] {
        if (self)
            runLogged(self->pcOpenStudioWorkspace(window), "studio3d");
    });
    head->addChild(edit);

    // Slots: any other filled box that is not itself a studio.
    auto* slotsSection = new ZqSection(tr("Slots"), parent);
    slotsSection->setObjectName(QStringLiteral("studioSlots"));
    Choices boxes{{QVariant(-1), tr("None")}};
    for (std::size_t i = 0; i < scene->windows.size(); ++i) {
        const auto& other = scene->windows[i];
        if (static_cast<int>(i) == window || !other || other->type == LiveSourceType::studio)
            continue;
        // The value is the zero-based window index, the label counts from one: window 2 appears as
        // "Box 3" and is stored as 2. The value -1 is kept for "None".
        boxes.emplace_back(QVariant(static_cast<int>(i)),
                           tr("Box ") + QString::number(i + 1) + QStringLiteral(" · ") + BoxSources::srcLabel(*other));
    }
    const Json slotMap = source.vstudio.value("slots", Json::object());
    for (const Json& slot : s3p::listOf(*studio, "slots")) {
        const std::string id = s3p::textOf(slot, "id").toStdString();
        int current = -1;
        // contains() has to come before the index operator, because on a const JSON object reading
        // a missing key is undefined behaviour.
        if (slotMap.is_object() && slotMap.contains(id) && slotMap[id].is_number())
            current = slotMap[id].get<int>();
        slotsSection->addChild(pcStudioDropdown(s3p::nameOf(slot), QVariant(current), boxes,
                                                [setInst, id](const QVariant& value) {
                                                    // Works on a copy of the slot map and writes it back
                                                    // whole, so a missing or mistyped map is replaced by
                                                    // a proper one. "None" removes the slot's key
                                                    // instead of storing -1, and a slot without a key
                                                    // reads back as "None".
                                                    setInst([id, value](Json& inst) {
                                                        Json map = inst.value("slots", Json::object());
                                                        if (!map.is_object())
                                                            map = Json::object();
                                                        if (value.toInt() < 0)
                                                            map.erase(id);
                                                        else
                                                            map[id] = value.toInt();
                                                        inst["slots"] = map;
                                                    });
                                                },
                                                slotsSection));
    }
    out << slotsSection;

    auto* camera = new ZqSection(tr("Camera"), parent);
    camera->setObjectName(QStringLiteral("studioCamera"));
    Choices views;
    for (const Json& view : s3p::listOf(*studio, "shots"))
        views.emplace_back(QVariant(s3p::textOf(view, "id")), s3p::nameOf(view));
    // The empty id stands for "no motion" and must stay first: the motion buttons further down
    // skip index 0.
    Choices motions{{QVariant(QString()), tr("None")}};
    for (const Json& motion : s3p::listOf(*studio, "motions"))
        motions.emplace_back(QVariant(s3p::textOf(motion, "id")), s3p::nameOf(motion));
    // The box's own choice comes first, then the studio's default, then "wide". For the motion,
    // choosing "None" stores an empty string, which still counts as the box's choice and so
    // overrides a default motion of the studio.
    const QString startShot = s3p::textOf(source.vstudio, "startShot", s3p::textOf(*studio, "startShot", QStringLiteral("wide")));
    const QString startMotion = s3p::textOf(source.vstudio, "startMotion", s3p::textOf(*studio, "startMotion"));
    // Choosing a start, even the same one again, raises "restart" so the engine starts over.
    auto restartWith = [setInst](const char* key) {
        return [setInst, key](const QVariant& value) {
            setInst([key, value](Json& inst) {
                inst[key] = value.toString().toStdString();
                // A missing or non-numeric counter counts as 0, so the first choice gives 1 and a
                // stored 3 becomes 4. The settings therefore differ after each choice even when
                // the chosen id is the same.
                const Json restart = inst.value("restart", Json(0));
                inst["restart"] = (restart.is_number() ? restart.get<int>() : 0) + 1;
            });
        };
    };
    camera->addChild(pcStudioDropdown(tr("Start view"), QVariant(startShot), views, restartWith("startShot"), camera));
    camera->addChild(pcStudioDropdown(tr("Start motion"), QVariant(startMotion), motions, restartWith("startMotion"), camera));
    const Json qualityValue = source.vstudio.value("quality", Json(1));
    const int quality = qualityValue.is_number() ? qualityValue.get<int>() : 1;
    auto* chips = new ZqChips({{QVariant(0), tr("Low")}, {QVariant(1), tr("Medium")}, {QVariant(2), tr("High")}}, camera);
    chips->setObjectName(QStringLiteral("studioQuality"));
    // Compares with the quality read when the panel was built, so this test keeps its old answer
    // until the panel is built again.
    chips->setIsOn([quality](const QVariant& v) { return v.toInt() == quality; });
    QObject::connect(chips, &ZqChips::tapped, chips, [setInst](const QVariant& v) {
        setInst([v](Json& inst) { inst["quality"] = v.toInt(); });
    });
    camera->addChild(chips);
    out << camera;

    auto* viewsSection = new ZqSection(tr("Views"), parent);
    viewsSection->setObjectName(QStringLiteral("studioViews"));
    // Settled once for the whole section: the buttons keep driving the engine that was right when
    // the panel was built.
    const bool preview = pcStudioOnPreview();
    std::vector<QWidget*> viewButtons;
    for (const auto& [id, name] : views) {
        auto* b = new ZqButton(name, viewsSection);
        b->setObjectName(QStringLiteral("studioGoView"));
        b->setIcon(ZqIcon::Glyph::camera);
        b->setSmall(true);
        // A copy for the handler, since `views` is a local that ends with this call.
        const QString shot = id.toString();
        QObject::connect(b, &QAbstractButton::clicked, b, [self, window, shot, preview] {
            if (self && self->goShot)
                self->goShot(window, shot, preview);
        });
        viewButtons.push_back(b);
    }
    viewsSection->addChild(s3p::buttonFlow(viewButtons, viewsSection));
    std::vector<QWidget*> motionButtons;
    // Starts at 1 to leave out the "None" entry, which has nothing to play.
    for (std::size_t i = 1; i < motions.size(); ++i) {
        auto* b = new ZqButton(motions[i].second, viewsSection);
        b->setObjectName(QStringLiteral("studioPlayMotion"));
        b->setIcon(ZqIcon::Glyph::play);
        b->setSmall(true);
        const QString motion = motions[i].first.toString();
        QObject::connect(b, &QAbstractButton::clicked, b, [self, window, motion, preview] {
            if (self && self->playMotion)
                self->playMotion(window, motion, preview);
        });
        motionButtons.push_back(b);
    }
    if (!motionButtons.empty())
        viewsSection->addChild(s3p::buttonFlow(motionButtons, viewsSection));
    out << viewsSection;
    return out;
}

// Gathers the other boxes as choices, opens the workspace and waits, then writes the result back
// and sends the scene out again. It ends early when there is no edited scene, when the box is not
// a studio, or, with a toast, when the studio does not load.
QCoro::Task<void> Studio3dSources::pcOpenStudioWorkspace(int window)
{
    QPointer<Studio3dSources> self(this);
    LiveStudioState& s = screen_->state();
    const LiveScene* scene = s.editScene();
    if (!scene)
        co_return;
    const QString sceneId = scene->id;
    const LiveSource* box = s3p::studioBox(s, sceneId, window);
    if (!box)
        co_return;
    const QString folder = s3p::folderOf(*box);
    if (!LiveStudioService::load(folder)) {
        screen_->toast(tr("This studio is missing from My Studios."));
        co_return;
    }
    const Json payload = scene->toNativePayload(s.portrait(), std::nullopt, &LiveStudioService::link());
    // Payload entries carry their own window number in "win", so they are keyed by it and not by
    // their place in the list. Entries without an integer "win" are ignored.
    std::map<int, Json> windows;
    for (const Json& w : payload.value("windows", Json::array()))
        if (w.is_object() && w.contains("win") && w["win"].is_number_integer())
            windows[w["win"].get<int>()] = w;
    std::vector<StudioBoxChoice> choices;
    for (std::size_t i = 0; i < scene->windows.size(); ++i) {
        const auto& other = scene->windows[i];
        const auto found = windows.find(static_cast<int>(i));
        // Leaves out the studio box itself, empty boxes, other studios and boxes the payload has
        // no entry for, since a choice must carry its window's payload.
        if (static_cast<int>(i) == window || !other || other->type == LiveSourceType::studio || found == windows.end())
            continue;
        StudioBoxChoice choice;
        choice.win = static_cast<int>(i);
        choice.label = tr("Box ") + QString::number(i + 1) + QStringLiteral(" · ") + BoxSources::srcLabel(*other);
        choice.window = nlohmann::ordered_json(found->second);
        choices.push_back(std::move(choice));
    }
    // Raised before the wait and lowered after it, so other code can tell that the workspace is
    // open in between.
    s.desk.studioWorkspaceOpen = true;
    auto opening = openWorkspace(screen_, std::move(choices), s.outW(), s.outH(), folder, box->vstudio);
    const std::optional<Json> result = co_await opening;
    if (!self)
        co_return;
    LiveStudioState& now = screen_->state();
    now.desk.studioWorkspaceOpen = false;
    // The scene may have changed during the wait, so the earlier `scene` and `box` pointers are
    // not used again. The result is dropped if the box no longer holds a studio, and a workspace
    // closed without a result leaves the settings alone. The resend below happens in either case.
    if (LiveSource* kept = s3p::studioBox(now, sceneId, window); kept && result)
        kept->vstudio = *result;
    // Clears the records of what the Preview was sent, from scene to frame, before
    // pcStudioChanged() and syncStudioPreview() run, so neither meets a stale one.
    now.desk.previewSentScene.clear();
    now.desk.previewSentStickers.clear();
    now.desk.previewSentBackground.clear();
    now.desk.previewSentFrame.clear();
    now.desk.previewSentFrameRect.clear();
    pcStudioChanged();
    // Needed in studio mode alone: outside it pcStudioChanged() has already pushed the active
    // scene, and a second push would repeat it.
    if (StudioDesk* desk = screen_->deskFrame())
        desk->syncStudioPreview();
    // The workspace saves its look into the studio's own file, so the box's settings may
    // come back unchanged and no scene edit is seen: a studio on the program scene is
    // sent again here, or Program (and a stage that shows Program) keeps the old look.
    if (const LiveScene* program = now.activeScene(); now.desk.studioMode && program && program->id == sceneId)
        runLogged(screen_->pushActiveScene(), "studio3d");
}

// Remembers per folder which view thumbnails exist, so redrawing the shot rows does not ask the
// disk about each image again. A changed modification time of studio.json empties the folder's
// answers, "not there" included, so an image added later is found once the document has been
// written again.
std::optional<QString> Studio3dSources::viewThumb(const QString& folder, const QString& viewId) const
{
    const QString path = LiveStudioService::viewThumbPath(folder, viewId);
    if (path.isEmpty())
        return std::nullopt;
    const QDateTime stamp = QFileInfo(folder + QStringLiteral("/studio.json")).lastModified();
    ThumbCache& cache = thumbs_[folder];
    if (cache.stamp != stamp) {
        cache.stamp = stamp;
        cache.exists.clear();
    }
    auto it = cache.exists.find(viewId);
    if (it == cache.exists.end())
        it = cache.exists.emplace(viewId, QFileInfo::exists(path)).first;
    return it->second ? std::optional<QString>(path) : std::nullopt;
}

// Views come first, then motions, each in document order. Motions carry no thumbnail and are
// flagged, which pickShot()'s caller needs to tell the two kinds apart.
std::vector<StudioShotItem> Studio3dSources::itemsOf(const QString& folder, const Json& studio) const
{
    std::vector<StudioShotItem> items;
    for (const Json& view : s3p::listOf(studio, "shots")) {
        const QString id = s3p::textOf(view, "id");
        items.push_back({id, s3p::nameOf(view), viewThumb(folder, id), false});
    }
    for (const Json& motion : s3p::listOf(studio, "motions"))
        items.push_back({s3p::textOf(motion, "id"), s3p::nameOf(motion), std::nullopt, true});
    return items;
}

// Program rows come first and the stage's after them. With scene 0 active and scene 2 on the stage
// in studio mode, scene 0 gives rows with preview false and scene 2 rows with preview true; if the
// stage is also scene 0, its rows appear once, as program. Boxes whose studio does not load or has
// neither views nor motions give no row.
std::vector<Studio3dSources::ShotRow> Studio3dSources::shotRows() const
{
    std::vector<ShotRow> rows;
    const LiveStudioState& s = screen_->state();
    const auto& scenes = s.scenes().scenes;
    // An index outside the scene list adds nothing, so a missing active or stage scene needs no
    // check at the calls below.
    auto add = [&](int index, bool preview) {
        if (index < 0 || index >= static_cast<int>(scenes.size()))
            return;
        const auto& windows = scenes[static_cast<std::size_t>(index)].windows;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!windows[i] || windows[i]->type != LiveSourceType::studio)
                continue;
            const QString folder = s3p::folderOf(*windows[i]);
            const std::optional<Json> studio = LiveStudioService::load(folder);
            if (!studio)
                continue;
            std::vector<StudioShotItem> items = itemsOf(folder, *studio);
            if (!items.empty())
                rows.push_back({static_cast<int>(i), preview, std::move(items)});
        }
    };
    add(s.scenes().active, false);
    if (s.desk.studioMode && s.stageIdx() != s.scenes().active)
        add(s.stageIdx(), true);
    return rows;
}

// Routes a chip to the hook for its kind, with the row supplying the box and the engine. An unset
// hook makes the tap do nothing.
void Studio3dSources::pickShot(const ShotRow& row, const QString& id, bool isMotion)
{
    if (isMotion) {
        if (playMotion)
            playMotion(row.window, id, row.preview);
    } else if (goShot) {
        goShot(row.window, id, row.preview);
    }
}
