// Number text and FORMAT$ of floating values. The host's printf converts long double exactly
// with ties to even, in the same layout as %G, so it is the reference for every value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

std::string host_text(long double x, int digits) {
    char text[128];
    // %LG keeps at most `digits` significant digits and drops trailing zeros. It switches to
    // exponent form when the exponent is below -4 or at least `digits`; for example, 1e7 at 7
    // digits gives "1E+07".
    std::snprintf(text, sizeof text, "%.*LG", digits, x);
    return std::strcmp(text, "-0") == 0 ? "0" : text;  // negative zero prints as 0
}

// Builds an extended value from a raw significand, a 15-bit biased exponent and a sign stored in
// bytes 8 and 9. For a normal value the caller must set bit 63 of the significand.
long double extended_of(uint64_t mantissa, unsigned exponent, bool negative) {
    long double x = 0;
    std::memcpy(&x, &mantissa, 8);
    uint16_t sign_exponent = static_cast<uint16_t>(exponent | (negative ? 0x8000u : 0u));
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &sign_exponent, 2);
    return x;
}

// Values whose text is hardest to get right: every range of exponents, ties, denormals.
std::vector<long double> hard_values() {
    std::vector<long double> values;
    // A fixed seed keeps the list the same on every run.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 1500; ++i) {
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d))
            values.push_back(d);
    }
    for (int i = 0; i < 150; ++i) {
        // The exponent stays below 0x7FFF, so no infinities or NaNs arise. Bit 63 is set for a
        // nonzero exponent, and exponent 0 gives a denormal or zero, with a random sign.
        unsigned exponent = static_cast<unsigned>(random() % 0x7FFF);
        uint64_t mantissa = random() | (exponent ? 1ull << 63 : 0);
        values.push_back(extended_of(mantissa, exponent, random() & 1));
    }
    for (int e = -40; e <= 40; ++e) {
        // Each power of ten appears both as the nearest extended value and as that value rounded
        // to double, which sits slightly off the power and tests digit boundaries.
        values.push_back(std::pow(10.0L, e));
        values.push_back(static_cast<double>(std::pow(10.0L, e)));
    }
    // Ties at the digit counts tested: at 7 digits, 1234567.5 and 1234568.5 both give 1234568.
    // 99999995 ties between 9999999 and 10000000 and goes to the even one, which prints as 1E+08.
    for (long double tie : {0.5L, 1.5L, 2.5L, 0.125L, 0.375L, 1234567.5L, 1234568.5L, 9999999.5L, 99999995.0L,
                            8388608.5L, 0.00001L, 0.0001L, 1e16L, 9.5e15L, 1e18L, 999999999999999999.5L})
        values.push_back(tie);
    values.push_back(extended_of(1, 0, false));                    // the smallest denormal
    values.push_back(extended_of(~0ull >> 1, 0, true));            // the largest denormal
    values.push_back(extended_of(1ull << 63, 1, false));           // the smallest normal
    values.push_back(extended_of(~0ull, 0x7FFE, false));           // the largest value
    values.push_back(static_cast<double>(4.9406564584124654e-324));  // a double denormal
    return values;
}

TEST(RealText, MatchesTheHostForEveryKindOfValue) {
    // Every value is checked at five precisions. The trace prints it with 21 digits so the failing
    // value can be identified.
    for (long double x : hard_values())
        for (int digits : {1, 2, 7, 16, 18}) {
            char trace[64];
            std::snprintf(trace, sizeof trace, "%.21LG digits %d", x, digits);
            SCOPED_TRACE(trace);
            EXPECT_EQ(take(__ziva32_real_str(x, digits)), host_text(x, digits));
        }
}

TEST(RealText, KnownTexts) {
    struct row {
        long double x;
        int digits;
        const char* text;
    } const rows[] = {
        {1.0L / 3, 16, "0.3333333333333333"},
        {0.1 + 0.2, 16, "0.3"},
        {std::sqrt(2.0), 16, "1.414213562373095"},
        {std::sin(1.0), 16, "0.8414709848078965"},
        {1.0f / 3, 7, "0.3333333"},
        {std::sqrt(2.0L), 18, "1.41421356237309505"},
        {100000, 7, "100000"},
        {1e7, 7, "1E+07"},
        {1.5e20, 16, "1.5E+20"},
        {2e-7, 16, "2E-07"},
        {-1.25e-5, 16, "-1.25E-05"},
        {1e301, 16, "1E+301"},
        {-0.25, 16, "-0.25"},
        {0.0001, 16, "0.0001"},
        {-0.0L, 16, "0"},
        {INFINITY, 16, "INF"},
        {-INFINITY, 7, "-INF"},
        {NAN, 18, "NAN"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(take(__ziva32_real_str(r.x, r.digits)), r.text);
    }
}

TEST(RealText, PrintWritesTheTextToTheConsole) {
    host_win32::reset();
    // Positive numbers print without a leading space. The zone pads "2.5" with 11 spaces to column
    // 14, the next 14-column zone.
    __ziva32_print_real(2.5L, 16);
    __ziva32_print_zone();
    __ziva32_print_real(-1e-10L, 7);
    EXPECT_EQ(host_win32::shim().stdout_text, "2.5" + std::string(11, ' ') + "-1E-10");
    host_win32::reset();
}

TEST(RealFormat, RoundsHalfToEvenAtTheMasksPlaces) {
    struct row {
        long double x;
        const char* mask;
        const char* text;
    } const rows[] = {
        {3.14159L, "#.##", "3.14"},
        {2.5L, "#", "2"},
        {3.5L, "#", "4"},
        {0.125L, "0.00", "0.12"},
        {0.375L, "0.00", "0.38"},
        {1234567.891L, "#,###.##", "1,234,567.89"},
        {-1234.5L, "#.0", "-1,234.5"},
        {5, "#.###", "5.000"},
        {0.25L, ".##", "0.25"},
        {-0.001L, "#.##", "0.00"},
        {999.999L, "#.##", "1,000.00"},
        {999.995L, "#.##", "999.99"},  // just below the tie as an extended value
        {2.675, "#.##", "2.67"},          // the double is just below the tie
        {1e20L, "#", "100,000,000,000,000,000,000"},
        {INFINITY, "#.##", "INF"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(take(__ziva32_real_format(r.x, r.mask)), r.text);
    }
}

}  // namespace
