/*
 * Shows the audio editor as a page or a window and hands back the path of the audio to use, or
 * nothing. AudioEditorState holds the cursor, selection, regions, zoom and scroll; button and
 * gesture handlers change it and then call refresh(), which writes the whole state into the
 * widgets. AudioEditorPlayback works on the same state and reaches refresh() through its hook.
 * Loading and export are coroutines that can outlive the page, so after each await they check that
 * it still exists and has not finished. The exits, finish() and closeEvent(), share finished_, so
 * the result is reported once.
 */
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/services/network_error_handler.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/audio_editor_sheet/action_chip.h"
#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"
#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"
#include "app/widgets/audio_editor_sheet/audio_export_run.h"
#include "app/widgets/audio_editor_sheet/context_btn.h"
#include "app/widgets/audio_editor_sheet/control_btn.h"
#include "app/widgets/audio_editor_sheet/playhead_marker.h"
#include "app/widgets/audio_editor_sheet/progress_ring.h"
#include "app/widgets/audio_editor_sheet/trim_range_slider.h"
#include "app/widgets/audio_editor_sheet/waveform_loader.h"
#include "app/widgets/audio_editor_sheet/waveform_view.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"

namespace {

// The same green is written as rgba(46,184,92,...) in the style sheet of the trim box; change both
// together.
const QColor kAudioEditorGreen(0x2E, 0xB8, 0x5C);
// QSlider counts in whole numbers, so the zoom range is spread over this many steps.
constexpr int kZoomSliderSteps = 1000;

QString audioFmt(double seconds) { return QString::fromStdString(AudioEditorState::fmtSec(seconds)); }

QString audioEditorColourText(const QColor& c) { return c.name(QColor::HexRgb); }

// The accent and the trim green as words and icons: the same hue at the tone that reads on
// the theme's raised grounds, with room for the tinted boxes and fields drawn over them.
QColor audioEditorInk(const QColor& accent)
{
    // The third argument is the contrast asked for against the text ground, so the result can
    // differ from the accent that fills buttons and sliders.
    return AppTheme::readableOn(accent, AppTheme::textGround(AppTheme::current().colors), 5.0);
}

// The round play button: pause while playing, a small ring while the player loads.
class AudioEditorPlayButton final : public QWidget {
public:
    static constexpr int kSize = 56;
    // Here the fill gives way, not the icon: the accent is adjusted against white, since the icon
    // and the ring are drawn in white on it.
    AudioEditorPlayButton(QColor accent, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , accent_(AppTheme::readableOn(accent, QColor(Qt::white), 3.2))
        , onTap_(std::move(onTap))
        , spinner_(new Spinner(22, 2.5, this))
    {
        setFixedSize(kSize, kSize);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Play"));
        spinner_->setColour(Qt::white);
        // Centres the ring by hand, as the button has no layout: (56 - 22) / 2 puts it at 17, 17.
        spinner_->move((kSize - 22) / 2, (kSize - 22) / 2);
        spinner_->hide();
    }
    // refresh() calls this on each playback tick, so an unchanged look returns early and causes no
    // repaint.
    void setLook(bool playing, bool loading)
    {
        if (playing == playing_ && loading == loading_)
            return;
        playing_ = playing;
        loading_ = loading;
        spinner_->setVisible(loading);
        setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        p.drawEllipse(rect());
        // While loading, the spinner child takes the icon's place on the disc.
        if (!loading_)
            p.drawPixmap((kSize - 28) / 2, (kSize - 28) / 2,
                         AudioEditorIcons::pixmap(playing_ ? AudioEditorIcons::Pause : AudioEditorIcons::Play, 28,
                                                  Qt::white, devicePixelRatioF()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release, and only with the pointer still on the button, so a press can be called
        // off by dragging away. Taps while the player loads are ignored.
        if (!loading_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    QColor accent_;
    std::function<void()> onTap_;
    Spinner* spinner_;
    bool playing_ = false;
    bool loading_ = false;
};

// These buttons show no text, so the tip also serves as the name that screen readers announce.
QToolButton* audioEditorIconButton(AudioEditorIcons::Kind icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    // No pixel ratio is at hand here, so the default of 2.0 applies: 44 pixels shown at size 22.
    b->setIcon(QIcon(AudioEditorIcons::pixmap(icon, 22, AppTheme::current().colors.onSurface)));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* audioEditorIconLabel(AudioEditorIcons::Kind icon, int size, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(AudioEditorIcons::pixmap(icon, size, colour));
    return l;
}

// A semi-bold label of the given pixel size.
QLabel* audioEditorHeading(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

// Lets a coroutine run on without a caller. The task moves into this frame, which keeps it alive
// until it ends, and a standard exception is logged because nobody else would see it.
QCoro::Task<void> runAudioEditorStepLogged(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[AudioEditor] failed:" << e.what();
    }
}

} // namespace

// The order matters: the playback object and the views have to exist before refresh(), which
// touches them, and loading is started last because a QCoro task runs at once up to its first
// suspension.
AudioEditorSheet::AudioEditorSheet(Options options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , loadGroup_(FFmpegService::newGroup())
{
    // An unset accent falls back to the theme's primary colour before the views are built, as they
    // copy the colour into icons and style sheets.
    if (!options_.accentColor.isValid())
        options_.accentColor = AppTheme::current().colors.primary;
    setObjectName(QStringLiteral("audioEditorSheet"));
    setAutoFillBackground(true);
    // Playback keeps a reference to state_ and its hooks capture this page, so it must not outlive
    // either.
    playback_ = std::make_unique<AudioEditorPlayback>(
        state_, options_.filePath, options_.players,
        AudioEditorPlayback::Hooks{[this] { refresh(); }, [this](const QString& text, int ms) { notice(text, ms); }});

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildTopBar());
    body_ = new QStackedWidget(this);
    loadingView_ = buildLoading();
    errorView_ = buildError();
    processingView_ = buildProcessing();
    editorView_ = buildEditor();
    for (QWidget* view : {loadingView_, errorView_, processingView_, editorView_})
        body_->addWidget(view);
    root->addWidget(body_, 1);
    refresh();
    runAudioEditorStepLogged(loadWaveform());
}

AudioEditorSheet::~AudioEditorSheet()
{
    // Set first, so whatever still runs during teardown finds the page finished: refresh() and
    // notice() then do nothing.
    finished_ = true;
    // Stops this editor's own ffmpeg runs; their frames then remove their files.
    FFmpegService::cancelAll(loadGroup_);
    // The export group is made when an export starts; without one there is nothing to cancel.
    if (exportGroup_)
        FFmpegService::cancelAll(exportGroup_);
    // Released here, while state_ and the widgets that its hooks reach still exist.
    playback_.reset();
}

// Shows the editor and completes when it is done, with the audio to use or nothing if it was
// closed. Under a navigator the editor is pushed as a page; without one, or with a null `from`, it
// becomes a window of its own.
QCoro::Task<std::optional<AudioEditorResult>> AudioEditorSheet::open(QWidget* from, QString filePath, QColor accentColor,
                                                                      QString title)
{
    auto* sheet = new AudioEditorSheet(Options{filePath, accentColor, title, {}});
    // Shared between this coroutine and the callback, so the callback has a valid place to write
    // even if this frame is gone by then.
    auto result = std::make_shared<std::optional<AudioEditorResult>>();
    sheet->onFinished = [result](std::optional<AudioEditorResult> r) { *result = std::move(r); };
    if (Navigator* nav = from ? Navigator::of(Navigator::pageOf(from)) : nullptr) {
        auto shown = nav->pushForResult(sheet);
        co_await shown;
    } else {
        QPointer<AudioEditorSheet> guard(sheet);
        // No navigator takes care of the sheet on this path, so the window deletes itself when
        // closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowTitle(title);
        sheet->resize(900, 820);
        sheet->show();
        // Checked before waiting: had the editor finished while it was being shown, its signal
        // would already be past and the await would never wake.
        if (guard && guard->isOpen())
            co_await qCoro(sheet, &AudioEditorSheet::finished);
    }
    auto copy = *result;
    co_return copy;
}

// ---- building ---------------------------------------------------------------------

QWidget* AudioEditorSheet::buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    closeButton_ = audioEditorIconButton(AudioEditorIcons::Close, QStringLiteral("Close"), bar);
    connect(closeButton_, &QToolButton::clicked, this, [this] { close(); });
    auto* title = audioEditorHeading(options_.title, 18, bar);
    undoButton_ = audioEditorIconButton(AudioEditorIcons::Undo, QStringLiteral("Undo delete"), bar);
    connect(undoButton_, &QToolButton::clicked, this, [this] { undoDelete(); });
    row->addWidget(closeButton_);
    row->addWidget(title, 1);
    row->addWidget(undoButton_);
    return bar;
}

QWidget* AudioEditorSheet::buildLoading()
{
    auto* view = new QWidget(this);
    auto* col = new QVBoxLayout(view);
    col->addStretch(1);
    auto* spinner = new Spinner(40, 4, view);
    spinner->setColour(options_.accentColor);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(new QLabel(QStringLiteral("Analyzing audio..."), view), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

QWidget* AudioEditorSheet::buildError()
{
    auto* view = new QWidget(this);
    auto* col = new QVBoxLayout(view);
    col->addStretch(1);
    col->addWidget(audioEditorIconLabel(AudioEditorIcons::Error, 48, AppTheme::current().colors.error, view), 0,
                   Qt::AlignHCenter);
    // Starts empty; refresh() copies error_ into it.
    errorText_ = new QLabel(view);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setContentsMargins(24, 8, 24, 0);
    col->addWidget(errorText_);
    col->addSpacing(16);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), view);
    closeButton->setProperty("variant", "text");
    closeButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 18px; padding: 8px 24px; }")
                                   .arg(audioEditorColourText(AppTheme::current().colors.outline)));
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    col->addWidget(closeButton, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

QWidget* AudioEditorSheet::buildProcessing()
{
    auto* view = new QWidget(this);
    auto* col = new QVBoxLayout(view);
    col->addStretch(1);
    ring_ = new ProgressRing(options_.accentColor, view);
    col->addWidget(ring_, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto* label = audioEditorHeading(QStringLiteral("Processing audio..."), 16, view);
    col->addWidget(label, 0, Qt::AlignHCenter);
    processingLength_ = new QLabel(view);
    col->addWidget(processingLength_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

QWidget* AudioEditorSheet::buildTabs()
{
    auto* tabs = new QWidget(this);
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    // Makes one tab of equal width. The object name is built from the text, as in "modeTabTrim",
    // so rewording a tab changes its name too. The style is left to refresh(), which knows the
    // current mode.
    const auto makeTab = [&](const QString& text, AudioEditorIcons::Kind icon, AudioEditorState::Mode mode) {
        auto* tab = new QPushButton(text, tabs);
        tab->setObjectName(QStringLiteral("modeTab") + text);
        tab->setIcon(QIcon(AudioEditorIcons::pixmap(icon, 18, AppTheme::current().colors.onSurface)));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(40);
        connect(tab, &QPushButton::clicked, this, [this, mode] { switchMode(mode); });
        row->addWidget(tab, 1);
        return tab;
    };
    trimTab_ = makeTab(QStringLiteral("Trim"), AudioEditorIcons::Ruler, AudioEditorState::Mode::trim);
    splitTab_ = makeTab(QStringLiteral("Split"), AudioEditorIcons::Scissors, AudioEditorState::Mode::split);
    return tabs;
}

QWidget* AudioEditorSheet::buildTrimBox()
{
    trimBox_ = new QFrame(this);
    trimBox_->setObjectName(QStringLiteral("trimBox"));
    // The selector names this one frame on purpose: QLabel derives from QFrame, so a plain
    // "QFrame" rule would put the tint and the border on the labels inside as well.
    trimBox_->setStyleSheet(QStringLiteral("QFrame#trimBox { background: rgba(46,184,92,28); border: 1px solid "
                                           "rgba(46,184,92,90); border-radius: 12px; }"));
    auto* col = new QVBoxLayout(trimBox_);
    col->setContentsMargins(12, 12, 12, 8);
    auto* line = new QHBoxLayout;
    const QColor green = audioEditorInk(kAudioEditorGreen);
    line->addWidget(audioEditorIconLabel(AudioEditorIcons::Scissors, 18, green, trimBox_));
    selectedLine_ = new QLabel(trimBox_);
    line->addWidget(selectedLine_, 1);
    col->addLayout(line);
    auto* fields = new QHBoxLayout;
    // Builds the start or end button; its caption is written by refreshTrim(), and `start` tells
    // the dialog which end to edit.
    const auto makeField = [&](bool start) {
        auto* field = new QPushButton(trimBox_);
        field->setIcon(QIcon(AudioEditorIcons::pixmap(AudioEditorIcons::Pencil, 14, green)));
        // Right to left only moves the pencil behind the text.
        field->setLayoutDirection(Qt::RightToLeft);
        field->setCursor(Qt::PointingHandCursor);
        field->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,40); border-radius: 8px; padding: 6px 12px; color: %1; }")
                                 .arg(audioEditorColourText(AppTheme::current().colors.onSurface)));
        connect(field, &QPushButton::clicked, this, [this, start] { openTrimFieldDialog(start); });
        return field;
    };
    startField_ = makeField(true);
    endField_ = makeField(false);
    startField_->setObjectName(QStringLiteral("trimStartField"));
    endField_->setObjectName(QStringLiteral("trimEndField"));
    fields->addWidget(startField_, 1);
    fields->addWidget(audioEditorIconLabel(AudioEditorIcons::Arrow, 18, green, trimBox_));
    fields->addWidget(endField_, 1);
    col->addLayout(fields);
    slider_ = new TrimRangeSlider(trimBox_);
    // A child of the slider, so it is placed in the slider's coordinates and moves with it.
    marker_ = new PlayheadMarker(slider_);
    // The state gets the dragged values first and may alter them; the refresh then writes back to
    // the slider what the state holds.
    slider_->onChanged = [this](double s, double e) {
        state_.trimSliderChanged(s, e);
        refresh();
    };
    // Playing waits for the end of the drag, so the sound does not restart with every small move.
    // It starts from the selection's start whichever handle was moved.
    slider_->onDragEnded = [this] { playback_->seekAndPlayFromTrimHandleDetached(); };
    col->addWidget(slider_);
    return trimBox_;
}

QWidget* AudioEditorSheet::buildPlaybackRow()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->addStretch(1);
    row->addWidget(new ControlBtn(AudioEditorIcons::SkipBack, [this] { skipToStart(); }, box));
    row->addSpacing(20);
    playButton_ = new AudioEditorPlayButton(options_.accentColor, [this] { togglePlay(); }, box);
    playButton_->setObjectName(QStringLiteral("audioEditorPlay"));
    row->addWidget(playButton_);
    row->addSpacing(20);
    row->addWidget(new ControlBtn(AudioEditorIcons::SkipForward, [this] { skipToEnd(); }, box));
    row->addStretch(1);
    return box;
}

QWidget* AudioEditorSheet::buildChips()
{
    const ThemeColors& theme = AppTheme::current().colors;
    chips_ = new QWidget(this);
    auto* row = new QHBoxLayout(chips_);
    row->setContentsMargins(12, 0, 12, 0);
    // A translucent copy, 80 of 255, so the outline stays quieter than the red label.
    QColor errorBorder = theme.error;
    errorBorder.setAlpha(80);
    row->addWidget(new ActionChip(AudioEditorIcons::Scissors, QStringLiteral("Split"), theme.onSurface, theme.outline,
                                  [this] { splitAtCursor(); }, chips_),
                   1);
    row->addWidget(new ActionChip(AudioEditorIcons::Delete, QStringLiteral("Delete part"), theme.error, errorBorder,
                                  [this] { deleteAtCursor(); }, chips_),
                   1);
    return chips_;
}

QWidget* AudioEditorSheet::buildEditor()
{
    const ThemeColors& theme = AppTheme::current().colors;
    auto* outer = new QWidget(this);
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(outer);
    // The column fills a narrow window; in a wide one it stops at this width, and the spacers on
    // both sides take up the rest, which keeps it centred.
    column->setMaximumWidth(kMaxContentWidth);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(14);
    col->addWidget(buildTabs());
    col->addWidget(buildTrimBox());

    auto* cursorRow = new QHBoxLayout;
    cursorLine_ = new QLabel(column);
    lengthBadge_ = new QLabel(column);
    // refresh() writes a coloured span and a character entity here, which plain text would show as
    // raw markup.
    lengthBadge_->setTextFormat(Qt::RichText);
    cursorRow->addWidget(cursorLine_, 1);
    cursorRow->addWidget(lengthBadge_);
    col->addLayout(cursorRow);

    waveformBox_ = new QWidget(column);
    auto* waveRow = new QHBoxLayout(waveformBox_);
    waveRow->setContentsMargins(12, 0, 12, 0);
    waveform_ = new WaveformView(waveformBox_);
    waveRow->addWidget(waveform_);
    col->addWidget(waveformBox_);
    connectWaveformGestures();

    // The Split / Delete menu over the waveform.
    menu_ = new QFrame(waveform_);
    menu_->setObjectName(QStringLiteral("waveformMenu"));
    // Limited to this frame by name, or the border would also appear on the divider, which is a
    // QFrame too.
    menu_->setStyleSheet(QStringLiteral("QFrame#waveformMenu { background: %1; border-radius: 10px; border: 1px solid %2; }")
                             .arg(audioEditorColourText(theme.surfaceContainerHigh), audioEditorColourText(theme.outlineVariant)));
    auto* menuRow = new QHBoxLayout(menu_);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->setSpacing(0);
    menuRow->addWidget(new ContextBtn(AudioEditorIcons::Scissors, QStringLiteral("Split"), audioEditorInk(options_.accentColor),
                                      [this] { splitAtMenu(); }, menu_));
    auto* divider = new QFrame(menu_);
    divider->setFixedSize(1, 28);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(audioEditorColourText(theme.outlineVariant)));
    menuRow->addWidget(divider);
    menuRow->addWidget(new ContextBtn(AudioEditorIcons::Delete, QStringLiteral("Delete"), theme.error,
                                      [this] { deleteAtMenu(); }, menu_));
    // The menu floats over the waveform outside any layout, so it has to take its own size.
    // placeContextMenu() shows and moves it later.
    menu_->adjustSize();
    menu_->hide();

    zoomRow_ = new QWidget(column);
    auto* zoom = new QHBoxLayout(zoomRow_);
    zoom->setContentsMargins(12, 0, 12, 0);
    zoom->addWidget(audioEditorIconLabel(AudioEditorIcons::ZoomOut, 20, theme.onSurfaceVariant, zoomRow_));
    zoomSlider_ = new QSlider(Qt::Horizontal, zoomRow_);
    zoomSlider_->setRange(0, kZoomSliderSteps);
    zoomSlider_->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { background: %1; border-radius: 7px; width: 14px;"
                                              " margin: -5px 0; } QSlider::sub-page:horizontal { background: %1; }")
                                   .arg(audioEditorColourText(options_.accentColor)));
    // Turns a slider step into pixels per second. With limits of 50 and 250, step 500 gives 50 +
    // 200 * 500 / 1000 = 150. refreshZoom() does the reverse.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) {
        // refreshZoom() moves the slider itself, which fires this signal too. Without the check
        // the rounded step would be fed back as a new zoom.
        if (refreshing_)
            return;
        setZoom(state_.zoomMin() + (state_.zoomMax() - state_.zoomMin()) * v / kZoomSliderSteps);
    });
    zoom->addWidget(zoomSlider_, 1);
    zoom->addWidget(audioEditorIconLabel(AudioEditorIcons::ZoomIn, 20, theme.onSurfaceVariant, zoomRow_));
    zoomLabel_ = new QLabel(zoomRow_);
    zoomLabel_->setMinimumWidth(44);
    zoom->addWidget(zoomLabel_);
    col->addWidget(zoomRow_);

