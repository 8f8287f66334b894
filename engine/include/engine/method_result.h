#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/encodable_value.h"

namespace engine {

// The answer to one method call: exactly one of success, error or not implemented.
// May be completed from any thread; only the first completion counts.
class MethodResult {
public:
    virtual ~MethodResult() = default;

    void success(const EncodableValue& value = EncodableValue());
    void error(const std::string& code, const std::string& message = {},
               const EncodableValue& details = EncodableValue());
    void notImplemented();

    bool completed() const { return done_.load(); }

protected:
    virtual void successInternal(const EncodableValue& value) = 0;
    virtual void errorInternal(const std::string& code, const std::string& message,
                               const EncodableValue& details) = 0;
    virtual void notImplementedInternal() = 0;

private:
    bool claim();
    std::atomic<bool> done_{false};
};

// A result made of three callbacks; any may be empty.
class MethodResultFunctions : public MethodResult {
public:
    using SuccessFn = std::function<void(const EncodableValue&)>;
    using ErrorFn = std::function<void(const std::string& code, const std::string& message,
                                       const EncodableValue& details)>;
    using NotImplementedFn = std::function<void()>;

    MethodResultFunctions(SuccessFn onSuccess, ErrorFn onError, NotImplementedFn onNotImplemented)
        : onSuccess_(std::move(onSuccess)), onError_(std::move(onError)),
          onNotImplemented_(std::move(onNotImplemented)) {}

protected:
    void successInternal(const EncodableValue& value) override;
    void errorInternal(const std::string& code, const std::string& message,
                       const EncodableValue& details) override;
    void notImplementedInternal() override;

private:
    SuccessFn onSuccess_;
    ErrorFn onError_;
    NotImplementedFn onNotImplemented_;
};

} // namespace engine
