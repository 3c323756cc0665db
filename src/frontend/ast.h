// Syntax tree of one module: one growable array of fixed-size nodes addressed by id.
//
// Nodes refer to each other by id, never by pointer, because the array moves while it grows:
// a node pointer is valid only until the next node is created. Every list inside a payload is a
// zrv_buffer owned by the node. Names are views into the source text or into strings interned
// by the module.
#pragma once
#include <cstdint>
#include <cstring>

#include "support/memory.h"
#include "support/source_manager.h"
#include "support/strings.h"
#include "frontend/token.h"

using zrv_node_id = uint32_t;
inline constexpr zrv_node_id ZRV_NODE_NONE = 0xFFFFFFFFu;
inline constexpr uint32_t ZRV_AST_TYPE_ID_NONE = 0xFFFFFFFFu;

enum zrv_ast_kind : uint32_t {
    ZRV_AST_MODULE = 0,
    ZRV_AST_TYPE_REF = 1,
    ZRV_AST_VAR_DECL = 2,
    ZRV_AST_CONST_DECL = 3,
    ZRV_AST_PROC_DECL = 4,
    ZRV_AST_AGGREGATE_DECL = 5,
    ZRV_AST_ENUM_DECL = 6,
    ZRV_AST_NAMESPACE_DECL = 7,
    ZRV_AST_DIRECTIVE_DECL = 8,
    // 9 to 11 are not used.
    ZRV_AST_BLOCK_STMT = 12,
    ZRV_AST_LABEL_STMT = 13,
    ZRV_AST_ASSIGN_STMT = 14,
    ZRV_AST_CALL_STMT = 15,
    ZRV_AST_IF_STMT = 16,
    ZRV_AST_SELECT_STMT = 17,
    ZRV_AST_FOR_STMT = 18,
    ZRV_AST_DO_STMT = 19,
    ZRV_AST_WHILE_STMT = 20,
    ZRV_AST_JUMP_STMT = 21,
    ZRV_AST_TRY_STMT = 22,
    ZRV_AST_REDIM_STMT = 23,
    ZRV_AST_ASM_STMT = 24,
    // Built-in statements; they dump as "unknown".
    ZRV_AST_PRINT_STMT = 25,
    ZRV_AST_SLEEP_STMT = 26,
    ZRV_AST_MSGBOX_STMT = 27,
    ZRV_AST_OPEN_STMT = 28,
    ZRV_AST_CLOSE_STMT = 29,
    ZRV_AST_INPUT_STMT = 30,  // console INPUT
    ZRV_AST_ON_STMT = 31,     // ON ... GOTO / GOSUB
    ZRV_AST_THREAD_STMT = 32,
    ZRV_AST_DIALOG_STMT = 33,
    ZRV_AST_CONTROL_STMT = 34,
    ZRV_AST_GRAPHIC_STMT = 35,
    ZRV_AST_NET_STMT = 36,  // TCP and UDP
    ZRV_AST_DATA_STMT = 37,
    ZRV_AST_READ_STMT = 38,
    ZRV_AST_RESTORE_STMT = 39,
    ZRV_AST_IDENTIFIER_EXPR = 40,
    ZRV_AST_LITERAL_EXPR = 41,
    ZRV_AST_UNARY_EXPR = 42,
    ZRV_AST_BINARY_EXPR = 43,
    ZRV_AST_CALL_EXPR = 44,
    // The parser never creates the next four; their payloads are reserved.
    ZRV_AST_INDEX_EXPR = 45,
    ZRV_AST_MEMBER_EXPR = 46,
    ZRV_AST_CAST_EXPR = 47,
    ZRV_AST_TYPE_INIT_EXPR = 48,
    ZRV_AST_LAMBDA_EXPR = 49,
};

// ---- sub-enumerations stored in payloads ----------------------------------------

// type_ref: what the written type is.
enum zrv_ast_type_kind : uint32_t {
    ZRV_AST_TYPE_BUILTIN = 0,
    ZRV_AST_TYPE_NAMED = 1,  // user type looked up by name
    ZRV_AST_TYPE_POINTER = 2,
    ZRV_AST_TYPE_ARRAY = 3,
    ZRV_AST_TYPE_RESERVED = 4,  // never produced; owns a list of ids
    ZRV_AST_TYPE_FIXED_STRING = 5,
};

