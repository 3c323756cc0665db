// The runtime's entry points and internal helpers as the host tests call them.
#pragma once
#include "runtime/host_win32.h"

#include "runtime/runtime.h"
#include "runtime/runtime_entries.h"

// Takes ownership of a runtime string: its text ("<null>" for a null pointer), freed at once.
inline std::string take(char* s) {
    std::string text = s ? std::string(s) : std::string("<null>");
    rt_free(s);
    return text;
}
