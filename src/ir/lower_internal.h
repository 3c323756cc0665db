// What the lowering files share: the per-module and per-procedure state, the variable map and
// the helpers every construct uses (emission, blocks, diagnostics, types).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/ast_walk.h"
#include "ir/lower.h"
#include "ir/ir_opcodes.h"
#include "ir/runtime_table.h"

// ---- variables ------------------------------------------------------------------

enum lower_var_kind : uint32_t {
    LOWER_VAR_SLOT = 1,    // a frame slot (alloca) holding the value
    LOWER_VAR_GLOBAL = 2,  // a global symbol holding the value
    LOWER_VAR_BYREF = 3,   // a frame slot holding the address of the caller's variable
    LOWER_VAR_CONST = 4,   // a constant declared in the body: its value expression
};

// What a variable holds. Scalars are one 32-bit word; arrays hold a pointer to their first
// element; TYPE variables hold their whole record.
struct lower_var_type {
    uint32_t type_id;       // analyser type of the value (of one element for arrays)
    uint8_t is_string;
    uint8_t is_array;
    uint8_t is_record;      // TYPE or UNION
    uint32_t element_size;  // bytes of one element (arrays), of the record (records), of the value
};

struct lower_var {
    zrv_string_view name;  // the declaration's spelling
    uint32_t kind;         // lower_var_kind
    uint32_t slot;         // alloca result (slots and BYREF parameters)
    zrv_string_view symbol;  // global's symbol
    lower_var_type type;
    zrv_node_id value;  // constants: the value expression
};

// A procedure of the program as callers see it.
struct lower_proc {
    zrv_node_id node;
    zrv_string_view name;     // the declaration's spelling
    zrv_string_view ir_name;  // the symbol calls use (the entry procedure: the options' entry name)
    uint8_t returns_string;
    uint8_t has_result;
    uint32_t result_type;  // IR type of the result: 5, 10, or 7/8/9 for SINGLE/DOUBLE/EXTENDED
    uint32_t function_slot;  // index + 1 of its IR function once declared; 0: none (a DECLARE of a
                             // procedure the program defines adds no function of its own)
};

enum lower_loop_kind : uint32_t {
    LOWER_LOOP_FOR = 1,
    LOWER_LOOP_DO = 2,
    LOWER_LOOP_WHILE = 3,
    LOWER_LOOP_TRY = 4,
};

// One entry of the context stack of loops and TRY statements, innermost last.
struct lower_loop {
    uint32_t kind;
    uint32_t exit_block;
    uint32_t continue_block;
    uint32_t try_record;    // TRY: the registration record's slot
    zrv_node_id try_node;   // TRY: its statement
};

// A TRY statement of the procedure: its registration record and the TRY whose body holds it.
struct lower_try_scope {
    zrv_node_id node;
    zrv_node_id parent;  // ZRV_NODE_NONE at the procedure's top
    uint32_t record;
};

// A label and the innermost TRY whose body holds it (ZRV_NODE_NONE: none).
struct lower_try_label {
    zrv_string_view name;
    zrv_node_id try_node;
};

// A value and whether it is a string (a char pointer, type 10) or a number (type 5).
struct lower_value {
    uint32_t id;
    uint8_t is_string;
};

// An address that a store or load works on.
struct lower_place {
    uint32_t address;  // value of type 10; 0 when the place is a global named by symbol
    zrv_string_view symbol;
    lower_var_type type;
};

struct lower_data_label {
    zrv_string_view name;
    zrv_node_id procedure;
    uint32_t first_item;  // index of the first DATA item after the label
};

