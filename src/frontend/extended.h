// The x87 extended-precision (80-bit) format, independent of the host's long double.
#pragma once
#include <cstdint>

#include "support/status.h"
#include "support/strings.h"

// An extended value as stored in memory: the 64-bit significand with its explicit integer bit,
// then sign (bit 15) and biased exponent (bits 0-14). Kept as raw fields so that the value is
// exact whatever the host's long double is; the code generator can emit it as it is.
struct zrv_extended {
    uint64_t mantissa;
    uint16_t sign_exponent;
};

// The exact extended value of an unsigned 64-bit integer.
zrv_extended zrv_extended_from_u64(uint64_t value);

// Decimal text (digits with an optional '.', then an optional exponent 'e' or 'E' with an optional
// sign) to the nearest extended value, ties to even; out of range gives infinity or zero.
// Exact big-integer arithmetic, so the result does not depend on the host's floating point.
zrv_status zrv_extended_from_decimal(zrv_string_view text, zrv_extended* out);

// The host's long double of an extended value (exact where long double is the x87 format,
// rounded to nearest otherwise).
long double zrv_extended_to_long_double(zrv_extended value);
