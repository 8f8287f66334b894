// The desk kit and the standard live dialogs on sample data, in both looks, until the
// live screens show them.
//   live_kit_gallery            a window with one button per view and a look switch
//   live_kit_gallery --shots D  each view drawn once into D/<view>_<look>.png, then exit
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <functional>

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <stdlib.h>

#include "app/config/live_palette.h"
#include "app/screens/live_recordings_screen.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"
#include "app/models/project_type_config.h"
#include "app/services/live/live_recording_files.h"
#include "app/widgets/live_convert_chip.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_action_grid.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_dialog.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_field.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_scene_code_dialog.h"
#include "app/widgets/live_shape_gallery.h"
#include "app/widgets/live_shape_panel.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_error_dialog.h"
#include "app/models/live/live_hotkeys_config.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_hotkeys_screen.h"
#include "app/screens/live_quality_settings_screen.h"
#include "app/screens/live_sound_settings_screen.h"
#include "app/widgets/live_decklink_output_dialog.h"
#include "app/widgets/live_decklink_properties_dialog.h"
#include "app/widgets/live_screen_capture_dialog.h"
#include "gallery_engine.h"

namespace {

// The window behind the views, in the kit's background colour.
class GalleryBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at each paint instead of being stored, so a look switch shows as
    // soon as the window repaints.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZqText::color(ZqColors::of(this).bg));
    }
};

// Wraps `w` in a holder with space above and below, for controls that would otherwise touch their
// neighbours in a section. The layout makes `w` a child of the holder, but the holder itself has
// no parent yet: the caller must add it to something that takes it over.
QWidget* galleryPadded(QWidget* w, int vertical = 6)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, vertical, 0, vertical);
    column->addWidget(w);
    return holder;
}