// ON ERROR GOTO and RESUME in the procedure being lowered (all 0 when it has no handler).
struct lower_on_error_state {
    uint32_t record;            // the handler's registration record
    uint32_t handler_slot;      // which handler label is installed (1-based; 0: none)
    uint32_t statement_slot;    // the statement running now (1-based)
    uint32_t failed_slot;       // the statement that failed, which RESUME goes back to
    uint32_t line_slot;         // its source line, for ERL
    uint32_t in_handler_slot;   // 1 while an error is being handled
    uint32_t catch_block;       // where an error arrives: picks the installed handler's label
    uint32_t resume_block;      // RESUME: back to the statement that failed
    uint32_t resume_next_block; // RESUME NEXT: to the statement after it
    std::vector<zrv_string_view> labels;       // handler labels, in order of first use
    std::vector<uint32_t> statement_blocks;    // per statement: its first block
    std::vector<uint32_t> next_blocks;         // per statement: the block after it
    std::vector<uint32_t> statement_lines;
};

// Positions of the entries of a list that only grows, by the case-blind hash of their names:
// a lookup costs the same however long the list is. Entries are indexed as lookups find them
// missing.
struct lower_name_index {
    // Open addressing with linear probing, a power of two long and at most half full: an entry is
    // the name's hash and its position + 1 (0: an empty slot). No allocation per name.
    struct entry {
        uint32_t hash;
        uint32_t position_plus_one;
    };
    std::vector<entry> slots;
    size_t indexed = 0;
};

// Records the position under the hash, growing the table first when it would be more than half
// full.
void lower_index_insert(lower_name_index* index, uint32_t hash, uint32_t position);

struct zrv_lowering_state {
    std::vector<uint8_t> value_types;  // IR type of every value id lowering made
    std::unordered_map<std::string, zrv_string_view> real_constants;  // bytes -> read-only global
    uint8_t uses_floats;  // the module computes with SINGLE, DOUBLE or EXTENDED values
    uint32_t constant_depth;  // constants being computed through other constants
    std::vector<lower_var> module_vars;
    std::vector<lower_proc> procs;
    lower_name_index module_var_index;
    lower_name_index proc_index;        // by name
    lower_name_index proc_plain_index;  // by name without its type suffix
    std::vector<lower_data_label> data_labels;
    std::vector<zrv_node_id> data_statements;  // in source order
    zrv_string_view entry_name;
    uint32_t serial;  // of generated block names
    // The procedure being lowered.
    zrv_node_id procedure;
    const lower_proc* proc;
    uint8_t is_entry;
    std::vector<lower_var> locals;
    lower_name_index local_index;  // lookups find the latest local of a name
    lower_name_index label_index;  // over the builder's label targets of the procedure
    lower_name_index global_index;  // over the module's globals
    std::vector<lower_loop> loops;
    std::vector<lower_try_scope> tries;
    std::vector<lower_try_label> try_labels;
    lower_name_index try_label_index;
    lower_on_error_state on_error;
    std::vector<zrv_string_view> for_owned;  // counters whose slot their first FOR creates
    uint32_t result_slot;   // 0: the result is returned directly
    uint32_t address_slot;  // hidden slot for element addresses chosen on two paths
    uint32_t scratch_slot;  // where out-of-range element accesses go
    uint32_t scratch_size;
    std::vector<uint32_t> string_temps;       // fresh strings that nothing owns yet
    std::vector<uint32_t> byref_string_slots;  // argument temporaries a callee may replace
    std::vector<zrv_string_view> initial_strings;  // string globals that start as a literal
    // The statements written after a single-line IF on its line, and the IF whose last branch
    // they belong to (set while that IF is being lowered).
    zrv_node_id if_tail_owner = ZRV_NODE_NONE;
    const std::vector<zrv_node_id>* if_tail = nullptr;
};

// ---- diagnostics and emission -----------------------------------------------------

// Records a semantic error at the node and returns SEMANTIC_ERROR (or the failure to record it).
zrv_status lower_error(zrv_lowering* ctx, zrv_node_id node, uint32_t code, const char* format, ...)
    ZRV_PRINTF_FORMAT(4, 5);
zrv_status lower_error_at(zrv_lowering* ctx, const zrv_source_span* span, uint32_t code, const char* format, ...)
    ZRV_PRINTF_FORMAT(4, 5);

// Called for nearly every node lowering reads: inline, so that reading a node costs no call.
inline const zrv_ast_node* lower_node(const zrv_lowering* ctx, zrv_node_id id) {
    if (ctx == nullptr || ctx->ast == nullptr || id == ZRV_NODE_NONE)
        return nullptr;
    return zrv_ast_node_at(ctx->ast, id);
}