// Built-in type ids of type_ref nodes (18 and 24 have no name).
enum zrv_ast_builtin : uint32_t {
    ZRV_AST_BUILTIN_VOID = 0,
    ZRV_AST_BUILTIN_ANY = 1,
    ZRV_AST_BUILTIN_INTEGER = 2,
    ZRV_AST_BUILTIN_LONG = 3,
    ZRV_AST_BUILTIN_QUAD = 4,
    ZRV_AST_BUILTIN_BIT = 5,
    ZRV_AST_BUILTIN_SBIT = 6,
    ZRV_AST_BUILTIN_BYTE = 7,
    ZRV_AST_BUILTIN_WORD = 8,
    ZRV_AST_BUILTIN_DWORD = 9,
    ZRV_AST_BUILTIN_SINGLE = 10,
    ZRV_AST_BUILTIN_DOUBLE = 11,
    ZRV_AST_BUILTIN_EXTENDED = 12,
    ZRV_AST_BUILTIN_CURRENCY = 13,
    ZRV_AST_BUILTIN_CURRENCYX = 14,
    ZRV_AST_BUILTIN_STRING = 15,
    ZRV_AST_BUILTIN_WSTRING = 16,
    ZRV_AST_BUILTIN_ASCIIZ = 17,
    ZRV_AST_BUILTIN_VARIANT = 19,
    ZRV_AST_BUILTIN_GUID = 20,
    ZRV_AST_BUILTIN_IUNKNOWN = 21,
    ZRV_AST_BUILTIN_IDISPATCH = 22,
    ZRV_AST_BUILTIN_IAUTOMATION = 23,
    ZRV_AST_BUILTIN_BOOL = 25,  // BOOL and BOOLEAN
};

// var_decl storage class; 0 for any other opening keyword.
enum zrv_ast_storage : uint32_t {
    ZRV_AST_STORAGE_NONE = 0,
    ZRV_AST_STORAGE_DIM = 1,
    ZRV_AST_STORAGE_LOCAL = 2,
    ZRV_AST_STORAGE_STATIC = 3,
    ZRV_AST_STORAGE_GLOBAL = 4,
    ZRV_AST_STORAGE_SHARED = 5,
    ZRV_AST_STORAGE_COMMON = 6,
};

enum zrv_ast_proc_kind : uint32_t {
    ZRV_AST_PROC_FUNCTION = 0,
    ZRV_AST_PROC_SUB = 1,
    ZRV_AST_PROC_CALLBACK_FUNCTION = 2,
    ZRV_AST_PROC_CALLBACK_SUB = 3,
    ZRV_AST_PROC_PROPERTY_GET = 4,  // also PROPERTY without GET/SET
    ZRV_AST_PROC_PROPERTY_SET = 5,
    ZRV_AST_PROC_ZRMAIN = 6,   // the entry procedure named ZRMAIN
    ZRV_AST_PROC_WINMAIN = 7,  // the entry procedure named WINMAIN
};

enum zrv_ast_callconv : uint32_t {
    ZRV_AST_CALLCONV_STDCALL = 1,
    ZRV_AST_CALLCONV_CDECL = 2,
};

// Parameter passing mode.
enum zrv_ast_passing : uint32_t {
    ZRV_AST_PASS_DEFAULT = 0,  // not stated
    ZRV_AST_PASS_BYVAL = 1,
    ZRV_AST_PASS_BYREF = 2,
};

enum zrv_ast_jump_kind : uint32_t {
    ZRV_AST_JUMP_RETURN = 0,
    ZRV_AST_JUMP_GOTO = 1,
    ZRV_AST_JUMP_GOSUB = 2,
    ZRV_AST_JUMP_EXIT = 3,  // also EXIT LOOP
    ZRV_AST_JUMP_EXIT_FOR = 4,
    ZRV_AST_JUMP_EXIT_DO = 5,
    ZRV_AST_JUMP_EXIT_WHILE = 6,
    ZRV_AST_JUMP_EXIT_PROC = 7,  // EXIT FUNCTION, EXIT SUB, EXIT PROPERTY: leave the procedure
    ZRV_AST_JUMP_ITERATE = 8,    // also ITERATE LOOP
    ZRV_AST_JUMP_ITERATE_FOR = 9,
    ZRV_AST_JUMP_ITERATE_DO = 10,
    ZRV_AST_JUMP_ITERATE_WHILE = 11,
    ZRV_AST_JUMP_THROW = 12,
};

// The mode word of OPEN ... FOR <mode>.
enum zrv_ast_open_mode : uint32_t {
    ZRV_AST_OPEN_MODE_NONE = 0,
    ZRV_AST_OPEN_MODE_INPUT = 1,
    ZRV_AST_OPEN_MODE_OUTPUT = 2,
    ZRV_AST_OPEN_MODE_APPEND = 3,
    ZRV_AST_OPEN_MODE_BINARY = 4,
    ZRV_AST_OPEN_MODE_RANDOM = 5,
};

// ---- records held in payload lists --------------------------------------------

