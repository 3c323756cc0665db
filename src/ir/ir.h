// Block-structured intermediate representation: the module with its type table, globals,
// functions and string pool. Lowering writes it, the code generator reads it. Value, block and
// function ids are numbered module-wide from 1; id 0 means none. Records refer to each other by
// id, never by pointer: every list may move when it grows.
#pragma once
#include <cstdint>

#include "ir/ir_opcodes.h"
#include "support/memory.h"
#include "support/source_manager.h"
#include "support/status.h"
#include "support/strings.h"

// Kinds of IR types; zrv_ir_type_kind_name gives their names.
enum zrv_ir_type_kind : uint32_t {
    ZRV_IR_KIND_VOID = 0,
    ZRV_IR_KIND_I1 = 1,
    ZRV_IR_KIND_I8 = 2,
    ZRV_IR_KIND_I16 = 3,
    ZRV_IR_KIND_I32 = 4,
    ZRV_IR_KIND_I64 = 5,
    ZRV_IR_KIND_F32 = 6,
    ZRV_IR_KIND_F64 = 7,
    ZRV_IR_KIND_F80 = 8,
    ZRV_IR_KIND_PTR = 9,
    ZRV_IR_KIND_LABEL = 10,  // named, but no type record has it
    ZRV_IR_KIND_ARRAY = 11,  // named, but no type record has it
    ZRV_IR_KIND_STRUCT = 12, // named, but no type record has it
};

// The ten fixed type ids. Lowering uses 1 for no value, 2 for conditions, 5 for every integer,
// number and handle, 10 for every address and string. Type id 0 on an instruction: no type.
enum zrv_ir_type_id : uint32_t {
    ZRV_IR_TYPE_NONE = 0,
    ZRV_IR_TYPE_VOID = 1,
    ZRV_IR_TYPE_I1 = 2,
    ZRV_IR_TYPE_I8 = 3,
    ZRV_IR_TYPE_I16 = 4,
    ZRV_IR_TYPE_I32 = 5,
    ZRV_IR_TYPE_I64 = 6,
    ZRV_IR_TYPE_F32 = 7,
    ZRV_IR_TYPE_F64 = 8,
    ZRV_IR_TYPE_F80 = 9,
    ZRV_IR_TYPE_PTR = 10,
};

inline constexpr uint32_t ZRV_IR_FIXED_TYPE_COUNT = 10;

struct zrv_ir_type {
    uint32_t id;
    uint32_t kind;  // zrv_ir_type_kind
    uint32_t size;
    uint32_t align;
    zrv_buffer members;  // kept for the record's shape; nothing fills it
};

// An address stored in a global's initial bytes.
struct zrv_ir_reloc {
    uint32_t offset;          // byte offset inside the initial bytes
    uint32_t kind;            // a machine data relocation kind (1: 32-bit absolute address)
    zrv_owned_string symbol;  // the symbol whose address is stored
};

// Global data symbol; the code generator copies it field by field into a data object.
struct zrv_ir_global {
    zrv_owned_string name;
    uint32_t section;  // 0 code, 1 read-only data, 2 initialised data, 3 zero-initialised data
    uint32_t alignment;
    zrv_blob bytes;          // initial contents
    uint32_t zero_fill;      // zero bytes after the contents
    uint8_t is_public;       // 1: external symbol, 0: static
    zrv_buffer relocations;  // zrv_ir_reloc
};

struct zrv_ir_operand {
    uint32_t value;  // value id; 0 only in the placeholder operands some built-ins take
    uint32_t type;   // type id
};

struct zrv_ir_instruction {
    uint32_t result;  // value id; 0 when the instruction defines no value
    uint32_t opcode;  // zrv_ir_opcode
    uint32_t type;    // type of the result, or the type the operation works in
    // 1: the operand list lives in its function's operand arena and goes with it, not on its own
    // (an operand added beyond it moves the list to the heap first).
    uint32_t operands_in_arena;
    zrv_buffer operands;  // zrv_ir_operand, created on the first operand
    // Callee, variable or global name, string-literal name, assembly text. Referenced, not
    // copied: it must outlive the module (AST text, constants, or the module's own text storage).
    zrv_string_view symbol;
    int64_t immediate;  // constant value, block ids, flags, sizes
};

struct zrv_ir_block {
    uint32_t id;
    zrv_string_view name;  // "entry", a label's name or a generated name; outlives the module
    zrv_buffer instructions;  // zrv_ir_instruction, in execution order
    // Two id lists of the record's shape (for predecessors and successors); nothing fills them.
    zrv_buffer predecessors;
    zrv_buffer successors;
    // 1: the instruction list starts in a chunk of its function and goes with it; the
    // list moves to the heap when it outgrows that room (see zrv_ir_block_reserve_instructions).
    uint32_t instructions_in_chunk;
};

// How a function receives its arguments and returns. Runtime entries are always cdecl.
enum zrv_ir_callconv : uint32_t {
    ZRV_IR_CALLCONV_DEFAULT = 0,  // none written: the caller removes the arguments
    ZRV_IR_CALLCONV_STDCALL = 1,  // the callee removes the arguments (ret 4n)
    ZRV_IR_CALLCONV_CDECL = 2,    // the caller removes the arguments
};

