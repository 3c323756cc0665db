// Result codes returned by every fallible operation of the compiler.
#pragma once
#include <cstdint>

using zrv_status = uint32_t;

inline constexpr zrv_status ZRV_STATUS_OK = 0;
inline constexpr zrv_status ZRV_STATUS_FALSE = 1;
inline constexpr zrv_status ZRV_STATUS_UNIMPLEMENTED = 2;
inline constexpr zrv_status ZRV_STATUS_INVALID_ARGUMENT = 3;
inline constexpr zrv_status ZRV_STATUS_OUT_OF_MEMORY = 4;
inline constexpr zrv_status ZRV_STATUS_IO_ERROR = 5;
inline constexpr zrv_status ZRV_STATUS_NOT_FOUND = 6;
inline constexpr zrv_status ZRV_STATUS_ALREADY_EXISTS = 7;
inline constexpr zrv_status ZRV_STATUS_LIMIT_EXCEEDED = 8;
inline constexpr zrv_status ZRV_STATUS_INVALID_STATE = 9;
inline constexpr zrv_status ZRV_STATUS_PARSE_ERROR = 10;
inline constexpr zrv_status ZRV_STATUS_SEMANTIC_ERROR = 11;
inline constexpr zrv_status ZRV_STATUS_IR_ERROR = 12;
inline constexpr zrv_status ZRV_STATUS_CODEGEN_ERROR = 13;
inline constexpr zrv_status ZRV_STATUS_LINK_ERROR = 14;
inline constexpr zrv_status ZRV_STATUS_INTERNAL_ERROR = 15;

// Name of a status ("ZRV_STATUS_UNKNOWN" for values outside the table).
const char* zrv_status_name(zrv_status status);

// Evaluates a status expression and returns it from the enclosing function when it is not OK.
#define ZRV_TRY(expr)                          \
    do {                                       \
        zrv_status zrv_try_status_ = (expr);   \
        if (zrv_try_status_ != ZRV_STATUS_OK)  \
            return zrv_try_status_;            \
    } while (0)