struct zrv_ast_declarator {
    zrv_string_view name;
    zrv_node_id init;     // initialiser expression
    uint8_t is_array;     // declared with parentheses
    zrv_source_span span; // of the name
    // Not dumped. The declaration keeps one type for all its declarators; these record what this
    // declarator wrote itself, so that DIM a AS LONG, b AS STRING can give b its own type.
    zrv_node_id type;   // its own AS type or suffix type; none when it wrote neither
    zrv_node_id lower;  // its own first-dimension bounds; none when not written
    zrv_node_id upper;
};

struct zrv_ast_parameter {
    zrv_string_view name;
    uint32_t passing;  // zrv_ast_passing
    uint8_t is_optional;
    uint8_t is_array;  // written with "()"
    zrv_node_id type;
    zrv_node_id default_value;
    zrv_source_span span;  // of the name
};

// A field of TYPE / UNION.
struct zrv_ast_field {
    zrv_string_view name;
    zrv_node_id type;
    zrv_source_span span;
};

struct zrv_ast_enum_member {
    zrv_string_view name;
    zrv_node_id value;
    zrv_source_span span;
};

struct zrv_ast_case_arm {
    zrv_buffer values;  // zrv_node_id; empty for CASE ELSE
    zrv_node_id body;   // block
};

// No stage creates attributes yet; the lists exist (empty) on declarations.
struct zrv_ast_attribute {
    zrv_string_view name;
    zrv_buffer arguments;  // zrv_node_id
};

// Separator written after a PRINT item.
enum zrv_ast_print_separator : uint32_t {
    ZRV_AST_PRINT_SEP_NONE = 0,
    ZRV_AST_PRINT_SEP_COMMA = 1,
    ZRV_AST_PRINT_SEP_SEMICOLON = 2,
};

// ---- payloads -----------------------------------------------------------------

struct zrv_ast_module_payload {
    zrv_string_view name;  // "module"
    zrv_buffer children;   // zrv_node_id, top-level items in source order
};

struct zrv_ast_type_ref {
    uint32_t type_kind;  // zrv_ast_type_kind
    zrv_source_span type_span;
    uint32_t builtin_id;    // built-in
    zrv_node_id target;     // pointer: pointee; fixed string: base; array: element
    zrv_string_view name;   // named
    uint32_t fixed_length;  // fixed string
    zrv_node_id lower;      // array lower-bound expression
    zrv_node_id upper;      // array upper-bound expression
    uint8_t empty_parens;   // array written as "()"
    zrv_buffer items;       // zrv_node_id; only for the reserved type kind 4
};

struct zrv_ast_var_decl {
    uint32_t storage_class;  // zrv_ast_storage
    uint8_t reserved;        // always 0
    uint8_t exported;
    zrv_node_id type;
    zrv_buffer declarators;  // zrv_ast_declarator
    zrv_buffer attributes;   // zrv_ast_attribute
    uint8_t type_defaulted;  // not dumped: nothing was written, the type is the default SINGLE node
};

struct zrv_ast_const_decl {
    zrv_string_view name;
    zrv_node_id type;
    zrv_node_id value;
    zrv_buffer attributes;
};

struct zrv_ast_proc_decl {
    uint32_t proc_kind;  // zrv_ast_proc_kind
    zrv_string_view name;
    uint32_t callconv;  // zrv_ast_callconv
    zrv_node_id return_type;
    zrv_buffer params;      // zrv_ast_parameter
    zrv_buffer body;        // zrv_node_id statements
    zrv_buffer attributes;  // zrv_ast_attribute
    uint8_t exported;
    uint8_t reserved;  // always 0
    uint8_t declare_only;
    zrv_string_view alias;    // after ALIAS, empty if none
    zrv_string_view library;  // after LIB, empty if none
};

struct zrv_ast_aggregate_decl {
    zrv_string_view name;
    zrv_buffer fields;  // zrv_ast_field
    zrv_buffer attributes;
    uint8_t is_union;
};

struct zrv_ast_enum_decl {
    zrv_string_view name;  // empty for an anonymous enum
    zrv_buffer members;    // zrv_ast_enum_member
    zrv_buffer attributes;
};

struct zrv_ast_namespace_decl {
    zrv_string_view name;  // qualified
    zrv_buffer children;   // zrv_node_id
};

// Directive lines, and declarations skipped inside bodies (which keep their statement's tokens).
// A variable declaration or CONST inside a body is also parsed into the side pool; side_root
// names that tree (a var_decl or const_decl), so later stages read the declaration from nodes.
struct zrv_ast_directive_decl {
    uint32_t directive_kind;  // token kind of the opening directive or keyword
    zrv_buffer tokens;        // zrv_token, copied whole
    zrv_node_id side_root;    // not dumped: a side-pool id, or none
};