// Emits one instruction; result (may be null) receives its value id.
zrv_status lower_emit(zrv_lowering* ctx, uint32_t opcode, uint32_t type, bool has_result,
                      std::initializer_list<zrv_ir_operand> operands, uint32_t* result,
                      zrv_string_view symbol = {}, int64_t immediate = 0);
zrv_status lower_const(zrv_lowering* ctx, int64_t value, uint32_t* result);
zrv_status lower_string_const(zrv_lowering* ctx, zrv_string_view bytes, uint32_t* result);
// A call of a runtime entry that the runtime table defines (with operands as its parameters).
zrv_status lower_runtime_call(zrv_lowering* ctx, const char* entry, std::initializer_list<zrv_ir_operand> operands,
                              uint32_t* result);
// A built-in opcode whose runtime entry must exist; the node is reported otherwise.
zrv_status lower_builtin_op(zrv_lowering* ctx, zrv_node_id node, uint32_t opcode, uint32_t type,
                            std::initializer_list<zrv_ir_operand> operands, uint32_t* result, int64_t immediate = 0);
zrv_status lower_not_available(zrv_lowering* ctx, zrv_node_id node, zrv_string_view what);

// ---- blocks ---------------------------------------------------------------------

// "prefix.N" with the run's next serial, kept in the module's text storage.
zrv_status make_block_name(zrv_lowering* ctx, const char* prefix, zrv_string_view* out);
zrv_status lower_new_block(zrv_lowering* ctx, const char* prefix, uint32_t* out_id);
zrv_status lower_activate(zrv_lowering* ctx, uint32_t block_id);
zrv_status lower_br(zrv_lowering* ctx, uint32_t target);
zrv_status lower_cond_br(zrv_lowering* ctx, uint32_t condition, uint32_t if_true, uint32_t if_false);
// Whether the active block still falls through (no terminator yet).
bool lower_block_open(zrv_lowering* ctx);
// After a jump: later statements go into a fresh block that nothing reaches.
zrv_status lower_continue_after_jump(zrv_lowering* ctx);

// ---- names, types and variables -----------------------------------------------------

// Source names are the same without regard to ASCII case.
inline bool lower_names_equal(zrv_string_view a, zrv_string_view b) { return zrv_string_view_iequals(a, b); }

// Position of the first of the count entries whose name (name_at(i)) is the same as key, or of
// the last when want_last; SIZE_MAX when there is none. Names are case-blind hashed (hash is the
// key's zrv_string_view_ihash), so `same` may compare with or without regard to case.
template <typename NameAt, typename Same>
size_t lower_index_find_hashed(lower_name_index* index, size_t count, zrv_string_view key, uint32_t hash,
                               NameAt name_at, Same same, bool want_last) {
    if (index->indexed > count)
        *index = lower_name_index{};  // the list was started afresh
    for (; index->indexed < count; ++index->indexed)
        lower_index_insert(index, zrv_string_view_ihash(name_at(index->indexed)), static_cast<uint32_t>(index->indexed));
    size_t found = SIZE_MAX;
    if (index->slots.empty())
        return found;
    size_t mask = index->slots.size() - 1;
    // Every entry of this hash lies in the run of filled slots that starts at its home slot.
    for (size_t at = hash & mask; index->slots[at].position_plus_one != 0; at = (at + 1) & mask) {
        const lower_name_index::entry& slot = index->slots[at];
        if (slot.hash != hash)
            continue;
        size_t position = slot.position_plus_one - 1;
        bool better = found == SIZE_MAX || (want_last ? position > found : position < found);
        if (better && same(name_at(position), key))
            found = position;
    }
    return found;
}

template <typename NameAt, typename Same>
size_t lower_index_find(lower_name_index* index, size_t count, zrv_string_view key, NameAt name_at, Same same,
                        bool want_last) {
    return lower_index_find_hashed(index, count, key, zrv_string_view_ihash(key), name_at, same, want_last);
}

