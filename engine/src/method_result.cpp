/*
 * Lets one reply through per result. success, error and notImplemented first go through claim(),
 * and only the winner reaches its Internal method, which calls the matching callback.
 */
#include "engine/method_result.h"

namespace engine {

bool MethodResult::claim()
{
    bool expected = false;
    // The exchange succeeds only while done_ is still false, so a second or racing reply is
    // dropped silently.
    return done_.compare_exchange_strong(expected, true);
}

void MethodResult::success(const EncodableValue& value)
{
    if (claim())
        successInternal(value);
}

void MethodResult::error(const std::string& code, const std::string& message,
                         const EncodableValue& details)
{
    if (claim())
        errorInternal(code, message, details);
}

void MethodResult::notImplemented()
{
    if (claim())
        notImplementedInternal();
}

void MethodResultFunctions::successInternal(const EncodableValue& value)
{
    // A reply with no callback set still counts as given.
    if (onSuccess_)
        onSuccess_(value);
}

void MethodResultFunctions::errorInternal(const std::string& code, const std::string& message,
                                          const EncodableValue& details)
{
    if (onError_)
        onError_(code, message, details);
}

void MethodResultFunctions::notImplementedInternal()
{
    if (onNotImplemented_)
        onNotImplemented_();
}

} // namespace engine
