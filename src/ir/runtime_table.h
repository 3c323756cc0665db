// The runtime library's entry points as generated code must call them: for each `__ziva32_`
// function the runtime object defines, its parameter list (one 32-bit word per parameter, three
// for a REAL), its result and its calling convention. Lowering and the code generator call an entry only through
// this table, and the runtime's tests check the table against the built object and against the
// runtime's declarations, so an entry the runtime does not define cannot be called unnoticed.
// An entry is added here together with the runtime code that defines it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "ir/ir.h"

// What an argument or result holds (one 32-bit word, except REAL).
enum zrv_rt_kind : uint8_t {
    // Zero is also what zrv_rt_cdecl leaves in every params slot past param_count, so a slot
    // beyond the count reads as NONE. No table row lists NONE as a parameter.
    ZRV_RT_NONE = 0,  // results only: the entry returns nothing
    // Most parameters in the table are this kind. The fixed-point maths entries such as
    // __ziva32_sin also pass and return their scaled values as INT.
    ZRV_RT_INT = 1,   // integer, flag or handle
    // A STR parameter is one word, the pointer itself. A STR result comes back as one word like an
    // INT, since zrv_runtime_entry_has_real singles out only REAL as not fitting one word.
    ZRV_RT_STR = 2,   // string: pointer to NUL-terminated bytes, null meaning ""; results are new heap strings
    // ADDR appears both as a parameter, as in the single parameter of __ziva32_input, and as a
    // result, as for __ziva32_redim, __ziva32_memcpy and __ziva32_obj_new.
    ZRV_RT_ADDR = 3,  // address of data: a variable, an array slot, a memory block
    // CODE parameters carry a label or procedure address, such as the handler of __ziva32_on_error
    // and the last two parameters of __ziva32_try_enter. No entry returns this kind.
    ZRV_RT_CODE = 4,  // address of code: a label or procedure
    // A REAL parameter costs three words where the other kinds cost one. __ziva32_real_pow takes
    // two REALs, six words or 24 bytes; __ziva32_real_round takes a REAL and an INT, four words or
    // 16 bytes.
    ZRV_RT_REAL = 5,  // an 80-bit x87 value: three words on the stack (10 bytes and 2 of padding); results in ST0
};

// Size of each entry's params array. The longest list in the table is that of
// __ziva32_control_add, with 11 kinds, so one slot is spare. A longer list would make zrv_rt_cdecl
// write past params, which fails to compile in the constexpr table initialisation.
inline constexpr uint32_t ZRV_RT_MAX_PARAMS = 12;

// One row per runtime function: the name to match and link against, the kind of the result, the
// kind of each parameter in call order, and the convention. The stack words for a call are
// param_count plus two for each REAL parameter.
struct zrv_rt_entry {
    // Matched byte for byte by zrv_runtime_entry_index, so case and length must agree exactly.
    // Every name in the table starts with __ziva32_, the prefix opcode_entries.cpp uses to tell
    // called built-ins from inline ones.
    const char* name;  // C name; the object file carries it with one more leading underscore
    // Any of the six zrv_rt_kind values fits in the byte; NONE here means the call yields no value
    // for the caller to read.
    uint8_t result;    // zrv_rt_kind
    // Counts kinds, not stack words. __ziva32_file_print_real has param_count 3 but its arguments
    // take five words (one INT, three for the REAL, one INT), 20 bytes in all.
    uint8_t param_count;
    // Slot i describes the i-th argument as written in the call, so under cdecl slot 0 is the
    // argument nearest the return address on the stack. Slots from param_count on are zero.
    uint8_t params[ZRV_RT_MAX_PARAMS];  // zrv_rt_kind of each parameter, left to right
    // zrv_rt_cdecl is the only constructor used in the table, so every row has
    // ZRV_IR_CALLCONV_CDECL. The caller therefore removes the arguments after the call, for
    // example 12 bytes after the three words of __ziva32_str_mid.
    uint32_t convention;                // zrv_ir_callconv; always cdecl
};