// The first entry of the list whose key equals key (case-blind), as a walk from the front would
// find it; or the last, as a walk from the back would.
template <typename T, typename KeyOf>
const T* lower_index_find_first(lower_name_index* index, const std::vector<T>& list, zrv_string_view key, KeyOf key_of) {
    size_t at = lower_index_find(index, list.size(), key, [&](size_t i) { return key_of(list[i]); }, lower_names_equal,
                                 false);
    return at == SIZE_MAX ? nullptr : &list[at];
}

template <typename T, typename KeyOf>
const T* lower_index_find_last(lower_name_index* index, const std::vector<T>& list, zrv_string_view key, KeyOf key_of) {
    size_t at = lower_index_find(index, list.size(), key, [&](size_t i) { return key_of(list[i]); }, lower_names_equal,
                                 true);
    return at == SIZE_MAX ? nullptr : &list[at];
}

zrv_string_view lower_name_without_suffix(zrv_string_view name);
bool lower_type_is_string(const zrv_lowering* ctx, uint32_t type_id);
bool lower_type_is_float(const zrv_lowering* ctx, uint32_t type_id);
// The type a written type_ref (possibly absent) gives a variable named so (suffix, default LONG).
zrv_status lower_resolve_var_type(zrv_lowering* ctx, zrv_node_id type_node, zrv_string_view name, uint8_t is_array,
                                  const zrv_source_span* span, lower_var_type* out);

const lower_var* lower_find_var(const zrv_lowering* ctx, zrv_string_view name);
// Whether the module has a global of exactly this symbol.
bool lower_global_exists(zrv_lowering* ctx, zrv_string_view symbol);
const lower_proc* lower_find_proc(const zrv_lowering* ctx, zrv_string_view name);
// A global constant or enumeration member of that name, or null.
const zrv_symbol* lower_find_constant(const zrv_lowering* ctx, zrv_string_view name);

// Creates a zeroed slot for a local of the current procedure.
zrv_status lower_add_local(zrv_lowering* ctx, zrv_string_view name, const lower_var_type* type, uint32_t* out_slot);
zrv_status lower_zero_slot(zrv_lowering* ctx, uint32_t slot, uint32_t size);

// ---- numbers: integers and SINGLE, DOUBLE, EXTENDED values (lower_numbers.cpp) -----------

// The integer opcode of a binary operator token (the comparison opcodes for comparisons); 0: none.
uint32_t lower_operator_opcode(uint32_t token);
// IR type of a value lowering made (5 when it recorded none).
uint32_t lower_value_type(const zrv_lowering* ctx, uint32_t value);
void lower_note_value_type(zrv_lowering* ctx, uint32_t value, uint32_t type);
bool lower_ir_type_is_float(uint32_t type);
// The wider of two number types: a floating type over an integer, the wider floating type.
uint32_t lower_wider_type(uint32_t a, uint32_t b);
// IR type a variable of this type holds: 10 for strings and arrays, 7/8/9 for floating types, else 5.
uint32_t lower_var_ir_type(const zrv_lowering* ctx, const lower_var_type* type);
// Bytes a scalar of the type takes in a slot or global (floating values their width, rounded to words).
uint32_t lower_var_storage_size(const lower_var_type* type);
// The value converted to the IR type: integers to floating values exactly, floating values to
// integers rounded half to even (error 6 when out of range), between floating widths rounded.
zrv_status lower_convert(zrv_lowering* ctx, uint32_t value, uint32_t to_type, uint32_t* out);
// The expression as a number of the IR type (refuses strings).
zrv_status lower_number_as(zrv_lowering* ctx, zrv_node_id node, uint32_t type, uint32_t* out);
// The expression as a number of its own type (5, 7, 8 or 9); refuses strings.
zrv_status lower_numeric(zrv_lowering* ctx, zrv_node_id node, uint32_t* out, uint32_t* type);
// A real literal (or an integer literal beyond 32 bits) as a constant of its type.
zrv_status lower_real_literal(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_literal_token& token,
                              lower_value* out);
