// Host stand-ins for the Win32 functions of the runtime, so that its parts run under the
// sanitizers in ordinary unit tests.
#include "runtime/host_win32.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/win32.h"

namespace host_win32 {

state& shim() {
    static state s;
    return s;
}

// Assigns a fresh default state, which empties files, directories, environment and captured output
// and restores the budgets to -1. Open file, search and thread handles live in tables outside
// state, so they survive a reset.
void reset() { shim() = state{}; }

}  // namespace host_win32

using host_win32::shim;

namespace {
// Fixed fake handles that are only ever compared, never dereferenced: GetProcessHeap and
// GetStdHandle hand them out, and HeapAlloc, WriteFile, ReadFile and the console calls recognise
// them by equality.
HANDLE const k_heap = reinterpret_cast<HANDLE>(0x100);
HANDLE const k_stdin = reinterpret_cast<HANDLE>(0x10);
HANDLE const k_stdout = reinterpret_cast<HANDLE>(0x11);

// An open handle of the in-memory file system.
struct open_file {
    // Key into shim().files. The content lives there, not in the handle, so every handle opened on
    // one name shares the same bytes.
    std::string name;
    // Offset of the next read or write. After SetFilePointer it may lie past the end: a read then
    // returns 0 bytes, and a write pads the gap.
    size_t position = 0;
    // Set from the access mask at open. write_file and read_file return 0 when the needed flag is
    // off.
    bool can_read = false, can_write = false;
};

// Maps a handle value to its open file. It is a function-local static kept outside state, so reset
// does not close handles.
std::map<uintptr_t, open_file>& open_files() {
    static std::map<uintptr_t, open_file> files;
    return files;
}

// One counter serves both file handles and FindFirstFileA search handles, so a search handle never
// equals a file handle. Values are never reused.
uintptr_t next_handle = 0x1000;

// Null for an unknown handle, which lets WriteFile and ReadFile fall through to the standard
// handles. The pointer stays valid until CloseHandle erases that map node.
open_file* file_of(HANDLE handle) {
    auto found = open_files().find(reinterpret_cast<uintptr_t>(handle));
    return found == open_files().end() ? nullptr : &found->second;
}

BOOL write_file(open_file& f, const void* data, DWORD length, DWORD* written) {
    *written = 0;
    if (!f.can_write)
        return 0;
    int& budget = shim().writes_fail_after;
    // Simulates short writes. For example, with writes_fail_after at 3, a 10-byte write accepts 3
    // bytes and leaves the budget at 0. Later writes then accept 0 bytes yet still return 1.
    DWORD accepted = budget < 0 ? length : std::min<DWORD>(length, static_cast<DWORD>(budget));
    if (budget >= 0)
        budget -= static_cast<int>(accepted);
    // operator[] creates an empty entry if the name is missing.
    std::string& content = shim().files[f.name];
    // A write past the end grows the string with zero bytes. For example, content "ab" with
    // position 5 and a 2-byte write resizes to 7, and bytes 2 to 4 become '\0'.
    if (content.size() < f.position + accepted)
        content.resize(f.position + accepted);
    content.replace(f.position, accepted, static_cast<const char*>(data), accepted);
    f.position += accepted;
    *written = accepted;
    return 1;
}

BOOL read_file(open_file& f, void* data, DWORD length, DWORD* read) {
    *read = 0;
    if (!f.can_read)
        return 0;
    const std::string& content = shim().files[f.name];
    // At or past the end n is 0 and the call still succeeds, which is how end of file appears. For
    // example, 10 bytes of content at position 8 with length 5 gives n = 2.
    size_t n = f.position >= content.size() ? 0 : std::min<size_t>(length, content.size() - f.position);
    std::memcpy(data, content.data() + f.position, n);
    f.position += n;
    *read = static_cast<DWORD>(n);
    return 1;
}

// Only regular files count; directory names are kept in a separate set.
bool file_exists(const std::string& name) { return shim().files.count(name) != 0; }

// Threads are real host threads; their handles live in a table of their own.
struct host_thread {
    std::thread thread;
    // Polled from other threads by WaitForSingleObject. code is stored before done is set, so a
    // reader that sees done as true also sees the final code.
    std::atomic<bool> done{false};
    DWORD code = 0;
};

// Guards only the thread table, not the fields of each host_thread.
std::mutex& threads_mutex() {
    static std::mutex m;
    return m;
}

std::map<uintptr_t, std::shared_ptr<host_thread>>& threads() {
    static std::map<uintptr_t, std::shared_ptr<host_thread>> table;
    return table;
}

// Returns a shared_ptr copy, so the caller keeps the record alive even if CloseHandle erases the
// table entry meanwhile.
std::shared_ptr<host_thread> thread_of(HANDLE handle) {
    std::lock_guard<std::mutex> lock(threads_mutex());
    auto found = threads().find(reinterpret_cast<uintptr_t>(handle));
    return found == threads().end() ? nullptr : found->second;
}

// Thread handles come from their own counter. CreateThread also returns the handle value as the
// thread id.
uintptr_t next_thread_handle = 0x8000;

// Thread-local values: one table per thread, indexes handed out in order.
std::atomic<DWORD> next_tls_index{0};
// Each host thread starts with an empty table, so TlsGetValue returns null on a thread until that
// thread sets the index.
thread_local std::map<DWORD, void*> tls_values;

// '*' and '?' as Win32 patterns match them (enough for the tests' patterns).
bool pattern_matches(const char* pattern, const char* name) {
    // An empty pattern matches only an empty name.
    if (*pattern == 0)
        return *name == 0;
    // '*' first tries matching no characters, then consumes one name character and retries with
    // the same '*'. For example, "a*c" against "abc": 'a' matches, "c" vs "bc" fails, then "c" vs
    // "c" succeeds.
    if (*pattern == '*')
        return pattern_matches(pattern + 1, name) || (*name && pattern_matches(pattern, name + 1));
    // '?' matches any single character but not the end of the name. Other characters must match
    // exactly, case included.
    if (*name && (*pattern == '?' || *pattern == *name))
        return pattern_matches(pattern + 1, name + 1);
    return false;
}

// Names are snapshotted by FindFirstFileA, so later file changes do not show in a running search.
// next indexes the next name to return.
struct search {
    std::vector<std::string> names;
    size_t next = 0;
};
std::map<uintptr_t, search>& searches() {
    static std::map<uintptr_t, search> all;
    return all;
}

void fill_found(const std::string& name, WIN32_FIND_DATAA* found) {
    std::memset(found, 0, sizeof *found);
    // Only the directory set decides the attribute; attributes from SetFileAttributesA are not
    // reported here.
    found->dwFileAttributes = shim().directories.count(name) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // snprintf truncates a long name to fit cFileName and always terminates it.
    std::snprintf(found->cFileName, sizeof found->cFileName, "%s", name.c_str());
}

}  // namespace

