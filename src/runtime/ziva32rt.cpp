// The runtime library of compiled programs, built as one freestanding translation unit from
// its parts, one concern per file. The same unit builds for the host test harness with
// ZIVA32_RUNTIME_HOST defined (the Win32 functions then come from a test shim).
#include "memory.cpp"
#include "text.cpp"
#include "divide64.cpp"
#include "int_helpers.cpp"
#include "console_output.cpp"
#include "fixed_point.cpp"
#include "math.cpp"
