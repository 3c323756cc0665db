// Files and the console: OPEN, CLOSE, PRINT #, WRITE, LINE INPUT #, INPUT #, GET, PUT, SEEK,
// LOCK and UNLOCK, the file-system commands, COLOR, LOCATE and WIDTH, and the functions EOF,
// LOF, LOC, SEEK, FREEFILE, CURDIR$, DIR$, GETATTR, CSRLIN and POS. Each becomes a call of its
// runtime entry; the runtime checks file numbers and raises every failure as a run-time error.
#include <cstdint>
#include <string>

#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

// A null buffer stands for a call written without parentheses and counts as zero arguments.
size_t arg_count(const zrv_buffer* args) { return args != nullptr ? args->count : 0; }
// Does not check the index itself. Callers keep i below arg_count, usually after need_args has
// checked the range.
zrv_node_id arg_at(const zrv_buffer* args, size_t i) { return *zrv_buffer_at<zrv_node_id>(args, i); }

// The range is inclusive on both ends. GET passes 2 and 3, so both GET #1, r and GET #1, 5, r are
// accepted.
zrv_status need_args(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, size_t low, size_t high,
                     const char* what) {
    size_t count = arg_count(args);
    if (count >= low && count <= high)
        return ZRV_STATUS_OK;
    return lower_error(ctx, node, ZRV_SEM_ERR_ARGUMENT_COUNT, "wrong number of arguments for %s", what);
}

// word wraps an I32 operand and text wraps a pointer operand. text is also used for addresses, not
// only strings.
constexpr zrv_ir_operand word(uint32_t value) { return {value, ZRV_IR_TYPE_I32}; }
constexpr zrv_ir_operand text(uint32_t value) { return {value, ZRV_IR_TYPE_PTR}; }

// When the runtime table says the entry returns something, the result lands in a throwaway id.
// Entries without a result, or not found in the table, are called with no result pointer.
zrv_status call_void(zrv_lowering* ctx, const char* entry, std::initializer_list<zrv_ir_operand> operands) {
    const zrv_rt_entry* row = zrv_runtime_entry_lookup(entry);
    uint32_t ignored = 0;
    return lower_runtime_call(ctx, entry, operands,
                              row != nullptr && row->result != ZRV_RT_NONE ? &ignored : nullptr);
}

// A file number written as a literal (kept as a number) or as an expression.
zrv_status file_number(zrv_lowering* ctx, uint32_t literal, zrv_node_id expression, uint32_t* out) {
    // An expression node takes precedence. Otherwise the number stored in the statement is emitted
    // as a constant.
    if (expression != ZRV_NODE_NONE)
        return lower_number(ctx, expression, out);
    return lower_const(ctx, literal, out);
}

// The address of an INPUT, LINE INPUT or GET target, and what it holds.
zrv_status target_place(zrv_lowering* ctx, zrv_node_id target, const char* what, lower_place* place,
                        uint32_t* address) {
    // Rejects whole arrays. The returned address is where the runtime or the later store writes
    // the value read.
    ZRV_TRY(lower_place_of(ctx, target, place));
    if (place->type.is_array)
        return lower_error(ctx, target, ZRV_SEM_ERR_NOT_ASSIGNABLE, "%s needs a variable, element or member", what);
    return lower_place_address(ctx, place, address);
}

// ---- PRINT #, WRITE, INPUT # and LINE INPUT # ---------------------------------------------

