/*
 * Arranges the composite editor in one of three layouts and hands the finished frame over to the
 * live side. The constructor seeds boxes and texts from the given data and, for a reopened entry,
 * records signatures of its picture and plan. useInLive() raises the busy guard and runs
 * handOver(), which gets the pictures, writes the plan into the model, makes the clip, stores an
 * entry when something changed and then finishes. The screen may be destroyed during a wait, so
 * the steps hold a QPointer to it and check it before they touch members again.
 */
#include "app/screens/studio_editor/template_studio_screen.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_layer_sources.h"
#include "app/screens/studio_editor/studio_thumbs.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/notice.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/utils/tolerant_clamp.h"

StudioEditorScreen::Request TemplateStudioScreen::requestOf(StudioData data, int canvasW, int canvasH)
{
    Request r;
    r.data = std::move(data);
    r.canvasWidth = canvasW;
    r.canvasHeight = canvasH;
    return r;
}

// The base gets a copy of the data, because seedFrame() still reads the original afterwards.
TemplateStudioScreen::TemplateStudioScreen(StudioData data, int canvasW, int canvasH,
                                           std::optional<QString> storedEntryPath, QWidget* parent)
    : StudioEditorScreen(requestOf(data, canvasW, canvasH), true, parent)
    , storedEntryPath_(std::move(storedEntryPath))
{
    seedFrame(data);
    divider_ = new QWidget(this);
    divider_->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.08);"));
    fullButton_ = new QToolButton(this);
    fullButton_->setObjectName(QStringLiteral("canvasFullToggle"));
    fullButton_->setStyleSheet(QStringLiteral("QToolButton{color:white;background:rgba(0,0,0,0.55);border-radius:16px;"
                                              "padding:6px 10px;font-size:13px;}"));
    showFullButtonFace();
    connect(fullButton_, &QToolButton::clicked, this, [this] { setCanvasFull(!canvasFull_); });
}

TemplateStudioScreen::Layout TemplateStudioScreen::currentLayout() const
{
    if (canvasFull_)
        return Layout::fullCanvas;
    // A window of 1400 x 1000 is wide (1400 > 1300); one of exactly 1300 x 1000 is still tall.
    return width() > 1.3 * height() ? Layout::wide : Layout::tall;
}

void TemplateStudioScreen::setCanvasFull(bool on)
{
    canvasFull_ = on;
    showFullButtonFace();
    layoutSections();
    refresh();
    // Placement reads size hints and the current popup, so it runs again in case refresh() altered
    // either.
    layoutSections();
}

void TemplateStudioScreen::showFullButtonFace()
{
    // Over the canvas it names what it does; in full canvas mode it is the small round
    // minimise button in the corner.
    fullButton_->setText(canvasFull_ ? QStringLiteral("⤡") : QStringLiteral("⛶  Full canvas"));
    fullButton_->setToolTip(canvasFull_ ? QStringLiteral("Minimise") : QStringLiteral("Full canvas"));
}

