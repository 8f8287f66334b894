#pragma once
// The host side of a loopback call: the transport's callbacks recorded, the options that
// keep a call on 127.0.0.1, the offer/answer/candidate exchange with an in-process guest,
// and a host feed paced like the desk's.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "live/guests/gst/lib_webrtc_transport.h"
#include "support/loopback_guest.h"

namespace livetest {

using tarnwicklive::LibWebrtcTransport;
using tarnwicklive::LiveAvSample;
using tarnwicklive::LiveTransportCallbacks;

// Polls without an event loop: the transport's work runs on threads of its own.
inline bool callWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct LoopbackHost {
    std::mutex lock;
    std::vector<std::string> states, texts;
    std::vector<std::pair<guint, std::string>> candidates;
    std::atomic<int> pictures{0}, soundFrames{0}, statsSamples{0};
    std::atomic<int32_t> width{0}, height{0};
    LiveTransportCallbacks callbacks()
    {
        LiveTransportCallbacks c;
        c.onState = [this](const std::string&, const std::string& s) {
            std::lock_guard guard(lock);
            states.push_back(s);
        };
        c.onCandidate = [this](const std::string&, const std::string& cand, const std::string&, int32_t index) {
            std::lock_guard guard(lock);
            candidates.emplace_back(guint(index), cand);
        };
        c.onControl = [this](const std::string&, const std::string& t) {
            std::lock_guard guard(lock);
            texts.push_back(t);
        };
        c.onPicture = [this](const std::string&, const uint8_t*, int32_t w, int32_t h) {
            width = w;
            height = h;
            ++pictures;
        };
        c.onAvSample = [this](const std::string&, const LiveAvSample&) { ++statsSamples; };
        c.onSound = [this](const std::string&, const float*, int32_t frames, int32_t rate, int32_t channels) {
            if (rate == 48000 && channels == 2)
                soundFrames += frames;
        };
        return c;
    }
    bool saw(const std::string& state)
    {
        std::lock_guard guard(lock);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
};

inline LibWebrtcTransport::Options loopbackOptions()
{
    LibWebrtcTransport::Options o;
    o.defaultStun.clear();
    o.loopbackOnly = true;
    return o;
}

// The program engine's call on transports that keep to 127.0.0.1, its guests shared
// through `share` (the preview engine, when there is one, takes them from there too).
template <class Engine, class Share>
void hostLoopbackCall(Engine& program, const std::shared_ptr<Share>& share)
{
    share->call = &program.videoCall();
    program.guestShare = share;
    program.videoCall().setTransportFactory([] { return std::make_unique<LibWebrtcTransport>(loopbackOptions()); });
}

// Offer, answer and candidates both ways until the host sees the guest connected.
inline bool loopbackConnect(LibWebrtcTransport& transport, LoopbackHost& host, testsupport::LoopbackGuest& guest, const std::string& id,
                     std::string* answerOut = nullptr)
{
    if (!callWaitUntil([&] { return !guest.takeOffer().empty(); })) {
        ADD_FAILURE() << "the guest made no offer";
        return false;
    }
    const std::string answer = transport.handleOffer(id, guest.takeOffer());
    if (answerOut)
        *answerOut = answer;
    if (answer.empty()) {
        ADD_FAILURE() << "no answer to " << guest.takeOffer();
        return false;
    }
    guest.applyAnswer(answer);
    return callWaitUntil([&] {
        for (const auto& [index, c] : guest.takeCandidates())
            transport.addCandidate(id, c, "", int32_t(index));
        std::vector<std::pair<guint, std::string>> mine;
        {
            std::lock_guard guard(host.lock);
            mine.swap(host.candidates);
        }
        for (const auto& [index, c] : mine)
            guest.addCandidate(index, c);
        return host.saw("connected");
    });
}

// A host picture (red left half, green right half) and a 440 Hz tone at half scale, paced
// like the desk's feed, until stopped.
class LoopbackHostFeeder {
public:
    explicit LoopbackHostFeeder(LibWebrtcTransport& transport, int32_t width = 1280, int32_t height = 720)
        : thread_([this, &transport, width, height] {
              std::vector<uint8_t> picture(std::size_t(width) * std::size_t(height) * 4, 0);
              for (std::size_t i = 0; i < picture.size(); i += 4)
                  picture[i + (i / 4 % std::size_t(width) < std::size_t(width / 2) ? 0 : 1)] = 255;
              std::vector<float> sound(960 * 2);
              for (int64_t tick = 0; !stop_; ++tick) {
                  for (std::size_t f = 0; f < 960; ++f)
                      sound[2 * f] = sound[2 * f + 1] = 0.5f * float(std::sin((tick * 960 + int64_t(f)) * 2 * M_PI * 440 / 48000));
                  transport.sendHostAudio(sound.data(), 960);
                  transport.sendHostPicture(picture.data(), width, height);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the feed's own pace
              }
          })
    {
    }
    ~LoopbackHostFeeder()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace livetest