// A floating constant of the IR type, read from a read-only global holding exactly these bytes.
zrv_status lower_real_bytes(zrv_lowering* ctx, uint32_t type, const uint8_t* bytes, uint32_t size, uint32_t* out);
// Arithmetic and comparison of two numbers by the promotion rules; opcode is the integer opcode.
zrv_status lower_numeric_binary(zrv_lowering* ctx, zrv_node_id node, uint32_t token, uint32_t left, uint32_t right,
                                uint32_t* out);
zrv_status lower_negate(zrv_lowering* ctx, uint32_t value, uint32_t* out);
// A comparison (an ICMP opcode) of two numbers in the wider of their types, as 1 or 0.
zrv_status lower_numeric_compare(zrv_lowering* ctx, uint32_t opcode, uint32_t left, uint32_t right, uint32_t* out);
// A condition (IF, WHILE, DO, IIF): a number, where a floating value counts as true when it is
// not zero.
zrv_status lower_condition(zrv_lowering* ctx, zrv_node_id node, uint32_t* out);
// Significant digits PRINT and STR$ show for the floating IR type.
uint32_t lower_float_digits(uint32_t type);
// STR$ of a number of any type.
zrv_status lower_number_text(zrv_lowering* ctx, zrv_node_id node, uint32_t value, uint32_t* out);

// ---- places and values --------------------------------------------------------------

// The address of an assignable expression (variable, element, member). Reports what is not one.
zrv_status lower_place_of(zrv_lowering* ctx, zrv_node_id node, lower_place* out);
zrv_status lower_place_of_var(zrv_lowering* ctx, const lower_var* var, lower_place* out);
zrv_status lower_load_place(zrv_lowering* ctx, const lower_place* place, uint32_t* out);
zrv_status lower_store_place(zrv_lowering* ctx, const lower_place* place, uint32_t value);
// The address as a value (a global's address through global_addr).
zrv_status lower_place_address(zrv_lowering* ctx, const lower_place* place, uint32_t* out);
// Element address of an array variable after the bounds check.
zrv_status lower_element_address(zrv_lowering* ctx, zrv_node_id node, const lower_var* array, zrv_node_id index,
                                 lower_place* out);
// Calls the runtime to give an array variable the bounds lo..hi.
// Bounds from expressions: low may be absent (the array then starts at 0).
zrv_status lower_bounds_and_redim(zrv_lowering* ctx, const lower_var* var, zrv_node_id low, zrv_node_id high,
                                  bool preserve);
zrv_status lower_redim_var(zrv_lowering* ctx, const lower_var* var, uint32_t lower, uint32_t upper, bool preserve);

// ---- string memory ----------------------------------------------------------------

// After an instruction: fresh string operands are freed, a fresh string result is noted.
zrv_status lower_after_emit(zrv_lowering* ctx, uint32_t opcode, std::initializer_list<zrv_ir_operand> operands,
                            uint32_t result, zrv_string_view symbol);
zrv_status lower_release_operands(zrv_lowering* ctx, const zrv_ir_operand* operands, size_t count);
void lower_note_fresh_string(zrv_lowering* ctx, uint32_t value);
// Takes a fresh string out of the temporaries; false when the value is none.
bool lower_adopt_string(zrv_lowering* ctx, uint32_t value);
// The value as a string the receiver owns: the temporary itself, or a copy.
zrv_status lower_owned_string(zrv_lowering* ctx, uint32_t value, uint32_t* out);
// Assignment to a string place: the place owns the value, its old value is freed.
zrv_status lower_store_string(zrv_lowering* ctx, const lower_place* place, uint32_t value);
// Temporaries noted since mark are dropped, and freed when free_them is set.
zrv_status lower_release_temps_from(zrv_lowering* ctx, size_t mark, bool free_them);
// Before the procedure returns: its string locals, by-value string parameters and local arrays
// (with the strings of their elements) are freed.
zrv_status lower_release_string_locals(zrv_lowering* ctx);
// The strings of a string array's elements from index keep on are freed (before ERASE or REDIM).
zrv_status lower_release_string_elements(zrv_lowering* ctx, const lower_var* array, uint32_t keep);
// A call of a runtime entry by its own name; *handled is false for other names.
zrv_status lower_runtime_entry_call(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                                    lower_value* out, bool* handled);
// At the program's start, string globals that start as a literal take a copy of it, so that no
// variable ever holds (and later frees) a literal.
zrv_status lower_own_initial_strings(zrv_lowering* ctx);
// PARSE and POKE$ statements; *handled is false for other names.
zrv_status lower_string_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                             bool* handled);