// WRITE [#n,] items: items separated by ',', strings quoted, the line ended.
zrv_status lower_write(zrv_lowering* ctx, const zrv_buffer* args, bool to_file) {
    // The comma string constant is created on first use and reused between all the items of one
    // WRITE.
    uint32_t file = 0, comma = 0;
    size_t first = 0;
    if (to_file) {
        // For WRITE #n, the first argument is the file number and the items start at index 1.
        ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
        first = 1;
    }
    for (size_t i = first; i < arg_count(args); ++i) {
        // A comma goes before every item except the first. It is printed as plain text, not as a
        // written item.
        if (i > first) {
            if (comma == 0)
                ZRV_TRY(lower_string_const(ctx, zrv_sv(","), &comma));
            ZRV_TRY(to_file ? call_void(ctx, "__ziva32_file_print_str", {word(file), text(comma)})
                            : call_void(ctx, "__ziva32_print_str", {text(comma)}));
        }
        lower_value value{};
        ZRV_TRY(lower_expr(ctx, arg_at(args, i), &value));
        // Floating values are turned into text here and printed as plain text. Strings and
        // integers go through the write entries instead.
        if (!value.is_string && lower_ir_type_is_float(lower_value_type(ctx, value.id))) {
            // A floating value is written unquoted, as PRINT shows it.
            uint32_t shown = 0;
            ZRV_TRY(lower_number_text(ctx, arg_at(args, i), value.id, &shown));
            ZRV_TRY(to_file ? call_void(ctx, "__ziva32_file_print_str", {word(file), text(shown)})
                            : call_void(ctx, "__ziva32_print_str", {text(shown)}));
        } else if (to_file)
            ZRV_TRY(value.is_string ? call_void(ctx, "__ziva32_file_write_str", {word(file), text(value.id)})
                                    : call_void(ctx, "__ziva32_file_write", {word(file), word(value.id)}));
        else
            ZRV_TRY(value.is_string ? call_void(ctx, "__ziva32_write_str", {text(value.id)})
                                    : call_void(ctx, "__ziva32_write_stmt", {word(value.id)}));
    }
    // The line end is emitted even when there are no items, so a bare WRITE still produces an
    // empty line.
    return to_file ? call_void(ctx, "__ziva32_file_print_crlf", {word(file)})
                   : call_void(ctx, "__ziva32_print_crlf", {});
}

// INPUT #n, targets: one field into each target, as a string or as a number.
zrv_status lower_file_input(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    // Needs at least the file number and one target, with no upper limit.
    ZRV_TRY(need_args(ctx, node, args, 2, SIZE_MAX, "INPUT #"));
    uint32_t file = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    for (size_t i = 1; i < arg_count(args); ++i) {
        lower_place place{};
        uint32_t address = 0;
        ZRV_TRY(target_place(ctx, arg_at(args, i), "INPUT #", &place, &address));
        if (place.type.is_record)
            return lower_error(ctx, arg_at(args, i), ZRV_SEM_ERR_NOT_ASSIGNABLE, "INPUT # cannot read a whole record");
        // The IR type of the target decides whether it is floating. Floating targets take the
        // value returned by the runtime; strings and integers are written by the runtime through
        // the address.
        if (lower_ir_type_is_float(lower_var_ir_type(ctx, &place.type))) {
            // Stored at the variable's own width; the runtime writes nothing itself.
            uint32_t value = 0, none = 0;
            ZRV_TRY(lower_const(ctx, 0, &none));
            // The constant 0 passed as the second operand gives the runtime no address to write
            // to. The returned value is stored below.
            ZRV_TRY(lower_runtime_call(ctx, "__ziva32_file_input_real", {word(file), text(none)}, &value));
            // The store goes through the address already computed by target_place.
            place.address = address;
            ZRV_TRY(lower_store_place(ctx, &place, value));
            continue;
        }
        // The runtime entry is chosen by the target's type. String targets read a string field;
        // everything else reads a 32-bit integer.
        ZRV_TRY(call_void(ctx, place.type.is_string ? "__ziva32_file_input_str" : "__ziva32_file_input_i32",
                          {word(file), text(address)}));
    }
    return ZRV_STATUS_OK;
}

// LINE INPUT #n, var: the next line into a string variable.
zrv_status lower_file_line_input(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    // Takes one or two arguments. With only the file number, the address is 0, which makes the
    // runtime read the line and drop it.
    ZRV_TRY(need_args(ctx, node, args, 1, 2, "LINE INPUT #"));
    uint32_t file = 0, address = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    if (arg_count(args) == 1) {
        ZRV_TRY(lower_const(ctx, 0, &address));  // the line is read and dropped
    } else {
        lower_place place{};
        ZRV_TRY(target_place(ctx, arg_at(args, 1), "LINE INPUT #", &place, &address));
        // Only string targets are allowed. A numeric target is rejected before any call is
        // emitted.
        if (!place.type.is_string)
            return lower_error(ctx, arg_at(args, 1), ZRV_SEM_ERR_NOT_ASSIGNABLE, "LINE INPUT # needs a string variable");
    }
    return call_void(ctx, "__ziva32_line_input_file", {word(file), text(address)});
}