// Every control of the kit in sections: in a scrolling desk panel (an accordion) or,
// with `scrolling` false, in a plain column where every section stays open.
QWidget* galleryControls(bool scrolling)
{
    // Exactly one of the two containers is made: either `body`, or `plainColumn` with its layout.
    // The pointers of the other path stay null, and the code below picks the path by testing them.
    ZqPanelBody* body = scrolling ? new ZqPanelBody : nullptr;
    QWidget* plainColumn = scrolling ? nullptr : new QWidget;
    auto* plainLayout = scrolling ? nullptr : new QVBoxLayout(plainColumn);
    if (plainLayout) {
        plainLayout->setContentsMargins(0, 0, 0, 8);
        plainLayout->setSpacing(0);
    }
    // Hides which container is in use, so the sections below are filled in the same way for both.
    // Adding a widget hands it to the container, so nothing here is deleted by hand.
    auto add = [&](QWidget* w) {
        if (body)
            body->addChild(w);
        else
            plainLayout->addWidget(w);
    };
    auto* selected = new ZqTile(QStringLiteral("Camera 1"));
    selected->setIcon(ZqIcon::Glyph::camera);
    selected->setSubtitle(QStringLiteral("1920 × 1080 · 30 fps"));
    selected->setSelected(true);
    auto* plain = new ZqTile(QStringLiteral("Lower third"));
    plain->setIcon(ZqIcon::Glyph::text);
    auto* trailing = new ZqTile(QStringLiteral("Program"));
    trailing->setIcon(ZqIcon::Glyph::play);
    trailing->setTrailing(new ZqTag(QStringLiteral("ON AIR"), ZqTone::red));
    auto* danger = new ZqTile(QStringLiteral("Remove source"));
    danger->setIcon(ZqIcon::Glyph::trash);
    danger->setDanger(true);
    auto* still = new ZqTile(QStringLiteral("A tile without an action shows no chevron"));
    still->setTappable(false);

    auto* micRow = new ZqSwitchRow(QStringLiteral("Microphone"), true);
    micRow->setIcon(ZqIcon::Glyph::mic);
    auto* offRow = new ZqSwitchRow(QStringLiteral("Record program"), false);
    auto* disabledRow = new ZqSwitchRow(QStringLiteral("Disabled switch"), true);
    disabledRow->setEnabled(false);
    auto* volume = new ZqSliderRow(QStringLiteral("Volume"), 0.72, 0, 1);
    // The text beside a slider is given separately from its value, so the two must be kept in step
    // by hand: 0.72 on a range of 0 to 1 is written as 72%.
    volume->setValueText(QStringLiteral("72%"));
    volume->setIcon(ZqIcon::Glyph::mic);
    auto* delay = new ZqSliderRow(QStringLiteral("A long label that is cut"), 30, 0, 60);
    // Six divisions over 0 to 60 make steps of 10, so the starting value of 30 lies on a step.
    delay->setDivisions(6);
    delay->setValueText(QStringLiteral("30 ms"));
    auto* colors = new ZqColorRow({0xFFE5383B, 0xFF2F6FEB, 0xFF17874B, 0xFFE5A23A, 0xFFFFFFFF, 0xFF101216});
    colors->setLabel(QStringLiteral("Fill"));
    colors->setCustomSwatch(true);
    // This is the second colour of the list above, so the row starts with one of its own swatches
    // chosen and not with a custom colour.
    colors->setValue(0xFF2F6FEB);
    auto* field = new ZqField;
    field->setLabel(QStringLiteral("Title"));
    field->setHint(QStringLiteral("Headline"));
    field->setText(QStringLiteral("Storm reaches the coast"));
    auto* notes = new ZqField(3);
    notes->setHint(QStringLiteral("Notes for the presenter"));

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 6);
    buttonRow->setSpacing(6);
    auto* primary = new ZqButton(QStringLiteral("Go live"));
    primary->setPrimary(true);
    primary->setIcon(ZqIcon::Glyph::record);
    auto* quiet = new ZqButton(QStringLiteral("Preview"));
    quiet->setIcon(ZqIcon::Glyph::eye);
    auto* dangerButton = new ZqButton(QStringLiteral("Delete"));
    dangerButton->setDanger(true);
    auto* small = new ZqButton(QStringLiteral("Small"));
    small->setSmall(true);
    auto* disabled = new ZqButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    for (QWidget* b : {static_cast<QWidget*>(primary), static_cast<QWidget*>(quiet), static_cast<QWidget*>(dangerButton),
                       static_cast<QWidget*>(small), static_cast<QWidget*>(disabled)})
        buttonRow->addWidget(b);
    // The stretch takes the spare width, so the buttons stay together at the left in their natural
    // size.
    buttonRow->addStretch(1);

    auto* grid = new ZqActionGrid(3);
    // The position in this list matters: the loop below marks entry 1 (Fade) as active and
    // disables entry 4 (Locked). With three columns, the five tiles fill one row and leave the
    // second one short. Moving an entry means changing those index tests too.
    const std::pair<ZqIcon::Glyph, const char*> actions[] = {
        {ZqIcon::Glyph::play, "Cut"}, {ZqIcon::Glyph::layers, "Fade"}, {ZqIcon::Glyph::image, "Still"},
        {ZqIcon::Glyph::settings, "Setup"}, {ZqIcon::Glyph::lock, "Locked"}};
    int index = 0;
    for (const auto& [glyph, label] : actions) {
        auto* t = new ZqActionTile(glyph, QString::fromLatin1(label));
        t->setActive(index == 1);
        t->setEnabled(index != 4);
        grid->addChild(t);
        ++index;
    }
    auto* segmented = new ZqSegmented({{1, QStringLiteral("Stretch")}, {2, QStringLiteral("Fit")}, {3, QStringLiteral("Fill")}}, 2);
    auto* chips = new ZqChips({{1, QStringLiteral("Camera")}, {2, QStringLiteral("Screen")}, {3, QStringLiteral("Clip")},
                               {4, QStringLiteral("Browser")}, {5, QStringLiteral("Picture")}});
    // The chips ask this function which of them are on. It answers from fixed ids, so Camera (1)
    // and Clip (3) are on and a click does not change the answer.
    chips->setIsOn([](const QVariant& v) { return v.toInt() == 1 || v.toInt() == 3; });
    auto* tags = new QWidget;
    auto* tagRow = new QHBoxLayout(tags);
    tagRow->setContentsMargins(0, 6, 0, 6);
    tagRow->setSpacing(6);
    tagRow->addWidget(new ZqTag(QStringLiteral("OFF"), ZqTone::neutral));
    tagRow->addWidget(new ZqTag(QStringLiteral("ON AIR"), ZqTone::red));
    tagRow->addWidget(new ZqTag(QStringLiteral("DROPPED"), ZqTone::redSoft));
    tagRow->addWidget(new ZqTag(QStringLiteral("SLOW"), ZqTone::amber));
    tagRow->addWidget(new ZqTag(QStringLiteral("LIVE"), ZqTone::green));
    tagRow->addStretch(1);
    auto* info = new ZqNotice(QStringLiteral("The hardware encoder is busy; the software encoder takes over."), false);
    auto* error = new ZqNotice(QStringLiteral("The stream server refused the key."), true);
    auto* retry = new ZqButton(QStringLiteral("Retry"));
    retry->setSmall(true);
    // The action button is given to the error notice only, so the Status section shows a notice
    // both with and without one.
    error->setAction(retry);
    auto* empty = new ZqEmpty(ZqIcon::Glyph::inbox, QStringLiteral("No recordings yet"));
    empty->setAction(new ZqButton(QStringLiteral("Open folder")));

    // The section has an empty title and is kept out of the table below, which gives each of its
    // sections a title. It is added by itself after them.
    auto* audioTrailing = new ZqSection(QString());
    audioTrailing->setTrailing(new ZqTag(QStringLiteral("3 SOURCES"), ZqTone::neutral));
    audioTrailing->addChild(new ZqTile(QStringLiteral("An untitled section: a header with only its trailing view")));

    // Each widget may stand in just one list, because a Qt widget has a single parent and adding
    // it again would move it. The titles also serve as keys: the "sections" and "sheet" views open
    // a section by its exact title, so a title changed here must be changed there as well.
    const std::pair<QString, std::vector<QWidget*>> sections[] = {
        {QStringLiteral("Rows"), {selected, plain, trailing, danger, still}},
        {QStringLiteral("Switches and sliders"), {micRow, offRow, disabledRow, volume, delay}},
        {QStringLiteral("Colour and text"), {galleryPadded(colors, 4), galleryPadded(field, 4), galleryPadded(notes, 4)}},
        {QStringLiteral("Buttons and choices"),
         {buttons, galleryPadded(grid), galleryPadded(segmented), galleryPadded(chips)}},
        {QStringLiteral("Status"), {tags, galleryPadded(info, 4), galleryPadded(error, 4), empty}},
    };
    for (const auto& [title, children] : sections) {
        auto* s = new ZqSection(title);
        for (QWidget* c : children)
            s->addChild(c);
        add(s);
    }
    add(audioTrailing);
    add(new LiveAppearanceSection);
    if (plainLayout) {
        // The stretch comes last, so it collects the spare height below the sections instead of
        // letting them spread over the tall host.
        plainLayout->addStretch(1);
        return plainColumn;
    }
    return body;
}

