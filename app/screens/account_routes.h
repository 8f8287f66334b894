#pragma once

#include <QWidget>

#include <functional>

// Builders of the account screens that the welcome and login screens open. A screen
// whose builder is not set is not offered (its button or link stays hidden).
struct AccountRoutes {
    using Builder = std::function<QWidget*()>;
    static inline Builder registerScreen;      // "Create Account" / "Register"
    static inline Builder passwordResetScreen; // "Forgot password?"
};
