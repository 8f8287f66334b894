/*
 * Lets a test drive the frame studio with no person at the screen. The two answer structs hook a
 * lambda holding their own address into a static setter, so each must outlive every pick or trim
 * the test starts. Their destructors clear the hook without restoring an earlier one, so two of
 * the same kind must not overlap. The mouse helpers deliver events synchronously, and a drag stays
 * held until release is called.
 */
#pragma once
// Shared pieces of the frame studio tests: media made by ffmpeg, the real plug-in
// registered in-process, and answers in place of the pickers and dialogs.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include "app/models/video_file_item.h"
#include "app/screens/frame_trim_screen.h"
#include "app/screens/studio_editor/studio_media_pick.h"
#include "app/widgets/unified_picker_sheet.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/ffmpeg_tool.h"

namespace framestudiotest {

struct Plugin {
    engine_qt::Embedding embedding;
    Plugin() { FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin")); }
};

// A clip of `seconds` on pure green with a moving box and a tone.
inline bool makeClip(const QString& path, double seconds, const QString& size = QStringLiteral("320x180"))
{
    return testsupport::ffmpeg({"-f", "lavfi", "-i",
                                QStringLiteral("color=c=0x00FF00:s=%1:r=25:d=%2").arg(size).arg(seconds), "-f", "lavfi",
                                "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-vf",
                                "drawbox=x=40:y=40:w=80:h=60:t=fill:color=red", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", "-c:a", "aac", "-shortest", path});
}

// The media pick answers these items (then nothing).
struct PickAnswers {
    // One inner vector per pick, taken from the front; a pick with an empty queue gets no items.
    std::vector<std::vector<VideoFileItem>> queue;
    int asked = 0;
    PickAnswers()
    {
        StudioMediaPick::setPicker([this](QWidget*, PickerMode) -> QCoro::Task<std::vector<VideoFileItem>> {
            ++asked;
            std::vector<VideoFileItem> out;
            if (!queue.empty()) {
                out = queue.front();
                queue.erase(queue.begin());
            }
            co_return out;
        });
    }
    ~PickAnswers() { StudioMediaPick::setPicker({}); }
    // Each call queues a separate pick of one item: two calls answer two picks, not one pick of
    // two. For a multiple pick, push a vector onto queue directly.
    void add(const QString& path, qint64 durationMs, bool image = false)
    {
        queue.push_back({VideoFileItem(path, QStringLiteral("picked"), durationMs, 0, image)});
    }
};

// The trim screen answers `choice` and records what it was asked.
struct TrimAnswers {
    // Unlike the pick queue this is not used up: each opening gets the same answer, and nullopt
    // means closed without a choice.
    std::optional<FrameTrimChoice> choice;
    int opened = 0;
    double askedDuration = 0;
    explicit TrimAnswers(std::optional<FrameTrimChoice> c)
        : choice(c)
    {
        FrameTrimScreen::setOpener([this](QWidget*, QString, double d, double) -> QCoro::Task<std::optional<FrameTrimChoice>> {
            ++opened;
            askedDuration = d;
            co_return choice;
        });
    }
    ~TrimAnswers() { FrameTrimScreen::setOpener({}); }
};

inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    // Qt expects a move to name no button of its own; the held ones go in `buttons`.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The last move lands exactly on `to`: with 6 steps from x 0 to 600 the moves are at 100, 200 and
// so on to 600.
inline void drag(QWidget* w, QPointF from, QPointF to, int steps = 6)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
}

inline void release(QWidget* w, QPointF at)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

} // namespace framestudiotest
