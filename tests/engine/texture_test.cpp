// Pixel-buffer textures: a native producer marks frames from its own thread and
// the texture view paints the newest one.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/texture_registrar.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"

namespace {

// A producer like the native plug-ins: it fills its buffer under its lock and the
// registrar's callback copies the newest picture.
struct Producer {
    // Stays locked from the texture callback until the consumer calls releaseCallback, so fill()
    // cannot change the pixels while a copy reads them.
    std::mutex mutex;
    std::vector<uint8_t> pixels;
    engine::PixelBuffer buffer;
    size_t w = 4, h = 2;
    engine::TextureVariant texture{engine::PixelBufferTexture([this](size_t, size_t) -> const engine::PixelBuffer* {
        mutex.lock();
        // Before the first fill() there is no picture; no release callback is handed out on this
        // path, so the lock is given back here.
        if (pixels.empty()) {
            mutex.unlock();
            return nullptr;
        }
        buffer.buffer = pixels.data();
        buffer.width = w;
        buffer.height = h;
        // The lock outlives the callback's return; if the consumer never called this, the next
        // fill() would block forever.
        buffer.releaseCallback = [this] { mutex.unlock(); };
        return &buffer;
    })};
    void fill(uint8_t r, uint8_t g, uint8_t b)
    {
        std::lock_guard lock(mutex);
        // Four bytes per pixel, so 4 x 2 gives 32 bytes; the 255 also sets each alpha, which the
        // loop leaves alone.
        pixels.assign(w * h * 4, 255);
        for (size_t i = 0; i < w * h; ++i) {
            pixels[i * 4] = r;
            pixels[i * 4 + 1] = g;
            pixels[i * 4 + 2] = b;
        }
    }
};

// Returns after about 3 s even if `done` is still false, so callers check the result again
// afterwards.
void spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!done() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

TEST(TextureRegistrar, ViewPaintsTheNewestFrameMarkedFromAnotherThread)
{
    engine_qt::Embedding embedding;
    Producer producer;
    auto* registrar = embedding.textureRegistrar();
    const int64_t id = registrar->registerTexture(&producer.texture);
    ASSERT_GE(id, 0);

    engine_qt::TextureView view(nullptr, &embedding);
    view.resize(64, 32);
    view.setTextureId(id);
    view.show();

    std::thread worker([&] {
        producer.fill(255, 0, 0);
        EXPECT_TRUE(registrar->markTextureFrameAvailable(id));
        producer.fill(0, 0, 255);
        EXPECT_TRUE(registrar->markTextureFrameAvailable(id));
    });
    // Blocks this thread without running its event loop, so marking a frame must not depend on
    // that loop.
    worker.join();
    // Waits for blue, not just for any frame, since the red one may be painted first.
    spinUntil([&] { return !view.lastFrame().isNull() && view.lastFrame().pixelColor(0, 0) == QColor(0, 0, 255); });
    ASSERT_FALSE(view.lastFrame().isNull());
    EXPECT_EQ(view.lastFrame().size(), QSize(4, 2));
    EXPECT_EQ(view.lastFrame().pixelColor(3, 1), QColor(0, 0, 255));
    // The widget shows it fitted on black: the middle is blue.
    QImage shown = view.grab().toImage();
    // 4 x 2 scaled by 16 fills the 64 x 32 view exactly, so (32, 16) lies inside the picture.
    EXPECT_EQ(shown.pixelColor(32, 16), QColor(0, 0, 255));

    bool removed = false;
    // The completion callback may arrive through the event loop, and it writes to a local, hence
    // the wait before the checks.
    registrar->unregisterTexture(id, [&] { removed = true; });
    spinUntil([&] { return removed; });
    EXPECT_TRUE(removed);
    EXPECT_EQ(view.textureId(), -1);
    EXPECT_FALSE(registrar->markTextureFrameAvailable(id));
    EXPECT_TRUE(embedding.copyTextureFrame(id).isNull());
}

TEST(TextureRegistrar, GpuSurfacesAreNotAvailableSoCallersFallBack)
{
    engine_qt::Embedding embedding;
    engine::TextureVariant gpu{engine::GpuSurfaceTexture([](size_t, size_t) { return nullptr; })};
    EXPECT_FALSE(embedding.textureRegistrar()->supportsGpuSurfaces());
    EXPECT_EQ(embedding.textureRegistrar()->registerTexture(&gpu), -1);
    EXPECT_EQ(embedding.textureRegistrar()->registerTexture(nullptr), -1);
}

TEST(TextureRegistrar, UnregisterWaitsForACopyInProgress)
{
    engine_qt::Embedding embedding;
    std::mutex gate;
    std::atomic<bool> inCallback{false};
    std::vector<uint8_t> px(4, 200);
    engine::PixelBuffer pb{px.data(), 1, 1, nullptr};
    engine::TextureVariant tex{engine::PixelBufferTexture([&](size_t, size_t) {
        inCallback = true;
        std::lock_guard lock(gate);
        return &pb;
    })};
    int64_t id = embedding.textureRegistrar()->registerTexture(&tex);
    // Taken before the copier starts, so its callback is sure to stop at the gate with the copy
    // unfinished.
    gate.lock();
    std::thread copier([&] { (void)embedding.copyTextureFrame(id); });
    // Unregistering before the copy has entered the callback would leave nothing to wait for.
    while (!inCallback)
        std::this_thread::yield();
    std::atomic<bool> unregistered{false};
    std::thread remover([&] {
        embedding.textureRegistrar()->unregisterTexture(id);
        unregistered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(unregistered) << "unregistration must wait for the copy that is reading the texture";
    // Lets the callback return and the copy finish, which in turn frees the remover; both joins
    // would hang without it.
    gate.unlock();
    copier.join();
    remover.join();
    EXPECT_TRUE(unregistered);
}

} // namespace
