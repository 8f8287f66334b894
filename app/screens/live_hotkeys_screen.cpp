/*
 * Lists a field for each action and each scene, with a master switch above them. A field's
 * callbacks write straight into the caller's config or scene and then call changed, which runs
 * refresh to bring the widgets in line with the data and then tells the caller. Each field also
 * gets a check that asks liveHotkeyConflict who else holds a key. The screen keeps a reference to
 * the config and bare pointers to the scenes, so both must outlive it.
 */
#include "app/screens/live_hotkeys_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/live_palette.h"
#include "app/models/live/live_scene.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_hotkey_field.h"
#include "app/widgets/navigator.h"

namespace {

QLabel* hotkeysText(const QString& text, quint32 color, int px, bool bold = false)
{
    auto* label = new QLabel(text);
    // A scene name with angle brackets is shown as typed instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3")
                             .arg(LiveDeviceForm::css(color))
                             .arg(px)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

QWidget* hotkeysCard(QLayout* content, const LivePalette& pal)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("hotkeysCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the frame on the card itself; a bare rule would also reach the labels
    // and fields inside it.
    card->setStyleSheet(QStringLiteral("#hotkeysCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(LiveDeviceForm::css(pal.panel), LiveDeviceForm::css(pal.line)));
    content->setContentsMargins(16, 10, 12, 10);
    // The card takes over the layout, and the widgets already placed in it become the card's
    // children. That is why callers can fill a layout without a parent first.
    card->setLayout(content);
    return card;
}

// A row: the label cut with an ellipsis, then the field.
QWidget* hotkeysRow(const QString& label, QWidget* field, const LivePalette& pal)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* name = hotkeysText(QString(), pal.text, 13);
    // Ignored drops the label's own width hint, so a long name cannot push the row wider; the
    // stretch below gives it what the field leaves.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The cut is made once, at 360 px, and does not follow later resizing. The tooltip carries the
    // whole name.
    name->setText(name->fontMetrics().elidedText(label, Qt::ElideRight, 360));
    name->setToolTip(label);
    line->addWidget(name, 1);
    line->addWidget(field);
    return row;
}

} // namespace

// With the default exceptions nobody is left out: an action never equals an empty optional, and
// null scenes are skipped anyway. config.enabled is not consulted, so keys count as taken even
// while the master switch is off. The first holder found ends the search.
std::optional<QString> liveHotkeyConflict(const LiveHotkeysConfig& config, const std::vector<LiveScene*>& scenes,
                                          const LiveHotkey& key, const LiveScene* exceptScene,
                                          std::optional<LiveHotkeyAction> exceptAction)
{
    for (const auto& [action, held] : config.keys)
        if (action != exceptAction && held == key)
            return QStringLiteral("\"") + liveHotkeyAction::label(action) + QStringLiteral("\"");
    for (const LiveScene* scene : scenes)
        if (scene && scene != exceptScene && scene->hotkey && *scene->hotkey == key)
            return QStringLiteral("scene \"") + scene->name + QStringLiteral("\"");
    return std::nullopt;
}

LiveHotkeysScreen::LiveHotkeysScreen(LiveHotkeysConfig& config, std::vector<LiveScene*> scenes,
                                     std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent)
    , config_(config)
    , scenes_(std::move(scenes))
    , onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("liveHotkeysScreen"));
    const LivePalette& pal = LivePalette::of(this);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor::fromRgba(pal.bg));
    setPalette(bg);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QPushButton(QStringLiteral("\u2190"));
    back->setObjectName(QStringLiteral("liveHotkeysBack"));
    back->setFlat(true);
    back->setToolTip(tr("Back"));
    // The page keeps the studio's look: the app's own button colours (its dark ones while
    // the studio stays light) would leave the arrow pale on the page.
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                       "font-size: 18px; padding: 4px 8px; }")
                            .arg(LiveDeviceForm::css(pal.text)));
    connect(back, &QPushButton::clicked, this, [this] {
        // Nothing is saved on the way out, because each edit was applied when it was made.
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this);
    });
    auto* title = hotkeysText(tr("Hotkeys"), pal.text, 16, true);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    // An empty space as wide as the back button balances the bar, so the centred title sits in the
    // middle of the page and not of the remaining width.
    bar->addSpacing(back->sizeHint().width());
    outer->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* centre = new QHBoxLayout(list);
    auto* columnHolder = new QWidget;
    columnHolder->setMaximumWidth(640);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(8);
    centre->addWidget(columnHolder);

    auto* masterLine = new QHBoxLayout;
    masterLine->addWidget(hotkeysText(QStringLiteral("\u2328"), config_.enabled ? pal.accent : pal.textMuted, 18));
    masterLine->addWidget(hotkeysText(tr("Hotkeys"), pal.text, 15, true), 1);
    master_ = new ZqSwitch(config_.enabled);
    connect(master_, &ZqSwitch::toggled, this, [this](bool on) {
        // Only the flag changes. The keys of actions and scenes stay stored while hotkeys are off.
        config_.enabled = on;
        changed();
    });
    masterLine->addWidget(master_);
    column->addWidget(hotkeysCard(masterLine, pal));

    auto heading = [&pal](const QString& text) {
        auto* label = hotkeysText(text.toUpper(), pal.textMuted, 11, true);
        // Appending works because the style made by hotkeysText ends with a semicolon; setting a
        // new string alone would lose colour, size and weight.
        label->setStyleSheet(label->styleSheet() + QStringLiteral(" letter-spacing: 1.5px; padding: 10px 4px 0 4px;"));
        return label;
    };
    column->addWidget(heading(tr("Actions")));
    auto* actions = new QVBoxLayout;
    for (LiveHotkeyAction action : liveHotkeyAction::kAll) {
        auto found = config_.keys.find(action);
        // The field takes the current key, a callback for a new or cleared key, and the conflict
        // check.
        auto* field = new LiveHotkeyField(
            found != config_.keys.end() ? std::optional<LiveHotkey>(found->second) : std::nullopt,
            [this, action](std::optional<LiveHotkey> key) {
                // An action without a key has no entry in the map at all, so clearing erases it.
                // refresh reads a missing entry back as an empty field.
                if (key)
                    config_.keys.insert_or_assign(action, *key);
                else
                    config_.keys.erase(action);
                changed();
            },
            [this, action](const LiveHotkey& key) {
                // The action itself is excepted, so entering the key it already has is not
                // reported as a conflict with itself.
                return liveHotkeyConflict(config_, scenes_, key, nullptr, action);
            });
        actionFields_.emplace_back(action, field);
        actions->addWidget(hotkeysRow(liveHotkeyAction::label(action), field, pal));
    }
    column->addWidget(hotkeysCard(actions, pal));

    column->addWidget(heading(tr("Scenes")));
    auto* sceneRows = new QVBoxLayout;
    if (scenes_.empty())
        sceneRows->addWidget(hotkeysText(tr("No scenes yet."), pal.textSoft, 13));
    // The scenes must not be null here, as their key and name are read directly. Here the key
    // lives in the scene itself, as an optional, so clearing stores an empty one.
    for (LiveScene* scene : scenes_) {
        auto* field = new LiveHotkeyField(
            scene->hotkey,
            [this, scene](std::optional<LiveHotkey> key) {
                scene->hotkey = key;
                changed();
            },
            [this, scene](const LiveHotkey& key) { return liveHotkeyConflict(config_, scenes_, key, scene); });
        // Kept with its scene so that refresh and sceneField can find the field again.
        sceneFields_.emplace_back(scene, field);
        sceneRows->addWidget(hotkeysRow(scene->name, field, pal));
    }
    column->addWidget(hotkeysCard(sceneRows, pal));
    column->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
}