extern "C" {

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    std::string name = path;
    bool exists = file_exists(name);
    // A directory name always fails, and OPEN_EXISTING fails on a missing file. Sharing, flags and
    // template are ignored.
    if (shim().directories.count(name) || (disposition == OPEN_EXISTING && !exists))
        return INVALID_HANDLE_VALUE;
    // CREATE_ALWAYS truncates an existing file, and any disposition creates a missing one empty.
    // Other dispositions keep an existing file's content, and the position starts at 0.
    if (disposition == CREATE_ALWAYS || !exists)
        shim().files[name].clear();
    open_file f;
    f.name = name;
    f.can_read = (access & GENERIC_READ) != 0;
    f.can_write = (access & GENERIC_WRITE) != 0;
    uintptr_t handle = next_handle++;
    open_files()[handle] = f;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL CloseHandle(HANDLE handle) {
    // Thread handles are checked first. A still-joinable thread is detached and keeps running; its
    // lambda's own shared_ptr keeps the record alive.
    if (std::shared_ptr<host_thread> t = thread_of(handle)) {
        if (t->thread.joinable())
            t->thread.detach();
        std::lock_guard<std::mutex> lock(threads_mutex());
        threads().erase(reinterpret_cast<uintptr_t>(handle));
        return 1;
    }
    // Anything else must be an open file. Search handles and the fixed standard handles return 0
    // here.
    return open_files().erase(reinterpret_cast<uintptr_t>(handle)) ? 1 : 0;
}

HANDLE CreateThread(void*, rt_size, rt_thread_routine start, void* parameter, DWORD, DWORD* id) {
    auto t = std::make_shared<host_thread>();
    // The lock is held while the thread starts, so the table entry exists before start runs.
    std::lock_guard<std::mutex> lock(threads_mutex());
    uintptr_t handle = next_thread_handle++;
    threads()[handle] = t;
    host_thread* raw = t.get();
    // keep ties the record's lifetime to the thread, so raw stays valid after CloseHandle erases
    // the table entry. Stack size and creation flags are ignored, and the thread runs at once.
    t->thread = std::thread([raw, keep = t, start, parameter] {
        raw->code = start(parameter);
        raw->done = true;
    });
    if (id)
        *id = static_cast<DWORD>(handle);
    return reinterpret_cast<HANDLE>(handle);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<host_thread> t = thread_of(handle);
    // An unknown handle returns 0xFFFFFFFF without waiting.
    if (!t)
        return 0xFFFFFFFFu;
    // Waits by polling every millisecond. A timeout of 0 on an unfinished thread returns
    // WAIT_TIMEOUT at once, and INFINITE never times out.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!t->done) {
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= until)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WAIT_OBJECT_0;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* code) {
    std::shared_ptr<host_thread> t = thread_of(handle);
    if (!t)
        return 0;
    *code = t->done ? t->code : STILL_ACTIVE;
    return 1;
}

