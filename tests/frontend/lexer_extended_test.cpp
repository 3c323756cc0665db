// The portable decimal-to-extended conversion must agree bit for bit with the host's strtold where
// long double is the x87 format (glibc rounds correctly), including exact ties and subnormals.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frontend/extended.h"

#if LDBL_MANT_DIG == 64 && (defined(__i386__) || defined(__x86_64__))

namespace {

// Parses the text with the host's strtold and splits the x87 value into the same two fields: the
// low 8 bytes hold the 64-bit mantissa and the next 2 bytes hold the sign and exponent.
zrv_extended host(const std::string& text) {
    long double value = std::strtold(text.c_str(), nullptr);
    zrv_extended bits{};
    std::memcpy(&bits.mantissa, &value, 8);
    std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

::testing::AssertionResult agrees(const std::string& text) {
    zrv_extended ours{};
    if (zrv_extended_from_decimal(zrv_sv(text.data(), text.size()), &ours) != ZRV_STATUS_OK)
        return ::testing::AssertionFailure() << "conversion failed: " << text;
    zrv_extended want = host(text);
    // Both fields must match exactly, so a difference in sign, exponent or the lowest mantissa bit
    // counts as disagreement.
    if (ours.mantissa == want.mantissa && ours.sign_exponent == want.sign_exponent)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text.substr(0, 120) << ": got " << std::hex << ours.sign_exponent << ":"
                                         << ours.mantissa << " want " << want.sign_exponent << ":" << want.mantissa;
}

// Multiplies a decimal digit string by a small factor.
void multiply(std::string& digits, int factor) {
    // Digits are scanned from least to most significant, and any leftover carry becomes new
    // leading digits. For example, "125" times 2 gives 0 carry 1, then 5, then 2, which is "250".
    int carry = 0;
    for (size_t p = digits.size(); p-- > 0;) {
        int v = (digits[p] - '0') * factor + carry;
        digits[p] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    for (; carry != 0; carry /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
}

// The exact decimal text of (2m + 1) * 2^(k - 1): the tie between m * 2^k and (m + 1) * 2^k.
std::string tie_text(uint64_t m, int k) {
    std::string digits;
    // n = 2m + 1 needs up to 65 bits, hence the 128-bit type. Its decimal digits are built from
    // the low end.
    for (unsigned __int128 n = (static_cast<unsigned __int128>(m) << 1) | 1; n != 0; n /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    if (k - 1 >= 0) {
        for (int j = 0; j < k - 1; ++j)
            multiply(digits, 2);
        return digits;
    }
    // For k = 0 and m = 1, n = 3 is multiplied by 5 once to give "15e-1", which is 1.5, the tie
    // between 1 and 2.
    for (int j = 0; j < 1 - k; ++j)  // 2^-j = 5^j * 10^-j
        multiply(digits, 5);
    return digits + "e" + std::to_string(k - 1);
}

}  // namespace

TEST(ExtendedConversion, AgreesWithHostOnSpecialCases) {
    const char* cases[] = {
        "0", "0.0", "000.000e5", "1", "1.5", "0.1", "0.2", "0.3", "1e10", "123456789012345678901234567890",
        "18446744073709551615", "18446744073709551616", "18446744073709551617", "9223372036854775808",
        "3.14159265358979323846264338327950288419716939937510", "1e4931", "1.18973149535723176502e4932",
        "1.18973149535723176508e4932", "1.2e4932", "1e4933", "1e99999999999", "3.36210314311209350626e-4932",
        "3.6451995318824746025e-4951", "1.8225997659412373012e-4951", "1.8225997659412373013e-4951",
        "1e-4951", "1e-4952", "1e-99999999999", "2.5e-4950", "0.000000000000000000000000000001",
        "-2.5", "1e", "7e+0", "5e-1",
    };
    // The list covers zeros, the 2^64 boundary, texts near the overflow and subnormal limits, huge
    // exponents and "1e". Each text must convert successfully and give the host's value.
    for (const char* text : cases)
        EXPECT_TRUE(agrees(text));
    // Many significant digits: beyond the exactly kept ones a single sticky digit decides.
    EXPECT_TRUE(agrees("1." + std::string(20000, '0') + "1"));
    // This value lies in the subnormal range, where the long run of nines must round the way the
    // host does.
    EXPECT_TRUE(agrees("0." + std::string(15000, '9') + "e-4940"));
}

TEST(ExtendedConversion, AgreesWithHostOnTiesAndRandomTexts) {
    // A fixed seed makes every run test the same texts.
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 400; ++i) {
        // Setting the top bit makes m a full 64-bit significand, so m * 2^k and (m + 1) * 2^k are
        // neighbouring representable values.
        uint64_t m = random() | 0x8000000000000000ull;
        int k = static_cast<int>(random() % 240) - 120;
        std::string tie = tie_text(m, k);
        EXPECT_TRUE(agrees(tie));
        // Just above the tie rounds up whatever the parity.
        std::string above = tie;
        size_t e = above.find('e');
        // The fraction is placed after the integer digits and before any exponent, so the value
        // rises only slightly above the tie.
        above.insert(e == std::string::npos ? above.size() : e, ".0000000000000000000000001");
        EXPECT_TRUE(agrees(above));
    }
    for (int i = 0; i < 500; ++i) {
        std::string text;
        // Texts have 1 to 40 digits and exponents from -5000 to 4999. Some therefore overflow,
        // some land in the subnormal range or round to zero, and a point inserted at position 0
        // gives a text with no leading digit.
        int digits = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        if (random() % 2)
            text.insert(random() % text.size(), ".");
        int exponent = static_cast<int>(random() % 10000) - 5000;
        text += "e" + std::to_string(exponent);
        EXPECT_TRUE(agrees(text));
    }
}

#endif

// This test is outside the host-format guard, so it runs on every host.
TEST(ExtendedConversion, IntegersConvertExactly) {
    const struct {
        uint64_t value;
        uint64_t mantissa;
        uint16_t sign_exponent;
    } cases[] = {
        {0, 0, 0},
        {1, 0x8000000000000000ull, 16383},
        {255, 0xFF00000000000000ull, 16383 + 7},
        {UINT64_MAX, UINT64_MAX, 16383 + 63},
    };
    // The mantissa keeps an explicit leading bit and the exponent is biased by 16383. So 1 becomes
    // 0x8000000000000000 at 16383, and 255 = 1.1111111b × 2^7 becomes 0xFF shifted to the top at
    // 16383 + 7.
    for (const auto& c : cases) {
        zrv_extended x = zrv_extended_from_u64(c.value);
        EXPECT_EQ(x.mantissa, c.mantissa) << c.value;
        EXPECT_EQ(x.sign_exponent, c.sign_exponent) << c.value;
        // Every case fits in 64 bits, so each converts exactly and matches the host cast.
        EXPECT_EQ(zrv_extended_to_long_double(x), static_cast<long double>(c.value));
    }
}
