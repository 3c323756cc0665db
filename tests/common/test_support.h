// Helpers shared by the tests.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/strings.h"

namespace zrv_test {

// The viewed bytes as a string; "" for a null view.
inline std::string text(zrv_string_view view) {
    return view.data == nullptr ? std::string() : std::string(view.data, view.length);
}
inline std::string text(const zrv_owned_string& string) { return text(zrv_sv(string)); }

struct command_result {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs a shell command; standard input comes from stdin_text. Output is captured.
command_result run(const std::string& command, const std::string& stdin_text = "");

// Runs the compiler with the given arguments from working_directory.
command_result run_compiler(const std::vector<std::string>& arguments, const std::string& working_directory);

struct compile_result {
    command_result command;
    std::string output;  // contents of the expected output file ("" when it was not written)
};

// Writes source as prog.bas into a fresh directory, runs the compiler there with the arguments
// and reads back the file output_name.
compile_result compile_source(const std::string& source, const std::vector<std::string>& arguments,
                              const std::string& output_name);

// A fresh, empty directory under the system's temporary directory; removed by the destructor.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Everything write puts on the stream it is given.
std::string stream_text(const std::function<void(std::FILE*)>& write);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);
bool tool_available(const std::string& name);
// Quotes a string for the shell.
std::string quote(const std::string& text);

}  // namespace zrv_test