// ---- GET, PUT, SEEK, LOCK and UNLOCK ------------------------------------------------------

// The optional position of GET and PUT: (has_position, position) words.
zrv_status record_position(zrv_lowering* ctx, const zrv_buffer* args, size_t value_index, uint32_t* has,
                           uint32_t* position) {
    // value_index is the index of the last argument. When it is 2, the second argument is the
    // position and has is 1. Otherwise has and position are both 0: GET #1, 5, r gives (1, 5),
    // while GET #1, r gives (0, 0).
    if (value_index == 2) {
        ZRV_TRY(lower_const(ctx, 1, has));
        return lower_number(ctx, arg_at(args, 1), position);
    }
    ZRV_TRY(lower_const(ctx, 0, has));
    return lower_const(ctx, 0, position);
}

// GET #n, [position,] var: the variable's bytes from the file.
zrv_status lower_get(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    ZRV_TRY(need_args(ctx, node, args, 2, 3, "GET"));
    // The value is always the last argument, whether or not a position was given.
    size_t value_index = arg_count(args) - 1;
    uint32_t file = 0, has = 0, position = 0, address = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    ZRV_TRY(record_position(ctx, args, value_index, &has, &position));
    lower_place place{};
    ZRV_TRY(target_place(ctx, arg_at(args, value_index), "GET", &place, &address));
    // A string variable goes to its own entry, which receives the variable's address.
    if (place.type.is_string)
        return call_void(ctx, "__ziva32_file_get_str", {word(file), word(has), word(position), text(address)});
    uint32_t size = 0;
    // Other targets transfer exactly element_size bytes from the place's type, for example the
    // full size of a record.
    ZRV_TRY(lower_const(ctx, place.type.element_size, &size));
    return call_void(ctx, "__ziva32_file_get", {word(file), word(has), word(position), text(address), word(size)});
}

// PUT #n, [position,] value: a string's bytes, a record's bytes, or a number's four bytes.
zrv_status lower_put(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    // A PUT value is written in one of three ways: a record variable's bytes, a string, or a
    // number copied into a temporary slot.
    ZRV_TRY(need_args(ctx, node, args, 2, 3, "PUT"));
    size_t value_index = arg_count(args) - 1;
    uint32_t file = 0, has = 0, position = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    ZRV_TRY(record_position(ctx, args, value_index, &has, &position));
    zrv_node_id value_node = arg_at(args, value_index);
    lower_place place{};
    const zrv_ast_node* value_ast = lower_node(ctx, value_node);
    bool is_record = false;
    // A member expression leaves var null, so only a plain identifier that names a non-array
    // record variable takes the record path.
    if (value_ast != nullptr && (value_ast->kind == ZRV_AST_IDENTIFIER_EXPR || value_ast->kind == ZRV_AST_MEMBER_EXPR)) {
        const lower_var* var = value_ast->kind == ZRV_AST_IDENTIFIER_EXPR
                                   ? lower_find_var(ctx, value_ast->as.identifier_expr.name)
                                   : nullptr;
        is_record = (var != nullptr && var->type.is_record && !var->type.is_array);
    }
    uint32_t address = 0, size = 0;
    if (is_record) {
        // A record is written from its own storage, element_size bytes long, without being loaded
        // as a value.
        ZRV_TRY(lower_place_of(ctx, value_node, &place));
        ZRV_TRY(lower_place_address(ctx, &place, &address));
        ZRV_TRY(lower_const(ctx, place.type.element_size, &size));
        return call_void(ctx, "__ziva32_file_put", {word(file), word(has), word(position), text(address), word(size)});
    }
    lower_value value{};
    ZRV_TRY(lower_expr(ctx, value_node, &value));
    // Strings are handed over as the string value itself, not through an address.
    if (value.is_string)
        return call_void(ctx, "__ziva32_file_put_str", {word(file), word(has), word(position), text(value.id)});
    // A number goes out from a slot of its own, so that any expression can be written: its bytes
    // at its own width (4, or 8 and 10 for DOUBLE and EXTENDED values).
    uint32_t type = lower_value_type(ctx, value.id), bytes = 4;
    // Integers are written as 4-byte I32. Floating widths are 8 for F64, 10 for F80 and 4 for any
    // other floating type.
    if (!lower_ir_type_is_float(type))
        type = ZRV_IR_TYPE_I32;
    else
        bytes = type == ZRV_IR_TYPE_F64 ? 8 : type == ZRV_IR_TYPE_F80 ? 10 : 4;
    uint32_t slot = 0;
    // The last argument is the byte count rounded up to a multiple of 4 (10 becomes 12, 8 stays
    // 8), and 0 for 4-byte values.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &slot, zrv_sv("put.value"),
                       bytes > 4 ? (bytes + 3) & ~3u : 0));
    // The operand carries the value's own type, so the store writes at that width into the slot.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false, {{value.id, type}, text(slot)}, nullptr));
    // The size passed to the runtime is the unrounded count, so an EXTENDED value writes 10 bytes
    // rather than 12.
    ZRV_TRY(lower_const(ctx, bytes, &size));
    return call_void(ctx, "__ziva32_file_put", {word(file), word(has), word(position), text(slot), word(size)});
}

