/*
 * Holds the fixed description of every IR opcode, one row per opcode number, and answers lookups
 * by number. Each row gives a dump name, a label, a result rule (ZRV_IR_RESULT_NONE, REQUIRED or
 * ANY), two operand counts and a set of flag bits. zrv_ir_opcode_info_of is the only path into the
 * table, and the name, label and terminator queries build on it. Rows are matched to opcodes only
 * by their position in the array, so the trailing numbers are notes, and inserting a row shifts
 * every later opcode.
 */
#include "ir/ir_opcodes.h"

namespace {

// The fourth and fifth fields of a row are operand counts, as the range of 1 and 2 for store and
// the fixed 2 and 2 of the binary operations show. kAnyCount in the fifth field, paired with 0 in
// the fourth, leaves the count open for call, phi and most runtime built-ins.
constexpr uint8_t kAnyCount = ZRV_IR_ANY_OPERAND_COUNT;
// Flag aliases held as single bytes; rows combine them with |, as br does with kTerminator |
// kTarget.
constexpr uint8_t kTerminator = ZRV_IR_OPF_TERMINATOR;
// kTarget alone marks br, gosub, try_catch and try_leave, and kTargetPair marks cond_br and
// __ziva32_try_enter.
constexpr uint8_t kTarget = ZRV_IR_OPF_TARGET;
constexpr uint8_t kTargetPair = ZRV_IR_OPF_TARGET_PAIR;
// kNeedsSymbol is set on call, codeptr and global_addr.
constexpr uint8_t kNeedsSymbol = ZRV_IR_OPF_SYMBOL;
// kPlaceholder is set only on __ziva32_file_open and __ziva32_file_close.
constexpr uint8_t kPlaceholder = ZRV_IR_OPF_PLACEHOLDER;

// Indexed by opcode. Built-ins whose shape the lowering of each construct fixes accept any
// result and operand count; the shapes every producer shares are pinned here.
constexpr zrv_ir_opcode_info kOpcodes[ZRV_IR_OPCODE_COUNT] = {
    {"nop", "nop", ZRV_IR_RESULT_NONE, 0, 0, 0},  // 0
    {"const", "const", ZRV_IR_RESULT_REQUIRED, 0, 0, 0},  // 1
    {"add", "add", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 2
    {"sub", "sub", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 3
    {"mul", "mul", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 4
    {"sdiv", "sdiv", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 5
    {"udiv", "udiv", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 6
    {nullptr, "srem", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 7
    {nullptr, "pow", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 8
    {nullptr, "lnot", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 9
    {"and", "and", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 10
    {"or", "or", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 11
    {"xor", "xor", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 12
    {"shl", "shl", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 13
    {"lshr", "lshr", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 14
    {"ashr", "ashr", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 15
    {"icmp_eq", "icmp_eq", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 16
    {"icmp_ne", "icmp_ne", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 17
    {"icmp_lt", "icmp_lt", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 18
    {"icmp_le", "icmp_le", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 19
    {"icmp_gt", "icmp_gt", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 20
    {"icmp_ge", "icmp_ge", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 21
    {"load", "load", ZRV_IR_RESULT_REQUIRED, 0, 1, 0},  // 22
    {"store", "store", ZRV_IR_RESULT_NONE, 1, 2, 0},  // 23
    {"alloca", "alloca", ZRV_IR_RESULT_REQUIRED, 0, 0, 0},  // 24
    {"gep", "gep", ZRV_IR_RESULT_REQUIRED, 2, 2, 0},  // 25
    {"call", "call", ZRV_IR_RESULT_ANY, 0, kAnyCount, kNeedsSymbol},  // 26
    {"ret", "ret", ZRV_IR_RESULT_NONE, 0, 1, kTerminator},  // 27
    {"br", "br", ZRV_IR_RESULT_NONE, 0, 0, kTerminator | kTarget},  // 28
    {"cond_br", "cond_br", ZRV_IR_RESULT_NONE, 1, 1, kTerminator | kTargetPair},  // 29
    {"phi", "phi", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 30
    {"bitcast", "bitcast", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 31
    {"inttoptr", "inttoptr", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 32
    {"ptrtoint", "ptrtoint", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 33
    {"zext", "zext", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 34
    {"sext", "sext", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 35
    {"trunc", "trunc", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 36
    {"memcpy", "memcpy", ZRV_IR_RESULT_NONE, 3, 3, 0},  // 37
    {"memset", "memset", ZRV_IR_RESULT_NONE, 3, 3, 0},  // 38
    {"inlineasm", "inlineasm", ZRV_IR_RESULT_NONE, 0, 0, 0},  // 39
    {nullptr, "gosub", ZRV_IR_RESULT_NONE, 0, 0, kTarget},  // 40
    {nullptr, "gosub_return", ZRV_IR_RESULT_NONE, 0, 0, 0},  // 41
    {nullptr, "__ziva32_str_concat", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 42
    {nullptr, "__ziva32_str_compare", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 43
    {nullptr, "varptr", ZRV_IR_RESULT_REQUIRED, 1, 1, 0},  // 44
    {nullptr, "sizeof", ZRV_IR_RESULT_REQUIRED, 0, 0, 0},  // 45
    {nullptr, "__ziva32_abs_i32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 46
    {nullptr, "__ziva32_sgn_i32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 47
    {nullptr, "__ziva32_int_i32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 48
    {nullptr, "__ziva32_fix_i32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 49
    {nullptr, "__ziva32_round_i32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 50
    {nullptr, "__ziva32_rnd", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 51
    {nullptr, "__ziva32_print", ZRV_IR_RESULT_NONE, 1, 1, 0},  // 52
    {nullptr, "__ziva32_file_print", ZRV_IR_RESULT_NONE, 2, 2, 0},  // 53
    {nullptr, "sleep", ZRV_IR_RESULT_NONE, 1, 1, 0},  // 54
    {nullptr, "msgbox", ZRV_IR_RESULT_NONE, 1, 1, 0},  // 55
    {nullptr, "__ziva32_file_open", ZRV_IR_RESULT_NONE, 2, 2, kPlaceholder},  // 56
    {nullptr, "__ziva32_file_close", ZRV_IR_RESULT_NONE, 1, 1, kPlaceholder},  // 57
    {nullptr, "__ziva32_input", ZRV_IR_RESULT_NONE, 1, 1, 0},  // 58
    {nullptr, "__ziva32_str_len", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 59
    {nullptr, "__ziva32_str_left", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 60
    {nullptr, "__ziva32_str_right", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 61
    {nullptr, "__ziva32_str_mid", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 62
    {nullptr, "__ziva32_str_mid_assign", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 63
    {nullptr, "__ziva32_str_val", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 64
    {nullptr, "__ziva32_str_str", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 65
    {nullptr, "__ziva32_str_chr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 66
    {nullptr, "__ziva32_str_asc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 67
    {nullptr, "__ziva32_shell", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 68
    {nullptr, "__ziva32_command", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 69
    {nullptr, "__ziva32_date", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 70
    {nullptr, "__ziva32_time", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 71
    {nullptr, "__ziva32_timer", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 72
    {nullptr, "__ziva32_str_ucase", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 73
    {nullptr, "__ziva32_str_lcase", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 74
    {nullptr, "__ziva32_str_trim", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 75
    {nullptr, "__ziva32_str_ltrim", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 76
    {nullptr, "__ziva32_str_rtrim", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 77
    {nullptr, "__ziva32_str_instr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 78
    {nullptr, "__ziva32_sqr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 79
    {nullptr, "__ziva32_sin", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 80
    {nullptr, "__ziva32_cos", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 81
    {nullptr, "__ziva32_tan", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 82
    {nullptr, "__ziva32_atn", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 83
    {nullptr, "__ziva32_exp", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 84
    {nullptr, "__ziva32_log", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 85
    {nullptr, "__ziva32_swap", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 86
    {nullptr, "__ziva32_str_hex", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 87
    {nullptr, "__ziva32_str_bin", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 88
    {nullptr, "__ziva32_str_oct", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 89
    {nullptr, "__ziva32_str_string", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 90
    {nullptr, "__ziva32_str_space", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 91
    {nullptr, "__ziva32_poke", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 92
    {nullptr, "__ziva32_peek", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 93
    {nullptr, "__ziva32_iif", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 94
    {nullptr, "__ziva32_choose", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 95
    {nullptr, "__ziva32_lbound", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 96
    {nullptr, "__ziva32_ubound", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 97
    {nullptr, "__ziva32_redim", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 98
    {nullptr, "__ziva32_erase", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 99
    {nullptr, "__ziva32_on_error", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 100
    {nullptr, "__ziva32_error", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 101
    {nullptr, "codeptr", ZRV_IR_RESULT_REQUIRED, 0, 0, kNeedsSymbol},  // 102
    {nullptr, "__ziva32_environ", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 103
    {nullptr, "__ziva32_try_enter", ZRV_IR_RESULT_NONE, 1, 1, kTargetPair},  // 104: the registration record
    {nullptr, "__ziva32_try_exit", ZRV_IR_RESULT_NONE, 1, 1, 0},  // 105: the registration record
    {nullptr, "try_catch", ZRV_IR_RESULT_NONE, 0, 0, kTarget},  // 106
    {nullptr, "try_leave", ZRV_IR_RESULT_NONE, 0, 0, kTarget},  // 107
    {nullptr, "global_addr", ZRV_IR_RESULT_REQUIRED, 0, 0, kNeedsSymbol},  // 108
    {nullptr, "__ziva32_vmethod_call", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 109
    {nullptr, "__ziva32_obj_new", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 110
    {nullptr, "__ziva32_thread_create", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 111
    {nullptr, "__ziva32_thread_close", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 112
    {nullptr, "__ziva32_dialog_new", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 113
    {nullptr, "__ziva32_dialog_show", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 114
    {nullptr, "__ziva32_control_add", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 115
    {nullptr, "__ziva32_graphic_window", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 116
    {nullptr, "__ziva32_graphic_line", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 117
    {nullptr, "__ziva32_graphic_circle", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 118
    {nullptr, "__ziva32_graphic_pset", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 119
    {nullptr, "__ziva32_graphic_paint", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 120
    {nullptr, "__ziva32_tcp_open", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 121
    {nullptr, "__ziva32_tcp_send", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 122
    {nullptr, "__ziva32_tcp_recv", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 123
    {nullptr, "__ziva32_tcp_close", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 124
    {nullptr, "__ziva32_udp_open", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 125
    {nullptr, "__ziva32_udp_send", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 126
    {nullptr, "__ziva32_udp_recv", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 127
    {nullptr, "__ziva32_udp_close", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 128
    {nullptr, "__ziva32_eof", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 129
    {nullptr, "__ziva32_lof", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 130
    {nullptr, "__ziva32_freefile", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 131
    {nullptr, "__ziva32_seek", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 132
    {nullptr, "__ziva32_seek_func", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 133
    {nullptr, "__ziva32_loc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 134
    {nullptr, "__ziva32_get", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 135
    {nullptr, "__ziva32_put", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 136
    {nullptr, "__ziva32_file_lock", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 137
    {nullptr, "__ziva32_file_unlock", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 138
    {nullptr, "__ziva32_kill", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 139
    {nullptr, "__ziva32_name_rename", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 140
    {nullptr, "__ziva32_filecopy", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 141
    {nullptr, "__ziva32_mkdir", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 142
    {nullptr, "__ziva32_chdir", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 143
    {nullptr, "__ziva32_rmdir", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 144
    {nullptr, "__ziva32_dir", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 145
    {nullptr, "__ziva32_str_tally", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 146
    {nullptr, "__ziva32_str_replace", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 147
    {nullptr, "__ziva32_str_reverse", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 148
    {nullptr, "__ziva32_str_parse", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 149
    {nullptr, "__ziva32_str_field", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 150
    {nullptr, "__ziva32_str_parse_str", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 151
    {nullptr, "__ziva32_str_parse_count", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 152
    {nullptr, "__ziva32_str_parse_stmt", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 153
    {nullptr, "__ziva32_str_parse_stmt_arr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 154
    {nullptr, "__ziva32_str_join", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 155
    {nullptr, "__ziva32_str_split", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 156
    {nullptr, "__ziva32_str_remove", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 157
    {nullptr, "__ziva32_str_remain", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 158
    {nullptr, "__ziva32_str_verify", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 159
    {nullptr, "__ziva32_str_extract", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 160
    {nullptr, "__ziva32_pokestr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 161
    {nullptr, "__ziva32_str_peekstr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 162
    {nullptr, "resume_label", ZRV_IR_RESULT_NONE, 0, 0, kTerminator},  // 163
    {nullptr, "__ziva32_format", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 164
    {nullptr, "__ziva32_max", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 165
    {nullptr, "__ziva32_min", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 166
    {nullptr, "__ziva32_console_color", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 167
    {nullptr, "__ziva32_console_locate", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 168
    {nullptr, "__ziva32_console_csrlin", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 169
    {nullptr, "__ziva32_console_pos", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 170
    {nullptr, "__ziva32_console_width", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 171
    {nullptr, "bit", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 172
    {nullptr, "bits", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 173
    {nullptr, "__ziva32_bits_assign", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 174
    {nullptr, "rol", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 175
    {nullptr, "ror", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 176
    {nullptr, "hiint", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 177
    {nullptr, "loint", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 178
    {nullptr, "hiwrd", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 179
    {nullptr, "lowrd", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 180
    {nullptr, "maklng", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 181
    {nullptr, "makdwd", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 182
    {nullptr, "__ziva32_array_sort", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 183
    {nullptr, "__ziva32_array_scan", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 184
    {nullptr, "__ziva32_array_insert", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 185
    {nullptr, "__ziva32_array_delete", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 186
    {nullptr, "__ziva32_arrayattr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 187
    {nullptr, "__ziva32_line_input", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 188
    {nullptr, "__ziva32_line_input_file", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 189
    {nullptr, "__ziva32_write_stmt", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 190
    {nullptr, "__ziva32_file_write", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 191
    {nullptr, "__ziva32_file_input_multi", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 192
    {nullptr, "__ziva32_curdir", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 193
    {nullptr, "__ziva32_getattr", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 194
    {nullptr, "__ziva32_setattr_rt", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 195
    {nullptr, "__ziva32_errclear", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 196
    {nullptr, "__ziva32_dialog_doevents", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 197
    {nullptr, "__ziva32_dialog_send", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 198
    {nullptr, "__ziva32_dialog_post", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 199
    {nullptr, "__ziva32_dialog_set_color", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 200
    {nullptr, "__ziva32_dialog_set_size", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 201
    {nullptr, "__ziva32_dialog_redraw", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 202
    {nullptr, "__ziva32_control_set_text", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 203
    {nullptr, "__ziva32_control_get_text", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 204
    {nullptr, "__ziva32_control_handle", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 205
    {nullptr, "__ziva32_graphic_box", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 206
    {nullptr, "__ziva32_graphic_ellipse", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 207
    {nullptr, "__ziva32_graphic_arc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 208
    {nullptr, "__ziva32_graphic_pie", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 209
    {nullptr, "__ziva32_graphic_polygon", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 210
    {nullptr, "__ziva32_graphic_clear", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 211
    {nullptr, "__ziva32_graphic_width", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 212
    {nullptr, "__ziva32_graphic_detach", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 213
    {nullptr, "__ziva32_graphic_set_pos", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 214
    {nullptr, "__ziva32_graphic_get_pixel", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 215
    {nullptr, "__ziva32_graphic_redraw", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 216
    {nullptr, "__ziva32_graphic_get_dc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 217
    {nullptr, "__ziva32_graphic_font", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 218
    {nullptr, "__ziva32_graphic_waitkey", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 219
    {nullptr, "__ziva32_graphic_inkey", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 220
    {nullptr, "__ziva32_graphic_get_bits", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 221
    {nullptr, "__ziva32_graphic_set_bits", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 222
    {nullptr, "__ziva32_graphic_save", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 223
    {nullptr, "__ziva32_graphic_copy", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 224
    {nullptr, "__ziva32_graphic_scale", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 225
    {nullptr, "__ziva32_graphic_stretch", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 226
    {nullptr, "__ziva32_graphic_input", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 227
    {nullptr, "__ziva32_tcp_notify", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 228
    {nullptr, "__ziva32_udp_notify", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 229
    {nullptr, "__ziva32_thread_notify", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 230
    {nullptr, "__ziva32_thread_wait", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 231
    {nullptr, "data", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 232
    {nullptr, "__ziva32_read", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 233
    {nullptr, "__ziva32_restore", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 234
    {nullptr, "__ziva32_crc32", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 235
    {nullptr, "__ziva32_hash", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 236
    {nullptr, "__ziva32_cbc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 237
    {nullptr, "__ziva32_permut", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 238
    {nullptr, "__ziva32_stdin", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 239
    {nullptr, "__ziva32_globalmem_alloc", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 240
    {nullptr, "__ziva32_globalmem_free", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 241
    {nullptr, "__ziva32_globalmem_lock", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 242
    {nullptr, "__ziva32_globalmem_unlock", ZRV_IR_RESULT_ANY, 0, kAnyCount, 0},  // 243
};

}  // namespace

// Returns a pointer into the static table that stays valid for the whole run. An opcode at or
// above ZRV_IR_OPCODE_COUNT gives null, and the unsigned parameter has no negative case. The table
// may hold no more rows than ZRV_IR_OPCODE_COUNT or the build fails, and any rows it lacks would
// be zero-filled, so a new opcode needs its row at exactly its number.
const zrv_ir_opcode_info* zrv_ir_opcode_info_of(uint32_t opcode) {
    return opcode < ZRV_IR_OPCODE_COUNT ? &kOpcodes[opcode] : nullptr;
}

// Used by the dumper. Rows with a null dump name, such as srem at 7 and every __ziva32_ built-in,
// print as unknown, as do out-of-range opcodes.
const char* zrv_ir_opcode_name(uint32_t opcode) {
    const zrv_ir_opcode_info* info = zrv_ir_opcode_info_of(opcode);
    // A null info or a null dump name falls back to the same literal, so callers never receive
    // null.
    return info != nullptr && info->dump_name != nullptr ? info->dump_name : "unknown";
}

// Every shown row has a label, so each in-range opcode gets its own text here and only
// out-of-range values give unknown. For example, opcode 7 reads srem here but unknown in the dump.
const char* zrv_ir_opcode_label(uint32_t opcode) {
    const zrv_ir_opcode_info* info = zrv_ir_opcode_info_of(opcode);
    return info != nullptr ? info->label : "unknown";
}

// Tests only the terminator bit. A row with kTarget alone, such as gosub or try_catch, is
// therefore not a terminator, while ret, br, cond_br and resume_label are; out-of-range opcodes
// answer false.
bool zrv_ir_opcode_is_terminator(uint32_t opcode) {
    const zrv_ir_opcode_info* info = zrv_ir_opcode_info_of(opcode);
    return info != nullptr && (info->flags & ZRV_IR_OPF_TERMINATOR) != 0;
}
