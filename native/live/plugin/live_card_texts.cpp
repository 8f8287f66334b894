/*
 * Builds JSON text by hand for capture cards: arrays of input and output devices, and flat objects
 * for preview and output status. The two list formatters open an object per device, let the shared
 * helpers append their arrays inside it, then close it. The helpers start with a comma, so they
 * can only follow a member already written. Nothing is kept between calls.
 */
#include "live/plugin/live_card_texts.h"

#include "live/common/live_numbers.h"
#include "live/engine/live_status_text.h"

namespace tarnwicklive {

namespace {

// A JSON literal is needed here; std::to_string on a bool would give 1 or 0.
const char* cardBool(bool b)
{
    return b ? "true" : "false";
}

// ,"<key>":[{"id":n,"name":"..."},...]
void appendIdNameList(std::string& out, const char* key, const std::vector<LiveDeckLinkConnection>& list)
{
    // The key goes in unescaped, which holds because the callers pass plain literals.
    out += ",\"";
    out += key;
    out += "\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        // The comma comes before each entry but the first, so an empty list gives [] and no comma
        // trails.
        if (i)
            out += ',';
        out += "{\"id\":" + std::to_string(list[i].id) + ",\"name\":" + jsonQuote(list[i].name) + "}";
    }
    out += ']';
}

void appendModes(std::string& out, const std::vector<LiveDeckLinkMode>& modes)
{
    out += ",\"modes\":[";
    for (size_t i = 0; i < modes.size(); ++i) {
        const LiveDeckLinkMode& m = modes[i];
        if (i)
            out += ',';
        // With three decimals a rate of 30000/1001 reads 29.970 and stays distinct from 30.000.
        out += "{\"id\":" + std::to_string(m.id) + ",\"name\":" + jsonQuote(m.name) + ",\"w\":" +
               std::to_string(m.width) + ",\"h\":" + std::to_string(m.height) + ",\"fps\":" + writeFixed(m.fps, 3) +
               "}";
    }
    out += ']';
}

} // namespace

std::string formatDeckLinkInputs(const std::vector<LiveDeckLinkInputInfo>& inputs)
{
    std::string out = "[";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const LiveDeckLinkInputInfo& d = inputs[i];
        if (i)
            out += ',';
        // The object stays open here so that the helpers can add members; the brace is closed
        // after maxCh.
        out += "{\"key\":" + jsonQuote(d.key) + ",\"name\":" + jsonQuote(d.name);
        appendIdNameList(out, "videoConns", d.videoConnections);
        appendIdNameList(out, "audioConns", d.audioConnections);
        appendModes(out, d.modes);
        out += ",\"curVideo\":" + std::to_string(d.currentVideoConnection) +
               ",\"curAudio\":" + std::to_string(d.currentAudioConnection) + ",\"detect\":" +
               cardBool(d.formatDetection) + ",\"maxCh\":" + std::to_string(d.maxAudioChannels) + "}";
    }
    return out + "]";
}

std::string formatDeckLinkOutputs(const std::vector<LiveDeckLinkOutputInfo>& outputs)
{
    std::string out = "[";
    for (size_t i = 0; i < outputs.size(); ++i) {
        const LiveDeckLinkOutputInfo& d = outputs[i];
        if (i)
            out += ',';
        out += "{\"key\":" + jsonQuote(d.key) + ",\"name\":" + jsonQuote(d.name) + ",\"internalKey\":" +
               cardBool(d.internalKeyer) + ",\"externalKey\":" + cardBool(d.externalKeyer);
        appendModes(out, d.modes);
        out += "}";
    }
    return out + "]";
}

std::string formatDeckLinkPreviewStatus(const DeckLinkPreviewStatus& s)
{
    // The std::string wrapper is required: a literal and the pointer from cardBool cannot be
    // added.
    return std::string("{\"open\":") + cardBool(s.open) + ",\"signal\":" + cardBool(s.signal) +
           ",\"w\":" + std::to_string(s.width) + ",\"h\":" + std::to_string(s.height) + ",\"fps\":" +
           writeFixed(s.fps, 3) + ",\"mode\":" + jsonQuote(s.modeName) + ",\"format\":" + jsonQuote(s.pixelFormat) +
           ",\"error\":" + jsonQuote(s.error) + "}";
}

std::string formatDeckLinkOutputStatus(const DeckLinkOutputStatus& s)
{
    // The same keys are written whether running or not; an empty error still appears as a quoted
    // text.
    return std::string("{\"running\":") + cardBool(s.running) + ",\"device\":" + jsonQuote(s.deviceName) +
           ",\"mode\":" + jsonQuote(s.modeName) + ",\"w\":" + std::to_string(s.width) + ",\"h\":" +
           std::to_string(s.height) + ",\"fps\":" + writeFixed(s.fps, 3) + ",\"late\":" +
           std::to_string(s.lateFrames) + ",\"dropped\":" + std::to_string(s.droppedFrames) + ",\"error\":" +
           jsonQuote(s.error) + "}";
}

} // namespace tarnwicklive