// Takes exactly one file number. It is used for LOCK and UNLOCK.
zrv_status lower_file_number_call(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, const char* entry,
                                  const char* what) {
    ZRV_TRY(need_args(ctx, node, args, 1, 1, what));
    uint32_t file = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    return call_void(ctx, entry, {word(file)});
}

// SEEK as a statement takes exactly the file number and the new position, both as numbers.
zrv_status lower_seek(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args) {
    ZRV_TRY(need_args(ctx, node, args, 2, 2, "SEEK"));
    uint32_t file = 0, position = 0;
    ZRV_TRY(lower_number(ctx, arg_at(args, 0), &file));
    ZRV_TRY(lower_number(ctx, arg_at(args, 1), &position));
    return call_void(ctx, "__ziva32_seek", {word(file), word(position)});
}

// ---- file-system and console commands -----------------------------------------------------

// A command whose arguments are all strings, or strings then one number ('s' and 'i').
struct command_row {
    const char* name;
    const char* entry;
    const char* params;
};

// WIDTH is listed under its internal entry name, and it is matched against the name of the call
// being lowered.
constexpr command_row kCommands[] = {
    {"KILL", "__ziva32_kill", "s"},
    {"NAME", "__ziva32_name_rename", "ss"},
    {"FILECOPY", "__ziva32_filecopy", "ss"},
    {"MKDIR", "__ziva32_mkdir", "s"},
    {"CHDIR", "__ziva32_chdir", "s"},
    {"RMDIR", "__ziva32_rmdir", "s"},
    {"SETATTR", "__ziva32_setattr_rt", "si"},
    {"__ziva32_console_width", "__ziva32_console_width", "i"},
};

zrv_status lower_command(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, const command_row& row) {
    // The argument count is the length of params, and need_args requires exactly that many
    // arguments.
    size_t count = std::char_traits<char>::length(row.params);
    ZRV_TRY(need_args(ctx, node, args, count, count, row.name));
    uint32_t values[2] = {};
    // Arguments are lowered in order. Each one is converted to a string or a number according to
    // its letter.
    for (size_t i = 0; i < count; ++i)
        ZRV_TRY(row.params[i] == 's' ? lower_string(ctx, arg_at(args, i), &values[i])
                                     : lower_number(ctx, arg_at(args, i), &values[i]));
    // The IR type of each operand follows its letter: 's' becomes a pointer and 'i' becomes I32.
    zrv_ir_operand first{values[0], row.params[0] == 's' ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32};
    if (count == 1)
        return call_void(ctx, row.entry, {first});
    zrv_ir_operand second{values[1], row.params[1] == 's' ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32};
    return call_void(ctx, row.entry, {first, second});
}

