/*
 * Builds the settings panel of the live studio as a stack of sections for output mode, video,
 * destination and computer tools, each drawn from the current state of LiveOutput, its
 * StreamTargets and the studio screen. Controls write to those objects and keep no settings of
 * their own. A change comes back through the changed signal, and one deferred rebuild replaces the
 * sections. The Facebook card is carried over from one body to the next while it is still wanted.
 * The stream key sheet runs as a coroutine beside this cycle and announces a change once it
 * closes.
 */
#include "app/screens/live_studio/output/output_settings_panel.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/secret_field.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorotask.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The handler is connected with the control itself as context, so it goes when the control is
// deleted. A null parent is fine for controls handed to labeled(), which parents them.
ZqSegmented* segmented(const char* name, const ZqChoiceItems& items, const QVariant& value,
                       std::function<void(const QVariant&)> chosen, QWidget* parent)
{
    auto* control = new ZqSegmented(items, value, parent);
    control->setObjectName(QString::fromLatin1(name));
    QObject::connect(control, &ZqSegmented::tapped, control, [chosen = std::move(chosen)](const QVariant& v) { chosen(v); });
    return control;
}

// An empty tap gives a tile that is shown but not tappable.
ZqTile* actionTile(const char* name, const QString& title, const QString& subtitle, ZqIcon icon,
                   std::function<void()> tap, QWidget* parent)
{
    auto* tile = new ZqTile(title, parent);
    tile->setObjectName(QString::fromLatin1(name));
    tile->setSubtitle(subtitle);
    tile->setIcon(icon);
    tile->setTappable(bool(tap));
    QObject::connect(tile, &ZqTile::clicked, tile, [tap = std::move(tap)] {
        // Calling an empty std::function throws, so the click is checked here as well as through
        // setTappable.
        if (tap)
            tap();
    });
    return tile;
}

} // namespace

// The panel keeps a reference to the output, and its handlers keep raw pointers to it, so the
// LiveOutput must outlive the panel.
OutputSettingsPanel::OutputSettingsPanel(LiveOutput& output, QWidget* parent) : QWidget(parent), output_(output)
{
    setObjectName(QStringLiteral("outputSettingsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Several changes in one turn of the event loop lead to a single rebuild: the first sets
    // pending_ and starts the timer, and the next ones return early. The delay also lets the
    // control that caused the change finish its own signal before it is replaced.
    connect(&output, &LiveOutput::changed, this, [this] {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before rebuilding, so that a change announced during the rebuild schedules
            // another pass and is not lost.
            pending_ = false;
            rebuild();
        });
    });
    // Studio changes are passed on as output changes, so they take the same deferred path as the
    // rest and reach other listeners of the output too. The screen is looked up here once; without
    // one, nothing is forwarded.
    if (LiveStudio* screen = output.screen())
        connect(screen, &LiveStudio::studioChanged, this, [this] { emit output_.changed(); });
    rebuild();
}

// Replaces the whole body. The Facebook card must be moved out first, because it is a child of the
// old body and would be deleted with it.
void OutputSettingsPanel::rebuild()
{
    if (fbCard_)
        fbCard_->setParent(this);
    if (body_) {
        // Hidden before it loses its parent, since a widget without a parent is a window of its
        // own. deleteLater keeps the old controls alive until control is back in the event loop,
        // so a handler of theirs still running can finish.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new ZqPanelBody(this);
    body_->addChild(outputSection());
    body_->addChild(videoSection());
    // This call may take the card back, which gives it a new parent. The test at the end relies on
    // that: a card whose parent is still the panel was not taken and is deleted.
    body_->addChild(destinationSection());
    body_->addChild(pcSection());
    layout()->addWidget(body_);
    // A card the new body did not take back belongs to a platform no longer chosen.
    if (fbCard_ && fbCard_->parentWidget() == this)
        delete fbCard_.data();
}

// Disables and dims the control while on air and returns the same pointer, so it can wrap an
// argument of addChild. It never undoes the lock. New controls don't need that, but a control kept
// across rebuilds has to be reset before it comes here.
QWidget* OutputSettingsPanel::locked(QWidget* control) const
{
    const bool onAir = output_.screen() && output_.screen()->state().onAir;
    if (onAir) {
        control->setEnabled(false);
        auto* dim = new QGraphicsOpacityEffect(control);
        dim->setOpacity(kLockedOpacity);
        control->setGraphicsEffect(dim);
    }
    return control;
}

// Puts a small caption above the control and takes it over as a child of the new box. The colour
// is read from the panel because the box has no parent yet, and it is fixed in the style sheet
// until the next rebuild.
QWidget* OutputSettingsPanel::labeled(const QString& label, QWidget* control) const
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new QLabel(label, box);
    title->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
    column->addWidget(title);
    control->setParent(box);
    column->addWidget(control);
    return box;
}

