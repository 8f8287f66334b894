// demo_backend: a stand-in for the organisation's backend on 127.0.0.1, to try the
// application without it.
//
//   demo_backend [--agency-blocked] [--must-change-password] [--no-storage-key] [--live-ingest URL] <data folder> [port]
//
// --agency-blocked: the demo agency and its reporter sign in to the blocked-agency page.
// --must-change-password: every account signs in as one that must change its password,
//   until it changes it on the profile screen.
// --no-storage-key: no key file for sealing the cloud storage keys; the storage page
//   then says keys cannot be stored safely.
// --live-ingest URL: the RTMP address the YouTube and Facebook links hand out for a live
//   (run-demo passes its local listener, so a live set up through them arrives there).
//
// Prints the addresses and the accounts (one per role) with their passwords, then
// serves until interrupted. Start the application with
// TARNWICK_BACKEND_URL=<backend address> and its "drive_api_base" setting at the Drive
// address (scripts/run-demo does both).
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_server.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void printAccounts(const demobackend::DemoServer& server)
{
    std::printf("demo_backend: backend %s\n", server.baseUrl().c_str());
    std::printf("demo_backend: drive %s\n", server.driveBaseUrl().c_str());
    std::printf("demo_backend: data folder %s\n", server.dataFolder().c_str());
    std::printf("demo_backend: bucket CA %s\n", server.bucketCaPath().c_str());
    std::printf("demo_backend: video call %s\n", server.videoCallBase().c_str());
    std::printf("demo_backend: trust %s\n", server.trustBundlePath().c_str());
    std::printf("demo_backend: accounts (e-mail / password):\n");
    for (const demobackend::DemoAccount& a : server.accounts())
        std::printf("  %-14s %-28s %s\n", a.role.c_str(), a.email.c_str(), a.password.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool agencyBlocked = false;
    bool passwordsToChange = false;
    bool sealKeys = true;
    std::string liveIngest;
    while (!args.empty() && args.front().rfind("--", 0) == 0) {
        if (args.front() == "--agency-blocked")
            agencyBlocked = true;
        else if (args.front() == "--must-change-password")
            passwordsToChange = true;
        else if (args.front() == "--no-storage-key")
            sealKeys = false;
        else if (args.front() == "--live-ingest" && args.size() > 1) {
            liveIngest = args[1];
            args.erase(args.begin());
        }
        else
            break;
        args.erase(args.begin());
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: demo_backend [--agency-blocked] [--must-change-password] [--no-storage-key] [--live-ingest URL] <data folder> [port]\n");
        return 2;
    }
    const int port = args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "demo_backend: the port must be 0 to 65535\n");
        return 2;
    }
    QCoreApplication app(argc, argv); // the media are made with child processes
    demobackend::DemoServer server;
    server.setAgencyBlocked(agencyBlocked);
    server.setPasswordsToChange(passwordsToChange);
    server.setStorageKeysSealed(sealKeys);
    server.setSeedNewsReports(true);
    if (!liveIngest.empty())
        server.setLiveIngest(liveIngest);
    server.setLog([](const std::string& line) {
        std::printf("demo_backend: %s\n", line.c_str());
        std::fflush(stdout);
    });
    std::printf("demo_backend: preparing %s (the first start makes the media with ffmpeg)\n", args[0].c_str());
    std::fflush(stdout);
    if (server.start(args[0], port) < 0) {
        std::fprintf(stderr, "demo_backend: %s\n", server.lastError().c_str());
        return 1;
    }
    printAccounts(server);
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    // The call server's push socket lives on this thread's event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
        if (stopRequested)
            app.quit();
    });
    watch.start(200);
    app.exec();
    server.stop();
    return 0;
}
