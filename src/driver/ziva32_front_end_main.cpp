// ziva32-front-end: runs only the compiler's front end (lexing, preprocessing, parsing and
// analysis) on a program and writes nothing, so that benchmarks can time that part alone.
//
//   ziva32-front-end [compiler options] program.bas
//
// The options are the compiler's (include directories, defines); output options are ignored.
// Exit status 0 when the program is sound up to analysis, else the status the compiler would
// give, after its diagnostics.
#include <cstdio>

#include "driver/cli.h"
#include "driver/compiler.h"
#include "driver/diag_excerpt.h"
#include "support/fs_platform.h"

int main(int argc, char** argv) {
    zrv_platform_prepare_process(&argc, &argv);
    zrv_cli cli{};
    auto release_cli = zrv_scope_guard([&] { zrv_cli_release(&cli); });
    zrv_status status = zrv_cli_init(&cli);
    if (status == ZRV_STATUS_OK)
        status = zrv_cli_parse(&cli, argc, argv);
    if (status != ZRV_STATUS_OK || cli.help_requested || cli.version_requested) {
        std::fprintf(stderr, "usage: ziva32-front-end [compiler options] program.bas\n");
        return status != ZRV_STATUS_OK ? static_cast<int>(status) : 0;
    }
    static zrv_compiler context;  // large; kept off the stack
    status = zrv_compiler_init(&context, &cli.options);
    if (status == ZRV_STATUS_OK)
        status = zrv_compiler_run_front_end(&context);
    if (status != ZRV_STATUS_OK) {
        zrv_diag_print_with_excerpts(&context.diag, &context.sources, stderr);
        std::fprintf(stderr, "ziva32-front-end: %s\n", zrv_status_name(status));
    }
#ifndef NDEBUG
    zrv_compiler_release(&context);
#endif
    return static_cast<int>(status);
}