QWidget* OutputSettingsPanel::outputSection()
{
    auto* section = new ZqSection(QStringLiteral("Output"));
    // Without a screen the mode shows as Stream.
    const bool record = output_.screen() && output_.screen()->state().recordMode;
    LiveOutput* output = &output_;
    section->addChild(locked(segmented("outputMode", {{false, QStringLiteral("Stream")}, {true, QStringLiteral("Record")}},
                                       record, [output](const QVariant& v) { output->setRecordMode(v.toBool()); },
                                       section)));
    return section;
}

// Without a screen the section falls back to 16:9 and 720p.
QWidget* OutputSettingsPanel::videoSection()
{
    auto* section = new ZqSection(QStringLiteral("Video"));
    LiveStudio* screen = output_.screen();
    LiveOutput* output = &output_;
    const bool portrait = screen && screen->state().portrait();
    section->addChild(locked(labeled(
        QStringLiteral("Shape"),
        segmented("outputShape", {{false, QStringLiteral("16:9")}, {true, QStringLiteral("9:16")}}, portrait,
                  [screen](const QVariant& v) {
                      if (screen)
                          Q_UNUSED(screen->setOrientation(v.toBool() ? StudioOrientation::portrait
                                                                     : StudioOrientation::landscape));
                  },
                  nullptr))));
    const int quality = screen ? screen->state().outputQuality : 720;
    section->addChild(locked(labeled(
        QStringLiteral("Quality"),
        segmented("outputQuality", {{720, QStringLiteral("720p")}, {1080, QStringLiteral("1080p")}}, quality,
                  [output](const QVariant& v) {
                      const int chosen = v.toInt();
                      // The change is passed as a function that edits the state, with the chosen
                      // number copied in: a tap on 1080p sets outputQuality to 1080.
                      output->setOutput([chosen](LiveStudioState& state) { state.outputQuality = chosen; });
                  },
                  nullptr))));
    const QString subtitle = output_.qualitySubtitle();
    // The tap handlers pass the panel on to what they open, so they hold it as a QPointer and do
    // nothing once it is gone.
    QPointer<OutputSettingsPanel> self(this);
    section->addChild(locked(actionTile("cameraQualityTile", QStringLiteral("Camera & Quality"), subtitle,
                                        ZqIcon(ZqIcon::Glyph::settings),
                                        [self, output] {
                                            if (self)
                                                Q_UNUSED(output->openCameraQuality(self));
                                        },
                                        section)));
    return section;
}

// Returns the card kept from an earlier build, or makes one with the output's factory. The result
// is null when there is neither a card nor a factory, so callers must check it.
QWidget* OutputSettingsPanel::facebookCard(QWidget* section)
{
    if (fbCard_ || !output_.facebookCard)
        return fbCard_;
    StreamTargets* targets = &output_.targets();
    LiveOutput* output = &output_;
    ConnectCardActions actions;
    actions.connection = [targets, output](bool connected) {
        // Only a real change is announced. If fbConnected is false and the card reports true
        // twice, the first report stores it and triggers a rebuild, and the second stops here.
        // Without this, a card repeating its status would cause needless rebuilds.
        if (targets->fbConnected == connected)
            return;
        targets->fbConnected = connected;
        emit output->changed();
    };
    actions.accessRemoved = [targets] { targets->forgetFacebookLink(); };
    fbCard_ = output_.facebookCard(section, actions);
    return fbCard_;
}