// COLOR [fg][, bg] and LOCATE [row][, col]: a missing value is -1 (keep the current one).
zrv_status lower_console_pair(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args, const char* entry,
                              const char* what) {
    // Allows zero to two arguments. Missing trailing values become -1: COLOR 4 passes (4, -1), and
    // LOCATE alone passes (-1, -1).
    ZRV_TRY(need_args(ctx, node, args, 0, 2, what));
    uint32_t values[2] = {};
    for (size_t i = 0; i < 2; ++i)
        ZRV_TRY(i < arg_count(args) ? lower_number(ctx, arg_at(args, i), &values[i]) : lower_const(ctx, -1, &values[i]));
    return call_void(ctx, entry, {word(values[0]), word(values[1])});
}

// ---- functions ----------------------------------------------------------------------------

struct function_row {
    // Compared against the call name after lower_name_without_suffix, so CURDIR and CURDIR$ match
    // the same row.
    const char* name;  // without "$"
    const char* entry;
    int args;          // 0 or 1 (a file number, or a string for 's' functions)
    char arg_kind;     // 'i' or 's'
    char result;       // 'i' or 's'
};

// SEEK is also handled as a statement by lower_file_call_stmt, where it uses a different entry.
constexpr function_row kFunctions[] = {
    {"EOF", "__ziva32_eof", 1, 'i', 'i'},       {"LOF", "__ziva32_lof", 1, 'i', 'i'},
    {"LOC", "__ziva32_loc", 1, 'i', 'i'},       {"SEEK", "__ziva32_seek_func", 1, 'i', 'i'},
    {"FREEFILE", "__ziva32_freefile", 0, 'i', 'i'}, {"CURDIR", "__ziva32_curdir", 0, 'i', 's'},
    {"GETATTR", "__ziva32_getattr", 1, 's', 'i'}, {"CSRLIN", "__ziva32_console_csrlin", 0, 'i', 'i'},
    {"POS", "__ziva32_console_pos", 0, 'i', 'i'},
};

}  // namespace

// Recognises a LEN = n clause that was parsed as a separate assignment. It must be a plain '='
// assignment to LEN that starts on the same line as the OPEN. For example, OPEN "f" FOR RANDOM AS
// #1 LEN = 32 returns the node for 32. Anything else returns ZRV_NODE_NONE.
zrv_node_id lower_open_record_length(const zrv_lowering* ctx, zrv_node_id open, zrv_node_id next) {
    const zrv_ast_node* open_node = lower_node(ctx, open);
    const zrv_ast_node* next_node = lower_node(ctx, next);
    if (open_node == nullptr || next_node == nullptr || open_node->kind != ZRV_AST_OPEN_STMT ||
        next_node->kind != ZRV_AST_ASSIGN_STMT || next_node->span.start_line != open_node->span.start_line ||
        next_node->as.assign_stmt.op != ZRV_TOK_ASSIGN)
        return ZRV_NODE_NONE;
    const zrv_ast_node* target = lower_node(ctx, next_node->as.assign_stmt.target);
    if (target == nullptr || target->kind != ZRV_AST_IDENTIFIER_EXPR ||
        !lower_names_equal(target->as.identifier_expr.name, zrv_sv("LEN")))
        return ZRV_NODE_NONE;
    return next_node->as.assign_stmt.value;
}

// OPEN path FOR mode AS #n [LEN = length]: a RANDOM file's records are length bytes long (0:
// as long as the variable each GET or PUT transfers).
zrv_status lower_open_stmt_with_length(zrv_lowering* ctx, zrv_node_id id, zrv_node_id length_node) {
    // The statement is copied by value. Only a missing path is diagnosed here.
    const zrv_ast_open_stmt stmt = lower_node(ctx, id)->as.open_stmt;
    if (stmt.path == ZRV_NODE_NONE)
        return lower_error(ctx, id, ZRV_SEM_ERR_ARGUMENT_COUNT, "OPEN needs a file name");
    uint32_t path = 0, file = 0, mode = 0, length = 0, ignored = 0;
    ZRV_TRY(lower_string(ctx, stmt.path, &path));
    ZRV_TRY(file_number(ctx, stmt.file_number, stmt.file, &file));
    ZRV_TRY(lower_const(ctx, stmt.mode, &mode));
    // Without a LEN clause, the length is 0.
    ZRV_TRY(length_node != ZRV_NODE_NONE ? lower_number(ctx, length_node, &length) : lower_const(ctx, 0, &length));
    return lower_runtime_call(ctx, "__ziva32_file_open", {text(path), word(file), word(mode), word(length)}, &ignored);
}