void TemplateStudioScreen::layoutSections()
{
    // Until the button exists the base layout has to do. The divider is made before the button, so
    // past this check both can be used.
    if (!fullButton_)
        return StudioEditorScreen::layoutSections();
    const int w = width(), h = height();
    const Layout layout = currentLayout();
    appBar_->setVisible(layout != Layout::fullCanvas);
    timeline_->setVisible(layout != Layout::fullCanvas);
    divider_->setVisible(layout == Layout::wide);
    toolBar_->setRail(layout == Layout::fullCanvas);
    // The popup changes parent before the sizes below are read, since the tool area's size depends
    // on whether the popup is inside it.
    placePopup(layout == Layout::fullCanvas);
    preview_->setHalfWindowLimit(layout != Layout::fullCanvas);
    switch (layout) {
    case Layout::tall:
        StudioEditorScreen::layoutSections();
        break;
    case Layout::wide: {
        // The base pass runs first and the sections are then moved, so the order matters: run
        // later, it would undo the geometry set here.
        StudioEditorScreen::layoutSections();
        const int barH = 48;
        // The lower block takes 38% of the height, within 240 to 420 px: a height of 800 gives
        // 304, 500 gives 240 and 1200 gives 420. At 800 the preview gets 800 - 48 - 304 - 1 = 447
        // px.
        const int lower = int(tolerantClamp(0.38 * h, 240.0, 420.0));
        previewSection_->setGeometry(0, barH, w, h - barH - lower - 1);
        divider_->setGeometry(0, h - lower - 1, w, 1);
        const int toolH = toolAreaHeight();
        // The tools take their height from the bottom of the lower block and the timeline gets
        // what is left, down to nothing.
        timeline_->setGeometry(0, h - lower, w, std::max(0, lower - toolH));
        toolArea_->setGeometry(0, h - toolH, w, toolH);
        break;
    }
    case Layout::fullCanvas: {
        StudioEditorScreen::layoutSections();
        previewSection_->setGeometry(0, 0, w, h);
        // The tool strip turns into a rail at the right edge.
        const QSize rail = toolArea_->sizeHint();
        // The rail is centred vertically, 18 px from the right edge; one taller than the window
        // starts at the top.
        toolArea_->setGeometry(w - rail.width() - 18, std::max(0, (h - rail.height()) / 2), rail.width(), rail.height());
        // The open popup runs along the bottom, clear of the rail.
        if (QWidget* p = popup(); p && p->parentWidget() == this) {
            const int ph = p->sizeHint().height();
            // With a width of 1000 and a rail of 60, the popup spans 16 to 906 and the rail starts
            // at 922, which leaves 16 px between them.
            p->setGeometry(16, h - ph - 16, std::max(0, w - rail.width() - 18 - 32), ph);
            p->raise();
        }
        break;
    }
    }
    // The button grows with its text but is at least 36 px wide; in full canvas mode it is a fixed
    // 36 px square.
    const int faceW = std::max(36, fullButton_->sizeHint().width());
    fullButton_->setGeometry(layout == Layout::fullCanvas ? QRect(14, 14, 36, 36) : QRect(w - faceW - 14, 56, faceW, 36));
    fullButton_->raise();
    // The preview goes to the bottom of the stack, so that the button, rail and popup stay above
    // it where they overlap.
    if (previewSection_)
        previewSection_->lower();
}

// Moves the popup only when it has the wrong parent for the mode, so repeated layout passes do not
// add the extra style twice.
void TemplateStudioScreen::placePopup(bool overCanvas)
{
    QWidget* p = popup();
    if (!p)
        return;
    // Over the picture it needs a ground of its own; above the strip it has the strip's.
    const QString ground = QStringLiteral("/*over canvas*/");
    if (overCanvas && p->parentWidget() == toolArea_) {
        // The popup must leave the layout first, or the tool area would go on reserving room for
        // it.
        toolAreaLayout_->removeWidget(p);
        p->setParent(this);
        p->setAttribute(Qt::WA_StyledBackground);
        // The marker comment separates the popup's own style from the part added here. arg()
        // applies to the last literal alone, so percent signs in the popup's own style are not
        // touched.
        p->setStyleSheet(p->styleSheet() + ground + QStringLiteral("#%1{background:rgba(18,18,18,0.88);border-radius:12px;}")
                                                          .arg(p->objectName()));
        // setParent() hides a widget, so it has to be shown again.
        p->show();
    } else if (!overCanvas && p->parentWidget() != toolArea_) {
        // Cutting at the marker gives back the style the popup had before.
        p->setStyleSheet(p->styleSheet().section(ground, 0, 0));
        p->setParent(toolArea_);
        toolAreaLayout_->insertWidget(0, p);
        p->show();
    }
}

