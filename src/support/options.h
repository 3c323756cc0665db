// Build options of one run, filled with defaults and then by the command line.
#pragma once
#include <cstdint>

#include "support/memory.h"
#include "support/strings.h"

// What a run produces; the values are compared by several stages.
enum zrv_emit_mode : uint32_t {
    ZRV_EMIT_EXE = 0,
    ZRV_EMIT_DLL = 1,
    ZRV_EMIT_OBJ = 2,
    ZRV_EMIT_ASM = 3,
    ZRV_EMIT_TOKENS = 4,
    ZRV_EMIT_AST = 5,
    ZRV_EMIT_IR = 6,
};

// Default output path of each emission mode.
const char* zrv_emit_mode_default_output(uint32_t mode);

// Fields in declaration order; lists are zrv_buffers of zrv_string_view. Views point into the
// process's argument strings and are never copied.
struct zrv_build_options {
    uint32_t emit_mode;
    uint32_t windows_subsystem;
    uint32_t reserved0;
    uint32_t link_output;
    uint32_t reserved1;
    uint32_t stack_alignment;
    uint32_t image_base;
    // twelve switches; the fourth is read by the lexer
    uint8_t switch0;
    uint8_t switch1;
    uint8_t switch2;
    uint8_t allow_type_suffixes;
    uint8_t switch4;
    uint8_t switch5;
    uint8_t switch6;
    uint8_t switch7;
    uint8_t switch8;
    uint8_t switch9;
    uint8_t switch10;
    uint8_t switch11;
    uint32_t max_include_depth;
    // three switches
    uint8_t switch12;
    uint8_t switch13;
    uint8_t switch14;
    // seven switches; the third asks for debug sections in objects
    uint8_t switch15;
    uint8_t switch16;
    uint8_t emit_debug_info;
    uint8_t switch18;
    uint8_t switch19;
    uint8_t switch20;
    uint8_t switch21;
    // five switches; the second asks the linker for a map file
    uint8_t switch22;
    uint8_t emit_map;
    uint8_t switch24;
    uint8_t switch25;
    uint8_t switch26;
    uint32_t stack_reserve;
    uint32_t heap_reserve;
    zrv_string_view entry_name;
    zrv_string_view output_path;
    zrv_string_view map_path;
    zrv_string_view reserved_view;
    zrv_buffer inputs;
    zrv_buffer include_dirs;
    zrv_buffer reserved_list;
    zrv_buffer libraries;
    zrv_buffer defines;
};

void zrv_build_options_init_defaults(zrv_build_options* options);
void zrv_build_options_release(zrv_build_options* options);