// Neither call pauses anything; each returns 0 for a known thread handle only.
DWORD SuspendThread(HANDLE handle) { return thread_of(handle) ? 0 : 0xFFFFFFFFu; }
DWORD ResumeThread(HANDLE handle) { return thread_of(handle) ? 0 : 0xFFFFFFFFu; }
void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Indexes go 0, 1, 2 across all threads. TlsFree does not recycle them.
DWORD TlsAlloc(void) { return next_tls_index++; }
BOOL TlsFree(DWORD) { return 1; }
void* TlsGetValue(DWORD index) {
    auto found = tls_values.find(index);
    return found == tls_values.end() ? nullptr : found->second;
}
BOOL TlsSetValue(DWORD index, void* value) {
    tls_values[index] = value;
    return 1;
}

// No processes are started on the host.
BOOL CreateProcessA(const char*, char* command_line, void*, void*, BOOL, DWORD, void*, const char*, STARTUPINFOA*,
                    PROCESS_INFORMATION*) {
    // The command line is recorded so tests can check what the runtime built, then the call fails.
    // GetExitCodeProcess fails too.
    shim().last_command_line = command_line;
    return 0;
}
BOOL GetExitCodeProcess(HANDLE, DWORD*) { return 0; }

BOOL SetEnvironmentVariableA(const char* name, const char* value) {
    // A null value deletes the variable.
    if (value)
        shim().environment[name] = value;
    else
        shim().environment.erase(name);
    return 1;
}

// The handle is the zeroed block itself, so GlobalLock returns it unchanged. A request for 0 bytes
// still gets one byte.
HANDLE GlobalAlloc(DWORD, rt_size bytes) { return std::calloc(bytes ? bytes : 1, 1); }
HANDLE GlobalFree(HANDLE memory) {
    std::free(memory);
    return nullptr;
}
void* GlobalLock(HANDLE memory) { return memory; }
BOOL GlobalUnlock(HANDLE) { return 0; }

// Winsock starts, but there is no network on the host: every socket call fails.
int WSAStartup(WORD, WSADATA*) { return 0; }
int WSACleanup(void) { return 0; }
rt_socket socket(int, int, int) { return RT_INVALID_SOCKET; }
int bind(rt_socket, const sockaddr_in*, int) { return -1; }
int listen(rt_socket, int) { return -1; }
rt_socket accept(rt_socket, sockaddr_in*, int*) { return RT_INVALID_SOCKET; }
int connect(rt_socket, const sockaddr_in*, int) { return -1; }
int send(rt_socket, const char*, int, int) { return -1; }
int recv(rt_socket, char*, int, int) { return -1; }
int sendto(rt_socket, const char*, int, int, const sockaddr_in*, int) { return -1; }
int recvfrom(rt_socket, char*, int, int, sockaddr_in*, int*) { return -1; }
int closesocket(rt_socket) { return -1; }
// Swaps the two bytes, for example 0x1234 becomes 0x3412.
WORD htons(WORD value) { return static_cast<WORD>(value << 8 | value >> 8); }
// Ignores its argument and returns a fixed value.
DWORD inet_addr(const char*) { return 0x0100007Fu; }
int setsockopt(rt_socket, int, int, const char*, int) { return -1; }
int getsockopt(rt_socket, int, int, char*, int*) { return -1; }
int select(int, rt_fd_set*, rt_fd_set*, rt_fd_set*, const rt_timeval*) { return -1; }
int WSAAsyncSelect(rt_socket, HANDLE, DWORD, int) { return -1; }

