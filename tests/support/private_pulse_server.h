#pragma once
// A private PulseAudio server for one test without Qt: a null sink "SpeakerA" and three
// null sources "MicOne", "MicTwo" and "Headset Hands-Free AG Audio". It listens on a unix socket in a runtime folder
// (mode 0700) inside the test's folder; this process is pointed at it through
// PULSE_SERVER and XDG_RUNTIME_DIR. It can be killed and started again on the same socket.

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/spawned_process.h"

namespace testsupport {

class PrivatePulseServer {
public:
    explicit PrivatePulseServer(const std::string& folder) : folder_(folder)
    {
        runtime_ = folder + "/pulse-runtime";
        ::mkdir(runtime_.c_str(), 0700);
        ::chmod(runtime_.c_str(), 0700);
        socket_ = runtime_ + "/native";
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        ready_ = start();
    }

    bool ready() const { return ready_; }

    bool start()
    {
        const std::string home = std::string("HOME=") + folder_;
        // The socket comes last, so that no client meets a server without its devices.
        ready_ = server_.start({"env", home, "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                "--disable-shm=yes", "--use-pid-file=no", "-L",
                                "module-null-sink sink_name=tsink sink_properties=device.description=SpeakerA", "-L",
                                "module-null-source source_name=mic1 description=MicOne", "-L",
                                "module-null-source source_name=mic2 description=MicTwo", "-L",
                                "module-null-source source_name=hf description='Headset Hands-Free AG Audio'", "-L",
                                "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                               folder_ + "/pulse.log");
        for (int i = 0; ready_ && i < 150; ++i) {
            if (SpawnedProcess::run({"pactl", "info"}))
                return ready_ = !shortBlocks_ || startShortBlocks();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ready_ = false;
    }

    void kill() { server_.kill(); }

    // A null sink that no client asks for short blocks runs on a two-second clock, and a
    // client of its monitor that comes later waits for the next tick, up to two seconds,
    // before it hears anything. A quiet recorder asking for 20 ms blocks, then a suspend
    // and resume that restarts the clock at that pace, make the sink answer as a sound card
    // does. It holds over a restart of the server.
    bool keepShortBlocks()
    {
        shortBlocks_ = true;
        return ready_ && startShortBlocks();
    }

    // Plays a sound file into the null sink (its monitor source hears it) in the background.
    bool play(const std::string& file) { return player_.start({"paplay", "--device=tsink", file}); }

private:
    bool startShortBlocks()
    {
        const std::string log = folder_ + "/short-blocks.log";
        std::remove(log.c_str());
        if (!keeper_.start({"parec", "-v", "--latency-msec=20", "--device=tsink.monitor", "/dev/null"}, log))
            return false;
        bool connected = false;
        for (int i = 0; !connected && i < 1000; ++i) {
            std::ifstream in(log);
            const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            connected = said.find("Stream successfully created") != std::string::npos;
            if (!connected)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return connected && SpawnedProcess::run({"pactl", "suspend-sink", "tsink", "1"})
               && SpawnedProcess::run({"pactl", "suspend-sink", "tsink", "0"});
    }

    std::string folder_;
    std::string runtime_;
    std::string socket_;
    SpawnedProcess server_;
    SpawnedProcess player_;
    SpawnedProcess keeper_;
    bool ready_ = false;
    bool shortBlocks_ = false;
};

} // namespace testsupport