// ---- expressions, calls and statements --------------------------------------------------

zrv_status lower_expr(zrv_lowering* ctx, zrv_node_id node, lower_value* out);
// The expression as a number (refuses strings) or as a string (numbers through STR$).
zrv_status lower_number(zrv_lowering* ctx, zrv_node_id node, uint32_t* out);
zrv_status lower_string(zrv_lowering* ctx, zrv_node_id node, uint32_t* out);
// Built-in function call; *handled is false when the name is no built-in function.
zrv_status lower_builtin_call(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                              lower_value* out, bool* handled);
// Built-in functions of floating values and conversions (lower_float_builtins.cpp); *handled is
// false for other names and for the integer forms the general table lowers.
zrv_status lower_float_builtin(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                               lower_value* out, bool* handled);
// A call of a program procedure (statement or expression form).
zrv_status lower_user_call(zrv_lowering* ctx, zrv_node_id node, const lower_proc* proc, const zrv_buffer* args,
                           lower_value* out);
zrv_status lower_call_stmt(zrv_lowering* ctx, zrv_node_id node);
// The IR function's parameter types: floating types for SINGLE, DOUBLE and EXTENDED values
// passed by value (they take 4, 8 and 12 bytes of arguments), 5 for every other word.
zrv_status lower_set_param_types(zrv_lowering* ctx, const zrv_ast_proc_decl& decl, zrv_ir_function* function);
// DIALOG, CONTROL and GRAPHIC statements (lower_gui.cpp).
zrv_status lower_gui_stmt(zrv_lowering* ctx, zrv_node_id node);
// Whether the statement is CONTROL ADD whose first argument is a bare name: a kind word (BUTTON,
// TEXTBOX, ...) or a declared variable holding a window class, never an implicit variable.
bool lower_gui_names_control_kind(const zrv_lowering* ctx, zrv_node_id node);
// The procedure a qualified callee (Namespace.Name) names, or null.
const lower_proc* lower_qualified_proc(const zrv_lowering* ctx, zrv_node_id callee);

