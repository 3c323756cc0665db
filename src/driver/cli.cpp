/*
 * Turns argv into a zrv_cli by trying each argument first as a flag without a value, then as an
 * option that takes the next argument, and otherwise as an input path; any other argument starting
 * with '-' is rejected. Later flags overwrite earlier ones, so the last emission mode given wins.
 * Help or version requests end parsing without needing an input; otherwise at least one input is
 * required, and default output and map paths are filled in afterwards. zrv_cli_init must run
 * before zrv_cli_parse, and zrv_cli_release frees the option lists.
 */
#include "driver/cli.h"

#include <cstring>

namespace {

constexpr const char kHelpText[] =
    "ZIVA32 compiler frontend\n"
    "Usage: ziva32c.exe [options] input.bas\n"
    "\n"
    "General:\n"
    "  -h, --help           Show this help\n"
    "  -v, --version        Show version\n"
    "  -o, --output <file>  Output path\n"
    "  --map <file>         Emit linker map path (stored for future backend stage)\n"
    "  -I, --include <dir>  Add include search path\n"
    "  -D, --define <sym>   Add preprocessor define\n"
    "\n"
    "Emission modes:\n"
    "  --emit-tokens        Lex source and write token dump\n"
    "  --emit-ast           Parse source and write AST summary\n"
    "  --emit-ir            Reserve IR output path (frontend placeholder)\n"
    "  -S                   Reserve assembly output path\n"
    "  -c                   Reserve object output path\n"
    "  --dll                Target DLL image\n"
    "  --windows            Windows subsystem\n"
    "  --console            Console subsystem\n"
    "\n";

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

bool is_either(const char* argument, const char* short_form, const char* long_form) {
    return is(argument, short_form) || is(argument, long_form);
}

// link_output is 1 only for --dll and every other mode clears it, so a mode flag given after --dll
// turns linking back off.
void set_mode(zrv_build_options* options, uint32_t mode, uint32_t link_output) {
    options->emit_mode = mode;
    options->link_output = link_output;
}

// Options without a value; returns false when the argument is none of them.
bool apply_flag(zrv_cli* cli, const char* argument) {
    zrv_build_options* options = &cli->options;
    if (is_either(argument, "-h", "--help"))
        cli->help_requested = 1;
    else if (is_either(argument, "-v", "--version"))
        cli->version_requested = 1;
    else if (is(argument, "--emit-tokens"))
        set_mode(options, ZRV_EMIT_TOKENS, 0);
    else if (is(argument, "--emit-ast"))
        set_mode(options, ZRV_EMIT_AST, 0);
    else if (is(argument, "--emit-ir"))
        set_mode(options, ZRV_EMIT_IR, 0);
    else if (is(argument, "-S"))
        set_mode(options, ZRV_EMIT_ASM, 0);
    else if (is(argument, "-c"))
        set_mode(options, ZRV_EMIT_OBJ, 0);
    else if (is(argument, "--dll")) {
        set_mode(options, ZRV_EMIT_DLL, 1);
        options->image_base = 0x10000000;  // where DLLs are usually based, clear of the program's image
    }
    else if (is(argument, "--windows"))
        options->windows_subsystem = 1;
    else if (is(argument, "--console"))
        options->windows_subsystem = 0;
    else
        return false;
    return true;
}

enum class value_option { none, output, map, include, define };

value_option classify_value_option(const char* argument) {
    if (is_either(argument, "-o", "--output"))
        return value_option::output;
    if (is(argument, "--map"))
        return value_option::map;
    if (is_either(argument, "-I", "--include"))
        return value_option::include;
    if (is_either(argument, "-D", "--define"))
        return value_option::define;
    return value_option::none;
}

// The parser calls this only after classify_value_option returned something other than none, so
// the none case ends in ZRV_STATUS_INTERNAL_ERROR.
zrv_status apply_value(zrv_cli* cli, value_option option, const char* value) {
    zrv_build_options* options = &cli->options;
    switch (option) {
    case value_option::output:
        // A repeated -o or --map replaces the earlier path.
        options->output_path = zrv_sv(value);
        return ZRV_STATUS_OK;
    case value_option::map:
        options->emit_map = 1;
        options->map_path = zrv_sv(value);
        return ZRV_STATUS_OK;
    case value_option::include:
        // Include directories and defines are appended, so repeats accumulate in command-line
        // order.
        return zrv_cli_push_string(&options->include_dirs, value);
    case value_option::define:
        return zrv_cli_push_string(&options->defines, value);
    case value_option::none:
        break;
    }
    return ZRV_STATUS_INTERNAL_ERROR;
}

void fill_defaults(zrv_build_options* options) {
    const zrv_string_view output = options->output_path;
    // An explicit "-o a.exe" is treated like no -o at all, and the mode's default output name
    // replaces it.
    if (output.length == 0 || output.data == nullptr || zrv_string_view_equals(output, zrv_sv("a.exe")))
        options->output_path = zrv_sv(zrv_emit_mode_default_output(options->emit_mode));
    // An empty value given to --map still turns the map on and falls back to "a.map".
    if (options->emit_map == 1 && options->map_path.length == 0)
        options->map_path = zrv_sv("a.map");
}

}  // namespace

zrv_status zrv_cli_init(zrv_cli* cli) {
    if (cli == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *cli = zrv_cli{};
    zrv_build_options_init_defaults(&cli->options);
    return ZRV_STATUS_OK;
}

zrv_status zrv_cli_push_string(zrv_buffer* list, const char* text) {
    if (list == nullptr || text == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_buffer_push(list, zrv_sv(text));
}

zrv_status zrv_cli_parse(zrv_cli* cli, int argc, char** argv) {
    // argc 0 with a null argv passes this check but then fails the input check below.
    if (cli == nullptr || argc < 0 || (argc > 0 && argv == nullptr))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // argv[0] is the program name and is skipped.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        if (apply_flag(cli, argument))
            continue;
        value_option option = classify_value_option(argument);
        if (option != value_option::none) {
            // A value option in last place counts as an unknown option.
            if (i + 1 >= argc || argv[i + 1] == nullptr)
                return ZRV_STATUS_INVALID_ARGUMENT;
            ZRV_TRY(apply_value(cli, option, argv[i + 1]));
            // Skips the value that was just consumed.
            ++i;
            continue;
        }
        // A lone "-" is rejected here as well.
        if (argument[0] == '-')
            return ZRV_STATUS_INVALID_ARGUMENT;
        ZRV_TRY(zrv_cli_push_string(&cli->options.inputs, argument));
    }
    // Help and version return before the input check and before fill_defaults, so the output paths
    // stay unfilled.
    if (cli->help_requested || cli->version_requested)
        return ZRV_STATUS_OK;
    if (cli->options.inputs.count == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    fill_defaults(&cli->options);
    return ZRV_STATUS_OK;
}

void zrv_cli_print_help(std::FILE* stream) {
    if (stream == nullptr)
        return;
    std::fputs(kHelpText, stream);
    std::fprintf(stream, "Version: %s\n", ZRV_VERSION_TEXT);
}

void zrv_cli_release(zrv_cli* cli) {
    if (cli == nullptr)
        return;
    // Zeroing after the release leaves no dangling list pointers and no stale flags in the cli.
    zrv_build_options_release(&cli->options);
    *cli = zrv_cli{};
}
