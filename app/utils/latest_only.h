#pragma once

// Lets only the newest of overlapping requests decide a list: each request takes a
// ticket when it starts and applies its reply only while that ticket is still the last
// one handed out. A list of one scope (edition, page, filter) so never lands under
// another scope chosen meanwhile.
class LatestOnly {
public:
    int start() { return ++issued_; }
    bool isLatest(int ticket) const { return ticket == issued_; }
    // Drops whatever is under way, e.g. when the scope changes without a new request.
    void invalidate() { ++issued_; }

private:
    int issued_ = 0;
};