zrv_status lower_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_statements(zrv_lowering* ctx, const zrv_buffer* statements);
zrv_status lower_print_stmt(zrv_lowering* ctx, zrv_node_id node);
// Files and the console (lower_files.cpp).
zrv_status lower_open_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_close_stmt(zrv_lowering* ctx, zrv_node_id node);
// The record-length expression when next is the LEN = n written on the line of the OPEN
// statement open, else none.
zrv_node_id lower_open_record_length(const zrv_lowering* ctx, zrv_node_id open, zrv_node_id next);
zrv_status lower_open_stmt_with_length(zrv_lowering* ctx, zrv_node_id node, zrv_node_id length);
zrv_status lower_print_file_stmt(zrv_lowering* ctx, zrv_node_id node);
// A file or console statement given as a call; *handled is false when the name is none.
zrv_status lower_file_call_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                                bool* handled);
// A file or console function (EOF, DIR$, POS, ...); *handled is false when the name is none.
zrv_status lower_file_function(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                               lower_value* out, bool* handled);
zrv_status lower_for_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_while_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_do_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_select_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_jump_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_on_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_try_stmt(zrv_lowering* ctx, zrv_node_id node);
// TRY registrations: one record per TRY statement, made at the procedure's entry, and which TRY
// holds each label.
zrv_status lower_prepare_tries(zrv_lowering* ctx, const zrv_buffer* body);
// ON ERROR GOTO label and RESUME: the handler's record and slots when the procedure uses them,
// the statement marks RESUME returns to, and the dispatch blocks made once the body is lowered.
zrv_status lower_prepare_on_error(zrv_lowering* ctx, const zrv_buffer* body);
zrv_status lower_statement_begin(zrv_lowering* ctx, zrv_node_id node, uint32_t* mark);
zrv_status lower_statement_end(zrv_lowering* ctx, uint32_t mark);
zrv_status lower_finish_on_error(zrv_lowering* ctx);
// Before a procedure returns: the ON ERROR handler's registration is removed.
zrv_status lower_leave_on_error(zrv_lowering* ctx);
zrv_status lower_on_error_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args);
zrv_status lower_resume_stmt(zrv_lowering* ctx, zrv_node_id node, const zrv_buffer* args);
// Unregisters the TRYs on the context stack above the first `keep` entries, innermost first.
zrv_status lower_leave_tries(zrv_lowering* ctx, size_t keep);
// Before a jump to the label: unregisters the TRYs the jump leaves; a jump into a TRY body from
// outside it is reported (its registration would be missing).
zrv_status lower_leave_tries_for_label(zrv_lowering* ctx, zrv_node_id node, zrv_string_view label, bool returns);
zrv_status lower_data_read_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_restore_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_data_prologue(zrv_lowering* ctx);
zrv_status lower_label_stmt(zrv_lowering* ctx, zrv_node_id node);
// The block of a label of the current procedure (created by the label pre-pass).
zrv_status lower_label_block(zrv_lowering* ctx, zrv_node_id node, zrv_string_view label, uint32_t* out);
// Leaves the procedure with the value, or with the result recorded so far when value is 0.
zrv_status lower_return(zrv_lowering* ctx, uint32_t value);

// Procedures: the whole procedure, the label pre-pass and the variable map.
// The procedure's IR function with its signature (before any body is lowered), then its body.
zrv_status lower_declare_procedure(zrv_lowering* ctx, lower_proc* proc);
zrv_status lower_procedure(zrv_lowering* ctx, const lower_proc* proc);
zrv_status collect_labels_in_stmt(zrv_lowering* ctx, zrv_node_id stmt);
zrv_status lower_prepare_variables(zrv_lowering* ctx, const zrv_ast_node* proc, uint32_t first_param);
// The hidden slots of checked element accesses; the scratch area holds the largest element.
zrv_status lower_make_array_slots(zrv_lowering* ctx, uint32_t element_size);
zrv_status lower_array_bound(zrv_lowering* ctx, zrv_node_id node, const lower_var* array, bool upper, uint32_t* out);
zrv_status lower_erase_var(zrv_lowering* ctx, const lower_var* var);
// The entry procedure's start: module arrays get their bounds, DATA items go to the store.
zrv_status lower_entry_prologue(zrv_lowering* ctx);

// ---- threads, sockets, array statements and the other runtime statements ---------------------

// Stores a statement's result in the target after TO (the last argument; none when to_args is 0).
zrv_status lower_store_to_targets(zrv_lowering* ctx, zrv_node_id node, const zrv_ast_call_stmt& call,
                                  const lower_value& result);
// Stores a result in a number or string place; a string result the place then owns.
zrv_status lower_store_result(zrv_lowering* ctx, zrv_node_id node, const lower_place* place, const lower_value& result);
zrv_status lower_thread_stmt(zrv_lowering* ctx, zrv_node_id node);
zrv_status lower_net_stmt(zrv_lowering* ctx, zrv_node_id node);
// ARRAY SORT / SCAN / INSERT / DELETE, SHELL, ENVIRON; *handled is false for other names.
zrv_status lower_runtime_stmt(zrv_lowering* ctx, zrv_node_id node, zrv_string_view name, const zrv_buffer* args,
                              bool* handled);

// In a DLL without an entry procedure, one that holds only the entry's start (see lower_dll.cpp).
zrv_status lower_dll_entry(zrv_lowering* ctx);
// Starts a procedure's lowering state afresh: no locals, loops, temporaries or error handler yet.
void lower_begin_procedure_state(zrv_lowering_state* state, const lower_proc* proc, bool is_entry);
