#pragma once
// A private PulseAudio server for one test without Qt: a null sink "SpeakerA" and three
// null sources "MicOne", "MicTwo" and "Headset Hands-Free AG Audio". It listens on a unix socket in a runtime folder
// (mode 0700) inside the test's folder; this process is pointed at it through
// PULSE_SERVER and XDG_RUNTIME_DIR. It can be killed and started again on the same socket.

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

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
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ready_ = false;
    }

    void kill() { server_.kill(); }

    // Plays a sound file into the null sink (its monitor source hears it) in the background.
    bool play(const std::string& file) { return player_.start({"paplay", "--device=tsink", file}); }

private:
    std::string folder_;
    std::string runtime_;
    std::string socket_;
    SpawnedProcess server_;
    SpawnedProcess player_;
    bool ready_ = false;
};

} // namespace testsupport