    col->addWidget(buildPlaybackRow());
    col->addWidget(buildChips());
    col->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), column);
    // The caller's accent may be light (orange, teal): the ink is what reads on it, with
    // room for the antialiased strokes, which read a shade lower (4.5:1 at 4.6).
    const QColor onAccent = AppTheme::readableOn(theme.onPrimary, options_.accentColor, 5.2);
    done->setIcon(QIcon(AudioEditorIcons::pixmap(AudioEditorIcons::Check, 20, onAccent)));
    done->setMinimumHeight(48);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 12px; font-weight: 600;"
                                       " font-size: 15px; }")
                            .arg(audioEditorColourText(options_.accentColor), audioEditorColourText(onAccent)));
    // The export runs on after the click returns; its failures are handled inside or end in the
    // log.
    connect(done, &QPushButton::clicked, this, [this] { runAudioEditorStepLogged(processAndReturn()); });
    col->addWidget(done);
    return outer;
}

// Joins the waveform's gestures to the state. The view only reports positions and amounts; what
// they mean is decided by AudioEditorState, and the refresh that follows redraws the result.
void AudioEditorSheet::connectWaveformGestures()
{
    WaveformView::Gestures g;
    // The visible width is known only once the view is laid out, and scrolling, centring and the
    // menu position depend on it.
    g.laidOut = [this](double width) {
        state_.layoutAt(width);
        refresh();
    };
    // A tap that the state does not accept leaves both picture and sound alone; an accepted one
    // plays from the cursor.
    g.tapUp = [this](double x, double y) {
        if (!state_.tapAt(x, y))
            return;
        refresh();
        playback_->seekAndPlayFromCursorDetached();
    };
    g.dragStart = [this](double x, double y) {
        // Dragging the cursor stops the sound first, since each playback tick would otherwise
        // overwrite the position under the pointer.
        if (state_.dragStart(x, y) == AudioEditorState::DragKind::cursor)
            stopPlayback();
        refresh();
    };
    g.dragUpdate = [this](double x) {
        state_.dragUpdate(x);
        refresh();
    };
    g.dragEnd = [this] {
        // dragEnd() reports which kind of drag has just ended. Playback resumes only after a
        // cursor drag, also when nothing was playing before it.
        const auto was = state_.dragEnd();
        refresh();
        if (was == AudioEditorState::DragKind::cursor)
            playback_->seekAndPlayFromCursorDetached();
    };
    g.scrollBy = [this](double px) {
        // Clamped to the scrollable range, so a long swipe stops at the edge: at offset 20, a step
        // of -50 ends at 0.
        state_.scrollOffset = tolerantClamp(state_.scrollOffset + px, 0.0, state_.maxScrollOffset());
        refresh();
    };
    g.zoomBy = [this](double factor) {
        // The factor applies to the zoom in effect, so steps multiply: 100 pixels per second times
        // 1.2 is 120, and again 144, until a limit holds it.
        setZoom(tolerantClamp(state_.effectivePps() * factor, state_.zoomMin(), state_.zoomMax()));
    };
    waveform_->setGestures(std::move(g));
}