struct zrv_ir_function {
    uint32_t id;
    zrv_string_view name;  // the procedure's name as the AST holds it
    uint32_t return_type;  // 1 (void) for a procedure without a result, else 5
    zrv_buffer param_types;  // uint32_t type ids, one per parameter
    zrv_buffer blocks;       // zrv_ir_block; the first is the entry block
    uint8_t external;        // no body is emitted (EXPORT, DECLARE, IMPORT)
    // What the code generator needs and the dump does not print.
    uint32_t first_param_value;  // value id of parameter 0; parameter i is this + i; 0: none
    uint32_t callconv;           // zrv_ir_callconv
    zrv_string_view alias;       // name in the library (ALIAS), empty if none
    zrv_string_view library;     // DLL of a DECLAREd procedure (LIB), empty if none
    uint8_t exported;            // listed in a DLL's export directory
    // Its address is handed out (CODEPTR, THREAD CREATE, a window's callback), so it returns as
    // stdcall procedures do; known before any body is lowered.
    uint8_t address_taken;
    // The operand lists of its instructions, in one allocation per many instructions; released
    // with its blocks.
    zrv_arena operand_arena;
    // The first room of its blocks' instruction lists, cut from chunks of many blocks' worth (void*
    // from malloc, not cleared: every instruction is written whole); freed with its blocks.
    zrv_buffer instruction_chunks;
    uint32_t instruction_rooms_left;  // in the last chunk
};

// Where a line of inline assembly was written and how the parser cut it (the flags of the ASM
// line in the AST), so that the code generator can point at a line it cannot assemble.
enum zrv_ir_asm_line_flag : uint32_t {
    ZRV_IR_ASM_LINE_LABEL = 1,  // begins with a label; its colon is gone
    ZRV_IR_ASM_LINE_SPLIT = 2,  // a colon that belonged to the instruction cut it short
};

struct zrv_ir_asm_line {
    zrv_source_span span;
    uint32_t flags;  // zrv_ir_asm_line_flag
};

struct zrv_ir_module {
    zrv_buffer types;      // zrv_ir_type
    zrv_buffer globals;    // zrv_ir_global
    zrv_buffer functions;  // zrv_ir_function, in lowering order
    zrv_blob string_pool;  // per literal: name, NUL, bytes, NUL
    uint32_t next_value_id;
    uint32_t next_block_id;
    uint32_t next_function_id;
    uint32_t next_string_id;  // literals placed in the pool so far
    // Storage that never moves for texts the module's views refer to (literal names, generated
    // block names, assembly text), released with the module.
    zrv_arena texts;
    // zrv_ir_asm_line, one per line of every inlineasm text: an inlineasm instruction's
    // immediate is the index of its first line here plus 1 (0: no places recorded).
    zrv_buffer asm_lines;
};

// A string literal placed in the pool.
struct zrv_ir_string_literal {
    zrv_string_view name;  // "@.str.N", held in the module's text storage
    uint32_t offset;       // of the literal's first byte in the pool
    uint32_t length;       // bytes, without the NUL
};

// ---- module -------------------------------------------------------------------

zrv_status zrv_ir_module_init(zrv_ir_module* module);
void zrv_ir_module_release(zrv_ir_module* module);
void zrv_ir_release_type(zrv_ir_type* type);
void zrv_ir_release_reloc(zrv_ir_reloc* reloc);
void zrv_ir_release_global(zrv_ir_global* global);
void zrv_ir_release_instruction(zrv_ir_instruction* instruction);
void zrv_ir_release_block(zrv_ir_block* block);
void zrv_ir_release_function(zrv_ir_function* function);
// Drops a function's body once nothing reads it any more; its signature stays.
void zrv_ir_release_function_blocks(zrv_ir_function* function);

// Appends the ten fixed types (ids 1 to 10) to an empty type table; ALREADY_EXISTS otherwise.
zrv_status zrv_ir_module_add_fixed_types(zrv_ir_module* module);
const char* zrv_ir_type_kind_name(uint32_t kind);

// Room for at least capacity instructions in the block's list, moving a list that starts in its
// function's chunks to the heap first: every push onto a block's list comes after this.
zrv_status zrv_ir_block_reserve_instructions(zrv_ir_block* block, size_t capacity);

// Copies text into the module's text storage; the view stays valid as long as the module.
zrv_status zrv_ir_module_copy_text(zrv_ir_module* module, zrv_string_view text, zrv_string_view* out);
// "prefix.number" made straight into the module's text store (NUL-terminated like a copy).
zrv_status zrv_ir_module_numbered_text(zrv_ir_module* module, zrv_string_view prefix, uint32_t number,
                                       zrv_string_view* out);

// Places a literal in the pool under the next "@.str.N" name.
zrv_status zrv_ir_module_add_string(zrv_ir_module* module, zrv_string_view bytes, zrv_ir_string_literal* out);
// Immediate of the `const` that stands for a literal: offset << 32 | length.
int64_t zrv_ir_string_immediate(const zrv_ir_string_literal* literal);
// The bytes of the literal a string `const` immediate names; NOT_FOUND when outside the pool.
zrv_status zrv_ir_module_string_bytes(const zrv_ir_module* module, int64_t immediate, zrv_string_view* out);

// Lookups by id; null when absent or the list holds other records.
zrv_ir_function* zrv_ir_module_function(const zrv_ir_module* module, uint32_t id);
zrv_ir_block* zrv_ir_function_block(const zrv_ir_function* function, uint32_t id);

// Appends an operand, creating the operand list on the first one.
zrv_status zrv_ir_instruction_add_operand(zrv_ir_instruction* instruction, uint32_t value, uint32_t type);
// Inline: code generation reads every operand of every instruction through these.
inline size_t zrv_ir_instruction_operand_count(const zrv_ir_instruction* instruction) {
    if (instruction == nullptr || !zrv_buffer_holds<zrv_ir_operand>(&instruction->operands))
        return 0;
    return instruction->operands.count;
}
inline const zrv_ir_operand* zrv_ir_instruction_operand(const zrv_ir_instruction* instruction, size_t index) {
    if (index >= zrv_ir_instruction_operand_count(instruction))
        return nullptr;
    return zrv_buffer_at<zrv_ir_operand>(&instruction->operands, index);
}
