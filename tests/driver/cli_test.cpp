/*
 * Tests the command-line parser on its own. Each case builds an argv with a program name in front,
 * runs zrv_cli_init and then zrv_cli_parse on a fresh record, and checks the build options that
 * result. The cases cover the defaults, how the emit flags choose the mode, the default output
 * name and whether to link, the list options collected in order, and the argument lists that must
 * be rejected. Each record is released with zrv_cli_release after its checks, whether the parse
 * succeeded or failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/cli.h"
#include "common/test_support.h"

namespace {

using zrv_test::text;

// Keeps the status and the record together, because a record is initialised even when the parse
// fails and must still be released by the caller.
struct parsed {
    zrv_status status;
    zrv_cli cli;
};

// Parses an argument list (program name added) into a fresh command-line record.
parsed parse(std::vector<std::string> arguments, std::vector<std::string>* storage) {
    *storage = std::move(arguments);
    // The program name goes first, as argv[0] would be in main, so the parser sees the test's
    // arguments from index 1 on.
    storage->insert(storage->begin(), "ziva32c");
    std::vector<char*> argv;
    for (std::string& a : *storage)
        argv.push_back(a.data());
    parsed result{};
    zrv_cli_init(&result.cli);
    result.status = zrv_cli_parse(&result.cli, static_cast<int>(argv.size()), argv.data());
    return result;
}

}  // namespace

// The defaults come from zrv_cli_init alone, with no parse. The image base is 0x400000, and both
// the stack and heap reserves are 0x100000 (1 MiB).
TEST(Cli, Defaults) {
    zrv_cli cli{};
    ASSERT_EQ(zrv_cli_init(&cli), ZRV_STATUS_OK);
    const zrv_build_options& o = cli.options;
    EXPECT_EQ(o.emit_mode, ZRV_EMIT_EXE);
    EXPECT_EQ(o.link_output, 1u);
    EXPECT_EQ(o.stack_alignment, 4u);
    EXPECT_EQ(o.image_base, 0x400000u);
    EXPECT_EQ(o.allow_type_suffixes, 1);
    EXPECT_EQ(o.max_include_depth, 64u);
    EXPECT_EQ(o.emit_debug_info, 0);
    EXPECT_EQ(o.emit_map, 0);
    EXPECT_EQ(o.stack_reserve, 0x100000u);
    EXPECT_EQ(o.heap_reserve, 0x100000u);
    EXPECT_EQ(text(o.entry_name), "ZRMAIN");
    EXPECT_EQ(text(o.output_path), "a.exe");
    // The inputs buffer is already typed for string views while still empty, so pushes after init
    // need no further setup.
    EXPECT_EQ(o.inputs.element_size, sizeof(zrv_string_view));
    EXPECT_EQ(o.inputs.count, 0u);
    zrv_cli_release(&cli);
}

TEST(Cli, ModesOutputsAndValues) {
    // Worked cases: `--dll -o a.exe` still yields a.dll, because "a.exe" means the mode's default.
    // `--dll -c` gives an object and turns linking off. `-o -c` takes "-c" as the path, not as a
    // flag. An empty `-o` value falls back to a.exe.
    const struct {
        std::vector<std::string> arguments;
        uint32_t mode;
        const char* output;
        uint32_t link_output;
    } cases[] = {
        {{"x.bas"}, ZRV_EMIT_EXE, "a.exe", 1},
        {{"x.bas", "--dll"}, ZRV_EMIT_DLL, "a.dll", 1},
        {{"x.bas", "--dll", "-o", "a.exe"}, ZRV_EMIT_DLL, "a.dll", 1},
        {{"x.bas", "--dll", "-c"}, ZRV_EMIT_OBJ, "a.obj", 0},
        {{"x.bas", "-S"}, ZRV_EMIT_ASM, "a.asm", 0},
        {{"x.bas", "--emit-tokens"}, ZRV_EMIT_TOKENS, "a.tokens.txt", 0},
        {{"x.bas", "--emit-ast", "-o", "a.exe"}, ZRV_EMIT_AST, "a.ast.txt", 0},
        {{"x.bas", "--emit-ir"}, ZRV_EMIT_IR, "a.ir.txt", 0},
        {{"x.bas", "-o", "-c"}, ZRV_EMIT_EXE, "-c", 1},
        {{"x.bas", "--output", "out/p.exe"}, ZRV_EMIT_EXE, "out/p.exe", 1},
        {{"x.bas", "-o", ""}, ZRV_EMIT_EXE, "a.exe", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage;
        parsed p = parse(c.arguments, &storage);
        // storage.size() is the argument count plus the program name, and it identifies the
        // failing case.
        EXPECT_EQ(p.status, ZRV_STATUS_OK) << storage.size();
        EXPECT_EQ(p.cli.options.emit_mode, c.mode);
        EXPECT_EQ(text(p.cli.options.output_path), c.output);
        EXPECT_EQ(p.cli.options.link_output, c.link_output);
        zrv_cli_release(&p.cli);
    }
}

// -I and --include both feed include_dirs, and -D and --define both feed defines. "--define -Y"
// takes "-Y" as its value even though it starts with a dash. A second bare name becomes a second
// input, and an empty --map value keeps the default a.map.
TEST(Cli, ListsMapAndSubsystem) {
    std::vector<std::string> storage;
    parsed p = parse({"a.bas", "-I", "inc", "--include", "lib", "-D", "X", "--define", "-Y", "b.bas",
                      "--windows", "--map", ""},
                     &storage);
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    const zrv_build_options& o = p.cli.options;
    ASSERT_EQ(o.inputs.count, 2u);
    EXPECT_EQ(text(*zrv_buffer_at<zrv_string_view>(&o.inputs, 1)), "b.bas");
    ASSERT_EQ(o.include_dirs.count, 2u);
    EXPECT_EQ(text(*zrv_buffer_at<zrv_string_view>(&o.include_dirs, 1)), "lib");
    ASSERT_EQ(o.defines.count, 2u);
    EXPECT_EQ(text(*zrv_buffer_at<zrv_string_view>(&o.defines, 1)), "-Y");
    EXPECT_EQ(o.windows_subsystem, 1u);
    EXPECT_EQ(o.emit_map, 1);
    EXPECT_EQ(text(o.map_path), "a.map");
    zrv_cli_release(&p.cli);
}

// Rejected: no input at all; -o, --map or -I with no value after them; an unknown flag, even when
// -h comes first; and "-o x.bas", where the path takes the only input.
TEST(Cli, Failures) {
    const std::vector<std::vector<std::string>> failing = {
        {},
        {"x.bas", "-o"},
        {"x.bas", "--map"},
        {"x.bas", "-I"},
        {"x.bas", "--bogus"},
        {"-h", "--bogus"},
        {"-o", "x.bas"},
    };
    for (const auto& arguments : failing) {
        std::vector<std::string> storage;
        parsed p = parse(arguments, &storage);
        EXPECT_EQ(p.status, ZRV_STATUS_INVALID_ARGUMENT) << storage.size();
        zrv_cli_release(&p.cli);
    }
    zrv_cli cli{};
    zrv_cli_init(&cli);
    // A negative argc, a positive argc with a null argv, a null record, and pushing a null string
    // onto a list are all invalid arguments.
    EXPECT_EQ(zrv_cli_parse(&cli, -1, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_cli_parse(&cli, 2, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_cli_parse(nullptr, 0, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_cli_push_string(&cli.options.inputs, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_cli_release(&cli);
}

// -v alone parses without any input file, and the output path keeps its default.
TEST(Cli, HelpOrVersionNeedsNoInput) {
    std::vector<std::string> storage;
    parsed p = parse({"-v"}, &storage);
    EXPECT_EQ(p.status, ZRV_STATUS_OK);
    EXPECT_EQ(p.cli.version_requested, 1);
    EXPECT_EQ(text(p.cli.options.output_path), "a.exe");
    zrv_cli_release(&p.cli);
}