QWidget* OutputSettingsPanel::destinationSection()
{
    LiveStudio* screen = output_.screen();
    LiveOutput* output = &output_;
    StreamTargets& t = output_.targets();
    const bool onAir = screen && screen->state().onAir;
    // Record mode has no destination, so the notice stands in for the whole section. As the card
    // is not taken back on this path, rebuild() deletes it, and a new one is made when streaming
    // to Facebook is shown again.
    if (screen && screen->state().recordMode) {
        auto* notice = new ZqNotice(QStringLiteral("The recording is saved to your computer when you stop."), false);
        notice->setObjectName(QStringLiteral("recordNotice"));
        notice->setIcon(ZqIcon(ZqIcon::Glyph::folder));
        return notice;
    }
    auto* section = new ZqSection(QStringLiteral("Destination"));
    QPointer<OutputSettingsPanel> self(this);
    if (t.ytAvailable) {
        section->addChild(locked(actionTile("ytSetupTile", QStringLiteral("YouTube live setup"), output_.ytSubtitle(),
                                            ZqIcon(ZqIcon::Glyph::play),
                                            [self, output] {
                                                if (self)
                                                    Q_UNUSED(output->openYoutubeSetup(self));
                                            },
                                            section)));
        // Offered only when a broadcast id is held, and left out altogether on air instead of
        // being locked.
        if (t.ytBroadcastId && !onAir) {
            ZqTile* remove = actionTile("deleteLiveTile", QStringLiteral("Delete last YouTube live"), QString(),
                                        ZqIcon(ZqIcon::Glyph::trash),
                                        [self, output] {
                                            if (self)
                                                Q_UNUSED(output->deleteLastLive(self));
                                        },
                                        section);
            remove->setDanger(true);
            section->addChild(remove);
        }
    }
    StreamTargets* targets = &t;
    section->addChild(locked(labeled(
        QStringLiteral("Platform"),
        segmented("platformChoice",
                  {{QStringLiteral("youtube"), QStringLiteral("YouTube")},
                   {QStringLiteral("facebook"), QStringLiteral("Facebook")},
                   {QStringLiteral("custom"), QStringLiteral("Custom")}},
                  t.livePlatform, [targets](const QVariant& v) { targets->onPlatformChanged(v.toString()); }, nullptr))));
    // The platform strings double as the stored value, so this comparison must match the choice
    // above.
    if (t.livePlatform == QLatin1String("facebook")) {
        if (QWidget* card = facebookCard(section)) {
            // The card may still carry the dimming and disabled state of an earlier build, so both
            // are set afresh before locked() runs. While the output is starting but not yet on
            // air, the card is disabled here but not dimmed, because locked() looks only at onAir.
            card->setGraphicsEffect(nullptr);
            card->setEnabled(!onAir && !(screen && screen->state().starting));
            section->addChild(locked(card));
            // Changing a widget's parent hides it, so a reused card has to be shown again once it
            // is in place.
            card->show();
        }
        // Depends on the connection alone, so the hint also appears when there is no card to show.
        if (!t.fbConnected)
            section->addChild(new ZqNotice(QStringLiteral("Not connected? Paste a stream key from Facebook Live Producer."),
                                           false));
    }
    // A key of spaces alone counts as missing. The subtitle says only that a key is there and
    // never shows its text.
    const QString keySubtitle = t.keyText.trimmed().isEmpty()
                                    ? QStringLiteral("No stream key yet")
                                    : StreamTargets::platformName(t.livePlatform) + QStringLiteral(" \u00b7 Key added");
    // Not wrapped in locked(): the sheet still opens on air and disables its two fields itself.
    section->addChild(actionTile("keyTile", QStringLiteral("Server & stream key"), keySubtitle,
                                 ZqIcon(ZqIcon::Glyph::lock),
                                 [self] {
                                     if (self)
                                         self->openStreamKeySheet();
                                 },
                                 section));
    return section;
}

// Nothing here is locked, so these tools stay usable on air.
QWidget* OutputSettingsPanel::pcSection()
{
    auto* section = new ZqSection(QStringLiteral("PC"));
    LiveOutput* output = &output_;
    QPointer<OutputSettingsPanel> self(this);
    section->addChild(actionTile("recordingsTile", QStringLiteral("Recordings"), QString(), ZqIcon(ZqIcon::Glyph::folder),
                                 [self, output] {
                                     if (self)
                                         Q_UNUSED(output->openRecordings(self));
                                 },
                                 section));
    auto* hotkeys = new ZqSwitchRow(QStringLiteral("Hotkeys on"), output_.hotkeysShownOn(), section);
    hotkeys->setObjectName(QStringLiteral("hotkeysSwitch"));
    hotkeys->setIcon(ZqIcon(ZqIcon::Glyph::text));
    connect(hotkeys, &ZqSwitchRow::toggled, this, [output](bool on) { Q_UNUSED(output->setHotkeysOn(on)); });
    section->addChild(hotkeys);
    // With no openHotkeys handler set, the tile gets an empty function and can't be tapped.
    section->addChild(actionTile("hotkeysTile", QStringLiteral("Hotkeys"), QString(), ZqIcon(ZqIcon::Glyph::text),
                                 output_.openHotkeys ? std::function<void()>([output] { output->openHotkeys(); })
                                                     : std::function<void()>(),
                                 section));
    section->addChild(actionTile("decklinkTile", QStringLiteral("Decklink output"), QString(),
                                 ZqIcon(ZqIcon::Glyph::layers),
                                 [self, output] {
                                     if (self)
                                         output->openDeckLinkOutput(self);
                                 },
                                 section));
    return section;
}