// ---- loading ----------------------------------------------------------------------

QCoro::Task<void> AudioEditorSheet::loadWaveform()
{
    QPointer<AudioEditorSheet> self(this);
    auto loading = WaveformLoader::load(options_.filePath, loadGroup_, options_.players);
    WaveformLoader::Result result = co_await loading;
    // `self` is tested first: if the page was deleted during the await, reading finished_ would
    // touch freed memory.
    if (!self || finished_)
        co_return;
    loading_ = false;
    // A non-empty text is the sign of failure. The state then stays unloaded and refresh() keeps
    // the error view up, where closing is what remains.
    if (!result.error.isEmpty()) {
        error_ = result.error;
    } else {
        state_.loaded(result.durationSec, std::move(result.peaks));
    }
    refresh();
}

// ---- actions ----------------------------------------------------------------------

void AudioEditorSheet::stopPlayback() { playback_->stopPlayback(); }

// Playback stops before the change because the two modes end it by different rules: the selection
// in trim mode, the last kept region in split mode.
void AudioEditorSheet::switchMode(AudioEditorState::Mode to)
{
    if (to == state_.mode)
        return;
    stopPlayback();
    state_.switchMode(to);
    refresh();
}

// Playback stops only if a split was made; the refresh comes either way, since the state may have
// changed without one.
void AudioEditorSheet::splitAtCursor()
{
    if (state_.splitAtCursor())
        stopPlayback();
    refresh();
}