// An OPEN that has no LEN clause.
zrv_status lower_open_stmt(zrv_lowering* ctx, zrv_node_id id) { return lower_open_stmt_with_length(ctx, id, ZRV_NODE_NONE); }

// CLOSE #n [, #m ...] closes those files; CLOSE alone closes every open file.
zrv_status lower_close_stmt(zrv_lowering* ctx, zrv_node_id id) {
    // A CLOSE with no file number written closes all open files. Otherwise the first number is
    // closed, then each one listed in more, in order.
    const zrv_ast_close_stmt stmt = *lower_node(ctx, id)->as.close_stmt;
    if (!stmt.written)
        return call_void(ctx, "__ziva32_file_close_all", {});
    uint32_t file = 0;
    ZRV_TRY(file_number(ctx, stmt.file_number, stmt.file, &file));
    ZRV_TRY(call_void(ctx, "__ziva32_file_close", {word(file)}));
    for (size_t i = 0; i < stmt.more.count; ++i) {
        ZRV_TRY(lower_number(ctx, *zrv_buffer_at<zrv_node_id>(&stmt.more, i), &file));
        ZRV_TRY(call_void(ctx, "__ziva32_file_close", {word(file)}));
    }
    return ZRV_STATUS_OK;
}

// PRINT #n, items: as PRINT, into the file.
zrv_status lower_print_file_stmt(zrv_lowering* ctx, zrv_node_id id) {
    // The file number is lowered once and reused for every item.
    const zrv_ast_print_stmt stmt = *lower_node(ctx, id)->as.print_stmt;
    uint32_t file = 0;
    ZRV_TRY(lower_number(ctx, stmt.file, &file));
    uint32_t last_separator = ZRV_AST_PRINT_SEP_NONE;
    for (size_t i = 0; i < stmt.items.count; ++i) {
        lower_value value{};
        ZRV_TRY(lower_expr(ctx, *zrv_buffer_at<zrv_node_id>(&stmt.items, i), &value));
        uint32_t type = lower_value_type(ctx, value.id);
        // Floating values are printed with the digit count that lower_float_digits gives for their
        // type. Strings and integers each have their own entry.
        if (!value.is_string && lower_ir_type_is_float(type)) {
            uint32_t digits = 0;
            ZRV_TRY(lower_const(ctx, lower_float_digits(type), &digits));
            ZRV_TRY(call_void(ctx, "__ziva32_file_print_real", {word(file), {value.id, type}, word(digits)}));
        } else {
            ZRV_TRY(value.is_string ? call_void(ctx, "__ziva32_file_print_str", {word(file), text(value.id)})
                                    : call_void(ctx, "__ziva32_file_print_i32", {word(file), word(value.id)}));
        }
        // Separator i follows item i. A missing entry counts as no separator, and a comma also
        // moves to the next print zone.
        last_separator = i < stmt.separators.count ? *zrv_buffer_at<uint32_t>(&stmt.separators, i)
                                                   : ZRV_AST_PRINT_SEP_NONE;
        if (last_separator == ZRV_AST_PRINT_SEP_COMMA)
            ZRV_TRY(call_void(ctx, "__ziva32_file_print_zone", {word(file)}));
    }
    // A trailing ',' or ';' after the last item suppresses the line end. PRINT #1 with no items
    // leaves last_separator at NONE, so it still ends the line.
    if (last_separator != ZRV_AST_PRINT_SEP_NONE)
        return ZRV_STATUS_OK;
    return call_void(ctx, "__ziva32_file_print_crlf", {word(file)});
}