void OutputSettingsPanel::openStreamKeySheet()
{
    QPointer<OutputSettingsPanel> self(this);
    LiveOutput* output = &output_;
    StreamTargets* targets = &output_.targets();
    const bool onAir = output_.screen() && output_.screen()->state().onAir;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine frame, while captures would live in the lambda object, which is gone once this
    // method returns and the sheet is still open.
    auto showing = [](QPointer<OutputSettingsPanel> panel, LiveOutput* out, StreamTargets* t,
                      bool locked) -> QCoro::Task<void> {
        auto sheet = showZqSheet(panel, QStringLiteral("Server & stream key"), [out, t, locked](ZqSheet* zq) {
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("streamKeySheet"));
            auto* column = new QVBoxLayout(body);
            // The sheet's words take the studio's ink, not the app's: the studio may be dark
            // while the rest of the app is light.
            const auto sheetLabel = [zq](const QString& words) {
                auto* label = new QLabel(words);
                label->setStyleSheet(
                    QStringLiteral("font-size: 11px; color: %1;").arg(DeskKit::css(ZqColors::of(zq).textMuted)));
                return label;
            };
            column->addWidget(sheetLabel(QStringLiteral("Server URL")));
            QWidget* url = SecretField::make(SecretField::Kind::url, QStringLiteral("rtmp://\u2026"), body);
            url->setObjectName(QStringLiteral("sheetUrl"));
            // Both fields are filled before onEdited is connected below, so loading the stored
            // values is not taken for an edit and saved again.
            SecretField::setText(url, t->urlText);
            url->setEnabled(!locked);
            column->addWidget(url);
            column->addWidget(sheetLabel(QStringLiteral("Stream key")));
            auto* keyRow = new QHBoxLayout;
            QWidget* key = SecretField::make(SecretField::Kind::key, QStringLiteral("Stream key"), body);
            key->setObjectName(QStringLiteral("sheetKey"));
            SecretField::setText(key, t->keyText);
            // The hidden state lives in the output, not in the sheet, so the next sheet opens with
            // the key shown or masked as it was left.
            SecretField::setHidden(key, out->keyHidden);
            key->setEnabled(!locked);
            keyRow->addWidget(key, 1);
            auto* eye = new QToolButton(body);
            eye->setObjectName(QStringLiteral("sheetEye"));
            eye->setText(QStringLiteral("\U0001F441"));
            eye->setToolTip(out->keyHidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
            QObject::connect(eye, &QToolButton::clicked, body, [out, key, eye] {
                out->keyHidden = !out->keyHidden;
                SecretField::setHidden(key, out->keyHidden);
                eye->setToolTip(out->keyHidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
            });
            keyRow->addWidget(eye);
            column->addLayout(keyRow);
            // Each edit is stored and persisted at once, so closing the sheet in another way than
            // with Done loses nothing.
            SecretField::onEdited(url, body, [t, url] {
                t->urlText = SecretField::text(url);
                t->persistStreamTargets();
            });
            SecretField::onEdited(key, body, [t, key] {
                t->keyText = SecretField::text(key);
                t->persistStreamTargets();
            });
            auto* done = new ZqButton(QStringLiteral("Done"), body);
            done->setObjectName(QStringLiteral("sheetDone"));
            done->setPrimary(true);
            // Closes without a result, as the edits are already saved.
            QObject::connect(done, &QAbstractButton::clicked, body, [zq] { zq->close(std::nullopt); });
            column->addWidget(done);
            return body;
        });
        // Waits here until the sheet is closed. The panel may have been destroyed by then, in
        // which case the output is not touched; otherwise the signal rebuilds the panel and
        // refreshes the key tile's subtitle.
        co_await sheet;
        if (panel)
            emit out->changed();
    };
    // A QCoro task starts running when called and goes on after its handle is dropped, so nothing
    // has to keep it.
    Q_UNUSED(showing(self, output, targets, onAir));
}