struct zrv_ast_block_stmt {
    zrv_buffer statements;  // zrv_node_id
};

struct zrv_ast_label_stmt {
    zrv_string_view name;
};

struct zrv_ast_assign_stmt {
    zrv_node_id target;
    zrv_node_id value;
    uint32_t op;  // ZRV_TOK_ASSIGN or a compound-assignment kind 36-44
};

// call_stmt, and the command families THREAD, DIALOG, CONTROL, GRAPHIC, TCP/UDP (kinds 32-36).
// DIALOG, CONTROL and GRAPHIC: the words that chose the callee, as written (empty when absent;
// the second is the word after SET / GET, or MODAL / MODELESS after DIALOG SHOW), and whether the
// last argument is the target written after TO. Not dumped.
struct zrv_ast_command_form {
    zrv_string_view word;
    zrv_string_view second_word;
    uint8_t target_last;
};

struct zrv_ast_call_stmt {
    zrv_node_id callee;
    zrv_buffer args;            // zrv_node_id
    zrv_string_view to_target;  // TCP/UDP: name after a trailing TO; empty otherwise
    uint32_t to_args;           // THREAD, ARRAY: how many of the last arguments follow TO (result targets)
    zrv_ast_command_form form;
};

struct zrv_ast_if_stmt {
    zrv_node_id condition;
    zrv_node_id then_branch;  // block or single statement
    zrv_node_id else_branch;  // block, single statement, or nested if_stmt (ELSEIF chain)
};

struct zrv_ast_select_stmt {
    zrv_node_id subject;
    zrv_buffer arms;  // zrv_ast_case_arm
};

struct zrv_ast_for_stmt {
    zrv_string_view variable;
    zrv_node_id start;
    zrv_node_id end;
    zrv_node_id step;
    zrv_node_id body;  // block
};

struct zrv_ast_do_stmt {
    zrv_node_id condition;  // none for an endless loop
    zrv_node_id body;
    uint8_t test_first;  // condition written after DO
    uint8_t is_until;    // UNTIL (1) or WHILE (0)
};

struct zrv_ast_while_stmt {
    zrv_node_id condition;
    zrv_node_id body;
};

struct zrv_ast_jump_stmt {
    uint32_t jump_kind;     // zrv_ast_jump_kind
    zrv_string_view label;  // empty if none
    zrv_node_id value;
};

struct zrv_ast_try_stmt {
    zrv_node_id try_block;
    zrv_node_id catch_block;
    zrv_node_id reserved;  // always none
};

struct zrv_ast_redim_stmt {
    zrv_string_view name;
    zrv_node_id type;
    zrv_buffer bounds;  // zrv_node_id, flat: a dimension with TO contributes two
    uint8_t preserve;
};

// Where one ASM line stands and how the parser cut it, for the assembler's messages.
enum zrv_ast_asm_line_flag : uint32_t {
    // Begins with a label: a label token (the lexer took its colon), or is a lone name with its
    // colon right after it.
    ZRV_AST_ASM_LINE_LABEL = 1,
    // Cut short by a colon right after its last word (mov eax, fs:[0]): the colon was part of
    // the instruction. A colon with a space before it separates instructions.
    ZRV_AST_ASM_LINE_SPLIT = 2,
};

struct zrv_ast_asm_line {
    zrv_source_span span;  // first token to last token
    uint32_t flags;        // zrv_ast_asm_line_flag
};

struct zrv_ast_asm_stmt {
    zrv_buffer lines;       // zrv_string_view, one interned text per source line
    zrv_buffer line_marks;  // zrv_ast_asm_line, one per line; no dump prints them
};

struct zrv_ast_print_stmt {
    zrv_node_id file;  // file-number expression, none for the console
    zrv_buffer items;  // zrv_node_id
    uint8_t has_semicolon;
    zrv_buffer separators;  // zrv_ast_print_separator (u32), one per item
};

struct zrv_ast_sleep_stmt {
    zrv_node_id duration;
};

struct zrv_ast_msgbox_stmt {
    zrv_node_id message;
};

struct zrv_ast_open_stmt {
    zrv_node_id path;
    uint8_t is_output;     // the mode word was OUTPUT
    uint32_t file_number;  // from a literal; default 1
    zrv_node_id file;      // file-number expression when it was not a literal; else none
    uint32_t mode;         // zrv_ast_open_mode
};

struct zrv_ast_close_stmt {
    uint32_t file_number;  // from a literal; default 1
    zrv_node_id file;      // file-number expression when it was not a literal; else none
    uint8_t written;       // a file number was written (CLOSE alone closes every file)
    zrv_buffer more;       // the file-number expressions after the first (CLOSE #1, #2)
};

