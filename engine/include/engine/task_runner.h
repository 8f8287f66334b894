#pragma once

#include <functional>

namespace engine {

// Runs tasks on the UI thread in the order they were posted.
class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    // Posts a task from any thread.
    virtual void postTask(std::function<void()> task) const = 0;
    virtual bool runsTasksOnCurrentThread() const = 0;
};

} // namespace engine
