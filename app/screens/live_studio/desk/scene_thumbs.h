#pragma once
// Thumbnails of the stage scene for the scene lists. In studio mode and not on air, each
// edit (re)starts a 3 s wait on the poll clock; then the engine that draws the stage
// scene (the program engine for the program scene, else the preview engine) is asked for
// its picture, which is stored as "live_scene_thumb/scene_<ms>.jpg" and becomes the
// scene's `thumbPath`. The old picture is deleted only when it is a file of that folder:
// an imported book may point anywhere.
//
// A picture answered after the scene was deleted, the project was switched or the studio
// closed is dropped unwritten.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/services/live/live_poll_clock.h"

class LiveStudioDesk;

class SceneThumbs : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 3000;
    static constexpr const char* kFolder = "live_scene_thumb";

    explicit SceneThumbs(LiveStudioDesk& desk);
    ~SceneThumbs() override;

    // (Re)starts the wait; nothing outside studio mode or while on air.
    void schedule();
    bool waiting() const { return static_cast<bool>(timer_); }
    // Takes the stage scene's thumbnail now.
    QCoro::Task<void> takeNow();
    int written() const { return written_; }

    // Whether `path` is a file directly inside the thumbnail folder `folder`.
    static bool ownedThumb(const QString& path, const QString& folder);
    // A free "scene_<ms>.jpg" in `folder`, stepping past taken names.
    static QString freeName(const QString& folder, std::int64_t ms);

private:
    LiveStudioDesk& desk_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<LivePollClock::Ticker> timer_;
    int generation_ = 0;
    int written_ = 0;
};
