// Control of the host stand-ins for the Win32 functions the runtime calls: what standard input
// holds, what standard output received, the clock, the environment and heap failures.
#pragma once
#include <map>
#include <set>
#include <string>

namespace host_win32 {

struct state {
    std::string stdout_text;
    std::string stdin_text;
    size_t stdin_pos = 0;
    std::string command_line = "prog.exe a b";
    bool command_line_null = false;
    unsigned ticks = 0;
    unsigned short year = 2024, month = 3, day = 5, hour = 9, minute = 7, second = 3;
    std::map<std::string, std::string> environment;
    int allocations_before_failure = -1;  // -1: never fail
    int unwinds = 0;                      // calls of RtlUnwind
    void* unwound_to = nullptr;           // the target frame of the last one
    // An in-memory file system: file contents by name, directories, the current directory.
    std::map<std::string, std::string> files;
    std::set<std::string> directories;
    std::map<std::string, unsigned> attributes;
    std::string current_directory = "C:\\work";
    int writes_fail_after = -1;  // bytes a file write still accepts; -1: no limit
    bool exit_returns = false;   // ExitProcess records its code and returns instead of aborting
    int exit_code = -1;
    std::string last_command_line;  // of the last process the runtime tried to start
    bool console = false;        // standard output is a console (else redirected)
    unsigned short console_attributes = 0x07;
    short cursor_x = 0, cursor_y = 0, buffer_width = 80, buffer_height = 300;
};

state& shim();
// Clears captured output and pending input; the runtime's own state is not touched.
void reset();

}  // namespace host_win32