// The plan comes from the data as it was passed in, while the frame is fitted in the model's own
// copy.
void TemplateStudioScreen::seedFrame(const StudioData& initial)
{
    StudioEditorModel& m = controller().model();
    StudioLayerSources::fitFrameToCanvas(m.data);
    const Json rects = initial.rects.value_or(Json::array());
    const Json texts = initial.texts.value_or(Json::array());
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    m.boxes = FrameBoxEditor::boxesFromRects(rects);
    m.texts = FrameBoxEditor::textsFromMaps(texts, qint64(micros));
    // Without a stored entry the signatures stay empty, and handOver() then makes new pictures and
    // does not treat the plan as unchanged.
    if (!storedEntryPath_)
        return;
    storedPictureSig_ = pictureSigOf(initial.fgPath, initial.chroma.toJson());
    storedPlanSig_ = planSigOf(rects, texts);
    storedThumb_ = initial.thumb;
    storedKeyed_ = initial.keyedPng;
}

QString TemplateStudioScreen::pictureSigOf(const QString& fgPath, const Json& chroma)
{
    // The dump of a JSON array keeps path and chroma apart, so two different pairs cannot run
    // together into the same text.
    return QString::fromStdString(Json::array({fgPath.toStdString(), chroma}).dump());
}

QString TemplateStudioScreen::planSigOf(const Json& rects, const Json& texts)
{
    return QString::fromStdString(Json::array({rects, texts}).dump());
}

QCoro::Task<void> TemplateStudioScreen::useInLive()
{
    StudioEditorModel& m = controller().model();
    if (m.busy || m.saving)
        co_return;
    // Boxes or texts alone are enough for a frame; only a studio with none of the three is turned
    // away.
    if (m.data.fgPath.isEmpty() && m.boxes.empty() && m.texts.empty()) {
        Notice::show(this, noForegroundMessage(), 4000);
        co_return;
    }
    // The guard is up for the whole hand-over, reuse included: a second press (or a
    // key) cannot start another one while this one waits.
    QPointer<TemplateStudioScreen> self(this);
    setBusy(true, 0.3, QStringLiteral("Preparing…"));
    auto run = handOver();
    const bool handed = co_await run;
    // After a success handOver() has already cleared the busy state and called finish(), so only a
    // stop with the screen still there is left to tidy up.
    if (!self || handed)
        co_return;
    setBusy(false);
}

QCoro::Task<bool> TemplateStudioScreen::handOver()
{
    QPointer<TemplateStudioScreen> self(this);
    StudioEditorModel& m = controller().model();
    const std::vector<StudioSegment> segments = m.data.effectiveSegments();
    const bool cuts = LiveFrameStore::hasCuts(segments, m.data.fgDurationSec);
    // A cut rules out reuse even when path and chroma are unchanged, because the signature does
    // not cover the segments.
    const bool samePicture = storedPictureSig_ && !cuts
                             && pictureSigOf(m.data.fgPath, m.data.chroma.toJson()) == *storedPictureSig_;
    const auto present = [](const std::optional<QString>& p) { return p && !p->isEmpty() && QFileInfo::exists(*p); };
    // Both files must still be on disk; if one is gone, both are made again.
    if (samePicture && present(storedThumb_) && present(storedKeyed_)) {
        m.data.thumb = storedThumb_;
        m.data.keyedPng = storedKeyed_;
    } else {
        auto pictures = makePictures();
        if (!co_await pictures || !self)
            co_return false;
    }
    StudioEditorModel& now = controller().model();
    const Json rects = FrameBoxEditor::rectMaps(now.boxes);
    const Json texts = FrameBoxEditor::textMaps(now.texts);
    now.data.rects = rects;
    now.data.texts = texts;
    // Measured before the segments are cleared below. A 10 s source with 4 s cut out gives 6,
    // which becomes the duration of the new clip.
    const double kept = now.data.keptDurationSec();
    auto making = frameClip(cuts);
    const std::optional<QString> clip = co_await making;
    if (!self)
        co_return false;
    StudioEditorModel& after = controller().model();
    // Only an empty optional means failure; an empty path means a frame without a foreground and
    // goes on.
    if (!clip) {
        Notice::show(this, QStringLiteral("Could not prepare the frame. Please try again."), 4000);
        co_return false;
    }
    after.data.fgPath = *clip;
    // The cuts are now part of the clip itself, so keeping the segments would apply them a second
    // time.
    after.data.fgSegments = {};
    if (kept > 0.01)
        after.data.fgDurationSec = kept;
    const bool samePlan = storedPlanSig_ && planSigOf(rects, texts) == *storedPlanSig_;
    // Nothing is stored for a frame without a foreground, or for a reopened one whose picture and
    // plan are both unchanged.
    if (!after.data.fgPath.isEmpty() && !(samePicture && samePlan)) {
        // A stored entry reopens only files of the frame store: its background and
        // overlay are kept there too.
        for (const bool background : {true, false}) {
            const StudioData& d = controller().model().data;
            // The path is a copy, so it stays valid across the wait below.
            const std::optional<QString> file = background ? d.bgPath : d.overlayPath;
            if (!file || file->isEmpty() || LiveFrameStore::isStoredFrame(*file))
                continue;
            auto copying = LiveFrameStore::copyStill(*file);
            // This kept is a path and hides the duration of the same name outside the loop. If the
            // copy fails, the model keeps the old path and the hand-over goes on.
            const std::optional<QString> kept = co_await copying;
            if (!self)
                co_return false;
            if (kept)
                (background ? controller().model().data.bgPath : controller().model().data.overlayPath) = kept;
        }
        // The entry is built after the copies, so its JSON carries the stored paths.
        StudioEditorModel& stored = controller().model();
        auto store = LiveFrameStore::saveEntry(stored.data.fgPath, stored.data.fgDurationSec, stored.data.toJson(), rects,
                                               texts, stored.data.thumb, stored.data.keyedPng, stored.canvasW, stored.canvasH);
        const std::optional<LiveFrameEntry> entry = co_await store;
        if (!self)
            co_return false;
        if (!entry) {
            // A frame without its stored entry would be gone from the live studio's list
            // next time: keep the studio open so the user can try again.
            Notice::show(this, QStringLiteral("Could not save the frame. Please try again."), 4000);
            co_return false;
        }
    }
    setBusy(false);
    finish(controller().model().data);
    co_return true;
}

