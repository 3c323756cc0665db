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
    if (status != ZRV_STATUS_OK) {
        std::fprintf(stderr, "zrv_cli_init: %s\n", zrv_status_name(status));
        return static_cast<int>(status);
    }
    status = zrv_cli_parse(&cli, argc, argv);
    if (status != ZRV_STATUS_OK) {
        std::fprintf(stderr, "zrv_cli_parse: %s\n\n", zrv_status_name(status));
        zrv_cli_print_help(stderr);
        return static_cast<int>(status);
    }
    if (cli.help_requested) {
        zrv_cli_print_help(stdout);
        return 0;
    }
    if (cli.version_requested) {
        std::printf("%s\n", ZRV_VERSION_TEXT);
        return 0;
    }
    static zrv_compiler context;  // large; kept off the stack
    status = zrv_compiler_init(&context, &cli.options);
    if (status != ZRV_STATUS_OK) {
        std::fprintf(stderr, "zrv_compiler_init: %s\n", zrv_status_name(status));
        return static_cast<int>(status);
    }
    status = zrv_compiler_run(&context);
    if (status != ZRV_STATUS_OK) {
        // What the stages recorded says what is wrong and where; the status line follows it.
        zrv_diag_print_with_excerpts(&context.diag, &context.sources, stderr);
        std::fprintf(stderr, "zrv_compiler_run: %s\n", zrv_status_name(status));
    }
    // The process ends here, and the system takes its memory back at once: releasing a large
    // program's tree and tables piece by piece only costs time (a tenth of a million-line
    // front end). Debug builds, the checked ones, still release everything so that the release
    // paths stay exercised.
#ifndef NDEBUG
    zrv_compiler_release(&context);
#endif
    return static_cast<int>(status);
}
