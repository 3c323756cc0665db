// The command line: options plus the help and version requests.
#pragma once
#include <cstdio>

#include "support/options.h"

// Printed after the help text as "Version: ...".
inline constexpr const char* ZRV_VERSION_TEXT = "ZIVA32 Compiler version 0.2.0";

struct zrv_cli {
    zrv_build_options options;
    // Each flag is set to 1 by its option, and either one makes zrv_cli_parse succeed without
    // inputs.
    uint8_t help_requested;
    uint8_t version_requested;
};

// Call this before zrv_cli_parse, and pair it with zrv_cli_release.
zrv_status zrv_cli_init(zrv_cli* cli);
zrv_status zrv_cli_parse(zrv_cli* cli, int argc, char** argv);
zrv_status zrv_cli_push_string(zrv_buffer* list, const char* text);
void zrv_cli_print_help(std::FILE* stream);
void zrv_cli_release(zrv_cli* cli);
