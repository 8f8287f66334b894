#pragma once

#include <qcoro/qcorofwd.h>

// The two device permissions the live studio, the voice recorder and the video-call
// service ask for before they open a device. Every call asks again; nothing is kept.
// Desktop Linux has no permission prompts: the request answers granted.
class AppPermissions {
public:
    enum class Permission { camera, microphone };

    static QCoro::Task<bool> camera();
    static QCoro::Task<bool> microphone();

private:
    // True when granted, false for any other answer, true when the request itself fails
    // (a platform without permission support counts as granted).
    static QCoro::Task<bool> ask(Permission permission);
};
