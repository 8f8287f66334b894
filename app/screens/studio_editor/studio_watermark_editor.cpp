/*
 * Edits the watermark held as an optional JSON map in the shared model. Writers get the map
 * through ensure(), which creates it from the defaults, and finish with commit(), which marks it
 * edited and notifies the owner. Readers go through num(), so missing keys fall back to a default.
 * The object keeps a reference to the model, which must outlive it.
 */
#include "app/screens/studio_editor/studio_watermark_editor.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#include "app/screens/studio_editor/studio_editor_model.h"

StudioWatermarkEditor::StudioWatermarkEditor(StudioEditorModel& model)
    : m_(model)
{
}

Json StudioWatermarkEditor::defaults(int canvasW)
{
    Json j = Json::object();
    j["pngPath"] = nullptr;
    j["posX"] = 0.85;
    j["posY"] = 0.85;
    j["scale"] = 0.25;
    j["opacity"] = 1.0;
    j["behavior"] = 0;
    j["scrollSpeed"] = 50.0;
    j["type"] = 2;
    j["text"] = "Sample";
    j["textStyle"] = 0;
    j["textColor"] = 0xFFFFFFFFLL;
    j["bgColor"] = 0x88000000LL;
    j["fontSize"] = 48.0;
    j["textMultiline"] = false;
    j["photoLayout"] = 2;
    j["imagePath"] = nullptr;
    j["imageScale"] = 0.5;
    j["effectiveW"] = canvasW;
    return j;
}

double StudioWatermarkEditor::num(const char* key, double def) const
{
    if (!m_.data.wm || !m_.data.wm->is_object())
        return def;
    const auto it = m_.data.wm->find(key);
    return it != m_.data.wm->end() && it->is_number() ? it->get<double>() : def;
}

std::optional<QString> StudioWatermarkEditor::pngPath() const
{
    if (!m_.data.wm || !m_.data.wm->is_object())
        return std::nullopt;
    const auto it = m_.data.wm->find("pngPath");
    if (it == m_.data.wm->end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool StudioWatermarkEditor::pngExists() const
{
    const auto path = pngPath();
    return path && QFileInfo(*path).isFile();
}

// Also replaces a value that is not an object, so callers can index the result by key. The
// reference holds until the map is replaced or removed.
Json& StudioWatermarkEditor::ensure()
{
    if (!m_.data.wm || !m_.data.wm->is_object())
        m_.data.wm = defaults(m_.canvasW);
    return *m_.data.wm;
}

void StudioWatermarkEditor::commit()
{
    m_.data.wmEdited = true;
    if (onChanged)
        onChanged();
}

void StudioWatermarkEditor::set(const char* key, const Json& value)
{
    ensure()[key] = value;
    commit();
}

void StudioWatermarkEditor::setDispScale(double s)
{
    Json& wm = ensure();
    // The lower bound also keeps the division below away from zero.
    s = std::clamp(s, 0.02, 1.0);
    wm["scale"] = s;
    const double pngW = num("pngW", 0);
    if (pngW > 0)
        wm["effectiveW"] = std::lround(pngW / s);
    commit();
}

void StudioWatermarkEditor::remove()
{
    // The PNG stays on disk: a media item may still name it.
    m_.data.wm.reset();
    m_.wmMode = false;
    commit();
}

void StudioWatermarkEditor::toggleMode()
{
    // Runs before the mode flips, so the owner closes its tool while the model still shows the old
    // mode.
    if (onCloseTool)
        onCloseTool();
    m_.wmMode = !m_.wmMode;
    if (m_.wmMode) {
        m_.effectMode = false;
        ensure(); // not committed: a cancelled designer leaves wmEdited as it was
    }
    if (onChanged)
        onChanged();
    if (m_.wmMode && !pngPath() && onOpenBuilder)
        onOpenBuilder();
}

std::optional<Json> StudioWatermarkEditor::builderInput() const
{
    if (!pngPath())
        return std::nullopt;
    return m_.data.wm;
}

void StudioWatermarkEditor::applyBuilderResult(const Json& result)
{
    if (!result.is_object())
        return;
    const auto png = result.find("pngPath");
    if (png == result.end() || !png->is_string() || png->get_ref<const std::string&>().empty())
        return;
    Json& wm = ensure();
    // Merges key by key, so entries that the designer does not return keep their values.
    for (const auto& [key, value] : result.items())
        wm[key] = value;
    // Read after the merge, so a scale in the result already counts. The effective width is then
    // derived again and replaces any that came with the result.
    const double s = std::clamp(num("scale", 0.25), 0.02, 1.0);
    const auto pngW = result.find("pngW");
    if (pngW != result.end() && pngW->is_number() && pngW->get<double>() > 0)
        wm["effectiveW"] = std::lround(pngW->get<double>() / s);
    commit();
}

void StudioWatermarkEditor::loadPngDims()
{
    const auto path = pngPath();
    if (!path)
        return;
    // Asks the reader for the size alone, without loading the picture. The result is stored
    // without commit(), so it neither marks the watermark edited nor notifies.
    const QSize size = QImageReader(*path).size();
    // Applied only while the map still names the picture that was read.
    if (!size.isValid() || pngPath() != path)
        return;
    (*m_.data.wm)["pngW"] = size.width();
    (*m_.data.wm)["pngH"] = size.height();
}

void StudioWatermarkEditor::beginGesture()
{
    // Pinch factors are relative to the start of the gesture, so the starting scale is kept: 0.25
    // with factor 1.2 gives 0.30, however many updates arrive.
    m_.wmScaleAtStart = num("scale", 0.25);
}

void StudioWatermarkEditor::gestureUpdate(double dx, double dy, double factor, double W, double H)
{
    Json& wm = ensure();
    // Movement is added to the current position, so dx and dy must be steps since the last update,
    // unlike the factor. The guards avoid dividing by an empty preview.
    if (W > 0)
        wm["posX"] = std::clamp(num("posX", 0.85) + dx / W, 0.0, 1.0);
    if (H > 0)
        wm["posY"] = std::clamp(num("posY", 0.85) + dy / H, 0.0, 1.0);
    if (factor != 1.0)
        setDispScale(m_.wmScaleAtStart * factor);
    else
        commit();
}

QRectF StudioWatermarkEditor::drawnRect(double W, double H) const
{
    // The position names the centre. On a 1000 px wide preview, scale 0.25 and posX 0.85 give a
    // width of 250 and a left edge of 725. The inner max keeps the clamp's bounds in order below 8
    // px.
    const double w = std::clamp(num("scale", 0.25) * W, 8.0, std::max(W, 8.0));
    const double pw = num("pngW", 0), ph = num("pngH", 0);
    const double a = pw > 0 && ph > 0 ? ph / pw : 0.4;
    double left = num("posX", 0.85) * W - w / 2;
    if (scrolling()) {
        // Right to left at scrollSpeed px/s of a 1080 px frame, entering at the right edge.
        const double cycle = w + W;
        double run = std::fmod(num("scrollSpeed", 50) * W / 1080.0 * m_.scrubSec, cycle);
        // fmod keeps the sign of its first operand, so a negative run is shifted back into the
        // cycle.
        if (run < 0)
            run += cycle;
        left = W - run;
    }
    const double top = num("posY", 0.85) * H - a * w / 2;
    return {left, top, w, a * w};
}

double StudioWatermarkEditor::opacity() const
{
    return std::clamp(num("opacity", 1.0), 0.0, 1.0);
}