// handled is set up front and cleared only when no name matches. Names are compared after the
// suffix is removed, and internal entry names are matched as well as keywords.
zrv_status lower_file_call_stmt(zrv_lowering* ctx, zrv_node_id id, zrv_string_view name, const zrv_buffer* args,
                                bool* handled) {
    *handled = true;
    zrv_string_view plain = lower_name_without_suffix(name);
    auto is = [&](const char* word) { return lower_names_equal(plain, zrv_sv(word)); };
    if (is("__ziva32_file_write") || is("__ziva32_write_stmt"))
        return lower_write(ctx, args, is("__ziva32_file_write"));
    if (is("__ziva32_file_input_multi"))
        return lower_file_input(ctx, id, args);
    if (is("__ziva32_line_input_file"))
        return lower_file_line_input(ctx, id, args);
    if (is("GET"))
        return lower_get(ctx, id, args);
    if (is("PUT"))
        return lower_put(ctx, id, args);
    if (is("SEEK"))
        return lower_seek(ctx, id, args);
    // LOCK and UNLOCK differ only in their entry and diagnostic names. Both take just the file
    // number.
    if (is("LOCK") || is("UNLOCK"))
        return lower_file_number_call(ctx, id, args, is("LOCK") ? "__ziva32_file_lock" : "__ziva32_file_unlock",
                                      is("LOCK") ? "LOCK" : "UNLOCK");
    if (is("__ziva32_console_color"))
        return lower_console_pair(ctx, id, args, "__ziva32_console_color", "COLOR");
    if (is("__ziva32_console_locate"))
        return lower_console_pair(ctx, id, args, "__ziva32_console_locate", "LOCATE");
    // The table is searched last, after the statements that need special argument handling.
    for (const command_row& row : kCommands)
        if (is(row.name))
            return lower_command(ctx, id, args, row);
    *handled = false;
    return ZRV_STATUS_OK;
}

// handled starts as false, so a name that is not a file function can be resolved elsewhere.
zrv_status lower_file_function(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                               lower_value* out, bool* handled) {
    *handled = false;
    zrv_string_view plain = lower_name_without_suffix(name);
    // DIR is checked before the table because it takes either zero arguments or one.
    if (lower_names_equal(plain, zrv_sv("DIR"))) {
        // DIR$(pattern) starts a search; DIR$ alone continues it.
        *handled = true;
        out->is_string = 1;
        if (arg_count(args) == 0)
            return lower_runtime_call(ctx, "__ziva32_dir_next", {}, &out->id);
        ZRV_TRY(need_args(ctx, node, args, 1, 1, "DIR$"));
        uint32_t pattern = 0;
        ZRV_TRY(lower_string(ctx, arg_at(args, 0), &pattern));
        return lower_runtime_call(ctx, "__ziva32_dir", {text(pattern)}, &out->id);
    }
    for (const function_row& row : kFunctions) {
        if (!lower_names_equal(plain, zrv_sv(row.name)))
            continue;
        // Without parentheses only the functions without arguments are meant.
        if (args == nullptr && row.args != 0)
            return ZRV_STATUS_OK;
        *handled = true;
        // The result kind is set before the argument count check, so out already describes a
        // string or a number even when that check fails.
        out->is_string = row.result == 's' ? 1 : 0;
        ZRV_TRY(need_args(ctx, node, args, row.args, row.args, row.name));
        if (row.args == 0)
            return lower_runtime_call(ctx, row.entry, {}, &out->id);
        uint32_t value = 0;
        // The single argument is converted to the kind given in the row, a string or a number,
        // before the runtime call.
        ZRV_TRY(row.arg_kind == 's' ? lower_string(ctx, arg_at(args, 0), &value)
                                    : lower_number(ctx, arg_at(args, 0), &value));
        return lower_runtime_call(ctx, row.entry, {{value, row.arg_kind == 's' ? ZRV_IR_TYPE_PTR : ZRV_IR_TYPE_I32}},
                                  &out->id);
    }
    return ZRV_STATUS_OK;
}
