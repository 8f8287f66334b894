#pragma once
// The environment variables this process sets for the libraries it loads, all set at
// once at start-up, before any worker thread reads the environment.
//
// A variable added to the environment can move the whole table (setenv grows it with
// realloc), and a thread that reads it at that moment (the GL driver does at every
// context it makes) follows a freed pointer. So nothing is added later: the web engine
// adds its driver option when it first starts, and that variable is made here already,
// which turns its write into a replacement in place.
class ProcessEnvironment {
public:
    // Idempotent; call on the UI thread before the first worker job.
    static void prepare();
};
