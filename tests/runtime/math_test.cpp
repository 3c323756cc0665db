// Fixed-point maths (value x 10000) against the host's long double functions: every result is
// the exact value rounded to the grid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/host_runtime.h"

namespace {

// The exact result rounded to the fixed-point grid and saturated to 32 bits.
int reference(long double (*f)(long double), int a) {
    // The argument is scaled to real units, the exact function is evaluated in long double, and
    // the result is scaled back and rounded half away from zero. For example EXP at 10000: e *
    // 10000 = 27182.818..., which gives 27183.
    long double v = std::round(f(a / 10000.0L) * 10000.0L);
    // Clamping to the int range matches the runtime, which returns INT_MAX for large EXP arguments
    // rather than wrapping.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Pairs a fixed-point entry with the exact host function it must match; name only labels a
// failure.
struct math_function {
    const char* name;
    int (*runtime)(int);
    long double (*exact)(long double);
};

// The LOG reference maps nonpositive arguments to 0, as the runtime does for LOG(0) and LOG(-5),
// instead of the host's -inf or NaN. TAN is absent because its exactness is only required away
// from its poles, which two later tests cover.
const math_function k_functions[] = {
    {"SIN", __ziva32_sin, [](long double x) { return std::sin(x); }},
    {"COS", __ziva32_cos, [](long double x) { return std::cos(x); }},
    {"ATN", __ziva32_atn, [](long double x) { return std::atan(x); }},
    {"EXP", __ziva32_exp, [](long double x) { return std::exp(x); }},
    {"LOG", __ziva32_log, [](long double x) { return x > 0 ? std::log(x) : 0.0L; }},
};

TEST(FixedMath, KnownValues) {
    struct known {
        int (*f)(int);
        int a, expected;
    } const cases[] = {
        {__ziva32_sin, 15708, 10000}, {__ziva32_cos, 0, 10000},    {__ziva32_atn, 10000, 7854},
        {__ziva32_exp, 10000, 27183}, {__ziva32_log, 27183, 10000}, {__ziva32_exp, 0, 10000},
        {__ziva32_log, 10000, 0},     {__ziva32_sin, 0, 0},         {__ziva32_tan, 7854, 10000},
        {__ziva32_log, 0, 0},         {__ziva32_log, -5, 0},        {__ziva32_exp, 200000, INT_MAX},
        {__ziva32_exp, -200000, 0},   {__ziva32_atn, INT_MAX, 15708}, {__ziva32_atn, INT_MIN, -15708},
    };
    for (const known& c : cases)
        EXPECT_EQ(c.f(c.a), c.expected) << c.a;
    // Both COS(0) and SIN at the grid's pi/2 round to exactly 10000.
    EXPECT_EQ(__ziva32_cos(0), __ziva32_sin(15708));
}

TEST(FixedMath, ExactEverywhere) {
    // Dense near the origin, then sparse out to the ends of the 32-bit range.
    std::vector<int> arguments;
    // Steps of 7 cover -10 to 13 in real units: several periods of SIN and COS, and past the point
    // where EXP saturates (e^13 * 10000 is about 4.4e9, above INT_MAX).
    for (int a = -100000; a <= 130000; a += 7)
        arguments.push_back(a);
    // a is long long so that adding the stride can pass INT_MAX and end the loop without
    // overflowing. The stride gives about 430 points, and it does not land on INT_MAX, which is
    // appended separately.
    for (long long a = INT_MIN; a <= INT_MAX; a += 9999991)
        arguments.push_back(static_cast<int>(a));
    arguments.push_back(INT_MAX);
    for (const math_function& f : k_functions) {
        // Each function keeps only its worst error and where it occurred, so a bad function
        // produces one failure rather than thousands.
        int worst = 0, worst_at = 0;
        for (int a : arguments) {
            // The difference is taken in long long because the runtime and reference results can
            // sit at opposite ends of the int range, and INT_MAX - INT_MIN overflows int.
            long long error = std::llabs(static_cast<long long>(f.runtime(a)) - reference(f.exact, a));
            if (error > worst)
                worst = static_cast<int>(error), worst_at = a;
        }
        EXPECT_EQ(worst, 0) << f.name << " at " << worst_at;
    }
}

TEST(FixedMath, TangentIsExactAwayFromItsPoles) {
    // The range covers about ten periods in steps of 3. Exactness is required only where the exact
    // result is below 1e6 (100 in real units); the rest lies near a pole. ASSERT stops at the
    // first mismatch.
    for (int a = -150000; a <= 150000; a += 3) {
        long double exact = std::round(std::tan(a / 10000.0L) * 10000.0L);
        if (std::fabs(exact) < 1e6L) {
            ASSERT_EQ(__ziva32_tan(a), static_cast<int>(exact)) << a;
        }
    }
}

TEST(FixedMath, TangentNearItsPoles) {
    // 15707 and 15709 straddle pi/2 (15707.96...), and 47123 lies near 3*pi/2. Within 1e6 the
    // result must be within one unit; beyond that only a relative error of 1e-6 is required.
    for (int a : {-30000, -15707, -7854, 1, 7854, 15000, 15707, 15709, 47123, 1000000}) {
        long double exact = std::round(std::tan(a / 10000.0L) * 10000.0L);
        // The result is held as long double so that subtracting the exact value cannot overflow
        // int.
        long double got = __ziva32_tan(a);
        EXPECT_LE(std::fabs(got - exact), std::fabs(exact) < 1e6L ? 1.0L : std::fabs(exact) * 1e-6L) << a;
    }
}

}  // namespace