struct zrv_ast_input_stmt {
    zrv_node_id prompt;
    zrv_string_view variable;
    zrv_node_id target;  // element or member written as the target (a(i), t.x); none for a plain name
};

struct zrv_ast_on_stmt {
    zrv_node_id selector;
    uint8_t is_gosub;
    zrv_buffer labels;  // zrv_string_view
};

struct zrv_ast_data_stmt {
    zrv_buffer items;  // zrv_token, created with capacity 4
};

struct zrv_ast_read_stmt {
    zrv_string_view variable;
    zrv_node_id target;  // element or member written as the target (a(i), t.x); none for a plain name
};

struct zrv_ast_restore_stmt {
    zrv_string_view label;  // empty when none
};

struct zrv_ast_identifier_expr {
    zrv_string_view name;
};

// A literal's token without its place (the node's span is where it is written): the kind,
// flags, text and decoded value, which is all later stages read of it.
struct zrv_ast_literal_token {
    uint32_t kind;   // zrv_token_kind
    uint32_t flags;  // ZRV_TOKEN_FLAG_*
    zrv_string_view text;
    zrv_token_value value;
};

inline zrv_ast_literal_token zrv_ast_literal_of(const zrv_token& token) {
    return zrv_ast_literal_token{token.kind, token.flags, token.text, token.value};
}

struct zrv_ast_literal_expr {
    zrv_ast_literal_token token;  // kind, text and decoded value
};

struct zrv_ast_unary_expr {
    uint32_t op;  // ZRV_TOK_PLUS, ZRV_TOK_MINUS or ZRV_TOK_KW_NOT
    zrv_node_id operand;
};

struct zrv_ast_binary_expr {
    uint32_t op;  // token kind
    zrv_node_id left;
    zrv_node_id right;
};

// call_expr, and the reserved index_expr and type_init_expr.
struct zrv_ast_call_expr {
    zrv_node_id callee;
    zrv_buffer args;  // zrv_node_id
};

struct zrv_ast_member_expr {
    zrv_node_id object;
    zrv_string_view member;
    uint8_t reserved;        // 0
    uint32_t member_offset;  // set by lowering
};

struct zrv_ast_cast_expr {
    zrv_node_id type;
    zrv_node_id operand;
};

struct zrv_ast_lambda_expr {
    zrv_buffer params;  // zrv_ast_parameter
};

// ---- the node -------------------------------------------------------------------

// A node is as large as its largest inline payload, and a program has hundreds of thousands of
// expression and statement nodes, so the kinds whose payloads are larger than an expression's
// (the module, declarations, written types, PRINT, call statements, CLOSE, ON, REDIM, ASM) keep
// theirs in a record of its own that the node owns: those members are pointers, created with the
// node and freed with its contents.
struct zrv_ast_node {
    uint32_t id;    // equal to the node's index
    uint32_t kind;  // zrv_ast_kind
    zrv_source_span span;
    uint32_t type_id;  // ZRV_AST_TYPE_ID_NONE at creation; the analyser stores expression types
    union {
        void* aside;  // the payload record of a kind that keeps it apart (zrv_ast_aside_size)
        zrv_ast_module_payload* module;
        zrv_ast_type_ref* type_ref;
        zrv_ast_var_decl* var_decl;
        zrv_ast_const_decl* const_decl;
        zrv_ast_proc_decl* proc_decl;
        zrv_ast_aggregate_decl* aggregate_decl;
        zrv_ast_enum_decl* enum_decl;
        zrv_ast_namespace_decl* namespace_decl;
        zrv_ast_directive_decl* directive_decl;
        zrv_ast_block_stmt block_stmt;
        zrv_ast_label_stmt label_stmt;
        zrv_ast_assign_stmt assign_stmt;
        zrv_ast_call_stmt* call_stmt;  // also kinds 32-36 (command families)
        zrv_ast_if_stmt if_stmt;
        zrv_ast_select_stmt select_stmt;
        zrv_ast_for_stmt for_stmt;
        zrv_ast_do_stmt do_stmt;
        zrv_ast_while_stmt while_stmt;
        zrv_ast_jump_stmt jump_stmt;
        zrv_ast_try_stmt try_stmt;
        zrv_ast_redim_stmt* redim_stmt;
        zrv_ast_asm_stmt* asm_stmt;
        zrv_ast_print_stmt* print_stmt;
        zrv_ast_sleep_stmt sleep_stmt;
        zrv_ast_msgbox_stmt msgbox_stmt;
        zrv_ast_open_stmt open_stmt;
        zrv_ast_close_stmt* close_stmt;
        zrv_ast_input_stmt input_stmt;
        zrv_ast_on_stmt* on_stmt;
        zrv_ast_data_stmt data_stmt;
        zrv_ast_read_stmt read_stmt;
        zrv_ast_restore_stmt restore_stmt;
        zrv_ast_identifier_expr identifier_expr;
        zrv_ast_literal_expr literal_expr;
        zrv_ast_unary_expr unary_expr;
        zrv_ast_binary_expr binary_expr;
        zrv_ast_call_expr call_expr;  // also index_expr and type_init_expr
        zrv_ast_member_expr member_expr;
        zrv_ast_cast_expr cast_expr;
        zrv_ast_lambda_expr lambda_expr;
    } as;
};

