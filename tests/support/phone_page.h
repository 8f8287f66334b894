#pragma once
// What a phone's browser does on the video-call server's phone pages, played inside the
// process: it joins a mailbox (MailboxBook) and speaks the mailbox messages and the data
// channel of a phone. On the camera page ("cam.php") it sends "auth" with the PIN its
// user typed and a device id, then, once "auth_ok" tells the resolution, a WebRTC offer
// (test picture of that height and a tone) with the PIN again, its ICE candidates, and
// preview pictures on the data channel at the interval asked. On the tunnel page ("t/")
// it offers a data channel, and once connected asks the desk's server for its data
// through the tunnel. "bye" when it leaves; "refused" or "gone" close the page. Not
// thread-safe: pump it from one thread.

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/loopback_guest.h"
#include "support/mailbox_book.h"

namespace testsupport {

class PhonePage {
public:
    enum class Page { camera, tunnel };
    // holdPicture: the phone's camera gives no picture yet (it is still starting), so only
    // its previews show what it sees.
    PhonePage(MailboxBook& box, Page page, std::string mailbox, std::string peer, std::string pin, std::string dev,
              std::string picture = "smpte", bool holdPicture = false);
    ~PhonePage();
    PhonePage(const PhonePage&) = delete;
    PhonePage& operator=(const PhonePage&) = delete;

    // Moves whatever is ready one step on; call it while waiting.
    void pump();
    // The user leaves the page: "bye", and the page closes.
    void leave();
    bool closed() const { return closed_; }
    // What happened since the last call, one line each ("auth_ok Camera 1 720", …).
    std::vector<std::string> takeNews();
    const std::string& peer() const { return peer_; }
    const std::string& mailbox() const { return s_; }
    // The peer connection's state, "" before the offer.
    std::string connectionState() const;

private:
    void say(const std::string& type, MailboxBook::Json data);
    void heard(const MailboxBook::Json& message);
    void control(const nlohmann::json& text);
    void startCall(int height);
    void close(const std::string& why);
    void sendPreviews();
    void askTheDesk();

    MailboxBook& box_;
    Page page_;
    std::string s_, peer_, pin_, dev_, picture_;
    std::unique_ptr<LoopbackGuest> rtc_;
    bool holdPicture_;
    bool offered_ = false, closed_ = false, asked_ = false, answered_ = false;
    std::size_t seen_ = 0, seenOnChannel_ = 0;
    int previewMs_ = 0;
    std::chrono::steady_clock::time_point lastPreview_;
    std::string preview_; // base64 of a still picture
    std::vector<std::string> news_;
};

} // namespace testsupport
