#include "live/common/live_numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tarnwicklive {

namespace {

// One "C" numeric locale for the life of the process; never freed, so readers on any
// thread may use it until exit.
locale_t classicNumericLocale()
{
    static const locale_t handle = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return handle;
}

// Characters strtod can take after its leading blanks: signs, digits, letters (hex
// digits, exponents, "inf", "nan"), the full stop and the "nan(...)" brackets.
bool isStrtodNumberChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+'
        || c == '-' || c == '.' || c == '(' || c == ')' || c == '_';
}

bool isStrtodBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string writeFixed(double value, int decimals)
{
    decimals = tolerantClamp(decimals, 0, 60);
    // The largest double has 309 integral digits; sign, point and decimals come on top.
    std::string out(320 + static_cast<std::size_t>(decimals), '\0');
    auto res = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return {};
    out.resize(static_cast<std::size_t>(res.ptr - out.data()));
    return out;
}

std::string writeShortest(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc())
        return {};
    return std::string(buf, res.ptr);
}

double readDouble(std::string_view text, std::size_t& consumed)
{
    consumed = 0;
    // strtod needs a terminated text: copy just the run it could take, so a number at the
    // very end of a view is never read past.
    std::size_t end = 0;
    while (end < text.size() && isStrtodBlank(text[end]))
        ++end;
    while (end < text.size() && isStrtodNumberChar(text[end]))
        ++end;
    if (end == 0)
        return 0.0;
    const std::string copy(text.substr(0, end));
    char* stop = nullptr;
    const locale_t c = classicNumericLocale();
    const double value = c ? strtod_l(copy.c_str(), &stop, c) : std::strtod(copy.c_str(), &stop);
    consumed = static_cast<std::size_t>(stop - copy.c_str());
    return consumed ? value : 0.0;
}

int32_t saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace tarnwicklive