DWORD SetFilePointer(HANDLE file, int distance, int*, DWORD method) {
    open_file* f = file_of(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // Only the low 32 bits of the distance are used. For example, a 10-byte file with FILE_END and
    // distance -3 moves the position to 7.
    long long base = method == FILE_BEGIN ? 0
                     : method == FILE_CURRENT ? static_cast<long long>(f->position)
                                              : static_cast<long long>(shim().files[f->name].size());
    long long target = base + distance;
    // A negative target fails and leaves the position unchanged; a target past the end is allowed.
    if (target < 0)
        return INVALID_SET_FILE_POINTER;
    f->position = static_cast<size_t>(target);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD*) {
    open_file* f = file_of(file);
    // The high-order size word is never written.
    return f ? static_cast<DWORD>(shim().files[f->name].size()) : INVALID_FILE_SIZE;
}

// Locks are not tracked; each call only checks that the handle is open.
BOOL LockFile(HANDLE file, DWORD, DWORD, DWORD, DWORD) { return file_of(file) != nullptr; }
BOOL UnlockFile(HANDLE file, DWORD, DWORD, DWORD, DWORD) { return file_of(file) != nullptr; }

BOOL DeleteFileA(const char* path) { return shim().files.erase(path) ? 1 : 0; }

BOOL MoveFileA(const char* from, const char* to) {
    // Refuses to overwrite an existing target. The content is copied, then the source is erased.
    if (!file_exists(from) || file_exists(to))
        return 0;
    shim().files[to] = shim().files[from];
    shim().files.erase(from);
    return 1;
}

BOOL CopyFileA(const char* from, const char* to, BOOL fail_if_exists) {
    // Without fail_if_exists an existing target is overwritten.
    if (!file_exists(from) || (fail_if_exists && file_exists(to)))
        return 0;
    shim().files[to] = shim().files[from];
    return 1;
}

BOOL CreateDirectoryA(const char* path, void*) {
    // A name already used by a file or a directory fails. No parent directory is required.
    if (file_exists(path) || shim().directories.count(path))
        return 0;
    shim().directories.insert(path);
    return 1;
}

BOOL SetCurrentDirectoryA(const char* path) {
    // Only a directory created earlier is accepted; the path is stored as given, without
    // resolution.
    if (!shim().directories.count(path))
        return 0;
    shim().current_directory = path;
    return 1;
}

// Names are flat, so files whose names start with the directory are left untouched.
BOOL RemoveDirectoryA(const char* path) { return shim().directories.erase(path) ? 1 : 0; }

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
    const std::string& dir = shim().current_directory;
    // A buffer that is too small is left untouched, and the call returns the size needed including
    // the terminator. For example, "C:\work" (7 characters) gives 8 for size 7, while size 8
    // copies it and returns 7.
    if (dir.size() + 1 > size)
        return static_cast<DWORD>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
    search s;
    // Directories are listed before files, each in sorted order because set and map keep their
    // keys sorted. The whole stored name must match.
    for (const std::string& dir : shim().directories)
        if (pattern_matches(pattern, dir.c_str()))
            s.names.push_back(dir);
    for (const auto& [name, content] : shim().files)
        if (pattern_matches(pattern, name.c_str()))
            s.names.push_back(name);
    if (s.names.empty())
        return INVALID_HANDLE_VALUE;
    fill_found(s.names[0], found);
    s.next = 1;
    uintptr_t handle = next_handle++;
    searches()[handle] = s;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found) {
    auto it = searches().find(reinterpret_cast<uintptr_t>(handle));
    // Returns 0 once every snapshotted name has been returned, or for an unknown handle.
    if (it == searches().end() || it->second.next >= it->second.names.size())
        return 0;
    fill_found(it->second.names[it->second.next++], found);
    return 1;
}

BOOL FindClose(HANDLE handle) { return searches().erase(reinterpret_cast<uintptr_t>(handle)) ? 1 : 0; }

DWORD GetFileAttributesA(const char* path) {
    // A directory is checked first. A file without recorded attributes reports
    // FILE_ATTRIBUTE_NORMAL.
    if (shim().directories.count(path))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!file_exists(path))
        return INVALID_FILE_ATTRIBUTES;
    auto found = shim().attributes.find(path);
    return found == shim().attributes.end() ? FILE_ATTRIBUTE_NORMAL : found->second;
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
    if (!file_exists(path))
        return 0;
    shim().attributes[path] = attributes;
    return 1;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes) {
    // Each console call acts only on the fake standard output handle and only when state.console
    // is set; otherwise it fails as it would for redirected output.
    if (console != k_stdout || !shim().console)
        return 0;
    shim().console_attributes = attributes;
    return 1;
}