// Opens the section of `title` in `panel` as a click on its header does.
void galleryOpenSection(QWidget* panel, const QString& title)
{
    // The click is put off to the next pass of the event loop, when the code that builds the view
    // has returned and the panel is in place. Passing `panel` as the context drops the call if the
    // panel is deleted first. The fold test matters because a tap on the header of an open section
    // must not be sent here: the aim is an open section, whatever its state was before.
    QTimer::singleShot(0, panel, [panel, title] {
        for (ZqSection* s : panel->findChildren<ZqSection*>())
            if (s->title() == title && s->isFolded())
                s->tapHeader();
    });
}

// The host has no parent, so whoever asks for it must dispose of it: the picture loop in main
// deletes it, and the window mode lets it delete itself on close.
QWidget* galleryHost(int w, int h)
{
    auto* host = new GalleryBackdrop;
    host->resize(w, h);
    return host;
}

// Shows `w`, lets it settle, and saves it as `dir`/`name`.png. The directory must exist already;
// main creates it before the first picture. The widget stays alive afterwards and is left to the
// caller.
void galleryShot(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    // Long enough for the entry animations (the error dialog slides in over 220 ms).
    QElapsedTimer shown;
    // The picture mode never enters app.exec(), so this loop is what delivers timers, layout and
    // paint events. The zero timers that open a section or unfold the error details also fire
    // here, before the grab. At 400 ms each, 25 views in two looks take at least 20 seconds.
    shown.start();
    while (shown.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Opens a view over `host`; the returned task runs until the view is closed.
// Made-up recordings in the gallery's own data folder (never the user's): two inside
// the app, one of them recovered, and one saved.
void galleryRecordings()
{
    // This must run before the recordings screen is built, so that the screen finds the files. The
    // paths lead into the gallery's temporary folder because main sets the environment variables
    // first.
    const QString dir = LiveRecordingFiles::recordDir();
    // An existing file is left as it is, so opening the view again, or drawing it in the second
    // look, does not write the megabytes once more. The content is the letter r repeated up to the
    // wanted size, not real video.
    const auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        if (!QFileInfo::exists(path) && f.open(QIODevice::WriteOnly))
            f.write(QByteArray(size, 'r'));
    };
    // Sizes are in bytes: 3 * 1048576 is 3145728, or 3 MiB.
    write(dir + QStringLiteral("/live_1741205220003.part.mp4"), 3 * 1048576);
    write(dir + QStringLiteral("/live_1741205220002.mp4"), 2 * 1048576);
    // QFileInfo(dir).path() is the parent of the recordings folder: for /a/b it gives /a. The
    // saved file therefore lies beside that folder and not in it, and is known through the index
    // below.
    const QString saved = QFileInfo(dir).path() + QStringLiteral("/live_1741205220000.mp4");
    write(saved, 40000);
    // Unlike the files, the index is rewritten at each call, since opening with WriteOnly
    // truncates it. The path and the size of 40000 must agree with the file written just above.
    // The explicit array() keeps the outer level a list although it holds a single entry.
    QFile index(LiveRecordingFiles::indexPath());
    if (index.open(QIODevice::WriteOnly))
        index.write(QByteArray::fromStdString(
            nlohmann::json::array({{{"path", saved.toStdString()}, {"name", "live_1741205220000.mp4"}, {"where", "files"},
                                    {"savedAt", "2025-03-05T20:07:00.000"}, {"size", 40000}}})
                .dump()));
}

// The program engine the device dialogs below talk to.
GalleryEngine* galleryEngine = nullptr;

// The two cards differ on purpose: the first has no external key and two modes, the second has
// both keys and one mode. The dialog is opened for 1920 × 1080 at 30 fps, which matches the mode
// of the second card exactly, while the first offers 29.97. For the interlaced mode, fps counts
// frames: 59.94 fields make 29.97 frames.
const char* const kGalleryOutputCards = R"([
  {"key":"dl0","name":"DeckLink Mini Monitor","internalKey":true,"externalKey":false,"modes":[
     {"id":11,"name":"1080i59.94","w":1920,"h":1080,"fps":29.97},
     {"id":12,"name":"1080p29.97","w":1920,"h":1080,"fps":29.97}]},
  {"key":"dl1","name":"DeckLink Duo 2","internalKey":true,"externalKey":true,"modes":[
     {"id":22,"name":"1080p30","w":1920,"h":1080,"fps":30}]}])";
