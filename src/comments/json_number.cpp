/*
 * Converts doubles to ECMAScript number text and JSON literals back to doubles, using to_chars and
 * from_chars, which ignore the locale. Writing takes the shortest digits and exponent from the
 * scientific form and places the point by ECMAScript's rules; the append and string helpers all go
 * through formatJsNumber. Reading adds its own decision between infinity and zero where from_chars
 * only reports that the value is out of range.
 */
#include "comments/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace lumaflux {

int formatJsNumber(char* buffer, double value)
{
    char* out = buffer;
    auto put = [&out](const char* text, size_t length) {
        std::memcpy(out, text, length);
        out += length;
    };
    if (value == 0) {
        *out++ = '0';
        return int(out - buffer);
    }
    if (std::isnan(value)) {
        put("NaN", 3);
        return int(out - buffer);
    }
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        put("Infinity", 8);
        return int(out - buffer);
    }

    // Whole numbers below 2^53 are their digits.
    if (value < 9007199254740992.0 && value == std::floor(value)) {
        // Below 2^53 there are at most 16 digits, so the 20-byte limit cannot be hit.
        auto [end, ec] = std::to_chars(out, out + 20, static_cast<long long>(value));
        (void)ec;
        return int(end - buffer);
    }

    // Shortest round-trip digits in scientific form: d[.ddd]e(+|-)xx.
    char sci[64];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    (void)ec;
    // digits holds the k significant digits without the point, and n is where the point belongs.
    // For 1.5 the text is 1.5e+00, so the digits are "15", k = 2 and n = 1.
    char digits[32];
    int k = 0;
    const char* p = sci;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[k++] = *p;
    }
    int exponent = 0; // the buffer is not terminated: read only up to its end
    const char* exponentStart = p + 1;
    if (exponentStart < end && *exponentStart == '+')
        ++exponentStart;
    std::from_chars(exponentStart, end, exponent);
    const int n = exponent + 1; // value = digits x 10^(n - k)

    // The cases depend on this order. 1e20 has k = 1 and n = 21 and is padded with 20 zeros; 1.5
    // gets its point after n digits; 0.000001 has n = -5 and gets five zeros after "0."; 1e-7 has
    // n = -6 and falls through to exponent form, as does 1e21 with n = 22.
    if (k <= n && n <= 21) {
        put(digits, size_t(k));
        std::memset(out, '0', size_t(n - k));
        out += n - k;
    } else if (0 < n && n <= 21) {
        put(digits, size_t(n));
        *out++ = '.';
        put(digits + n, size_t(k - n));
    } else if (-6 < n && n <= 0) {
        put("0.", 2);
        std::memset(out, '0', size_t(-n));
        out += -n;
        put(digits, size_t(k));
    } else {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            put(digits + 1, size_t(k - 1));
        }
        *out++ = 'e';
        *out++ = (n - 1 >= 0) ? '+' : '-';
        auto [expEnd, expEc] = std::to_chars(out, out + 8, std::abs(n - 1));
        (void)expEc;
        out = expEnd;
    }
    return int(out - buffer);
}

void appendJsNumber(QByteArray& out, double value)
{
    char buffer[40];
    out.append(buffer, formatJsNumber(buffer, value));
}

std::string jsNumberText(double value)
{
    char buffer[40];
    return std::string(buffer, size_t(formatJsNumber(buffer, value)));
}

// JSON has no token for NaN or the infinities, so a literal such as 1e999, read as infinity, is
// written back as null.
void appendJsonNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value))
        out.append("null", 4);
    else
        appendJsNumber(out, value);
}

double parseJsonNumberLiteral(const char* begin, const char* end)
{
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc())
        return value;

    // Out of range: decide between overflow and underflow from the decimal
    // exponent of the first significant digit.
    const bool negative = *begin == '-';
    const char* p = negative ? begin + 1 : begin;
    long long position = 0; // power of ten of the first significant digit
    bool seenSignificant = false;
    bool afterPoint = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (!seenSignificant && *p == '0') {
            if (afterPoint)
                ++leadingFractionZeros;
            continue;
        }
        if (!afterPoint)
            ++integerDigits;
        seenSignificant = true;
    }
    long long exponent = 0;
    if (p < end) {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        for (; p < end; ++p) {
            // Growth stops once the exponent reaches a billion, so a very long one cannot
            // overflow, and its size already settles the outcome.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Only the sign of the position matters, as out-of-range values lie far from 1. "123e400"
    // gives 2 + 400, so infinity; "0.001e-400" gives -3 - 400, so zero. The literal's sign is
    // kept, even on a zero.
    position = seenSignificant ? (integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1) + exponent : -1;
    const double magnitude = position >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace lumaflux