// Null when the action has no field.
LiveHotkeyField* LiveHotkeysScreen::actionField(LiveHotkeyAction action) const
{
    for (const auto& [a, f] : actionFields_)
        if (a == action)
            return f;
    return nullptr;
}

// Scenes are compared by address, not by name, so two scenes of the same name keep separate
// fields. Null for a scene that was not in the list given to the constructor.
LiveHotkeyField* LiveHotkeysScreen::sceneField(const LiveScene* scene) const
{
    for (const auto& [s, f] : sceneFields_)
        if (s == scene)
            return f;
    return nullptr;
}

// Copies from the data to the widgets, never back. All fields are set, not just the edited one,
// which also makes an edited field show what was really stored.
void LiveHotkeysScreen::refresh()
{
    master_->setValue(config_.enabled);
    for (const auto& [action, field] : actionFields_) {
        auto found = config_.keys.find(action);
        field->setHotkey(found != config_.keys.end() ? std::optional<LiveHotkey>(found->second) : std::nullopt);
    }
    for (const auto& [scene, field] : sceneFields_)
        field->setHotkey(scene->hotkey);
}

// Runs after the data has been written. The widgets are brought in line first, so the caller's
// callback finds data and screen in agreement; an empty callback is allowed.
void LiveHotkeysScreen::changed()
{
    refresh();
    if (onChanged_)
        onChanged_();
}