// Builds an entry from a name, a result kind and the parameter kinds in call order. Being
// constexpr, it lets the whole table be constant-initialised during compilation, with no start-up
// code.
constexpr zrv_rt_entry zrv_rt_cdecl(const char* name, uint8_t result, std::initializer_list<uint8_t> params) {
    // The empty braces zero every params slot before the loop fills the first ones. param_count
    // comes from the list size, narrowed to uint8_t.
    zrv_rt_entry entry{name, result, static_cast<uint8_t>(params.size()), {}, ZRV_IR_CALLCONV_CDECL};
    // Write index into params; it advances once per listed kind and ends equal to param_count.
    uint32_t i = 0;
    // Copies the kinds in the order written: {ZRV_RT_STR, ZRV_RT_INT} for __ziva32_str_left puts
    // STR in slot 0 and INT in slot 1.
    for (uint8_t kind : params)
        entry.params[i++] = kind;
    // Returned by value, so each table row holds its own copy of the params array.
    return entry;
}

// Lookups scan this array front to back and stop at the first exact match, so if a name appeared
// twice the later row would never be found. As an inline variable it is one array shared by every
// translation unit, so a pointer from zrv_runtime_entry_lookup is the same wherever it is taken.
// Opcodes reach these rows by name, either their label or a rename in opcode_entries.cpp such as
// __ziva32_str_split_count for the split opcode.
inline constexpr zrv_rt_entry zrv_runtime_entries[] = {
    // Integers
    zrv_rt_cdecl("__ziva32_sdiv_i32", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_udiv_i32", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_srem_i32", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_pow_i32", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_lnot_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_abs_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_sgn_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_max", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_min", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_iif", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_int_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_fix_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_round_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_sqr", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_bits_assign", ZRV_RT_NONE, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    // Console
    zrv_rt_cdecl("__ziva32_print_i32", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_print_crlf", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_print", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_print_str", ZRV_RT_NONE, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_print_zone", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_input", ZRV_RT_INT, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_input_str", ZRV_RT_STR, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_line_input", ZRV_RT_STR, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_stdin", ZRV_RT_STR, {}),
    // Files and console control
    zrv_rt_cdecl("__ziva32_file_open", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_close", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_close_all", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_freefile", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_lof", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_loc", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_seek_func", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_eof", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_seek", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_lock", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_unlock", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_get", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_put", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_get_str", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_file_put_str", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_file_print_str", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_file_print_i32", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_print_crlf", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_print_zone", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_write", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_write_str", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_line_input_file", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_file_input_str", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_file_input_i32", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_kill", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_name_rename", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_filecopy", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_mkdir", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_chdir", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_rmdir", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_curdir", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_dir", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_dir_next", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_getattr", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_setattr_rt", ZRV_RT_NONE, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_console_color", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_console_locate", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_console_csrlin", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_console_pos", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_console_width", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_write_stmt", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_write_str", ZRV_RT_NONE, {ZRV_RT_STR}),
    // Maths in fixed point (1.0 is 10000) and random numbers
    zrv_rt_cdecl("__ziva32_sin", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_cos", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tan", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_atn", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_exp", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_log", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_rnd_i32", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_rnd", ZRV_RT_INT, {}),
    // Strings
    zrv_rt_cdecl("__ziva32_str_concat", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_compare", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_len", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_left", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_right", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_mid", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_mid_assign", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_mid_assign_len", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_val", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_str", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_chr", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_asc", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_ucase", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_lcase", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_trim", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_ltrim", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_rtrim", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_instr", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_instr_start", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_hex", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_bin", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_oct", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_string", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_space", ZRV_RT_STR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_format", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_STR}),
    // String toolkit
    zrv_rt_cdecl("__ziva32_str_tally", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_replace", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_reverse", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_field", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_str_parsestr", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_parsecount", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_parse_array", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_str_parse_str", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_parse_count", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_parse_stmt", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_str_join", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_split_count", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_remove", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_remain", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_verify", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_extract", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_pokestr", ZRV_RT_NONE, {ZRV_RT_ADDR, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_peekstr", ZRV_RT_STR, {ZRV_RT_ADDR, ZRV_RT_INT}),
    // String memory: who owns a string, and the live heap
    zrv_rt_cdecl("__ziva32_str_copy", ZRV_RT_STR, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_free", ZRV_RT_NONE, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_str_array_release", ZRV_RT_NONE, {ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_heap_live", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_heap_peak", ZRV_RT_INT, {}),
    // Process information
    zrv_rt_cdecl("__ziva32_command", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_timer", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_date", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_time", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_environ", ZRV_RT_STR, {ZRV_RT_STR}),
    // DATA, errors, arrays, memory and objects
    zrv_rt_cdecl("__ziva32_data_add", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_data_read", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_data_restore", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_error", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_errclear", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_on_error", ZRV_RT_INT, {ZRV_RT_CODE}),
    zrv_rt_cdecl("__ziva32_try_enter", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_CODE, ZRV_RT_CODE}),
    zrv_rt_cdecl("__ziva32_try_exit", ZRV_RT_NONE, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_peek", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_err_code", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_is_ex_pending", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_redim", ZRV_RT_ADDR, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_erase", ZRV_RT_NONE, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_memcpy", ZRV_RT_ADDR, {ZRV_RT_ADDR, ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_memset", ZRV_RT_ADDR, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_obj_new", ZRV_RT_ADDR, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_iunknown_queryinterface", ZRV_RT_INT, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_iunknown_addref", ZRV_RT_INT, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_iunknown_release", ZRV_RT_INT, {ZRV_RT_ADDR}),
    // Threads, their own ERR and ERL
    zrv_rt_cdecl("__ziva32_err_get", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_erl_get", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_erl_set", ZRV_RT_NONE, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_create", ZRV_RT_INT, {ZRV_RT_CODE, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_wait", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_wait_ms", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_status", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_close", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_suspend", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_resume", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_thread_notify", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    // TCP and UDP
    zrv_rt_cdecl("__ziva32_net_timeout", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_open", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_open_client", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_accept", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_connect", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_send", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_tcp_recv", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_close", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_tcp_notify", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_udp_open", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_udp_send", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_udp_recv", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_udp_close", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_udp_notify", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    // ARRAY statements and ARRAYATTR (the array's data pointer; the header gives size and bounds)
    zrv_rt_cdecl("__ziva32_array_sort", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_array_scan", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_array_scan_str", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_array_insert", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_array_insert_str", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_array_delete", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_array_delete_str", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_arrayattr", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT}),
    // Checksums, combinatorics, processes and global memory
    zrv_rt_cdecl("__ziva32_crc32", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_hash", ZRV_RT_STR, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_cbc", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_permut", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_shell", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_environ_set", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_globalmem_alloc", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_globalmem_free", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_globalmem_lock", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_globalmem_unlock", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_poke", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    // Dialogs, controls and graphic windows
    zrv_rt_cdecl("__ziva32_dialog_new", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_show", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_show_modeless", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_CODE}),
    zrv_rt_cdecl("__ziva32_dialog_show_modal", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_CODE}),
    zrv_rt_cdecl("__ziva32_dialog_end", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_doevents", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_dialog_send", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_post", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_set_color", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_set_size", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_dialog_redraw", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_control_add", ZRV_RT_INT,
                 {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_CODE}),
    zrv_rt_cdecl("__ziva32_control_set_text", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_control_get_text", ZRV_RT_STR, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_control_handle", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_window", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_attach", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_detach", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_graphic_get_dc", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_graphic_color", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_width", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_set_pos", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_redraw", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_graphic_clear", ZRV_RT_INT, {ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_font", ZRV_RT_INT, {ZRV_RT_STR, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_print", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_graphic_scale", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_line", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_circle", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_pset", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_paint", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_box", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_ellipse", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_arc", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_pie", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_polygon", ZRV_RT_INT, {ZRV_RT_ADDR, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_get_pixel", ZRV_RT_INT, {ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_copy", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_stretch", ZRV_RT_INT,
                 {ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_graphic_get_bits", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_graphic_set_bits", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_graphic_save", ZRV_RT_INT, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_graphic_waitkey", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_graphic_inkey", ZRV_RT_STR, {}),
    zrv_rt_cdecl("__ziva32_graphic_input", ZRV_RT_STR, {}),
    // Floating point on the x87 (real = 80-bit extended; text has at most `digits` significant digits)
    zrv_rt_cdecl("__ziva32_fpu_init", ZRV_RT_NONE, {}),
    zrv_rt_cdecl("__ziva32_real_to_i32", ZRV_RT_INT, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_int", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_fix", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_round", ZRV_RT_REAL, {ZRV_RT_REAL, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_real_abs", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_sgn", ZRV_RT_INT, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_sqr", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_sin", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_cos", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_tan", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_atn", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_exp", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_log", ZRV_RT_REAL, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_pow", ZRV_RT_REAL, {ZRV_RT_REAL, ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_real_rnd", ZRV_RT_REAL, {}),
    zrv_rt_cdecl("__ziva32_real_str", ZRV_RT_STR, {ZRV_RT_REAL, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_print_real", ZRV_RT_NONE, {ZRV_RT_REAL, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_file_print_real", ZRV_RT_NONE, {ZRV_RT_INT, ZRV_RT_REAL, ZRV_RT_INT}),
    zrv_rt_cdecl("__ziva32_real_val", ZRV_RT_REAL, {ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_real_format", ZRV_RT_STR, {ZRV_RT_REAL, ZRV_RT_STR}),
    zrv_rt_cdecl("__ziva32_input_real", ZRV_RT_REAL, {ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_file_input_real", ZRV_RT_REAL, {ZRV_RT_INT, ZRV_RT_ADDR}),
    zrv_rt_cdecl("__ziva32_data_add_real", ZRV_RT_INT, {ZRV_RT_REAL}),
    zrv_rt_cdecl("__ziva32_data_read_real", ZRV_RT_REAL, {}),
    // Process end
    zrv_rt_cdecl("__ziva32_cleanup", ZRV_RT_INT, {}),
    zrv_rt_cdecl("__ziva32_exit", ZRV_RT_NONE, {ZRV_RT_INT}),
};

// Bytes generated code reserves in a procedure's frame for each TRY registration (the first word
// of __ziva32_try_enter and __ziva32_try_exit).
inline constexpr uint32_t ZRV_RT_TRY_RECORD_SIZE = 36;

// Computed from the array's size, so it follows every added row without further edits. It bounds
// the scan in zrv_runtime_entry_index, and its type matches that loop's uint32_t index.
inline constexpr uint32_t zrv_runtime_entry_count = sizeof zrv_runtime_entries / sizeof zrv_runtime_entries[0];

// Runtime data that generated code reads and writes directly (decorated like functions).
inline constexpr const char* zrv_runtime_data_symbols[] = {
    "__ziva32_err", "__ziva32_erl", "__ziva32_err_handler", "__ziva32_resume_label", "__ziva32_default_vtable",
};

// Index of the entry of exactly this name, or -1. Compile-time checks use the index: some
// compilers do not treat a comparison of a global's address with null as a constant.
constexpr int zrv_runtime_entry_index(std::string_view name) {
    // Linear scan over every row. In a constant expression the compiler runs it; at run time it
    // costs one string comparison per row until a match.
    for (uint32_t i = 0; i < zrv_runtime_entry_count; ++i)
        if (name == zrv_runtime_entries[i].name)
            return static_cast<int>(i);
    // Also returned for any name that differs from every row only in case or length; callers test
    // for a negative result.
    return -1;
}

// The entry of exactly this name, or null.
constexpr const zrv_rt_entry* zrv_runtime_entry_lookup(std::string_view name) {
    // A null result means the table has no such entry. zrv_ir_opcode_entry passes this null on for
    // an opcode whose entry name the runtime does not define.
    int index = zrv_runtime_entry_index(name);
    // Points into the static table, so callers never free it and it stays valid for the whole
    // program.
    return index < 0 ? nullptr : &zrv_runtime_entries[index];
}

// True when a parameter or the result is a REAL, which does not travel as one word in EAX.
constexpr bool zrv_runtime_entry_has_real(const zrv_rt_entry& entry) {
    // Only the first param_count slots are read. For __ziva32_real_to_i32, slot 0 is REAL, so this
    // returns true even though the result is an INT.
    for (uint32_t i = 0; i < entry.param_count; ++i)
        if (entry.params[i] == ZRV_RT_REAL)
            return true;
    // Reached when no parameter is REAL. __ziva32_real_rnd has no parameters and still gives true
    // because its result is REAL, while __ziva32_str_val, which takes STR and returns INT, gives
    // false.
    return entry.result == ZRV_RT_REAL;
}

// Takes the compiler's own string view. Null data or zero length gives null before any search. The
// explicit length is passed on, so the text need not be NUL-terminated.
const zrv_rt_entry* zrv_runtime_entry_find(zrv_string_view name);
// Readable text for a zrv_rt_kind value: none, int, string, address, code address or real, and
// "unknown" for anything else.
const char* zrv_rt_kind_name(uint32_t kind);
