#pragma once

#include <qcoro/qcorofwd.h>

// The one place screens ask about advertisements. Advertisements are off for every
// user, edition and server configuration: nothing is ever requested or shown, and every
// call answers at once so that callers go straight on.
class AdService {
public:
    static AdService& instance();

    // The start hook the splash awaits after a restored session; does nothing.
    QCoro::Task<void> start();

    bool shouldShowAds() const { return false; }
    // False: no interstitial was shown.
    QCoro::Task<bool> showInterstitial();
    // True: the caller may go on (a template about to open opens).
    QCoro::Task<bool> showRewarded();

private:
    AdService() = default;
};
