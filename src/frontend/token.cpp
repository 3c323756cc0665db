/*
 * Maps token kinds to their enumeration names for the token dump, and turns integers and 80-bit
 * extended reals into the forms other stages use. zrv_extended_from_u64 builds a normalised
 * extended value from an unsigned integer. zrv_extended_to_long_double reads one back, either by
 * copying its bytes where long double shares the x87 layout or by rebuilding the number
 * arithmetically elsewhere.
 */
#include "frontend/token.h"

#include <cmath>
#include <cstring>
#include <cfloat>

const char* zrv_token_kind_name(uint32_t kind) {
    // Only these kinds have names in the dump; PRINT, SLEEP and the keywords after MSGBOX print
    // as unknown, and the dump's format depends on exactly that.
#define ZRV_NAMED(kind_) \
    case kind_:        \
        return #kind_;
    // Each ZRV_NAMED case returns the enumerator's own spelling, produced by stringifying the case
    // label.
    switch (kind) {
        ZRV_NAMED(ZRV_TOK_UNKNOWN)
        ZRV_NAMED(ZRV_TOK_EOF)
        ZRV_NAMED(ZRV_TOK_EOL)
        ZRV_NAMED(ZRV_TOK_COMMENT)
        ZRV_NAMED(ZRV_TOK_IDENTIFIER)
        ZRV_NAMED(ZRV_TOK_TYPED_IDENTIFIER)
        ZRV_NAMED(ZRV_TOK_LABEL_IDENTIFIER)
        ZRV_NAMED(ZRV_TOK_INTEGER_LITERAL)
        ZRV_NAMED(ZRV_TOK_REAL_LITERAL)
        ZRV_NAMED(ZRV_TOK_STRING_LITERAL)
        ZRV_NAMED(ZRV_TOK_WSTRING_LITERAL)
        ZRV_NAMED(ZRV_TOK_DATE_LITERAL)
        ZRV_NAMED(ZRV_TOK_COMMA)
        ZRV_NAMED(ZRV_TOK_COLON)
        ZRV_NAMED(ZRV_TOK_SEMICOLON)
        ZRV_NAMED(ZRV_TOK_DOT)
        ZRV_NAMED(ZRV_TOK_DOT_DOT)
        ZRV_NAMED(ZRV_TOK_LPAREN)
        ZRV_NAMED(ZRV_TOK_RPAREN)
        ZRV_NAMED(ZRV_TOK_LBRACKET)
        ZRV_NAMED(ZRV_TOK_RBRACKET)
        ZRV_NAMED(ZRV_TOK_LBRACE)
        ZRV_NAMED(ZRV_TOK_RBRACE)
        ZRV_NAMED(ZRV_TOK_PLUS)
        ZRV_NAMED(ZRV_TOK_MINUS)
        ZRV_NAMED(ZRV_TOK_STAR)
        ZRV_NAMED(ZRV_TOK_SLASH)
        ZRV_NAMED(ZRV_TOK_BACKSLASH)
        ZRV_NAMED(ZRV_TOK_CARET)
        ZRV_NAMED(ZRV_TOK_AMPERSAND)
        ZRV_NAMED(ZRV_TOK_ASSIGN)
        ZRV_NAMED(ZRV_TOK_LT)
        ZRV_NAMED(ZRV_TOK_GT)
        ZRV_NAMED(ZRV_TOK_LE)
        ZRV_NAMED(ZRV_TOK_GE)
        ZRV_NAMED(ZRV_TOK_NE)
        ZRV_NAMED(ZRV_TOK_PLUS_ASSIGN)
        ZRV_NAMED(ZRV_TOK_MINUS_ASSIGN)
        ZRV_NAMED(ZRV_TOK_STAR_ASSIGN)
        ZRV_NAMED(ZRV_TOK_SLASH_ASSIGN)
        ZRV_NAMED(ZRV_TOK_BACKSLASH_ASSIGN)
        ZRV_NAMED(ZRV_TOK_AND_ASSIGN)
        ZRV_NAMED(ZRV_TOK_OR_ASSIGN)
        ZRV_NAMED(ZRV_TOK_XOR_ASSIGN)
        ZRV_NAMED(ZRV_TOK_MOD_ASSIGN)
        ZRV_NAMED(ZRV_TOK_HASH_COMPILE)
        ZRV_NAMED(ZRV_TOK_HASH_INCLUDE)
        ZRV_NAMED(ZRV_TOK_HASH_RESOURCE)
        ZRV_NAMED(ZRV_TOK_HASH_DIM)
        ZRV_NAMED(ZRV_TOK_HASH_REGISTER)
        ZRV_NAMED(ZRV_TOK_HASH_IF)
        ZRV_NAMED(ZRV_TOK_HASH_ELSE)
        ZRV_NAMED(ZRV_TOK_HASH_ENDIF)
        ZRV_NAMED(ZRV_TOK_HASH_DEFINE)
        ZRV_NAMED(ZRV_TOK_HASH_UNDEF)
        ZRV_NAMED(ZRV_TOK_HASH_OPTION)
        ZRV_NAMED(ZRV_TOK_HASH_PRAGMA)
        ZRV_NAMED(ZRV_TOK_KW_ALIAS)
        ZRV_NAMED(ZRV_TOK_KW_AND)
        ZRV_NAMED(ZRV_TOK_KW_AS)
        ZRV_NAMED(ZRV_TOK_KW_ASM)
        ZRV_NAMED(ZRV_TOK_KW_BYREF)
        ZRV_NAMED(ZRV_TOK_KW_BYVAL)
        ZRV_NAMED(ZRV_TOK_KW_CALLBACK)
        ZRV_NAMED(ZRV_TOK_KW_CASE)
        ZRV_NAMED(ZRV_TOK_KW_CATCH)
        ZRV_NAMED(ZRV_TOK_KW_CDECL)
        ZRV_NAMED(ZRV_TOK_KW_CONST)
        ZRV_NAMED(ZRV_TOK_KW_DECLARE)
        ZRV_NAMED(ZRV_TOK_KW_DIM)
        ZRV_NAMED(ZRV_TOK_KW_DO)
        ZRV_NAMED(ZRV_TOK_KW_ELSE)
        ZRV_NAMED(ZRV_TOK_KW_ELSEIF)
        ZRV_NAMED(ZRV_TOK_KW_END)
        ZRV_NAMED(ZRV_TOK_KW_ENUM)
        ZRV_NAMED(ZRV_TOK_KW_EXIT)
        ZRV_NAMED(ZRV_TOK_KW_EXPORT)
        ZRV_NAMED(ZRV_TOK_KW_FOR)
        ZRV_NAMED(ZRV_TOK_KW_FUNCTION)
        ZRV_NAMED(ZRV_TOK_KW_GLOBAL)
        ZRV_NAMED(ZRV_TOK_KW_GOSUB)
        ZRV_NAMED(ZRV_TOK_KW_GOTO)
        ZRV_NAMED(ZRV_TOK_KW_IF)
        ZRV_NAMED(ZRV_TOK_KW_IMPORT)
        ZRV_NAMED(ZRV_TOK_KW_IN)
        ZRV_NAMED(ZRV_TOK_KW_ITERATE)
        ZRV_NAMED(ZRV_TOK_KW_LIB)
        ZRV_NAMED(ZRV_TOK_KW_LOCAL)
        ZRV_NAMED(ZRV_TOK_KW_LOOP)
        ZRV_NAMED(ZRV_TOK_KW_MACRO)
        ZRV_NAMED(ZRV_TOK_KW_MOD)
        ZRV_NAMED(ZRV_TOK_KW_NAMESPACE)
        ZRV_NAMED(ZRV_TOK_KW_NEXT)
        ZRV_NAMED(ZRV_TOK_KW_NOT)
        ZRV_NAMED(ZRV_TOK_KW_OPTIONAL)
        ZRV_NAMED(ZRV_TOK_KW_OR)
        ZRV_NAMED(ZRV_TOK_KW_POINTER)
        ZRV_NAMED(ZRV_TOK_KW_PRESERVE)
        ZRV_NAMED(ZRV_TOK_KW_PROPERTY)
        ZRV_NAMED(ZRV_TOK_KW_PTR)
        ZRV_NAMED(ZRV_TOK_KW_REDIM)
        ZRV_NAMED(ZRV_TOK_KW_REM)
        ZRV_NAMED(ZRV_TOK_KW_RETURN)
        ZRV_NAMED(ZRV_TOK_KW_SELECT)
        ZRV_NAMED(ZRV_TOK_KW_SHARED)
        ZRV_NAMED(ZRV_TOK_KW_STATIC)
        ZRV_NAMED(ZRV_TOK_KW_STEP)
        ZRV_NAMED(ZRV_TOK_KW_STDCALL)
        ZRV_NAMED(ZRV_TOK_KW_SUB)
        ZRV_NAMED(ZRV_TOK_KW_THEN)
        ZRV_NAMED(ZRV_TOK_KW_THROW)
        ZRV_NAMED(ZRV_TOK_KW_TO)
        ZRV_NAMED(ZRV_TOK_KW_TRY)
        ZRV_NAMED(ZRV_TOK_KW_TYPE)
        ZRV_NAMED(ZRV_TOK_KW_UNION)
        ZRV_NAMED(ZRV_TOK_KW_UNTIL)
        ZRV_NAMED(ZRV_TOK_KW_USING)
        ZRV_NAMED(ZRV_TOK_KW_WHILE)
        ZRV_NAMED(ZRV_TOK_KW_WEND)
        ZRV_NAMED(ZRV_TOK_KW_XOR)
        ZRV_NAMED(ZRV_TOK_KW_MSGBOX)
    default:
        // Every kind without a case, including those beyond the last enumerator, shares this one
        // name.
        return "ZRV_TOK_<unknown>";
    }
#undef ZRV_NAMED
}
// Builds an 80-bit extended value: a 64-bit mantissa with an explicit integer bit and a 15-bit
// exponent biased by 16383; the sign bit stays clear because the input is unsigned. Zero is all
// fields zero.
zrv_extended zrv_extended_from_u64(uint64_t value) {
    if (value == 0)
        return zrv_extended{};
    // Normalise so that the explicit integer bit (bit 63) is set.
    int shift = __builtin_clzll(value);
    // For 10, clzll gives 60, so the mantissa becomes 10 << 60 (binary 1010 at the top) and the
    // exponent 16383 + 3, meaning 1.25 × 2^3 = 10.
    return zrv_extended{value << shift, static_cast<uint16_t>(16383 + 63 - shift)};
}

