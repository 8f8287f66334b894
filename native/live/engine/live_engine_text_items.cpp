// Text items: reload and move by index, their line pictures rendered on the "asset" queue
// (at the canvas's share of the design size) and reused by signature (also across a scene
// switch), the fill strip, and the per-frame choice of line with its entrance animation.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/common/live_numbers.h"
#include "live/engine/item_timelines.h"
#include "live/text/text_item_renderer.h"

namespace tarnwicklive {

namespace {

// Moves the texture, size and pending render of a picture with the signature out of
// `from`; false when none has a texture or a render under way.
bool textTakeOver(std::vector<LiveTextPicture>& from, const std::string& signature, LiveTextPicture& into)
{
    // The texture name has one owner at a time. Zeroing it in the old entry keeps the clean-up in
    // BuildTextItemPictures from deleting a texture that the new entry now draws.
    for (LiveTextPicture& old : from) {
        if (old.signature != signature || (!old.texture && !old.pending))
            continue;
        into.texture = old.texture;
        into.width = old.width;
        into.height = old.height;
        into.pending = std::move(old.pending);
        into.cpu = std::move(old.cpu);
        old.texture = 0;
        old.width = old.height = 0;
        return true;
    }
    return false;
}

} // namespace

// Replaces the lines, style and timing of one item on the compose thread. The lambda copies its
// arguments, since the caller's references may be gone by the time the task runs.
void LiveEngineWin::ReloadTextItems(int32_t idx, const std::vector<std::string>& lines,
                                    const std::vector<std::string>& signatures, const LiveTextStyle& style,
                                    int32_t stayMs, const std::string& anim, int32_t animMs, int32_t inTimeMs)
{
    PostToRenderThread([=, this] {
        if (idx < 0)
            return;
        // The list grows up to the index: index 3 on an empty list creates items 0 to 3, and 0 to
        // 2 have no lines until they are loaded themselves.
        while (textItems.size() <= size_t(idx))
            textItems.emplace_back();
        LiveTextItem& item = textItems[size_t(idx)];
        item.style = style;
        // A stay below 1 ms becomes 3000 ms, so the line pickers never get a zero or negative stay
        // from here.
        item.stayMs = stayMs < 1 ? 3000 : stayMs;
        item.anim = anim;
        item.animMs = animMs;
        item.inTimeMs = inTimeMs;
        item.lines.clear();
        // A line without a signature of its own is identified by its text: with three lines and
        // two signatures, the third line's text serves as its key.
        for (size_t i = 0; i < lines.size(); ++i)
            item.lines.push_back({lines[i], i < signatures.size() ? signatures[i] : lines[i]});
        // The timing state starts over with the new lines: the clock from now, the clip position
        // as not yet seen and the loop count at zero.
        item.startMs = nowNs() / 1000000;
        item.lastClipMs = -1;
        item.clipLoops = 0;
        BuildTextItemPictures(item, nullptr, -1);
    });
}

void LiveEngineWin::UpdateText(int32_t idx, double x, double y)
{
    PostToRenderThread([this, idx, x, y] {
        // Unlike a reload, a move does not create the item: an index not loaded yet is dropped,
        // and so is its position.
        if (idx < 0 || size_t(idx) >= textItems.size())
            return;
        textItems[size_t(idx)].x = x;
        textItems[size_t(idx)].y = y;
    });
}

// Gives each line of the item a picture, reusing before rendering. Without `previous` (a reload)
// the item's own old pictures are the source; with it (another list of items) the item at the same
// index is searched first, then the whole list.
void LiveEngineWin::BuildTextItemPictures(LiveTextItem& item, std::vector<LiveTextItem>* previous, int32_t index)
{
    std::vector<LiveTextPicture> own;
    std::vector<LiveTextPicture>* before = &own;
    if (!previous)
        own = std::move(item.pictures);
    else if (index >= 0 && size_t(index) < previous->size())
        before = &(*previous)[size_t(index)].pictures;
    else
        before = nullptr;

    // Built beside the old list and swapped in at the end, because the old pictures are still
    // being searched while the new ones are filled.
    std::vector<LiveTextPicture> built(item.lines.size());
    for (size_t i = 0; i < item.lines.size(); ++i) {
        LiveTextPicture& picture = built[i];
        picture.signature = item.lines[i].signature;
        if (before && textTakeOver(*before, picture.signature, picture))
            continue;
        bool found = false;
        if (previous)
            for (LiveTextItem& other : *previous)
                if (!found && textTakeOver(other.pictures, picture.signature, picture))
                    found = true;
        if (found)
            continue;
        // The job gets copies of text, style and scale, so a later reload can change the item
        // while this line is still being rendered.
        auto record = PostPixelsJob("text line render", [text = item.lines[i].text, style = item.style,
                                                         scale = designScale()](std::vector<uint8_t>& pixels,
                                                                                int32_t& w, int32_t& h) {
            return renderTextItem(text, style, pixels, w, h, scale);
        });
        picture.pending = std::move(record);
        // Until the render arrives the picture at the same place stays on screen.
        if (before && i < before->size() && (*before)[i].texture) {
            LiveTextPicture& stand = (*before)[i];
            picture.texture = stand.texture;
            picture.width = stand.width;
            picture.height = stand.height;
            picture.cpu = std::move(stand.cpu);
            stand.texture = 0;
            stand.pending.reset();
        }
    }
    // Only a reload deletes what no line took. Pictures left in `previous` stay there, with their
    // textures, for the owner of that list.
    if (!previous)
        for (LiveTextPicture& left : own)
            if (left.texture)
                glDeleteTextures(1, &left.texture);
    item.pictures = std::move(built);

    // The strip depends on the style alone, so a reload that changes just the lines keeps the
    // strip texture it has.
    const std::string signature = textStripSignature(item.style);
    if (signature == item.stripSignature)
        return;
    if (item.stripTexture)
        glDeleteTextures(1, &item.stripTexture);
    item.stripTexture = 0;
    item.stripWidth = item.stripHeight = 0;
    item.stripCpu.reset();
    item.stripSignature = signature;
    // An empty signature stands for no strip: the old one is gone by now and none is made.
    if (signature.empty())
        return;
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    // The strip is rendered right here and not on the queue, so it is ready for the next draw. Its
    // pixels are also handed to KeepCpuCopy, whose copy DrawTextItems passes along with the
    // texture.
    if (item.style.renderStrip(pixels, w, h, designScale()) && w > 0 && h > 0) {
        item.stripTexture = UploadPixels(0, pixels.data(), w, h);
        item.stripWidth = w;
        item.stripHeight = h;
        KeepCpuCopy(item.stripCpu, pixels.data(), w, h);
    }
}

// Picks one line for each item and draws it at the item's place, over its strip. Items are drawn
// in list order, so a later one covers an earlier one.
void LiveEngineWin::DrawTextItems(int32_t W, int32_t H, int64_t nowMs)
{
    if (!renderer_)
        return;
    const bool clipMode = frameClip_ && frameTexture;
    const int64_t d = clipMode ? frameClip_->durationMs() : 0;
    const int64_t position = clipMode ? frameClip_->positionMs() : 0;
    for (LiveTextItem& item : textItems) {
        const int32_t n = static_cast<int32_t>(item.pictures.size());
        if (n < 1)
            continue;
        LiveTextLinePick pick;
        // With a frame clip of known length the clip's position chooses the line; otherwise the
        // clock does, counted from the item's last reload.
        if (d >= 1) {
            const int64_t g = textClipStep(position, d, item.lastClipMs, item.clipLoops);
            pick = textLineByClip(nowMs, g, d, item.clipLoops, item.stayMs, item.inTimeMs, n);
        } else {
            pick = textLineByClock(nowMs, item.startMs, item.stayMs, item.inTimeMs, n);
        }
        if (!pick.show || pick.line < 0 || pick.line >= n)
            continue;
        const LiveTextPicture& picture = item.pictures[size_t(pick.line)];
        if (!picture.texture || picture.width <= 0 || picture.height <= 0)
            continue;
        // The item's position is a fraction of the canvas: x = 0.25 on a canvas 1080 wide gives
        // 270.
        const int32_t x = saturatingInt(double(W) * item.x);
        const int32_t y = saturatingInt(double(H) * item.y);
        if (item.stripTexture && item.stripWidth > 0 && item.stripHeight > 0)
            DrawLayerPicture(item.stripTexture, item.stripCpu.get(), x, y, item.stripWidth, item.stripHeight, 1.0f);
        // The entrance runs from the moment this line appeared. Below 1 the line is drawn
        // animated, from 1 on plainly; the strip beneath stays still at full opacity.
        const float p = textEntranceProgress(item.anim, item.animMs, nowMs - pick.shownSinceMs);
        if (p < 1.0f)
            DrawAnimatedItem(picture.texture, picture.cpu.get(), x, y, picture.width, picture.height, item.anim, p);
        else
            DrawLayerPicture(picture.texture, picture.cpu.get(), x, y, picture.width, picture.height, 1.0f);
    }
}

} // namespace tarnwicklive