// The module keeps two node pools. `nodes` holds the tree that --emit-ast prints, whose node
// count and order are fixed. `side_nodes` holds what is parsed in addition to it: the
// declarations inside procedure bodies (directive_decl.side_root). Every id of a side node
// carries ZRV_AST_SIDE_ID_FLAG, so an id says by itself which pool it belongs to: a side id never
// names a node of the main pool, nor a main id one of the side pool. Resolve ids that may be of
// either pool with zrv_ast_node_at(module, id) or zrv_ast_pool_node(nodes, side_nodes, id).
struct zrv_ast_module {
    zrv_buffer nodes;    // zrv_ast_node
    zrv_buffer strings;  // char*, NUL-terminated heap copies owned by the module
    zrv_node_id root;    // the module node; none until the driver stores it
    zrv_buffer side_nodes;  // zrv_ast_node, ids flagged with ZRV_AST_SIDE_ID_FLAG
    // The payload records kept apart of the nodes of both pools; they go with the nodes.
    zrv_arena records;
};

inline constexpr zrv_node_id ZRV_AST_SIDE_ID_FLAG = 0x80000000u;

inline bool zrv_ast_is_side_id(zrv_node_id id) { return id != ZRV_NODE_NONE && (id & ZRV_AST_SIDE_ID_FLAG) != 0; }

// Where new nodes go: a pool and the flag that the ids made in it carry.
struct zrv_ast_pool {
    zrv_buffer* nodes;
    zrv_node_id id_flag;  // 0 for the main pool, ZRV_AST_SIDE_ID_FLAG for the side pool
    // Where payload records kept apart are made; null: each on the heap, freed with its node.
    zrv_arena* records;
};

inline zrv_ast_pool zrv_ast_main_pool(zrv_ast_module* module) {
    return zrv_ast_pool{&module->nodes, 0, &module->records};
}
inline zrv_ast_pool zrv_ast_side_pool(zrv_ast_module* module) {
    return zrv_ast_pool{&module->side_nodes, ZRV_AST_SIDE_ID_FLAG, &module->records};
}

// The size of the payload record a kind keeps apart from its node, or 0 for an inline payload.
constexpr size_t zrv_ast_aside_size(uint32_t kind) {
    switch (kind) {
    case ZRV_AST_MODULE:
        return sizeof(zrv_ast_module_payload);
    case ZRV_AST_TYPE_REF:
        return sizeof(zrv_ast_type_ref);
    case ZRV_AST_VAR_DECL:
        return sizeof(zrv_ast_var_decl);
    case ZRV_AST_PROC_DECL:
        return sizeof(zrv_ast_proc_decl);
    case ZRV_AST_AGGREGATE_DECL:
        return sizeof(zrv_ast_aggregate_decl);
    case ZRV_AST_CONST_DECL:
        return sizeof(zrv_ast_const_decl);
    case ZRV_AST_ENUM_DECL:
        return sizeof(zrv_ast_enum_decl);
    case ZRV_AST_NAMESPACE_DECL:
        return sizeof(zrv_ast_namespace_decl);
    case ZRV_AST_DIRECTIVE_DECL:
        return sizeof(zrv_ast_directive_decl);
    case ZRV_AST_PRINT_STMT:
        return sizeof(zrv_ast_print_stmt);
    case ZRV_AST_CALL_STMT:
    case ZRV_AST_THREAD_STMT:
    case ZRV_AST_DIALOG_STMT:
    case ZRV_AST_CONTROL_STMT:
    case ZRV_AST_GRAPHIC_STMT:
    case ZRV_AST_NET_STMT:
        return sizeof(zrv_ast_call_stmt);
    case ZRV_AST_REDIM_STMT:
        return sizeof(zrv_ast_redim_stmt);
    case ZRV_AST_ASM_STMT:
        return sizeof(zrv_ast_asm_stmt);
    case ZRV_AST_CLOSE_STMT:
        return sizeof(zrv_ast_close_stmt);
    case ZRV_AST_ON_STMT:
        return sizeof(zrv_ast_on_stmt);
    default:
        return 0;
    }
}