void AudioEditorSheet::splitAtMenu()
{
    if (state_.splitAtMenu())
        stopPlayback();
    refresh();
}

void AudioEditorSheet::deleteAtMenu()
{
    showDeleteOutcome(state_.deleteAtMenu());
}

void AudioEditorSheet::deleteAtCursor()
{
    showDeleteOutcome(state_.deleteAtCursor());
}

// Shared by the menu and the chip. A deletion stops the sound, whose region may just have gone;
// refusing to delete the last kept region brings a message and lets playback go on. Other outcomes
// only redraw.
void AudioEditorSheet::showDeleteOutcome(AudioRegionModel::DeleteOutcome outcome)
{
    if (outcome == AudioRegionModel::DeleteOutcome::Deleted)
        stopPlayback();
    else if (outcome == AudioRegionModel::DeleteOutcome::LastKept)
        notice(QStringLiteral("At least one region must remain"), 1000);
    refresh();
}

// The button is hidden or disabled in these cases too; the check here keeps the rule for any other
// caller, so the regions cannot change while an export is running.
void AudioEditorSheet::undoDelete()
{
    if (processing_ || !state_.model().canUndo())
        return;
    stopPlayback();
    state_.undoDelete();
    refresh();
}

// Stops first, as a later tick would pull the cursor back to the player's position. The next play
// then seeks to the new place.
void AudioEditorSheet::skipToStart()
{
    stopPlayback();
    state_.skipToStart();
    refresh();
}

