/*
 * Plays the phone's side of a call, one step per pump(). Each pump first hands new mailbox
 * messages to heard(), then, while a LoopbackGuest exists, sends the offer and candidates, passes
 * new data channel texts to control(), and runs the page's own step, previews or the tunnel
 * request. The counters seen_ and seenOnChannel_ keep a message from being handled twice. close()
 * drops the guest and sets closed_, after which pump() does nothing.
 */
#include "support/phone_page.h"

#include <gst/gst.h>

#include <utility>

namespace testsupport {

using OJson = MailboxBook::Json;

namespace {

// One still of the test picture as a phone's canvas gives it: a JPEG, base64.
std::string phonePreviewStill(const std::string& pattern)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        ("videotestsrc num-buffers=1 pattern=" + pattern +
         " ! video/x-raw,width=320,height=180 ! videoconvert ! jpegenc ! fakesink name=out signal-handoffs=true")
            .c_str(),
        &error);
    // gst_parse_launch can set an error and still return a pipeline, so the error is only freed
    // here and the pointer decides.
    if (error)
        g_error_free(error);
    if (!pipeline)
        return {};
    std::string jpeg;
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // The handoff runs on a GStreamer streaming thread and writes into this frame's jpeg, so the
    // pipeline has to be stopped before jpeg is read or goes out of scope.
    g_signal_connect(out, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer into) {
                         GstMapInfo map;
                         if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                             static_cast<std::string*>(into)->assign(reinterpret_cast<const char*>(map.data), map.size);
                             gst_buffer_unmap(buffer, &map);
                         }
                     }),
                     &jpeg);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // End of stream, an error and the 5 second timeout all go on to the same cleanup; an empty
    // jpeg is what tells failure.
    if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (jpeg.empty())
        return {};
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(jpeg.data()), jpeg.size());
    std::string encoded(text);
    g_free(text);
    return encoded;
}

} // namespace

// A camera page starts with rtc_ null and gets its guest from startCall() once auth_ok comes; a
// tunnel page sends no auth and has its guest at once.
PhonePage::PhonePage(MailboxBook& box, Page page, std::string mailbox, std::string peer, std::string pin, std::string dev,
                     std::string picture, bool holdPicture)
    : box_(box), page_(page), s_(std::move(mailbox)), peer_(std::move(peer)), pin_(std::move(pin)), dev_(std::move(dev)),
      picture_(std::move(picture)), holdPicture_(holdPicture)
{
    if (page_ == Page::camera) {
        say("auth", {{"pin", pin_}, {"dev", dev_}});
    } else {
        rtc_ = std::make_unique<LoopbackGuest>(false, "tun");
    }
}

// Sends no bye, unlike leave(). After close() this tells the box a second time that the peer left.
PhonePage::~PhonePage()
{
    box_.phoneLeaves(s_, peer_);
}

void PhonePage::say(const std::string& type, OJson data)
{
    box_.phoneSays(s_, peer_, type, std::move(data));
}

