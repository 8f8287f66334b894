/*
 * Stands in for the WebRTC transport in call tests: operations append a text line to a log, and
 * replies come from the script's fields instead of a network. Transports made by one factory share
 * one script, so a test can follow calls across restarts. A successful start stores its callbacks
 * there, and fire later plays library events into them from another thread. The script's lock
 * guards the log and callbacks; operations that also take the transport's lock_ take it first.
 */
#include "fake_call_transport.h"

#include <algorithm>
#include <thread>

namespace livetest {

void FakeCallScript::record(std::string call)
{
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
}

std::vector<std::string> FakeCallScript::log()
{
    std::lock_guard guard(lock);
    return calls;
}

// Compares the whole line: "addPeer g1" does not match a logged "addPeer g10".
bool FakeCallScript::logged(const std::string& call)
{
    std::lock_guard guard(lock);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The callbacks are copied so that fn runs with the lock free; code it reaches may call record,
// which would deadlock on this non-recursive mutex. Joining keeps fn and the copy alive for the
// thread. An exception out of fn would end the process.
void FakeCallScript::fire(const std::function<void(const tarnwicklive::LiveTransportCallbacks&)>& fn)
{
    tarnwicklive::LiveTransportCallbacks copy;
    {
        std::lock_guard guard(lock);
        copy = callbacks;
    }
    std::thread([&] { fn(copy); }).join();
}

// made only grows while alive falls again on destruction: two transports made and one destroyed
// read as made 2, alive 1.
FakeCallTransport::FakeCallTransport(std::shared_ptr<FakeCallScript> script) : script_(std::move(script))
{
    ++script_->made;
    ++script_->alive;
}

FakeCallTransport::~FakeCallTransport()
{
    --script_->alive;
}

bool FakeCallTransport::start(const std::string& iceListJson, const tarnwicklive::LiveTransportCallbacks& callbacks)
{
    // Logged before the hook runs, so a test can wait for this line and know that start has been
    // entered.
    script_->record("start " + iceListJson);
    // Runs with neither lock held, so other threads can use the log and the transport while a test
    // holds start here.
    if (script_->duringStart)
        script_->duringStart();
    std::lock_guard guard(script_->lock);
    // A refused start leaves the callbacks of the last successful one in place.
    if (script_->startResult)
        script_->callbacks = callbacks;
    return script_->startResult;
}

// The callbacks stay in the script, so fire still reaches them after a stop.
void FakeCallTransport::stop()
{
    std::lock_guard guard(lock_);
    script_->record("stop");
}

void FakeCallTransport::setIceServers(const std::string& ice)
{
    script_->record("setIceServers " + ice);
}

void FakeCallTransport::addPeer(const std::string& guest)
{
    std::lock_guard guard(lock_);
    script_->record("addPeer " + guest);
}

void FakeCallTransport::closePeer(const std::string& guest)
{
    std::lock_guard guard(lock_);
    script_->record("closePeer " + guest);
}

void FakeCallTransport::addTunnel(const std::string& guest, int32_t port)
{
    script_->record("addTunnel " + guest + " " + std::to_string(port));
}

void FakeCallTransport::addPublicTunnel(const std::string& guest, int32_t port, const std::string&)
{
    script_->record("addPublicTunnel " + guest + " " + std::to_string(port));
}

void FakeCallTransport::setPeerIce(const std::string& guest, const std::string&)
{
    script_->record("setPeerIce " + guest);
}

// The hook runs after logging and without a lock, so it may call back into the transport. The
// reply carries the offer: "v=0" gives "answer to v=0".
std::string FakeCallTransport::handleOffer(const std::string& guest, const std::string& sdp)
{
    script_->record("handleOffer " + guest);
    if (script_->duringOffer)
        script_->duringOffer(guest);
    return "answer to " + sdp;
}

bool FakeCallTransport::handleAnswer(const std::string& guest, const std::string&)
{
    script_->record("handleAnswer " + guest);
    return true;
}

bool FakeCallTransport::addCandidate(const std::string& guest, const std::string& candidate, const std::string&,
                                     int32_t)
{
    script_->record("addCandidate " + guest + " " + candidate);
    return true;
}

// The message is logged even when the scripted result is false.
bool FakeCallTransport::sendCtrl(const std::string& guest, const std::string& message)
{
    script_->record("sendCtrl " + guest + " " + message);
    return script_->sendCtrlResult;
}

void FakeCallTransport::setTalkback(bool on)
{
    std::lock_guard guard(lock_);
    script_->record(std::string("setTalkback ") + (on ? "on" : "off"));
}

void FakeCallTransport::setHostPicture(bool on)
{
    std::lock_guard guard(lock_);
    script_->record(std::string("setHostPicture ") + (on ? "on" : "off"));
}

void FakeCallTransport::setMicToGuests(bool on)
{
    std::lock_guard guard(lock_);
    script_->record(std::string("setMicToGuests ") + (on ? "on" : "off"));
}

bool FakeCallTransport::setMuted(const std::string& guest, bool muted)
{
    script_->record("setMuted " + guest + (muted ? " on" : " off"));
    return true;
}

// Audio blocks and pictures are only counted, so they add no lines to the log.
void FakeCallTransport::sendHostAudio(const float*, int32_t)
{
    std::lock_guard guard(lock_);
    ++script_->hostAudioBlocks;
}

void FakeCallTransport::sendHostPicture(const uint8_t*, int32_t, int32_t)
{
    std::lock_guard guard(lock_);
    ++script_->hostPictures;
}

void FakeCallTransport::getStats()
{
    script_->record("getStats");
}

// The lambda holds its own reference, so the script lives as long as the factory or any transport
// from it.
tarnwicklive::LiveTransportFactory fakeCallTransports(std::shared_ptr<FakeCallScript> script)
{
    return [script]() -> std::unique_ptr<tarnwicklive::ILiveWebrtcTransport> {
        return std::make_unique<FakeCallTransport>(script);
    };
}

} // namespace livetest