void AudioEditorSheet::skipToEnd()
{
    stopPlayback();
    state_.skipToEnd();
    refresh();
}

void AudioEditorSheet::togglePlay()
{
    // A second tap during loading would be dropped by the playback object anyway; returning here
    // also leaves the context menu as it is.
    if (playback_->playerLoading())
        return;
    state_.hideContextMenu();
    refresh();
    playback_->toggleDetached();
}

// Takes seconds of the original audio, deleted parts included, and keeps them between 0 and the
// full length. A running player is not moved by this.
void AudioEditorSheet::setCursorSec(double seconds)
{
    state_.cursorSec = tolerantClamp(seconds, 0.0, state_.durationSec());
    refresh();
}

// The common way in for the zoom slider and the pinch or wheel factor; the refresh also brings the
// slider and the percentage into line.
void AudioEditorSheet::setZoom(double pps)
{
    state_.zoomTo(pps);
    refresh();
}

// Opens the box for typing one end of the selection and returns at once. The dialog deletes itself
// on closing, so the returned pointer is good only while it is open.
QDialog* AudioEditorSheet::openTrimFieldDialog(bool start)
{
    const QString label = start ? QStringLiteral("Start") : QStringLiteral("End");
    const double limit = start ? state_.startFieldLimit() : state_.endFieldLimit();
    const double value = start ? state_.trimStart : state_.trimEnd;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("trimFieldDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(label + QStringLiteral(" (seconds)"));
    auto* col = new QVBoxLayout(dialog);
    auto* title = audioEditorHeading(label + QStringLiteral(" (seconds)"), 17, dialog);
    col->addWidget(title);
    // Shown with one decimal, so 3.27 appears as 3.3, and selected below so that typing replaces
    // it.
    auto* edit = new QLineEdit(QString::number(value, 'f', 1), dialog);
    // The limit is raised to 0 for display, so the hint never reads as a negative range.
    edit->setPlaceholderText(QStringLiteral("0.0 - ") + QString::number(std::max(0.0, limit), 'f', 1));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->selectAll();
    col->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto* set = new QPushButton(QStringLiteral("Set"), dialog);
    set->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(set);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The text goes to the state unparsed, and the state decides what becomes of it. It is copied
    // before accept(), which sets off the dialog's deletion.
    connect(set, &QPushButton::clicked, dialog, [this, dialog, edit, start] {
        const std::string text = edit->text().toStdString();
        if (start)
            state_.setTrimStartText(text);
        else
            state_.setTrimEndText(text);
        dialog->accept();
        refresh();
    });
    // open() blocks this page's window but not the event loop, unlike exec(), so coroutines and
    // timers carry on meanwhile.
    dialog->open();
    edit->setFocus();
    return dialog;
}

// The user's way out, without a result. It is refused during an export, while finish() has no such
// check because the export itself ends through it. This hides QWidget::close(), which has to be
// named in full where the window is meant.
void AudioEditorSheet::close()
{
    if (processing_)
        return;
    finish(std::nullopt);
}

void AudioEditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape is the back action of a page on the desktop.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudioEditorSheet::closeEvent(QCloseEvent* event)
{
    // The window closed by the desktop: like the X button, without a result.
    if (!finished_) {
        // Closing the window is not held back by a running export: the flag is set, and
        // processAndReturn() sees it after its await. Setting it before stopping playback also
        // turns the resulting refresh into a no-op.
        finished_ = true;
        playback_->stopPlayback();
        if (onFinished)
            onFinished(std::nullopt);
        Q_EMIT finished();
    }
    QWidget::closeEvent(event);
}

// Ends the editor once, with or without a result; later calls return at once. It marks the page
// finished, silences playback, reports the result and only then takes the page off the screen.
void AudioEditorSheet::finish(std::optional<AudioEditorResult> result)
{
    if (finished_)
        return;
    finished_ = true;
    playback_->stopPlayback();
    // The callback has to come before the signal: open() wakes on the signal in the window case
    // and reads the result that the callback stored.
    if (onFinished)
        onFinished(result);
    Q_EMIT finished();
    if (Navigator* nav = Navigator::of(this)) {
        // The page leaves through its navigator and carries the path along, an empty QVariant
        // meaning no result.
        nav->popWithResult(this, result ? QVariant(result->path) : QVariant());
        return;
    }
    // The window case. closeEvent() runs from here but finds finished_ set, so it reports nothing
    // a second time.
    if (isWindow())
        QWidget::close();
}

void AudioEditorSheet::notice(const QString& text, int ms)
{
    // Playback reports through here as well; once the page is on its way out, messages are
    // dropped.
    if (!finished_)
        Notice::show(this, text, ms);
}

// Writes the edited audio and finishes with its path. On failure the editor comes back with its
// state intact, so the user can try again.
QCoro::Task<void> AudioEditorSheet::processAndReturn()
{
    // Covers a second click on Done, and any call before the audio has loaded, after loading
    // failed or after the page has finished.
    if (processing_ || loading_ || !error_.isEmpty() || finished_)
        co_return;
    // The plan copies the edit as it stands now, so nothing done later can alter an export under
    // way. It carries both the selection and the kept regions, and `trim` tells which mode was on.
    AudioExportCommand::Plan plan;
    plan.trim = state_.mode == AudioEditorState::Mode::trim;
    plan.trimStart = state_.trimStart;
    plan.trimEnd = state_.trimEnd;
    plan.kept = state_.model().keptRegions();
    // An edit that changes nothing skips ffmpeg: the input path itself is the result and no new
    // file is made.
    if (AudioExportCommand::isUnchanged(plan, state_.durationSec())) {
        finish(AudioEditorResult{options_.filePath});
        co_return;
    }
    // Set before the await, as it blocks close(), undo and a second export, and makes refresh()
    // show the processing view.
    processing_ = true;
    progress_ = 0;
    stopPlayback();
    refresh();
    QPointer<AudioEditorSheet> self(this);
    // A group of its own, apart from loading, lets the destructor cancel exactly this page's
    // export.
    exportGroup_ = FFmpegService::newGroup();
    AudioExportRun::Outcome outcome;
    try {
        // Progress may still arrive when the page is gone, so the callback captures the guarded
        // pointer and not `this`. The value is also kept in progress_, since refresh() sets the
        // ring from there.
        auto writing = AudioExportRun::run(options_.filePath, plan, exportGroup_, [self](double p) {
            if (!self || self->finished_)
                return;
            self->progress_ = p;
            self->ring_->setProgress(p);
        });
        outcome = co_await writing;
    } catch (const std::exception& e) {
        // The same test as after a normal return: with the page gone or finished there is no one
        // to tell, and the members may no longer exist.
        if (!self || finished_)
            co_return;
        processing_ = false;
        progress_ = 0;
        notice(NetworkErrorHandler::friendly(e), 2000);
        refresh();
        co_return;
    }
    if (!self || finished_) {
        // Nobody takes the file any more.
        if (outcome.ok)
            QFile::remove(outcome.path);
        co_return;
    }
    if (outcome.ok) {
        finish(AudioEditorResult{outcome.path});
        co_return;
    }
    // ffmpeg ended without a usable file and without an exception. Clearing the flag before the
    // refresh brings the editor view back and lets close() work again.
    processing_ = false;
    progress_ = 0;
    notice(QStringLiteral("Failed to process audio"), 2000);
    refresh();
}

// ---- drawing the state ------------------------------------------------------------

void AudioEditorSheet::refresh()
{
    // Writing to the widgets can fire their signals and lead back here, so nested calls are
    // dropped. After the end nothing is redrawn either.
    if (refreshing_ || finished_)
        return;
    refreshing_ = true;
    const bool split = state_.mode == AudioEditorState::Mode::split;
    closeButton_->setEnabled(!processing_);
    // Undo concerns deleted regions, so it is offered in split mode alone, and only with something
    // to bring back.
    undoButton_->setVisible(!loading_ && error_.isEmpty() && split && state_.model().canUndo());
    undoButton_->setEnabled(!processing_);
    // The order sets the priority: loading hides all else, then an error, then processing, and the
    // editor shows when none of them holds.
    if (loading_)
        body_->setCurrentWidget(loadingView_);
    else if (!error_.isEmpty())
        body_->setCurrentWidget(errorView_);
    else if (processing_)
        body_->setCurrentWidget(processingView_);
    else
        body_->setCurrentWidget(editorView_);
    errorText_->setText(error_);
    ring_->setProgress(progress_);
    processingLength_->setText(audioFmt(state_.outputLength()) + QStringLiteral(" output"));

    const ThemeColors& theme = AppTheme::current().colors;
    const QColor accentInk = audioEditorInk(options_.accentColor);
    // The tint is the accent at alpha 36 of 255, about 14 percent. The four numbers fill %1 to %4
    // one by one; the last call fills the two places left, %5 and %6, together.
    const auto tabStyle = [&](bool current) {
        QColor tint = options_.accentColor;
        tint.setAlpha(36);
        return current ? QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); border: 2px solid %5; border-radius: 10px;"
                                        " font-weight: 700; color: %6; }")
                             .arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alpha())
                             .arg(audioEditorColourText(options_.accentColor), audioEditorColourText(accentInk))
                       : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 10px; color: %2; }")
                             .arg(audioEditorColourText(theme.outlineVariant), audioEditorColourText(theme.onSurface));
    };
    // Style sheets re-polish their widget: set them only when the mode changed, not on
    // every playback tick.
    if (styledMode_ != int(state_.mode)) {
        styledMode_ = int(state_.mode);
        trimTab_->setStyleSheet(tabStyle(!split));
        splitTab_->setStyleSheet(tabStyle(split));
    }
    // The trim box and the waveform tools take turns; the playback row and the cursor line serve
    // both modes.
    trimBox_->setVisible(!split);
    waveformBox_->setVisible(split);
    zoomRow_->setVisible(split);
    chips_->setVisible(split);
    cursorLine_->setText(QStringLiteral("<b style=\"color:%1\">%2</b> / %3")
                             .arg(audioEditorColourText(accentInk), audioFmt(state_.cursorSec), audioFmt(state_.durationSec())));
    // The badge shows the length of what would be kept: the enabled regions in the accent when
    // splitting, the selection in green when trimming.
    const QColor badgeColour = audioEditorInk(split ? options_.accentColor : kAudioEditorGreen);
    lengthBadge_->setText(QStringLiteral("<span style=\"color:%1\">&#9201; %2</span>")
                              .arg(audioEditorColourText(badgeColour), audioFmt(split ? state_.model().enabledDuration() : state_.trimLength())));
    // The button's class is private to this source file, so the member has a more general type.
    // The cast is valid because buildPlaybackRow() creates nothing else for it.
    static_cast<AudioEditorPlayButton*>(playButton_)->setLook(playback_->isPlaying(), playback_->playerLoading());
    refreshTrim();
    refreshWaveform();
    refreshZoom();
    refreshing_ = false;
}