// Where long double has the x87 layout, the 8 mantissa bytes are copied first and the 2
// sign-exponent bytes at offset 8; any padding after them stays zero.
long double zrv_extended_to_long_double(zrv_extended value) {
#if LDBL_MANT_DIG == 64 && (defined(__i386__) || defined(__x86_64__))
    long double result = 0;
    std::memcpy(&result, &value.mantissa, sizeof value.mantissa);
    std::memcpy(reinterpret_cast<unsigned char*>(&result) + 8, &value.sign_exponent, sizeof value.sign_exponent);
    return result;
#else
    // Elsewhere the value is rebuilt numerically from its sign, exponent and mantissa.
    const bool negative = (value.sign_exponent & 0x8000u) != 0;
    const int exponent = value.sign_exponent & 0x7fff;
    long double magnitude;
    // An all-ones exponent means infinity when the mantissa without its integer bit is zero, and
    // NaN otherwise.
    if (exponent == 0x7fff)
        magnitude = (value.mantissa << 1) == 0 ? HUGE_VALL : NAN;
    else  // exponent 0 holds subnormals, whose scale is that of exponent 1
        magnitude = std::ldexp(static_cast<long double>(value.mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    // Negating applies the sign to every case, so a negative zero keeps its sign.
    return negative ? -magnitude : magnitude;
#endif
}