// The current connections are given by id and not by position: curVideo 2 is HDMI and curAudio 10
// is Embedded. The key "in0" must stay the same as the one passed to deckLinkDefaults in the input
// views.
const char* const kGalleryCaptureCards = R"([
  {"key":"in0","name":"DeckLink Quad 1","detect":false,"maxCh":2,
   "videoConns":[{"id":1,"name":"SDI"},{"id":2,"name":"HDMI"}],"curVideo":2,
   "audioConns":[{"id":10,"name":"Embedded"},{"id":11,"name":"Analog"}],"curAudio":10,
   "modes":[{"id":40,"name":"1080p25","w":1920,"h":1080,"fps":25},{"id":41,"name":"1080p30","w":1920,"h":1080,"fps":30}]}])";
// The primary monitor is the second entry, so the sample tells "first in the list" apart from
// "primary".
const char* const kGalleryMonitors = R"([
  {"id":"HDMI-1","index":0,"name":"Side","w":1920,"h":1080,"primary":false},
  {"id":"DP-2","index":1,"name":"Studio wall","w":2560,"h":1440,"primary":true}])";
const char* const kGalleryWindows = R"([
  {"title":"Rundown - Editor","cls":"editor","exe":"/usr/bin/editor","app":"Editor"},
  {"title":"Scores board","cls":"scores","exe":"/usr/bin/scores","app":"Scores"}])";

// A preview frame as the engine sends it: width and height, then RGBA bars.
std::vector<std::uint8_t> galleryTestPattern(int w, int h)
{
    // Eight header bytes, then four bytes for each pixel: 320 × 180 needs 8 + 230400 = 230408
    // bytes. The factors are widened to size_t before they are multiplied, so the product is not
    // formed in int.
    std::vector<std::uint8_t> bytes(8 + std::size_t(w) * std::size_t(h) * 4);
    for (int i = 0; i < 4; ++i) {
        // Both numbers are stored with the lowest byte first: a width of 320 (0x140) becomes 40 01
        // 00 00 in hex, and a height of 180 becomes B4 00 00 00.
        bytes[std::size_t(i)] = std::uint8_t(w >> (8 * i));
        bytes[std::size_t(4 + i)] = std::uint8_t(h >> (8 * i));
    }
    const std::uint32_t bars[] = {0xFFE0E0E0, 0xFFE0E020, 0xFF20C0C0, 0xFF20C040, 0xFFC020C0, 0xFFC02020, 0xFF2040E0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Seven bars share the width by integer division. With w = 320, x from 0 to 45 gives
            // bar 0, x = 46 gives 322 / 320 = 1, and the last x, 319, gives 2233 / 320 = 6. As x
            // stays below w, the index cannot reach 7.
            const std::uint32_t c = bars[(x * 7) / w];
            std::uint8_t* px = bytes.data() + 8 + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            // The table holds colours as 0xAARRGGBB, while the frame wants the bytes in the order
            // red, green, blue, alpha. Shifting each channel out gives that order on any machine,
            // which copying the whole number would not.
            px[0] = std::uint8_t(c >> 16);
            px[1] = std::uint8_t(c >> 8);
            px[2] = std::uint8_t(c);
            px[3] = 0xFF;
        }
    return bytes;
}