void AudioEditorSheet::refreshTrim()
{
    selectedLine_->setText(QStringLiteral("Selected <b style=\"color:%1\">%2</b> / %3")
                               .arg(audioEditorColourText(audioEditorInk(kAudioEditorGreen)), audioFmt(state_.trimLength()), audioFmt(state_.durationSec())));
    startField_->setText(QStringLiteral("Start ") + audioFmt(state_.trimStart));
    endField_->setText(QStringLiteral("End ") + audioFmt(state_.trimEnd));
    // The range is set before the values, so the slider measures them against the current length.
    slider_->setRange(state_.durationSec());
    slider_->setValues(state_.trimStart, state_.trimEnd);
    // The cursor as a share of the length, 0 while the length is still unknown, which avoids
    // dividing by zero.
    const double r = state_.durationSec() > 0 ? tolerantClamp(state_.cursorSec / state_.durationSec(), 0.0, 1.0) : 0.0;
    const double w = slider_->width();
    // The track lies between the side paddings. With a padding of 16 and a width of 332, the
    // middle of the audio gives 16 + 0.5 * 300 - 1 = 165. The inner maximum keeps the track from
    // going negative before the slider has a real width.
    marker_->placeAt(TrimRangeSlider::kSidePadding + r * std::max(0.0, w - 2.0 * TrimRangeSlider::kSidePadding) - 1,
                     slider_->height());
    marker_->raise();
    marker_->show();
}

