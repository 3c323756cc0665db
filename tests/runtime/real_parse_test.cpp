// VAL and INPUT of floating values: correctly rounded to the 64-bit mantissa, with the host's
// strtold (also correctly rounded) as the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

// Compares only the 10 bytes of the extended value; this also separates -0 from +0, which the
// -1e-99999 row needs.
bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Digits are prepended lowest first. The do-while makes zero produce "0".
std::string decimal_of(unsigned __int128 n) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n);
    return text;
}

// odd * 2^-shift written out exactly (odd * 5^shift with `shift` digits after the point): with
// a 65-bit odd number this lies halfway between two neighbouring extended values.
std::string exact_fraction(unsigned __int128 odd, int shift) {
    // odd * 5^shift / 10^shift equals odd / 2^shift exactly. For example, odd 3 with shift 2 gives
    // 75, written "0.75". With at most 65 bits and a shift of at most 14, the product stays below
    // 2^98.
    for (int i = 0; i < shift; ++i)
        odd *= 5;
    std::string digits = decimal_of(odd);
    // Too few digits are padded with leading zeros so that a 0 stays before the point: odd 1 with
    // shift 3 gives "125", then "0125", then "0.125".
    if (static_cast<int>(digits.size()) <= shift)
        digits.insert(0, static_cast<size_t>(shift) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(shift), ".");
    return digits;
}

std::vector<std::string> hard_texts() {
    std::vector<std::string> texts;
    // A fixed seed makes the same texts on every run.
    std::mt19937_64 random(4951);
    for (int i = 0; i < 400; ++i) {
        // Forcing bit 63 fills all 64 significand bits. The exponent is spread from about 2^-16000
        // to 2^16000, inside the extended range. Each value is printed with 0 to 23 digits after
        // the point, so most texts fall between two extended values.
        uint64_t mantissa = random() | 1ull << 63;
        long double x = std::ldexp(static_cast<long double>(mantissa), static_cast<int>(random() % 32000) - 16000 - 63);
        char text[64];
        std::snprintf(text, sizeof text, "%.*LE", static_cast<int>(random() % 24), x);
        texts.push_back(text);
    }
    // Ties between neighbours (half to even), and a hair above and below them.
    for (int i = 0; i < 60; ++i) {
        // A 65-bit odd number lies exactly halfway between two adjacent 64-bit-significand values.
        // Shifting it left keeps it a tie, and the texts a hair above (".000001") and below (minus
        // 1 plus ".999") must round away from the tie in their own direction.
        unsigned __int128 odd = (static_cast<unsigned __int128>(1) << 64) | random() | 1;
        if (i % 2) {
            unsigned __int128 tie = odd << (i % 40);
            texts.push_back(decimal_of(tie));
            texts.push_back(decimal_of(tie) + ".000001");
            texts.push_back(decimal_of(tie - 1) + ".999");
        } else {
            std::string tie = exact_fraction(odd, 1 + i % 14);  // ends in 5
            texts.push_back(tie);
            texts.push_back(tie + "000001");
            // Dropping the final 5 and appending 4999 puts the text just below the tie.
            texts.push_back(tie.substr(0, tie.size() - 1) + "4999");
        }
    }
    // Fixed texts at and beyond both ends of the exponent range, and texts with more digits than
    // 64 bits can hold.
    for (const char* t : {"0.1", "1e4932", "1.18973149535723176502e+4932", "1.2e4932", "3.6e-4951", "1.8e-4951",
                          "1.9e-4951", "3.3621031431120935063e-4932", "1e-5000", "123456789012345678901234567890",
                          "0.000000000000000000000000000001234", "4.9406564584124654e-324", "18446744073709551617"})
        texts.push_back(t);
    return texts;
}

TEST(RealVal, CorrectlyRoundedLikeTheHost) {
    for (const std::string& text : hard_texts()) {
        SCOPED_TRACE(text);
        // strtold serves as the reference. The negative text must give exactly the negated bits,
        // as symmetric half-to-even rounding requires.
        long double expected = std::strtold(text.c_str(), nullptr);
        long double got = __ziva32_real_val(text.c_str());
        EXPECT_TRUE(same_bits(got, expected)) << static_cast<double>(got);
        std::string negative = "-" + text;
        EXPECT_TRUE(same_bits(__ziva32_real_val(negative.c_str()), -expected));
    }
}

TEST(RealVal, ReadsTheTextsOfEveryValueBack) {
    std::mt19937_64 random(18);
    for (int i = 0; i < 300; ++i) {
        // Random bit patterns reinterpreted as doubles, skipping infinities and NaNs.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, 8);
        if (!std::isfinite(d))
            continue;
        // Multiplying by 1 + 2^-60 sets bits below double precision, so the extended value uses
        // more than 53 significand bits.
        long double x = static_cast<long double>(d) * (1.0L + 0x1p-60L);  // more bits than a double
        // 21 significant digits suffice to tell apart any two 64-bit-significand values, so the
        // text must read back to the same bits.
        std::string text = take(__ziva32_real_str(x, 21));
        SCOPED_TRACE(text);
        EXPECT_TRUE(same_bits(__ziva32_real_val(text.c_str()), x));
    }
}

TEST(RealVal, Syntax) {
    struct row {
        const char* text;
        long double value;
    } const rows[] = {
        {"  -.5e+2x", -50},   {"1D3", 1000},   {"1.5d-1", 0.15L}, {"+2.25", 2.25L},   {"5.", 5},
        {"1e", 1},            {"1e+", 1},      {"e5", 0},         {".", 0},           {"", 0},
        {"12,5", 12},         {"3.5.2", 3.5L}, {"&HFF", 255},     {"&hffffffff", -1}, {"-&O17", -15},
        {"&B101", 5},         {"&x1", 0},      {"1e99999", INFINITY}, {"-1e-99999", -0.0L},
        {"00001.2500000", 1.25L},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_TRUE(same_bits(__ziva32_real_val(r.text), r.value)) << static_cast<double>(__ziva32_real_val(r.text));
    }
    EXPECT_EQ(__ziva32_real_val(nullptr), 0);
}

TEST(RealInput, ReadsALineIntoTheVariable) {
    host_win32::reset();
    // Each INPUT consumes one line, skipping leading spaces and accepting both CRLF and LF
    // endings. The value is stored through the target and also returned. A null target is allowed,
    // and input past the end gives 0.
    host_win32::shim().stdin_text = "  3.25\r\n-1E3\n";
    long double extended = 0;
    EXPECT_EQ(__ziva32_input_real(&extended), 3.25L);
    EXPECT_EQ(extended, 3.25L);
    EXPECT_EQ(__ziva32_input_real(nullptr), -1000);
    EXPECT_EQ(__ziva32_input_real(nullptr), 0);  // past the end
    host_win32::reset();
}

TEST(RealInput, ReadsFieldsOfAFile) {
    host_win32::reset();
    // Commas and line ends both separate fields. The files are closed and the shim reset at the
    // end so the file table does not carry into later tests.
    host_win32::shim().files["numbers"] = "1.5, -2E3\r\n0.1\r\n";
    ASSERT_EQ(__ziva32_file_open("numbers", 1, 1, 0), 1);
    long double target = 0;
    EXPECT_EQ(__ziva32_file_input_real(1, &target), 1.5L);
    EXPECT_EQ(target, 1.5L);
    EXPECT_EQ(__ziva32_file_input_real(1, nullptr), -2000);
    EXPECT_EQ(__ziva32_file_input_real(1, nullptr), 0.1L);
    __ziva32_file_close_all();
    host_win32::reset();
}

}  // namespace