// ---- module, nodes, interning ---------------------------------------------------

zrv_status zrv_ast_module_init(zrv_ast_module* module);
void zrv_ast_module_release(zrv_ast_module* module);
// Frees both node pools with their payload records and keeps the interned strings, which later
// stages hold views of; the module then has no nodes (the root id stays as a number).
void zrv_ast_module_release_nodes(zrv_ast_module* module);

// Appends a zeroed node of the kind with its owned lists created (zero capacity); both outputs
// are optional. The node pointer is valid only until the next node is created. The buffer form
// makes a payload record kept apart on the heap; the pool form in the pool's record arena.
zrv_status zrv_ast_make_node(zrv_buffer* nodes, uint32_t kind, zrv_source_span span, zrv_ast_node** out_node,
                             zrv_node_id* out_id);
// Any node; the pool form below calls it for every node that is not the common case.
zrv_status zrv_ast_append_node(zrv_ast_pool pool, uint32_t kind, const zrv_source_span& span, zrv_ast_node** out_node,
                               zrv_node_id* out_id);

// Bit k is set when nodes of kind k own nothing (their payload is inline and holds ids, names
// and values only); filled before main runs.
extern const uint64_t zrv_ast_plain_kinds;

// Writes a new node's header (id, kind, span, no type yet) and clears its payload.
inline zrv_ast_node* zrv_ast_start_node(zrv_buffer* nodes, size_t index, zrv_ast_pool pool, uint32_t kind,
                                        const zrv_source_span& span) {
    zrv_ast_node* node = zrv_buffer_items<zrv_ast_node>(nodes) + index;
    node->id = static_cast<zrv_node_id>(index) | pool.id_flag;
    node->kind = kind;
    node->span = span;
    node->type_id = ZRV_AST_TYPE_ID_NONE;
    std::memset(&node->as, 0, sizeof node->as);
    return node;
}

// The parser makes most of a tree's nodes through this: a node that owns nothing, in a pool with
// room for it inside the memory already mapped ahead (zrv_prefault_ahead), is made right here.
inline zrv_status zrv_ast_make_node(zrv_ast_pool pool, uint32_t kind, zrv_source_span span, zrv_ast_node** out_node,
                                    zrv_node_id* out_id) {
    zrv_buffer* nodes = pool.nodes;
    constexpr size_t kStretch = ZRV_BUFFER_PREFAULT_STRETCH;
    if (nodes == nullptr || nodes->element_size != sizeof(zrv_ast_node) || kind >= 64 ||
        ((zrv_ast_plain_kinds >> kind) & 1) == 0)
        return zrv_ast_append_node(pool, kind, span, out_node, out_id);
    const size_t index = nodes->count;
    const size_t end = index * sizeof(zrv_ast_node);
    if (index == 0 || index >= nodes->capacity || index >= ZRV_AST_SIDE_ID_FLAG ||
        end / kStretch != (end + sizeof(zrv_ast_node)) / kStretch)
        return zrv_ast_append_node(pool, kind, span, out_node, out_id);
    zrv_ast_node* node = zrv_ast_start_node(nodes, index, pool, kind, span);
    nodes->count = index + 1;
    if (out_node != nullptr)
        *out_node = node;
    if (out_id != nullptr)
        *out_id = node->id;
    return ZRV_STATUS_OK;
}
// Creates the node's payload record when its kind keeps one apart (on the heap), then its lists.
zrv_status zrv_ast_node_init_buffers(zrv_ast_node* node);
void zrv_ast_node_release_contents(zrv_ast_node* node);

// The node with that id in that pool, or null (wrong element size, none, out of range, or an id
// of the other pool).
// Every stage looks nodes up all the time, so these are inline.
inline const zrv_ast_node* zrv_ast_node_const_ptr(const zrv_buffer* nodes, zrv_node_id id) {
    if (!zrv_buffer_holds<zrv_ast_node>(nodes) || id == ZRV_NODE_NONE)
        return nullptr;
    size_t index = id & ~ZRV_AST_SIDE_ID_FLAG;
    if (index >= nodes->count)
        return nullptr;
    const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(nodes, index);
    // The id must belong to this pool: a side id never reads a main node, nor the reverse.
    if (((node->id ^ id) & ZRV_AST_SIDE_ID_FLAG) != 0)
        return nullptr;
    return node;
}
// The node with that id in whichever of the two pools the id belongs to; side_nodes may be null.
inline const zrv_ast_node* zrv_ast_pool_node(const zrv_buffer* nodes, const zrv_buffer* side_nodes,
                                             zrv_node_id id) {
    return zrv_ast_node_const_ptr(zrv_ast_is_side_id(id) ? side_nodes : nodes, id);
}
inline const zrv_ast_node* zrv_ast_node_at(const zrv_ast_module* module, zrv_node_id id) {
    return module == nullptr ? nullptr : zrv_ast_pool_node(&module->nodes, &module->side_nodes, id);
}
inline zrv_ast_node* zrv_ast_node_at(zrv_ast_module* module, zrv_node_id id) {
    return const_cast<zrv_ast_node*>(zrv_ast_node_at(static_cast<const zrv_ast_module*>(module), id));
}