QCoro::Task<bool> TemplateStudioScreen::makePictures()
{
    QPointer<TemplateStudioScreen> self(this);
    controller().stopFling();
    controller().preview().pushLive();
    // The current state was just pushed; the pause gives the preview time to show it before the
    // picture is taken.
    co_await QCoro::sleepFor(std::chrono::milliseconds(120));
    if (!self)
        co_return false;
    auto grab = StudioThumbs::buildStudioThumb();
    const std::optional<QByteArray> jpeg = co_await grab;
    if (!self)
        co_return false;
    // A failed grab or write is tolerated and leaves the earlier thumbnail in place, whereas the
    // keyed picture below is replaced even by an empty result. The method returns false only when
    // the screen is gone.
    if (jpeg)
        if (const auto path = StudioThumbs::writeLiveThumb(*jpeg))
            controller().model().data.thumb = path;
    auto keyed = StudioThumbs::buildLogoThumb(controller().model(), {});
    const std::optional<QString> png = co_await keyed;
    if (!self)
        co_return false;
    controller().model().data.keyedPng = png;
    co_return true;
}

QCoro::Task<std::optional<QString>> TemplateStudioScreen::frameClip(bool cuts)
{
    QPointer<TemplateStudioScreen> self(this);
    const StudioData& d = controller().model().data;
    if (d.fgPath.isEmpty())
        co_return QString();
    if (d.fgIsImage) {
        auto copy = LiveFrameStore::copyStill(d.fgPath);
        co_return co_await copy;
    }
    // A clip already in the frame store is used as it is, unless cuts mean that a new one must be
    // written.
    if (LiveFrameStore::isStoredFrame(d.fgPath) && !cuts)
        co_return d.fgPath;
    // Progress may arrive after the screen is gone, so the callback holds the guarded pointer and
    // not this.
    const auto progress = [self](double p) {
        if (self)
            self->setBusy(true, std::clamp(p, 0.0, 1.0), QStringLiteral("Preparing frame…"));
    };
    setBusy(true, 0, QStringLiteral("Preparing frame…"));
    auto commit = LiveFrameStore::commit(d.effectiveSegments(), d.fgPath, d.fgDurationSec, progress);
    co_return co_await commit;
}
