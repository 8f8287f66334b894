#pragma once

// Counts the loads of one list: a reply belongs to the newest load only, so a slow
// reply of an older load is dropped and only the newest load clears the loading flag.
class LoadGeneration {
public:
    // Starts a load; keep the number to ask `isCurrent` after each await.
    int start() { return ++latest_; }
    bool isCurrent(int load) const { return load == latest_; }

private:
    int latest_ = 0;
};
