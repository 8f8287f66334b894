// The program projector: a window of the embedding's window service showing each delivered
// program picture. The projector object is made once, before the first compose thread reads
// it, and never replaced while one runs.
#include "live/engine/live_engine_win.h"

#include "live/sources/live_projector_win.h"

namespace tarnwicklive {

void LiveEngineWin::ensureProjector()
{
    if (projector_)
        return;
    if (projectorWindows && projectorUi)
        projector_ = std::make_unique<LiveProjectorWin>(projectorWindows, projectorUi);
    else
        projector_ = factory_->makeProjector();
}

bool LiveEngineWin::OpenProjector(const std::string& monitor, bool fullScreen)
{
    ensureProjector();
    return projector_ && projector_->open(monitor, fullScreen);
}

void LiveEngineWin::CloseProjector()
{
    if (projector_)
        projector_->close();
}

bool LiveEngineWin::ProjectorOpen() const
{
    return projector_ && projector_->isOpen();
}

} // namespace tarnwicklive
