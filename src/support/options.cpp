/*
 * Supplies the defaults of a run's build options and the default output file name of each emission
 * mode, and frees the option lists. zrv_build_options_init_defaults builds the whole record in a
 * local copy, creates its five lists empty, and copies it out in one assignment, so the caller's
 * record is only written when complete. Release frees the list arrays alone, since their views
 * point into strings the record does not own.
 */
#include "support/options.h"

const char* zrv_emit_mode_default_output(uint32_t mode) {
    switch (mode) {
    case ZRV_EMIT_DLL:
        return "a.dll";
    case ZRV_EMIT_OBJ:
        return "a.obj";
    case ZRV_EMIT_ASM:
        return "a.asm";
    case ZRV_EMIT_TOKENS:
        return "a.tokens.txt";
    case ZRV_EMIT_AST:
        return "a.ast.txt";
    case ZRV_EMIT_IR:
        return "a.ir.txt";
    // Any value without its own case, including ZRV_EMIT_EXE, gets the executable name.
    default:
        return "a.exe";
    }
}

void zrv_build_options_init_defaults(zrv_build_options* options) {
    if (options == nullptr)
        return;
    zrv_build_options o{};
    o.emit_mode = ZRV_EMIT_EXE;
    o.windows_subsystem = 0;
    o.link_output = 1;
    o.reserved1 = 4;
    o.stack_alignment = 4;
    o.image_base = 0x400000;
    // the twelve switches: 0,1,1,1,0,1,1,1,1,0,1,1
    o.switch1 = o.switch2 = o.allow_type_suffixes = 1;
    o.switch5 = o.switch6 = o.switch7 = o.switch8 = 1;
    o.switch10 = o.switch11 = 1;
    o.max_include_depth = 64;
    o.switch12 = 1;
    o.switch13 = 1;
    o.switch14 = 0;
    o.switch20 = 1;
    o.switch21 = 1;
    o.stack_reserve = 0x100000;
    o.heap_reserve = 0x100000;
    o.entry_name = zrv_sv("ZRMAIN");
    // Matches zrv_emit_mode_default_output for the default ZRV_EMIT_EXE.
    o.output_path = zrv_sv("a.exe");
    o.map_path = zrv_sv("");
    o.reserved_view = zrv_sv("");
    // With a non-zero element size and no initial capacity these inits cannot fail, so their
    // statuses are not checked.
    zrv_buffer_init_for<zrv_string_view>(&o.inputs, 0);
    zrv_buffer_init_for<zrv_string_view>(&o.include_dirs, 0);
    zrv_buffer_init_for<zrv_string_view>(&o.reserved_list, 0);
    zrv_buffer_init_for<zrv_string_view>(&o.libraries, 0);
    zrv_buffer_init_for<zrv_string_view>(&o.defines, 0);
    *options = o;
}

void zrv_build_options_release(zrv_build_options* options) {
    if (options == nullptr)
        return;
    zrv_buffer_release(&options->inputs);
    zrv_buffer_release(&options->include_dirs);
    zrv_buffer_release(&options->reserved_list);
    zrv_buffer_release(&options->libraries);
    zrv_buffer_release(&options->defines);
    *options = zrv_build_options{};
}
