// Runs one job map (a JSON file) through the frame_forge channel's "exportStep" and
// prints the progress while it runs and the reply at the end.
//
//   frame_forge_run job.json [outputPath]
//
// The plug-in is registered on the in-process embedding exactly as the application
// does; the call goes through the method channel and its codec.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "engine/encodable_json.h"

// Checks the job file before any Qt object exists, then sends it as one asynchronous exportStep
// call and runs the event loop until a reply handler ends it. The three reply handlers and the
// poll timer share the locals of main by reference, with done marking that a reply came. Bad input
// returns 2, a failed or unimplemented export 1, a successful one 0.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s job.json [outputPath]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    nlohmann::ordered_json job;
    try {
        job = nlohmann::ordered_json::parse(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s is not JSON: %s\n", argv[1], e.what());
        return 2;
    }
    if (!job.is_object()) {
        std::fprintf(stderr, "%s must hold one job map\n", argv[1]);
        return 2;
    }
    // Comes after the object check because indexing an array by a string key throws. It adds the
    // key or overwrites the one from the file.
    if (argc > 2)
        job["outputPath"] = argv[2];

    // An unset or empty platform becomes offscreen, while a value given by the caller is put back
    // unchanged.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QCoreApplication app(argc, argv);
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(
        embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    engine::MethodChannel channel(embedding.messenger(), tarnwick::kFrameForgeChannel);

    // Starts as failure, and only the success handler clears it.
    int exitCode = 1;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    channel.invokeMethod(
        "exportStep", EncodableJson::toEncodable(job),
        std::make_unique<engine::MethodResultFunctions>(
            [&](const engine::EncodableValue& v) {
                std::printf("\nexportStep: done in %.2f s\n", clock.elapsed() / 1000.0);
                // Only entries with a string key and a double value are printed; an integer value
                // is skipped silently.
                if (const auto* m = v.getIf<engine::EncodableMap>())
                    for (const auto& [k, val] : *m)
                        if (const auto* key = k.getIf<std::string>())
                            if (const auto* d = val.getIf<double>())
                                std::printf("  %-16s %.2f\n", key->c_str(), *d);
                exitCode = 0;
                done = true;
                app.quit(); // at once: the process ends when the export does, as a command's would
            },
            [&](const std::string& code, const std::string& message, const engine::EncodableValue&) {
                std::printf("\nexportStep: %s %s\n", code.c_str(), message.c_str());
                done = true;
                app.quit();
            },
            [&] {
                std::printf("\nexportStep: not implemented\n");
                done = true;
                app.quit();
            }));

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Covers a reply that arrives before exec() starts: quit() does nothing without a running
        // loop, so the first tick ends it instead.
        if (done) {
            app.quit();
            return;
        }
        channel.invokeMethod("getProgress", {},
                             std::make_unique<engine::MethodResultFunctions>(
                                 [](const engine::EncodableValue& v) {
                                     if (const auto* d = v.getIf<double>()) {
                                         // The carriage return rewrites the same line: 0.425 shows
                                         // as 42.5 %. The final replies start with a newline to
                                         // leave it.
                                         std::printf("\rprogress %5.1f %%", *d * 100.0);
                                         // Without a newline, a line-buffered terminal would hold
                                         // the text back.
                                         std::fflush(stdout);
                                     }
                                 },
                                 nullptr, nullptr));
    });
    poll.start(200);
    app.exec();
    embedding.shutdown();
    return exitCode;
}