void PhonePage::pump()
{
    if (closed_)
        return;
    const std::vector<OJson> sent = box_.sentTo(s_, peer_);
    // heard() may close the page midway; the messages after that one stay unhandled.
    for (; seen_ < sent.size() && !closed_; ++seen_)
        heard(sent[seen_]);
    if (closed_ || !rtc_)
        return;
    // An empty offer means there is none yet, so each pump asks again until one has gone out.
    if (!offered_) {
        const std::string offer = rtc_->takeOffer();
        if (!offer.empty()) {
            if (page_ == Page::camera)
                say("offer", {{"sdp", offer}, {"pin", pin_}, {"dev", dev_}});
            else
                say("offer", {{"sdp", offer}});
            offered_ = true;
            news_.push_back("offer sent");
        }
    }
    // A page's candidate carries its media line's mid; this peer names none.
    for (const auto& [index, candidate] : rtc_->takeCandidates())
        say("candidate", {{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", index}});
    const std::vector<std::string> texts = rtc_->receivedTexts();
    // The parse is told not to throw: bad text becomes a discarded value, which control() ignores
    // because it is no object.
    for (; seenOnChannel_ < texts.size(); ++seenOnChannel_)
        control(nlohmann::json::parse(texts[seenOnChannel_], nullptr, false));
    if (page_ == Page::camera)
        sendPreviews();
    else
        askTheDesk();
}

void PhonePage::heard(const OJson& m)
{
    const std::string type = m.value("type", "");
    const OJson data = m.contains("data") && m["data"].is_object() ? m["data"] : OJson::object();
    if (type == "auth_ok") {
        news_.push_back("auth_ok " + data.value("name", "") + " " + std::to_string(data.value("res", 720)));
        // A repeated auth_ok is noted as news but does not replace a running call.
        if (!rtc_)
            startCall(data.value("res", 720));
    } else if (type == "refused") {
        // With why "pin", left 2 and wait 30 the news reads "refused pin, 2 left, wait 30 s"; an
        // absent key drops its part.
        std::string why = "refused " + data.value("why", "");
        if (data.contains("left"))
            why += ", " + std::to_string(data.value("left", 0)) + " left";
        if (data.contains("wait"))
            why += ", wait " + std::to_string(data.value("wait", 0)) + " s";
        close(why);
    } else if (type == "gone") {
        close("gone");
    } else if (type == "answer" && rtc_) {
        rtc_->applyAnswer(data.value("sdp", ""));
        news_.push_back("answer taken");
    } else if (type == "candidate" && rtc_) {
        // A message without a batch has its one candidate wrapped as an array of one, so both
        // forms take the same path.
        for (const OJson& c : m.contains("batch") ? m["batch"] : OJson::array({data}))
            if (c.is_object())
                rtc_->addCandidate(c.value("sdpMLineIndex", 0), c.value("candidate", ""));
    } else if (type == "ctrl") {
        control(nlohmann::json::parse(data.dump()));
    }
}

// A control text from the computer, on the data channel or through the mailbox.
void PhonePage::control(const nlohmann::json& text)
{
    if (!text.is_object())
        return;
    const std::string t = text.value("t", "");
    if (t == "thumbs") {
        previewMs_ = text.value("ms", 0);
        news_.push_back("previews every " + std::to_string(previewMs_) + " ms");
    } else if (t == "res") {
        news_.push_back("asked for " + std::to_string(text.value("res", 0)) + " as " + text.value("name", ""));
    }
}

// The camera's picture at the height the computer asked for, in the phone's landscape shape.
void PhonePage::startCall(int height)
{
    // 16:9 in whole numbers, rounded up to an even width: 720 gives 1280, while 480 gives 853 and
    // then 854.
    const int width = (height * 16 / 9 + 1) / 2 * 2;
    rtc_ = std::make_unique<LoopbackGuest>(true, "ctrl", false, 0, std::string(), picture_, width, height);
    rtc_->holdMedia(holdPicture_);
}

void PhonePage::sendPreviews()
{
    if (previewMs_ <= 0 || !rtc_->channelOpen())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPreview_ < std::chrono::milliseconds(previewMs_))
        return;
    // Encoded on first need and kept, so later previews repeat the same still. If encoding fails
    // it is tried again on the next pump.
    if (preview_.empty())
        preview_ = phonePreviewStill(picture_);
    if (preview_.empty() || !rtc_->send(nlohmann::json{{"t", "thumb"}, {"d", preview_}}.dump()))
        return;
    if (lastPreview_ == std::chrono::steady_clock::time_point())
        news_.push_back("first preview sent on the data channel (" + std::to_string(preview_.size()) + " base64 characters)");
    // Moves only after a successful send, so a failed one is retried on the next pump instead of a
    // full interval later.
    lastPreview_ = now;
}

// The desk's own page asks its server for the data once the tunnel stands.
void PhonePage::askTheDesk()
{
    // asked_ lets the request go out once, however often pump() comes by.
    if (!asked_ && rtc_->connectionState() == "connected" && rtc_->channelOpen()) {
        std::string request = "GET /api/data HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!pin_.empty())
            request += "x-pin: " + pin_ + "\r\n";
        request += "Connection: close\r\n\r\n";
        rtc_->sendTunnel(nullptr, 1, 1);
        rtc_->sendTunnel(nullptr, 2, 1, request);
        asked_ = true;
        news_.push_back("tunnel connected, asking the desk for its data");
    }
    if (asked_ && !answered_) {
        const std::string answer = rtc_->received(1);
        if (!answer.empty()) {
            answered_ = true;
            // Reports the first non-empty read only: 512 bytes beginning "HTTP/1.1 200 OK" give
            // "the desk answered: HTTP/1.1 200 OK (512 bytes)". Bytes that come later are not
            // counted.
            news_.push_back("the desk answered: " + answer.substr(0, answer.find('\r')) + " (" + std::to_string(answer.size()) +
                            " bytes)");
        }
    }
}

void PhonePage::leave()
{
    if (closed_)
        return;
    // The bye has to go before close(), which takes this peer out of the box.
    say("bye", OJson::object());
    close("left with bye");
}

// Destroys rtc_, so code that runs after a possible close must check closed_ before using it.
void PhonePage::close(const std::string& why)
{
    news_.push_back(why);
    closed_ = true;
    rtc_.reset();
    box_.phoneLeaves(s_, peer_);
}

std::vector<std::string> PhonePage::takeNews()
{
    return std::exchange(news_, {});
}

// Also empty after close(), which drops the guest.
std::string PhonePage::connectionState() const
{
    return rtc_ ? rtc_->connectionState() : std::string();
}

} // namespace testsupport
