// Host stand-ins for the Win32 functions of the runtime, so that its parts run under the
// sanitizers in ordinary unit tests.
#include "runtime/host_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/win32.h"

namespace host_win32 {

state& shim() {
    static state s;
    return s;
}

void reset() { shim() = state{}; }

}  // namespace host_win32

using host_win32::shim;

namespace {
HANDLE const k_heap = reinterpret_cast<HANDLE>(0x100);
HANDLE const k_stdin = reinterpret_cast<HANDLE>(0x10);
HANDLE const k_stdout = reinterpret_cast<HANDLE>(0x11);
}  // namespace

extern "C" {

HANDLE GetProcessHeap(void) { return k_heap; }

void* HeapAlloc(HANDLE heap, DWORD flags, rt_size bytes) {
    if (heap != k_heap || flags != 0)
        std::abort();
    int& budget = shim().allocations_before_failure;
    if (budget == 0)
        return nullptr;
    if (budget > 0)
        --budget;
    return std::malloc(bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE heap, DWORD, void* block) {
    if (heap != k_heap)
        std::abort();
    std::free(block);
    return 1;
}

HANDLE GetStdHandle(DWORD which) {
    if (which == STD_INPUT_HANDLE)
        return k_stdin;
    if (which == STD_OUTPUT_HANDLE)
        return k_stdout;
    return INVALID_HANDLE_VALUE;
}

BOOL WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written, void*) {
    if (file != k_stdout)
        return 0;
    shim().stdout_text.append(static_cast<const char*>(data), length);
    *written = length;
    return 1;
}

BOOL ReadFile(HANDLE file, void* data, DWORD length, DWORD* read, void*) {
    if (file != k_stdin)
        return 0;
    host_win32::state& s = shim();
    size_t n = std::min<size_t>(length, s.stdin_text.size() - s.stdin_pos);
    std::memcpy(data, s.stdin_text.data() + s.stdin_pos, n);
    s.stdin_pos += n;
    *read = static_cast<DWORD>(n);
    return 1;
}

char* GetCommandLineA(void) { return shim().command_line_null ? nullptr : shim().command_line.data(); }

DWORD GetTickCount(void) { return shim().ticks; }

void GetLocalTime(SYSTEMTIME* time) {
    const host_win32::state& s = shim();
    *time = SYSTEMTIME{s.year, s.month, 2, s.day, s.hour, s.minute, s.second, 0};
}

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
    auto found = shim().environment.find(name);
    if (found == shim().environment.end())
        return 0;
    const std::string& value = found->second;
    if (value.size() + 1 > size)
        return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<DWORD>(value.size());
}

void RtlUnwind(void* target_frame, void*, EXCEPTION_RECORD*, void*) {
    ++host_win32::shim().unwinds;
    host_win32::shim().unwound_to = target_frame;
}

// A catch cannot run on the host: reaching it ends the test process with the record's catch.
void rt_host_continue_at_catch(rt_try_record* record) {
    std::fprintf(stderr, "catch at %#lx\n", static_cast<unsigned long>(record->catch_address));
    std::abort();
}

void ExitProcess(unsigned int code) {
    std::fprintf(stderr, "ExitProcess(%u) reached in a host test\n", code);
    std::abort();
}

}  // extern "C"
