/*
 * Helpers that let tests run shell commands and the compiler at ZIVA32C_PATH, and handle scratch
 * files. run writes the standard input text into a temp_dir, sends the command's three streams to
 * files beside it and reads them back before the directory is removed at the end of the call.
 * compile_source chains write_file, run_compiler and read_file in one fresh directory, so the
 * compiler sees prog.bas in its working directory.
 */
#include "common/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zrv_test {

std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

command_result run(const std::string& command, const std::string& stdin_text) {
    temp_dir scratch;
    const std::string in = scratch.file("stdin"), out = scratch.file("stdout"), err = scratch.file("stderr");
    write_file(in, stdin_text);
    // The parentheses make the redirections apply to the whole command, including a cd && chain
    // from run_compiler.
    std::string full = "(" + command + ") <" + quote(in) + " >" + quote(out) + " 2>" + quote(err);
    int raw = std::system(full.c_str());
    command_result result;
    // -1 when system itself fails or the child did not exit normally, as when a signal kills it.
    result.exit_code = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

command_result run_compiler(const std::vector<std::string>& arguments, const std::string& working_directory) {
    // The compiler runs only if cd into the directory succeeds.
    std::string command = "cd " + quote(working_directory) + " && " + quote(ZIVA32C_PATH);
    for (const std::string& argument : arguments)
        command += " " + quote(argument);
    return run(command);
}

compile_result compile_source(const std::string& source, const std::vector<std::string>& arguments,
                              const std::string& output_name) {
    temp_dir dir;
    write_file(dir.file("prog.bas"), source);
    compile_result result;
    result.command = run_compiler(arguments, dir.path());
    // output stays "" when the compiler wrote no such file.
    if (file_exists(dir.file(output_name)))
        result.output = read_file(dir.file(output_name));
    return result;
}

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ziva32-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and returns null on failure, leaving path_ empty.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
}

temp_dir::~temp_dir() {
    if (!path_.empty()) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string stream_text(const std::function<void(std::FILE*)>& write) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        return "<no stream>";
    write(stream);
    std::fclose(stream);
    // open_memstream sets buffer and size at fclose; the buffer is malloc'd, hence free.
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string read_file(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream stream(path, std::ios::binary);
    stream << contents;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

bool tool_available(const std::string& name) {
    // command -v exits with 0 only when the shell can find name.
    return std::system(("command -v " + quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace zrv_test
