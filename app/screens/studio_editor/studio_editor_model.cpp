/*
 * Derives the values the editors read from the raw working state: whether there is a layer to
 * show, how long the composite runs, which transform is being edited and which title fits the mode
 * flags. Scrub positions are bounded by dur(), and nothing here re-clamps by itself after an edit
 * that shortens the clip.
 */
#include "app/screens/studio_editor/studio_editor_model.h"

#include "app/utils/tolerant_clamp.h"

bool StudioEditorModel::hasAnyLayer() const
{
    return data.bgPath.has_value() || !data.fgPath.isEmpty() || data.overlayPath.has_value();
}

double StudioEditorModel::dur() const
{
    if (!data.fgPath.isEmpty()) {
        // Cuts that leave 0.1 s or less count as no usable length and give the 5 s default.
        const double kept = data.keptDurationSec();
        if (kept > 0.1)
            return kept;
    }
    return 5.0;
}

double StudioEditorModel::engineScrub(bool hasTexture) const
{
    // Playing at 2.0 s without a texture asks for 2.1 s, still capped at dur().
    const double ahead = playing && !hasTexture ? 0.1 : 0.0;
    return tolerantClamp(scrubSec + ahead, 0.0, dur());
}

bool StudioEditorModel::scrubInEffWindow() const
{
    // An empty list means no restriction, not "never inside".
    if (effWins.empty())
        return true;
    for (const StudioEffWin& w : effWins)
        if (w.start - 0.001 <= scrubSec && scrubSec <= w.end + 0.001)
            return true;
    return false;
}

StudioTransform* StudioEditorModel::selT()
{
    switch (selLayer) {
    case Layer::background:
        return data.bgPath ? &data.bgTransform : nullptr;
    case Layer::foreground:
        return &data.fgTransform;
    case Layer::overlay:
        return data.overlayPath ? &data.overlayTransform : nullptr;
    }
    return nullptr;
}

bool StudioEditorModel::fgIsGif() const
{
    return data.fgPath.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive);
}

QString StudioEditorModel::title() const
{
    if (frameStudio)
        return QStringLiteral("Template editor");
    if (imageMode)
        return QStringLiteral("Edit Image");
    if (wipeMode)
        return QStringLiteral("Wipe");
    if (logoMode && frameMode)
        return QStringLiteral("Frame");
    if (logoMode)
        return QStringLiteral("Logo");
    if (clipMode)
        return QStringLiteral("Clip Editor");
    return QStringLiteral("Studio");
}

void StudioEditorModel::clampScrub()
{
    scrubSec = tolerantClamp(scrubSec, 0.0, dur());
}