// A new NUL-terminated copy on every call (equal texts are not shared); an empty view gives a
// view of a static empty text.
zrv_status zrv_ast_intern_string(zrv_ast_module* module, zrv_string_view view, zrv_string_view* out_view);
zrv_status zrv_ast_intern_builder(zrv_ast_module* module, const zrv_string_builder* builder,
                                  zrv_string_view* out_view);

// type_ref constructors; the span is also stored as the payload's type span. Each exists for a
// node buffer (the main pool) and for a zrv_ast_pool.
zrv_status zrv_ast_make_builtin_type_node(zrv_buffer* nodes, uint32_t builtin_id, zrv_source_span span,
                                          zrv_node_id* out);
zrv_status zrv_ast_make_named_type_node(zrv_buffer* nodes, zrv_string_view name, zrv_source_span span,
                                        zrv_node_id* out);
zrv_status zrv_ast_make_pointer_type_node(zrv_buffer* nodes, zrv_node_id pointee_id, zrv_source_span span,
                                          zrv_node_id* out);
zrv_status zrv_ast_make_fixed_string_type_node(zrv_buffer* nodes, zrv_node_id base_id, uint32_t length,
                                               zrv_source_span span, zrv_node_id* out);
zrv_status zrv_ast_make_array_type_node(zrv_buffer* nodes, zrv_node_id element_id, zrv_node_id lower_id,
                                        zrv_node_id upper_id, uint8_t empty_parens, zrv_source_span span,
                                        zrv_node_id* out);
zrv_status zrv_ast_make_builtin_type_node(zrv_ast_pool pool, uint32_t builtin_id, zrv_source_span span,
                                          zrv_node_id* out);
zrv_status zrv_ast_make_named_type_node(zrv_ast_pool pool, zrv_string_view name, zrv_source_span span,
                                        zrv_node_id* out);
zrv_status zrv_ast_make_pointer_type_node(zrv_ast_pool pool, zrv_node_id pointee_id, zrv_source_span span,
                                          zrv_node_id* out);
zrv_status zrv_ast_make_fixed_string_type_node(zrv_ast_pool pool, zrv_node_id base_id, uint32_t length,
                                               zrv_source_span span, zrv_node_id* out);
zrv_status zrv_ast_make_array_type_node(zrv_ast_pool pool, zrv_node_id element_id, zrv_node_id lower_id,
                                        zrv_node_id upper_id, uint8_t empty_parens, zrv_source_span span,
                                        zrv_node_id* out);

// Built-in type id of a written type name (case-insensitive), or -1. This is the one list of
// built-in type names: the parser turns written names into built-in ids with it, and later
// stages read the ids.
int32_t zrv_ast_builtin_from_name(zrv_string_view name);

void zrv_ast_attribute_release(zrv_ast_attribute* attribute);
// Releases every attribute's list, then the buffer itself.
void zrv_ast_attribute_buffer_release(zrv_buffer* attributes);
void zrv_ast_case_arm_release(zrv_ast_case_arm* arm);
// Releases every arm of a zrv_ast_case_arm list, then the list.
void zrv_ast_case_arm_buffer_release(zrv_buffer* arms);

// ---- dump -------------------------------------------------------------------------

// Dump name of a kind; "unknown" for unused values and the built-in statement kinds.
const char* zrv_ast_kind_name(uint32_t kind);
zrv_status zrv_ast_dump_node(const zrv_ast_module* module, zrv_node_id id, zrv_string_builder* builder,
                             uint32_t depth);
// The --emit-ast text: a header line, then the tree from the root.
zrv_status zrv_compiler_dump_ast(const zrv_ast_module* module, zrv_owned_string* out);
// The same text handed to the sink in pieces of about piece_size bytes (one line is never split),
// so that the dump of a large program need not be held whole. A status other than OK from the
// sink stops the dump and is returned.
zrv_status zrv_compiler_dump_ast_in_pieces(const zrv_ast_module* module, size_t piece_size, zrv_text_sink sink,
                                           void* context);
