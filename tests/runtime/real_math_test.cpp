// Floating conversions, maths, RND and DATA items of floating values. Maths are checked against
// the host's long double functions in units of the last place; conversions and ROUND exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "runtime/host_runtime.h"

namespace {

// A raised error ends the program; here the exit returns, so that ERR can be read.
struct real_fixture : ::testing::Test {
    // The host shim is reset before each test, and a raised error returns to the caller so that
    // ERR can be checked afterwards. ERR is cleared because it is one global shared by every test.
    void SetUp() override {
        host_win32::reset();
        host_win32::shim().exit_returns = true;
        __ziva32_err = 0;
    }
    // Clearing ERR and the shim again keeps a test's error or settings from reaching later tests,
    // including those not using this fixture.
    void TearDown() override {
        __ziva32_err = 0;
        host_win32::reset();
    }
};

// Compares the 10 bytes of the x87 extended value and ignores any padding up to sizeof(long
// double). Unlike ==, it tells -0 from +0 and accepts equal NaNs.
bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Position of x among all extended values (of one sign), so that the difference counts ulps.
__int128 ordinal(long double x) {
    // The extended layout is a 64-bit significand with an explicit integer bit 63, followed by 15
    // exponent bits and the sign.
    uint64_t mantissa;
    uint16_t sign_exponent;
    std::memcpy(&mantissa, &x, 8);
    std::memcpy(&sign_exponent, reinterpret_cast<char*>(&x) + 8, 2);
    unsigned exponent = sign_exponent & 0x7FFF;
    // For normal values the set integer bit is dropped and the exponent is placed from bit 63 up,
    // so neighbouring values get neighbouring integers. Denormals use the raw significand. For
    // example, the largest denormal (2^63 - 1) sits right before the smallest normal (exponent 1,
    // significand 2^63), which gets 2^63.
    __int128 position = exponent ? (static_cast<__int128>(exponent) << 63) + (mantissa & ~(1ull << 63)) : mantissa;
    // Negative values are mirrored, so -0 and +0 both map to 0, and the distance across zero adds
    // both magnitudes.
    return sign_exponent & 0x8000 ? -position : position;
}

long double ulps_apart(long double a, long double b) {
    // Two NaNs count as 0 ulps apart, and a NaN against a number counts as infinitely far.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : INFINITY;
    // Positions reach about 2^78, so __int128 is needed. Infinity (exponent 0x7FFF, significand
    // 2^63) lands exactly one step past the largest finite value.
    __int128 d = ordinal(a) - ordinal(b);
    return static_cast<long double>(d < 0 ? -d : d);
}

TEST_F(real_fixture, ToIntegerRoundsHalfToEvenAndRaisesOverflow) {
    struct row {
        long double x;
        int value;
        int error;
    } const rows[] = {
        {2.5L, 2, 0},
        {3.5L, 4, 0},
        {-2.5L, -2, 0},
        {-0.5L, 0, 0},
        {2147483647.4L, 2147483647, 0},
        {2147483647.5L, 0, 6},
        {-2147483648.4L, -2147483647 - 1, 0},
        {-2147483648.5L, -2147483647 - 1, 0},  // the tie goes to the even -2147483648
        {-2147483649.0L, 0, 6},
        {1e30L, 0, 6},
        {NAN, 0, 6},
        {-INFINITY, 0, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(static_cast<double>(r.x));
        // ERR is cleared before each row so that one row's error cannot fail the next row, which
        // expects 0.
        __ziva32_err = 0;
        EXPECT_EQ(__ziva32_real_to_i32(r.x), r.value);
        EXPECT_EQ(__ziva32_err, r.error);
    }
}

TEST_F(real_fixture, IntFixRoundAbsSgn) {
    struct row {
        const char* what;
        long double got, expected;
    } const rows[] = {
        {"INT(2.7)", __ziva32_real_int(2.7L), 2},
        {"INT(-2.1)", __ziva32_real_int(-2.1L), -3},
        {"INT(-1e-30)", __ziva32_real_int(-1e-30L), -1},
        {"INT(1e25)", __ziva32_real_int(1e25L), 1e25L},
        {"FIX(-2.7)", __ziva32_real_fix(-2.7L), -2},
        {"FIX(2.7)", __ziva32_real_fix(2.7L), 2},
        {"ROUND(2.5, 0)", __ziva32_real_round(2.5L, 0), 2},
        {"ROUND(3.5, 0)", __ziva32_real_round(3.5L, 0), 4},
        {"ROUND(0.125, 2)", __ziva32_real_round(0.125L, 2), 0.12L},
        {"ROUND(0.375, 2)", __ziva32_real_round(0.375L, 2), 0.38L},
        {"ROUND(2.675 as double, 2)", __ziva32_real_round(2.675, 2), 2.67L},
        {"ROUND(1/3, 5)", __ziva32_real_round(1.0L / 3, 5), 0.33333L},
        {"ROUND(1250, -2)", __ziva32_real_round(1250, -2), 1200},
        {"ROUND(1350, -2)", __ziva32_real_round(1350, -2), 1400},
        {"ROUND(15, -1)", __ziva32_real_round(15, -1), 20},
        {"ROUND(5, -1)", __ziva32_real_round(5, -1), 0},
        {"ROUND(-7.77, 1)", __ziva32_real_round(-7.77L, 1), -7.8L},
        {"ROUND(99.96, 1)", __ziva32_real_round(99.96L, 1), 100},
        {"ROUND(1e-30, 5)", __ziva32_real_round(1e-30L, 5), 0},
        {"ROUND(1e300, 2)", __ziva32_real_round(1e300L, 2), 1e300L},
        {"ABS(-0.5)", __ziva32_real_abs(-0.5L), 0.5L},
        {"SGN(-3)", static_cast<long double>(__ziva32_real_sgn(-3)), -1},
        {"SGN(0)", static_cast<long double>(__ziva32_real_sgn(0)), 0},
        {"SGN(1e-4000)", static_cast<long double>(__ziva32_real_sgn(1e-4000L)), 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The bitwise match requires each result to be exactly the extended value nearest the
        // written constant, such as 0.12L, not merely close to it.
        EXPECT_TRUE(same_bits(r.got, r.expected)) << static_cast<double>(r.got);
    }
    // The rows were all evaluated in the array above, so none of them, including ROUND(1e300, 2)
    // and INT(1e25), may raise an error.
    EXPECT_EQ(__ziva32_err, 0);
}

TEST_F(real_fixture, MathsAgreeWithTheHostWithinAFewUlps) {
    struct function {
        const char* name;
        long double (*runtime)(long double);
        std::function<long double(long double)> host;
        long double from, to;
    } const functions[] = {
        {"SQR", __ziva32_real_sqr, [](long double x) { return std::sqrt(x); }, 0, 1e30L},
        {"SIN", __ziva32_real_sin, [](long double x) { return std::sin(x); }, -1000, 1000},
        {"COS", __ziva32_real_cos, [](long double x) { return std::cos(x); }, -1000, 1000},
        {"SIN far out", __ziva32_real_sin, [](long double x) { return std::sin(x); }, 1e5L, 1e8L},
        {"TAN", __ziva32_real_tan, [](long double x) { return std::tan(x); }, -100, 100},
        {"ATN", __ziva32_real_atn, [](long double x) { return std::atan(x); }, -1e6L, 1e6L},
        {"EXP", __ziva32_real_exp, [](long double x) { return std::exp(x); }, -11000, 11000},
        {"EXP near 0", __ziva32_real_exp, [](long double x) { return std::exp(x); }, -1e-3L, 1e-3L},
        {"LOG", __ziva32_real_log, [](long double x) { return std::log(x); }, 1e-300L, 1e300L},
        {"LOG near 1", __ziva32_real_log, [](long double x) { return std::log(x); }, 0.75L, 1.25L},
    };
    for (const function& f : functions)
        for (int i = 0; i <= 400; ++i) {
            long double x = f.from + (f.to - f.from) * i / 400;
            // A positive range spanning more than a factor of 1e6 is sampled geometrically
            // instead, so every exponent gets points. For LOG this is x = 1e-300 *
            // (1e600)^(i/400). SQR's range starts at 0 and stays linear.
            if (f.from > 0 && f.to / f.from > 1e6L)  // spread over the exponents
                x = f.from * std::pow(f.to / f.from, i / 400.0L);
            SCOPED_TRACE(std::string(f.name) + " of " + std::to_string(static_cast<double>(x)));
            EXPECT_LE(ulps_apart(f.runtime(x), f.host(x)), 4);
        }
    EXPECT_EQ(__ziva32_err, 0);
}

TEST_F(real_fixture, SpecialArgumentsOfTheMaths) {
    struct row {
        const char* what;
        std::function<long double()> call;
        long double expected;
        int error;
    } const rows[] = {
        {"SQR(-1)", [] { return __ziva32_real_sqr(-1); }, 0, 5},
        {"SQR(-0)", [] { return __ziva32_real_sqr(-0.0L); }, -0.0L, 0},
        {"LOG(0)", [] { return __ziva32_real_log(0); }, 0, 5},
        {"LOG(-2)", [] { return __ziva32_real_log(-2); }, 0, 5},
        {"LOG(1)", [] { return __ziva32_real_log(1); }, 0, 0},
        {"EXP(12000)", [] { return __ziva32_real_exp(12000); }, INFINITY, 0},
        {"EXP(-12000)", [] { return __ziva32_real_exp(-12000); }, 0, 0},
        {"EXP(0)", [] { return __ziva32_real_exp(0); }, 1, 0},
        {"SIN(-1e30) has a sign and a size", [] { return std::fabs(__ziva32_real_sin(-1e30L)) <= 1 ? 1.0L : 0.0L; }, 1, 0},
        {"COS(INF)", [] { return std::isnan(__ziva32_real_cos(INFINITY)) ? 1.0L : 0.0L; }, 1, 0},
        {"2^10", [] { return __ziva32_real_pow(2, 10); }, 1024, 0},
        {"2^-2", [] { return __ziva32_real_pow(2, -2); }, 0.25L, 0},
        {"(-2)^3", [] { return __ziva32_real_pow(-2, 3); }, -8, 0},
        {"(-2)^0.5", [] { return __ziva32_real_pow(-2, 0.5L); }, 0, 5},
        {"0^-1", [] { return __ziva32_real_pow(0, -1); }, INFINITY, 0},
        {"0^-0.5", [] { return __ziva32_real_pow(0, -0.5L); }, INFINITY, 0},
        {"0^0", [] { return __ziva32_real_pow(0, 0); }, 1, 0},
        {"10^-5", [] { return __ziva32_real_pow(10, -5); }, 1 / 100000.0L, 0},
        {"3^40", [] { return __ziva32_real_pow(3, 40); }, 12157665459056928801.0L, 0},
        {"(-1)^1e20", [] { return __ziva32_real_pow(-1, 1e20L); }, 1, 0},
        {"(-1)^(2^63+1)", [] { return __ziva32_real_pow(-1, 9223372036854775809.0L); }, -1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // ERR is cleared per row because several rows expect it to stay 0 after a row that raised
        // 5.
        __ziva32_err = 0;
        EXPECT_TRUE(same_bits(r.call(), r.expected)) << static_cast<double>(r.call());
        EXPECT_EQ(__ziva32_err, r.error);
    }
}

TEST_F(real_fixture, PowersWithFractionsAgreeWithTheHost) {
    // The grid includes 1e4000, which is far outside the double range but still finite as an
    // extended value. For example, y = 40.5 allows 24.25 ulps and y = -0.5 allows 4.25.
    for (long double x : {1e-300L, 0.001L, 0.5L, 1.5L, 2.0L, 10.0L, 12345.678L, 1e300L, 1e4000L})
        for (long double y : {-3.25L, -0.5L, 0.1L, 1.0L / 3, 2.5L, 7.75L, 40.5L}) {
            SCOPED_TRACE(std::to_string(static_cast<double>(x)) + " ^ " + std::to_string(static_cast<double>(y)));
            // y * log2 of x's significand carries one rounding into the result.
            long double allowed = 4 + std::fabs(y) / 2;
            EXPECT_LE(ulps_apart(__ziva32_real_pow(x, y), std::pow(x, y)), allowed);
        }
}

// Reseeding with the same value makes both draws take the same step of one shared generator. The
// real RND must then equal the integer draw divided by 2^31, and 2000 further draws must all lie
// in [0, 1).
TEST(RealRnd, SharesTheGeneratorAndStaysBelowOne) {
    __ziva32_rnd_i32(77);
    int next = __ziva32_rnd();
    __ziva32_rnd_i32(77);
    EXPECT_EQ(__ziva32_real_rnd(), next / 2147483648.0L);
    for (int i = 0; i < 2000; ++i) {
        long double r = __ziva32_real_rnd();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
    }
}

TEST_F(real_fixture, DataItemsKeepTheirKind) {
    // Each DATA item keeps its kind: integer 7 reads as real 7, and real 2.5 reads back exactly.
    // Real 3.5 read as an integer rounds to 4, and 1e10 does not fit, giving 0 with ERR 6. A read
    // past the last item gives 0.
    __ziva32_data_add(7);
    __ziva32_data_add_real(2.5L);
    __ziva32_data_add_real(3.5L);
    __ziva32_data_add_real(1e10L);
    EXPECT_EQ(__ziva32_data_read_real(), 7);
    EXPECT_EQ(__ziva32_data_read_real(), 2.5L);
    EXPECT_EQ(__ziva32_data_read(), 4);  // half to even
    EXPECT_EQ(__ziva32_err, 0);
    EXPECT_EQ(__ziva32_data_read(), 0);  // does not fit
    EXPECT_EQ(__ziva32_err, 6);
    EXPECT_EQ(__ziva32_data_read_real(), 0);  // past the end
    // RESTORE rewinds to the first item. This time 2.5 is read as an integer and ties to the even
    // 2.
    __ziva32_data_restore();
    EXPECT_EQ(__ziva32_data_read(), 7);
    EXPECT_EQ(__ziva32_data_read(), 2);
}

}  // namespace