void AudioEditorSheet::refreshWaveform()
{
    // Gathers one full snapshot for the view, so the drawing never reads the state itself. Times
    // in it are collapsed ones, with cursorSec converted from original time; mixing the two would
    // misplace the playhead once a part is deleted.
    CollapsedWaveformPainter painter;
    const AudioRegionModel& model = state_.model();
    painter.peaks = model.collapsedPeaks();
    painter.duration = model.collapsedDuration();
    painter.cursor = model.originalToCollapsed(state_.cursorSec);
    painter.seams = model.seams();
    painter.accentColor = options_.accentColor;
    painter.pixelsPerSecond = state_.effectivePps();
    painter.scrollOffset = state_.scrollOffset;
    painter.viewWidth = state_.viewportWidth;
    std::tie(painter.selectedStart, painter.selectedEnd) = state_.selectedCollapsed();
    painter.draggingCursor = state_.draggingCursor;
    painter.listsVersion = model.collapsedVersion();
    waveform_->setPainter(std::move(painter));
    placeContextMenu();
}

void AudioEditorSheet::placeContextMenu()
{
    // Leaving split mode hides the menu here even if the state still has it marked as shown.
    if (!state_.showContextMenu || state_.mode != AudioEditorState::Mode::split) {
        menu_->hide();
        return;
    }
    // The menu is a child of the waveform, so these are positions within the waveform view.
    menu_->move(int(std::lround(state_.contextMenuLeft())), int(std::lround(state_.contextMenuTop())));
    menu_->show();
    menu_->raise();
}

void AudioEditorSheet::refreshZoom()
{
    const double lo = state_.zoomMin(), hi = state_.zoomMax();
    const double v = state_.zoomValue();
    // The reverse of the slider's handler: 150 between 50 and 250 is step 500. Equal limits, as
    // with nothing to zoom, give step 0 instead of a division by zero.
    zoomSlider_->setValue(hi > lo ? int(std::lround((v - lo) / (hi - lo) * kZoomSliderSteps)) : 0);
    zoomLabel_->setText(QString::number(state_.zoomPercent()) + QLatin1Char('%'));
}