BOOL SetConsoleCursorPosition(HANDLE console, DWORD position) {
    if (console != k_stdout || !shim().console)
        return 0;
    // X is the low 16 bits and Y the high 16 bits. For example, 0x00050003 gives x = 3, y = 5.
    shim().cursor_x = static_cast<short>(position & 0xFFFF);
    shim().cursor_y = static_cast<short>(position >> 16);
    return 1;
}

BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (console != k_stdout || !shim().console)
        return 0;
    const host_win32::state& s = shim();
    *info = CONSOLE_SCREEN_BUFFER_INFO{};
    info->size_x = s.buffer_width;
    info->size_y = s.buffer_height;
    info->cursor_x = s.cursor_x;
    info->cursor_y = s.cursor_y;
    info->wAttributes = s.console_attributes;
    return 1;
}

BOOL SetConsoleScreenBufferSize(HANDLE console, DWORD size) {
    if (console != k_stdout || !shim().console)
        return 0;
    // Width and height are packed the same way as the cursor position.
    shim().buffer_width = static_cast<short>(size & 0xFFFF);
    shim().buffer_height = static_cast<short>(size >> 16);
    return 1;
}

HANDLE GetProcessHeap(void) { return k_heap; }

void* HeapAlloc(HANDLE heap, DWORD flags, rt_size bytes) {
    // Any other heap or nonzero flags abort the test process.
    if (heap != k_heap || flags != 0)
        std::abort();
    // -1 never fails. A value N > 0 lets N more allocations succeed, then every one returns null;
    // for example, 2 allows two and the third fails.
    int& budget = shim().allocations_before_failure;
    if (budget == 0)
        return nullptr;
    if (budget > 0)
        --budget;
    // A request for 0 bytes still gets a distinct non-null block.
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
    // Standard error and any other request get INVALID_HANDLE_VALUE.
    return INVALID_HANDLE_VALUE;
}

BOOL WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written, void*) {
    // Open files are checked first. Only then is the fake standard output captured, always in
    // full.
    if (open_file* f = file_of(file))
        return write_file(*f, data, length, written);
    if (file != k_stdout)
        return 0;
    shim().stdout_text.append(static_cast<const char*>(data), length);
    *written = length;
    return 1;
}

BOOL ReadFile(HANDLE file, void* data, DWORD length, DWORD* read, void*) {
    if (open_file* f = file_of(file))
        return read_file(*f, data, length, read);
    if (file != k_stdin)
        return 0;
    host_win32::state& s = shim();
    // Reads from stdin_text at stdin_pos. Once the text is used up it returns 0 bytes with
    // success.
    size_t n = std::min<size_t>(length, s.stdin_text.size() - s.stdin_pos);
    std::memcpy(data, s.stdin_text.data() + s.stdin_pos, n);
    s.stdin_pos += n;
    *read = static_cast<DWORD>(n);
    return 1;
}

// Points into state, so tests can make the runtime see a null command line or any text they set.
char* GetCommandLineA(void) { return shim().command_line_null ? nullptr : shim().command_line.data(); }

// The clock moves only when a test changes ticks.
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
    // Follows the same size protocol as GetCurrentDirectoryA. A missing variable returns 0.
    if (value.size() + 1 > size)
        return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<DWORD>(value.size());
}

void RtlUnwind(void* target_frame, void*, EXCEPTION_RECORD*, void*) {
    // Nothing is unwound; tests check only the number of calls and the last target frame.
    ++host_win32::shim().unwinds;
    host_win32::shim().unwound_to = target_frame;
}

// A catch cannot run on the host: reaching it ends the test process with the record's catch.
void rt_host_continue_at_catch(rt_try_record* record) {
    // The catch address goes to stderr before the abort, so a death test can match it.
    std::fprintf(stderr, "catch at %#lx\n", static_cast<unsigned long>(record->catch_address));
    std::abort();
}

void ExitProcess(unsigned int code) {
    // With exit_returns set, tests can check the code and keep running; otherwise the process
    // aborts.
    if (shim().exit_returns) {
        shim().exit_code = static_cast<int>(code);
        return;
    }
    std::fprintf(stderr, "ExitProcess(%u) reached in a host test\n", code);
    std::abort();
}

}  // extern "C"