// Lets `child` fill the host to its edges and follow its size. The host must not have a layout
// yet, as a Qt widget takes just one. The host owns the child from here on.
void galleryColumn(QWidget* host, QWidget* child)
{
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    child->setParent(host);
    column->addWidget(child);
}

using GalleryOpen = std::function<void(QWidget* host)>;

// One entry of the gallery. The name is used as button text, window title and the first part of
// the picture's file name, so it must be unique and fit for a file name. The host passed to `open`
// already has the given width and height but is not shown yet, in either mode.
struct GalleryView {
    QString name;
    int width;
    int height;
    GalleryOpen open;
};

// Lists the views in the order of their buttons and pictures. Nothing is opened here: the
// functions run later, possibly several times, so each must build its view from scratch. Those
// that use `galleryEngine` need it set by the time they run.
QList<GalleryView> galleryViews()
{
    QList<GalleryView> views;
    views.push_back({QStringLiteral("controls"), 420, 1500, [](QWidget* host) {
                         auto* column = new QVBoxLayout(host);
                         column->setContentsMargins(0, 0, 0, 0);
                         column->addWidget(galleryControls(false));
                     }});
    views.push_back({QStringLiteral("sections"), 420, 560, [](QWidget* host) {
                         auto* column = new QVBoxLayout(host);
                         column->setContentsMargins(0, 0, 0, 0);
                         QWidget* panel = galleryControls(true);
                         column->addWidget(panel);
                         // The panel's sections can be folded, so one is opened here to show its
                         // rows.
                         galleryOpenSection(panel, QStringLiteral("Switches and sliders"));
                     }});
    views.push_back({QStringLiteral("confirm"), 900, 600, [](QWidget* host) {
                         LiveDialog::ConfirmOptions options;
                         options.icon = ZqIcon::Glyph::warning;
                         options.cancelLabel = QStringLiteral("Stay");
                         // The task is not awaited. A QCoro task starts running at the call, so
                         // the dialog can come up without the event loop being entered here, and
                         // its answer is not used. The other dialog views that keep a task in `t`
                         // work in the same way.
                         auto t = LiveDialog::confirm(host, QStringLiteral("Stop the stream?"),
                                                      QStringLiteral("Viewers will see the end card. The recording keeps "
                                                                     "running until you stop it as well."),
                                                      QStringLiteral("Stop stream"), options);
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("prompt"), 900, 600, [](QWidget* host) {
                         LiveDialog::PromptOptions options;
                         options.hint = QStringLiteral("PIN");
                         options.note = QStringLiteral("Phones ask for this PIN before they join.");
                         options.secondaryLabel = QStringLiteral("Random");
                         options.maxLength = 6;
                         auto t = LiveDialog::prompt(host, QStringLiteral("Phone camera PIN"), QStringLiteral("4821"), options);
                         Q_UNUSED(t);
                     }});
    // The host is only 340 high, which is what brings out the compact form named in the message. A
    // larger host would show a different layout.
    views.push_back({QStringLiteral("compact"), 640, 340, [](QWidget* host) {
                         auto* dialog = new LiveDialog(QStringLiteral("Choose a page"));
                         // The accent is looked up through the host because the dialog has no
                         // parent until it is run.
                         dialog->setIcon(ZqIcon::Glyph::layers, ZqColors::of(host).accent);
                         dialog->setMessage(QStringLiteral("A short window gets the compact spacings; four actions stack."));
                         QList<QWidget*> actions;
                         for (const char* label : {"Scores", "Weather", "Markets", "Close"})
                             actions.push_back(LiveDialog::quietAction(QString::fromLatin1(label), [dialog] { dialog->close(std::nullopt); }));
                         dialog->setActions(actions);
                         // All four actions close the dialog with an empty result; none stands for
                         // a choice. The buttons hold a plain pointer to the dialog, so they must
                         // not outlive it.
                         auto t = LiveDialog::run(host, dialog);
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("error"), 900, 600, [](QWidget* host) {
                         auto t = LiveErrorDialog::show(host, QStringLiteral("Recording failed"),
                                                        QStringLiteral("The disk holding the recordings is full. Free some "
                                                                       "space and start the recording again."),
                                                        QStringLiteral("write /live_recordings/live_1734.part.mp4: No space left "
                                                                       "on device (ENOSPC)\nencoder: x264 1920x1080 30 fps\n"
                                                                       "muxer: mp4, 14.2 GB written"));
                         Q_UNUSED(t);
                         // The details are unfolded in the next pass of the event loop, once the
                         // dialog is up. With `host` as the context, nothing runs if the host has
                         // gone by then. If no overlay is open, or its card is of another type,
                         // the view is left as it is.
                         QTimer::singleShot(0, host, [host] {
                             if (ZqOverlay* o = ZqOverlay::topOf(host))
                                 if (auto* e = qobject_cast<LiveErrorDialog*>(o->card())) {
                                     e->toggleDetails();
                                     e->copyDetails();
                                 }
                         });
                     }});
    views.push_back({QStringLiteral("sheet"), 760, 720, [](QWidget* host) {
                         // The function builds the sheet's content and returns it. The body has no
                         // parent while it is being built, which galleryOpenSection allows for by
                         // waiting one pass of the event loop.
                         auto t = showZqSheet(host, QStringLiteral("More"), [](ZqSheet*) {
                             QWidget* body = galleryControls(true);
                             // The minimum gives the scrolling panel a set height inside the 720
                             // high host.
                             body->setMinimumHeight(560);
                             galleryOpenSection(body, QStringLiteral("Buttons and choices"));
                             return body;
                         });
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("kit_dialog"), 700, 480, [](QWidget* host) {
                         auto* dialog = new ZqDialog(QStringLiteral("Remove this source?"));
                         dialog->setIcon(ZqIcon::Glyph::trash);
                         dialog->setSubtitle(QStringLiteral("Camera 1 leaves every scene that shows it."));
                         auto* keep = new ZqButton(QStringLiteral("Keep"));
                         auto* remove = new ZqButton(QStringLiteral("Remove"));
                         remove->setPrimary(true);
                         // The buttons are connected before the dialog runs, and the dialog is the
                         // context of both connections, so they end with it. Keep closes with
                         // false and Remove with true.
                         QObject::connect(keep, &QAbstractButton::clicked, dialog, [dialog] { dialog->close(false); });
                         QObject::connect(remove, &QAbstractButton::clicked, dialog, [dialog] { dialog->close(true); });
                         dialog->addAction(keep);
                         dialog->addAction(remove);
                         auto t = ZqDialog::run(host, dialog);
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("shape_panel"), 340, 760, [](QWidget* host) {
                         auto* column = new QVBoxLayout(host);
                         // Margins of 10 on both sides leave 320 of the host's 340 for the panel.
                         column->setContentsMargins(10, 10, 10, 10);
                         ShapeSpec spec;
                         spec.style.fill = ElementFill{SolidFill{0xFF1565C0}};
                         spec.style.radius = CornerRadii::all(24);
                         // The shadow colour has its alpha in the top byte: 0x99 is 153 of 255, so
                         // black at 60 percent.
                         spec.style.shadow = ElementShadow{0x99000000, 12, 6, 6};
                         // The callback that receives the edited shape is empty: the panel can be
                         // tried out, but the result is dropped.
                         column->addWidget(new LiveShapePanel(spec, [](const ShapeSpec&) {}, true, 2.5));
                         column->addStretch(1);
                     }});
    views.push_back({QStringLiteral("shape_gallery"), 760, 640, [](QWidget* host) {
                         auto t = showShapeGallery(host);
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("scene_code"), 1000, 680, [](QWidget* host) {
                         auto t = showSceneCodeDialog(
                             host, QStringLiteral("<tk-scene orientation=\"landscape\">\n  <tk-text x=\"96\" y=\"880\">Breaking news</tk-text>\n</tk-scene>"),
                             QStringLiteral("# Scene design guide"), [](QString, bool) -> QCoro::Task<std::optional<QString>> {
                                 // Whatever code is passed in, the answer is the same text, and
                                 // both arguments are ignored. The lambda captures nothing, so the
                                 // coroutine does not depend on the lambda object staying alive.
                                 co_return QStringLiteral("Added 1 text.");
                             });
                         Q_UNUSED(t);
                     }});
    views.push_back({QStringLiteral("recordings"), 720, 560, [](QWidget* host) {
                         galleryRecordings();
                         auto* column = new QVBoxLayout(host);
                         column->setContentsMargins(0, 0, 0, 0);
                         column->addWidget(new LiveRecordingsScreen(std::nullopt, host));
                     }});
    views.push_back({QStringLiteral("convert_offer"), 420, 320, [](QWidget* host) {
                         auto t = LiveHighRes::offer(host, 2, true);
                         Q_UNUSED(t);
                         // Drawn inside the host, so the picture holds it.
                         if (auto* offer = host->findChild<QDialog*>(QStringLiteral("liveHighResOffer"))) {
                             // A dialog is a window of its own by default, and grab() on the host
                             // draws just the host and its child widgets. With the flag Qt::Widget
                             // the dialog becomes an ordinary child. Changing the flags hides a
                             // widget, hence the show() below. The dialog is found by its object
                             // name, so that name must match the one the dialog sets.
                             offer->setWindowFlags(Qt::Widget);
                             offer->setGeometry(host->rect());
                             offer->show();
                         }
                     }});
    views.push_back({QStringLiteral("convert_chip"), 220, 60, [](QWidget* host) {
                         auto* chip = new LiveConvertChip(host);
                         chip->setPreview(0.42);
                         chip->move(16, 16);
                         // The host has no layout here, so the chip needs its place and size set
                         // by hand. The size is asked for after the preview value is set, so that
                         // it belongs to what is shown.
                         chip->resize(chip->sizeHint());
                     }});
    // Makes the open function for one device list, so that the views with and without cards share
    // their code. The pointer is kept, not the text, so `devices` must live as long as the views:
    // string literals do.
    const auto outputDialog = [](const char* devices) {
        return [devices](QWidget* host) {
            // All views share one engine, so the answers of the view opened before are dropped
            // first. Otherwise an old answer could remain where this view expects null.
            galleryEngine->clear();
            galleryEngine->answer("deckLinkOutputDevices", devices);
            galleryEngine->answer("deckLinkOutputStatus", "{}");
            auto t = showDeckLinkOutputDialog(host, 1920, 1080, 30);
            Q_UNUSED(t);
        };
    };
    views.push_back({QStringLiteral("decklink_output"), 900, 640, outputDialog(kGalleryOutputCards)});
    // An empty JSON list stands for a machine without a card.
    views.push_back({QStringLiteral("decklink_output_no_device"), 900, 640, outputDialog("[]")});
    const auto inputDialog = [](bool signal) {
        return [signal](QWidget* host) {
            galleryEngine->clear();
            galleryEngine->answer("deckLinkDevices", kGalleryCaptureCards);
            galleryEngine->answer("deckLinkPreviewStatus",
                                  signal ? R"({"open":true,"signal":true,"mode":"1080p25","format":"YUV 4:2:2","w":1920,"h":1080})"
                                         : R"({"open":true,"signal":false})");
            // The frame is answered only when the status reports a signal, so the two answers
            // agree. 320 × 180 has the 16:9 shape of the 1920 × 1080 mode, at a sixth of its width
            // and height.
            if (signal)
                galleryEngine->answer("deckLinkPreviewFrame", galleryTestPattern(320, 180));
            // The key "in0" is the one in kGalleryCaptureCards, so the settings name a card that
            // is in the list.
            auto t = showDeckLinkProperties(host, deckLinkDefaults(QStringLiteral("in0"), QStringLiteral("DeckLink Quad 1")));
            Q_UNUSED(t);
        };
    };
    views.push_back({QStringLiteral("decklink_input"), 900, 760, inputDialog(true)});
    views.push_back({QStringLiteral("decklink_input_no_signal"), 900, 760, inputDialog(false)});
    const auto captureDialog = [](bool window) {
        return [window](QWidget* host) {
            galleryEngine->clear();
            // Both lists are answered in either case; `window` only chooses the settings the
            // dialog starts from.
            galleryEngine->answer("screenMonitors", kGalleryMonitors);
            galleryEngine->answer("screenWindows", kGalleryWindows);
            auto t = showScreenCaptureProperties(host, screenCaptureDefaults(window));
            Q_UNUSED(t);
        };
    };
    views.push_back({QStringLiteral("screen_capture_screen"), 900, 640, captureDialog(false)});
    views.push_back({QStringLiteral("screen_capture_window"), 900, 640, captureDialog(true)});
    views.push_back({QStringLiteral("quality"), 560, 900, [](QWidget* host) {
                         galleryColumn(host, new LiveQualitySettingsScreen(1080));
                     }});
    views.push_back({QStringLiteral("sound"), 560, 900, [](QWidget* host) {
                         galleryEngine->clear();
                         galleryEngine->answer("soundDiagnostics", "mic: pulse 48000 Hz, 2 ch\noutput: pulse 48000 Hz");
                         galleryColumn(host, new LiveSoundSettingsScreen);
                     }});
    views.push_back({QStringLiteral("hotkeys"), 560, 900, [](QWidget* host) {
                         // Kept for the gallery's run: the screen edits them in place.
                         static LiveHotkeysConfig config;
                         // The screen is given pointers to these scenes, so they must not be
                         // locals that end with this function. Being static, they are made at the
                         // first opening and used again at each later one.
                         static LiveScene news{QStringLiteral("s1"), QStringLiteral("News desk")};
                         static LiveScene weather{QStringLiteral("s2"), QStringLiteral("Weather")};
                         // These two lines run at every opening, so the switch and the key for the
                         // next scene return to their sample values, while other edits to `config`
                         // stay. insert_or_assign replaces a key that is there, where insert would
                         // keep the edited one.
                         config.enabled = true;
                         config.keys.insert_or_assign(LiveHotkeyAction::nextScene, LiveHotkey(Qt::Key_N, true));
                         galleryColumn(host, new LiveHotkeysScreen(config, {&news, &weather}, [] {}));
                     }});
    views.push_back({QStringLiteral("layout_chooser"), 900, 640, [](QWidget* host) {
                         LiveLayoutMakerScreen::Options options;
                         // The result is used without a test, so the size must be one that lookup
                         // knows.
                         options.canvasSize = *ProjectTypeConfig::lookup(1280, 720);
                         // Takes the fifth ready shape as the current layout, so the list must
                         // hold at least five.
                         options.currentRects = LiveLayoutMakerScreen::_readyShapes()[4].rectsAsScene();
                         auto* column = new QVBoxLayout(host);
                         column->setContentsMargins(0, 0, 0, 0);
                         column->addWidget(new LiveLayoutMakerScreen(std::move(options), host));
                     }});
    views.push_back({QStringLiteral("layout_chooser_popup"), 1100, 760, [](QWidget* host) {
                         LiveLayoutMakerScreen::Options options;
                         options.isPortrait = true;
                         // The size is upright, 720 wide and 1280 high, and must agree with
                         // `isPortrait` above.
                         options.canvasSize = *ProjectTypeConfig::lookup(720, 1280);
                         options.returnPresets = true;
                         options.blankAsResult = true;
                         // The function does nothing when called, but it is set, unlike in the
                         // "layout_chooser" view.
                         options.onImportScene = [] {};
                         // The options are moved into the call and must not be read afterwards.
                         auto t = LiveLayoutMakerScreen::popup(host, std::move(options));
                         Q_UNUSED(t);
                     }});
    return views;
}

} // namespace

int main(int argc, char** argv)
{
    // The gallery keeps its data (the made-up recordings) in a folder of its own, so the
    // recordings screen never lists or tidies the user's real ones.
    QTemporaryDir galleryData;
    // This has to come before QApplication and before anything asks for a standard path, or the
    // user's own folders could be picked up. The last argument 1 replaces values that are already
    // set. Each variable gets a subfolder named after itself. `galleryData` is declared first, so
    // it is destroyed last and removes the folder after the engine and the application have gone.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        ::setenv(name, QFile::encodeName(galleryData.path() + QLatin1Char('/') + QLatin1String(name)).constData(), 1);
    QApplication app(argc, argv);
    GalleryEngine engine;
    // The views reach the engine through this global pointer, which stays valid until main
    // returns.
    galleryEngine = &engine;
    const QStringList args = app.arguments();
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    const QList<GalleryView> views = galleryViews();

    // The option needs a folder after it. With `--shots` as the last argument the test fails and
    // the window opens instead.
    if (shotsAt >= 0 && shotsAt + 1 < args.size()) {
        const QString dir = args[shotsAt + 1];
        QDir().mkpath(dir);
        for (const ThemeMode look : {ThemeMode::light, ThemeMode::dark}) {
            // The look for these pictures only; nothing is stored.
            LivePalette::followMode(look);
            const QString lookName = look == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const GalleryView& v : views) {
                // The reset comes before the view is opened, so that a picture does not depend on
                // what the sections of earlier views left behind.
                ZqSection::resetForTesting();
                QWidget* host = galleryHost(v.width, v.height);
                v.open(host);
                galleryShot(host, dir, v.name + QLatin1Char('_') + lookName);
                // Deleting the host takes its child widgets with it and cancels the timers that
                // have it as their context, so one view is gone before the next is built.
                delete host;
            }
        }
        return 0;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Live kit gallery"));
    auto* column = new QVBoxLayout(&window);
    auto* look = new QPushButton(QStringLiteral("Switch light / dark"), &window);
    QObject::connect(look, &QPushButton::clicked, &window, [] {
        // The look is changed for the whole program, so it reaches view windows that are open
        // already as well as those opened later.
        LivePalette::followMode(LivePalette::currentMode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    });
    column->addWidget(look);
    for (const GalleryView& v : views) {
        auto* b = new QPushButton(v.name, &window);
        // The entry is captured by copy, as `v` is a reference that ends with the loop while the
        // click comes later.
        QObject::connect(b, &QPushButton::clicked, &window, [v] {
            QWidget* host = galleryHost(v.width, v.height);
            // The host has no parent here, so it must free itself when it is closed. Each click
            // makes a new one, and several may be open at once.
            host->setAttribute(Qt::WA_DeleteOnClose);
            host->setWindowTitle(v.name);
            // The view is built before the host is shown, in the same order as in the picture
            // mode.
            v.open(host);
            host->show();
        });
        column->addWidget(b);
    }
    window.show();
    // Qt ends this loop when the last window closes, so view windows that are still open keep the
    // program running after the button window has been closed.
    return app.exec();
}
