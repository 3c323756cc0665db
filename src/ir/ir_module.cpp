/*
 * Owns the lifetime and small services of an IR module: setting up its type, global and function
 * lists and text arena, nested release, fixed types, copied text, string literals and lookups by
 * id. Release walks ownership downward, from module to functions to blocks to instructions to
 * operand lists, and each release of a whole record resets that record to zero afterwards. Text
 * made by copy_text and numbered_text lives in the module's arena until the module is released.
 * String literal bytes sit in the string pool, addressed by an immediate that packs offset and
 * length. Value, block and function counters start at 1, and the lookups treat id 0 as not found.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ir/ir.h"

namespace {

// One row of the fixed type table. The type id is not stored because it is the row index plus one.
struct fixed_type {
    uint32_t kind;
    uint32_t size;
    uint32_t align;
};

// Type ids 1 to 10 in order.
constexpr fixed_type kFixedTypes[ZRV_IR_FIXED_TYPE_COUNT] = {
    {ZRV_IR_KIND_VOID, 0, 1}, {ZRV_IR_KIND_I1, 1, 1},  {ZRV_IR_KIND_I8, 1, 1},  {ZRV_IR_KIND_I16, 2, 2},
    {ZRV_IR_KIND_I32, 4, 4},  {ZRV_IR_KIND_I64, 8, 8}, {ZRV_IR_KIND_F32, 4, 4}, {ZRV_IR_KIND_F64, 8, 8},
    {ZRV_IR_KIND_F80, 10, 16}, {ZRV_IR_KIND_PTR, 4, 4},
};

// Indexed by the kind value itself, so the order here must follow the kind numbering;
// zrv_ir_type_kind_name answers unknown for anything past the last of the 13 names.
constexpr const char* kKindNames[] = {"void", "i1",  "i8",  "i16", "i32",   "i64",   "f32",
                                      "f64",  "f80", "ptr", "label", "array", "struct"};

// Text storage is made on first use, so that a zero-filled module can take literals too.
zrv_status ensure_texts(zrv_ir_module* module) {
    // A module that was zero-filled instead of initialised has no arena blocks yet; both text
    // helpers call this before allocating.
    if (zrv_buffer_holds<zrv_arena_block>(&module->texts.blocks))
        return ZRV_STATUS_OK;
    return zrv_arena_init(&module->texts, 0);
}

void release_instruction_chunks(zrv_ir_function* function) {
    // Each chunk pointer is freed only when the list really holds pointers; the list itself is
    // released either way.
    if (zrv_buffer_holds<void*>(&function->instruction_chunks))
        for (size_t i = 0; i < function->instruction_chunks.count; ++i)
            std::free(*zrv_buffer_at<void*>(&function->instruction_chunks, i));
    zrv_buffer_release(&function->instruction_chunks);
    // Reset so that the count no longer claims free room in chunks that are gone.
    function->instruction_rooms_left = 0;
}

template <typename T, typename F>
void release_items(zrv_buffer* list, F release) {
    // Items are released one by one only when the buffer holds T. A buffer of another element
    // type, or a zero-filled one, is just released as a whole.
    if (zrv_buffer_holds<T>(list)) {
        for (size_t i = 0; i < list->count; ++i)
            release(zrv_buffer_at<T>(list, i));
    }
    zrv_buffer_release(list);
}

}  // namespace

zrv_status zrv_ir_module_init(zrv_ir_module* module) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *module = zrv_ir_module{};
    // The module was zeroed above without releasing anything, so it must not hold live data when
    // passed in. Starting capacities are 16 types, 8 globals and 8 functions, and each step runs
    // only if the one before it succeeded.
    zrv_status status = zrv_buffer_init_for<zrv_ir_type>(&module->types, 16);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_ir_global>(&module->globals, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_ir_function>(&module->functions, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_arena_init(&module->texts, 0);
    // A failure part-way releases whatever was created and leaves the module zeroed.
    if (status != ZRV_STATUS_OK) {
        zrv_ir_module_release(module);
        return status;
    }
    // Counters start at 1 because 0 means no value, block or function: the dumper omits result 0
    // and the lookups reject id 0.
    module->next_value_id = 1;
    module->next_block_id = 1;
    module->next_function_id = 1;
    return ZRV_STATUS_OK;
}

void zrv_ir_release_type(zrv_ir_type* type) {
    if (type == nullptr)
        return;
    zrv_buffer_release(&type->members);
    *type = zrv_ir_type{};
}

void zrv_ir_release_reloc(zrv_ir_reloc* reloc) {
    if (reloc == nullptr)
        return;
    zrv_owned_string_release(&reloc->symbol);
    *reloc = zrv_ir_reloc{};
}

void zrv_ir_release_global(zrv_ir_global* global) {
    if (global == nullptr)
        return;
    zrv_owned_string_release(&global->name);
    zrv_blob_release(&global->bytes);
    release_items<zrv_ir_reloc>(&global->relocations, zrv_ir_release_reloc);
    *global = zrv_ir_global{};
}

void zrv_ir_release_instruction(zrv_ir_instruction* instruction) {
    if (instruction == nullptr)
        return;
    // Operand lists in the function's operand arena are freed with the arena, not here.
    if (!instruction->operands_in_arena)
        zrv_buffer_release(&instruction->operands);
    *instruction = zrv_ir_instruction{};
}

void zrv_ir_release_block(zrv_ir_block* block) {
    if (block == nullptr)
        return;
    // The instruction records go with their list: only operand lists of their own are freed, and
    // no record is cleared just before its memory is.
    if (zrv_buffer_holds<zrv_ir_instruction>(&block->instructions)) {
        for (size_t i = 0; i < block->instructions.count; ++i) {
            zrv_ir_instruction* instruction = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
            // The data check skips instructions that never got a heap list.
            if (!instruction->operands_in_arena && instruction->operands.data != nullptr)
                zrv_buffer_release(&instruction->operands);
        }
    }
    // Most blocks never get an edge list of their own: those cost no call.
    if (!block->instructions_in_chunk)
        zrv_buffer_release(&block->instructions);
    // Edge lists are released only when they were allocated.
    if (block->predecessors.data != nullptr)
        zrv_buffer_release(&block->predecessors);
    if (block->successors.data != nullptr)
        zrv_buffer_release(&block->successors);
    *block = zrv_ir_block{};
}

void zrv_ir_release_function(zrv_ir_function* function) {
    if (function == nullptr)
        return;
    zrv_buffer_release(&function->param_types);
    // Blocks are released before the arena and the chunks, because block release reads each
    // instruction record, which may sit in a chunk, including its operands_in_arena flag.
    release_items<zrv_ir_block>(&function->blocks, zrv_ir_release_block);
    zrv_arena_release(&function->operand_arena);
    release_instruction_chunks(function);
    *function = zrv_ir_function{};
}

// Does the same as zrv_ir_release_function but keeps the parameter types and does not reset the
// function record itself.
void zrv_ir_release_function_blocks(zrv_ir_function* function) {
    if (function == nullptr)
        return;
    release_items<zrv_ir_block>(&function->blocks, zrv_ir_release_block);
    zrv_arena_release(&function->operand_arena);
    release_instruction_chunks(function);
}

void zrv_ir_module_release(zrv_ir_module* module) {
    if (module == nullptr)
        return;
    // Each list releases its items through release_items. Views made by copy_text or numbered_text
    // stop being valid once texts is released below.
    release_items<zrv_ir_type>(&module->types, zrv_ir_release_type);
    release_items<zrv_ir_global>(&module->globals, zrv_ir_release_global);
    release_items<zrv_ir_function>(&module->functions, zrv_ir_release_function);
    zrv_blob_release(&module->string_pool);
    zrv_arena_release(&module->texts);
    zrv_buffer_release(&module->asm_lines);
    *module = zrv_ir_module{};
}

zrv_status zrv_ir_module_add_fixed_types(zrv_ir_module* module) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Refuses a table that already has entries, because the fixed ids 1 to 10 line up with
    // positions only when they are pushed first.
    if (module->types.count != 0)
        return ZRV_STATUS_ALREADY_EXISTS;
    // A zero-filled module gets its type list here.
    if (!zrv_buffer_holds<zrv_ir_type>(&module->types))
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_type>(&module->types, 16));
    for (uint32_t i = 0; i < ZRV_IR_FIXED_TYPE_COUNT; ++i) {
        // Ids are the row plus one, so row 0 becomes type 1 and the last row becomes type 10;
        // fixed types have no members.
        zrv_ir_type type{i + 1, kFixedTypes[i].kind, kFixedTypes[i].size, kFixedTypes[i].align, {}};
        ZRV_TRY(zrv_buffer_push(&module->types, type));
    }
    return ZRV_STATUS_OK;
}

const char* zrv_ir_type_kind_name(uint32_t kind) {
    // Any kind at or past the table length yields unknown.
    return kind < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[kind] : "unknown";
}

zrv_status zrv_ir_module_copy_text(zrv_ir_module* module, zrv_string_view text, zrv_string_view* out) {
    // A null pointer with length 0 is accepted as an empty string; only a null pointer with a
    // non-zero length is refused.
    if (module == nullptr || out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_string_view{};
    // A length of SIZE_MAX would wrap to 0 when the terminator byte is added. out was cleared
    // first, so every failure leaves an empty view.
    if (text.length >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    ZRV_TRY(ensure_texts(module));
    // One byte more, so that the copy is NUL-terminated for readers that need a C string.
    char* copy = static_cast<char*>(zrv_arena_alloc(&module->texts, static_cast<size_t>(text.length) + 1, 1));
    if (copy == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    // Copying main allocates 5 bytes, main plus NUL, and returns a view of length 4 that stays
    // valid until the module's text arena is released.
    if (text.length != 0)
        std::memcpy(copy, text.data, static_cast<size_t>(text.length));
    *out = zrv_string_view{copy, text.length};
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_block_reserve_instructions(zrv_ir_block* block, size_t capacity) {
    // The block's list must already be set up for instructions.
    if (block == nullptr || !zrv_buffer_holds<zrv_ir_instruction>(&block->instructions))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer* instructions = &block->instructions;
    if (capacity <= instructions->capacity)
        return ZRV_STATUS_OK;
    // A list the block owns grows in place. A list in a shared chunk cannot grow that way, so it
    // is copied out below.
    if (!block->instructions_in_chunk)
        return zrv_buffer_reserve(instructions, capacity);
    zrv_buffer moved{};
    ZRV_TRY(zrv_buffer_init_for<zrv_ir_instruction>(&moved, capacity));
    // Records are copied bytewise, operand lists included by value, so each instruction keeps
    // pointing at the same operand storage; the chunk copy stays in place.
    if (instructions->count != 0)
        std::memcpy(moved.data, instructions->data, instructions->count * sizeof(zrv_ir_instruction));
    moved.count = instructions->count;
    *instructions = moved;
    // From now on the block owns its list, so zrv_ir_release_block frees it.
    block->instructions_in_chunk = 0;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_module_numbered_text(zrv_ir_module* module, zrv_string_view prefix, uint32_t number,
                                       zrv_string_view* out) {
    if (module == nullptr || out == nullptr || (prefix.data == nullptr && prefix.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_string_view{};
    // Keeps length + 12 below from overflowing.
    if (prefix.length > SIZE_MAX / 2)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    ZRV_TRY(ensure_texts(module));
    // Room for the dot, the longest number and the NUL; the few bytes a short number leaves are
    // cheaper than formatting twice.
    size_t length = static_cast<size_t>(prefix.length);
    // Prefix loop with number 7 takes 16 bytes and yields loop.7 with length 6.
    char* text = static_cast<char*>(zrv_arena_alloc(&module->texts, length + 12, 1));
    if (text == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    if (length != 0)
        std::memcpy(text, prefix.data, length);
    text[length++] = '.';
    // The return value of zrv_format_decimal is used as the count of digits written.
    length += zrv_format_decimal(text + length, number);
    text[length] = '\0';
    *out = zrv_string_view{text, static_cast<uint64_t>(length)};
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_module_add_string(zrv_ir_module* module, zrv_string_view bytes, zrv_ir_string_literal* out) {
    if (module == nullptr || out == nullptr || (bytes.data == nullptr && bytes.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_ir_string_literal{};
    char name[32];
    // With next_string_id 0 the name is @.str.0, which is 7 characters; 32 bytes fit the prefix
    // and any 32-bit id.
    int name_length = std::snprintf(name, sizeof name, "@.str.%u", module->next_string_id);
    // The immediate holds offset and length in 32 bits each.
    uint64_t end = module->string_pool.size + static_cast<uint64_t>(name_length) + 2 + bytes.length;
    // Adds the name, its NUL, the bytes and their NUL to the pool size. An empty pool with name
    // @.str.0 and bytes hi gives 0 + 7 + 2 + 2 = 11.
    if (bytes.length > UINT32_MAX || end > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_string_view stable_name{};
    // The name is copied into the module's text arena so the returned view outlives the local
    // buffer.
    ZRV_TRY(zrv_ir_module_copy_text(module, zrv_sv(name, static_cast<uint64_t>(name_length)), &stable_name));
    size_t old_size = module->string_pool.size;
    const char nul = '\0';
    // The pool receives the name and its NUL, then the bytes, then a NUL; the literal's offset
    // points past the name, at the bytes.
    zrv_status status = zrv_blob_append(&module->string_pool, name, static_cast<size_t>(name_length) + 1);
    // In the example above the offset is 8, the pool size after @.str.0 and its NUL.
    uint32_t offset = static_cast<uint32_t>(module->string_pool.size);
    if (status == ZRV_STATUS_OK && bytes.length != 0)
        status = zrv_blob_append(&module->string_pool, bytes.data, static_cast<size_t>(bytes.length));
    if (status == ZRV_STATUS_OK)
        status = zrv_blob_append(&module->string_pool, &nul, 1);
    if (status != ZRV_STATUS_OK) {
        module->string_pool.size = old_size;  // no half-written literal stays behind
        return status;
    }
    // The id advances only on success, so a failed literal does not use up a name number.
    ++module->next_string_id;
    *out = zrv_ir_string_literal{stable_name, offset, static_cast<uint32_t>(bytes.length)};
    return ZRV_STATUS_OK;
}

int64_t zrv_ir_string_immediate(const zrv_ir_string_literal* literal) {
    if (literal == nullptr)
        return 0;
    // The offset goes in the high 32 bits and the length in the low 32, so offset 8 and length 2
    // give 0x0000000800000002; a null literal gives 0.
    return static_cast<int64_t>((static_cast<uint64_t>(literal->offset) << 32) | literal->length);
}

zrv_status zrv_ir_module_string_bytes(const zrv_ir_module* module, int64_t immediate, zrv_string_view* out) {
    if (module == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_string_view{};
    uint64_t offset = static_cast<uint64_t>(immediate) >> 32;
    uint64_t length = static_cast<uint64_t>(immediate) & 0xFFFFFFFFu;
    // Written as length > size - offset so that no sum can overflow. An offset equal to the pool
    // size with length 0 is accepted as an empty string, and immediate 0 decodes to an empty view
    // at the start of the pool.
    if (offset > module->string_pool.size || length > module->string_pool.size - offset)
        return ZRV_STATUS_NOT_FOUND;
    *out = zrv_string_view{reinterpret_cast<const char*>(module->string_pool.data) + offset, length};
    return ZRV_STATUS_OK;
}

zrv_ir_function* zrv_ir_module_function(const zrv_ir_module* module, uint32_t id) {
    // Id 0, or a list that does not hold functions, returns null. Otherwise a linear scan finds
    // the first function with the id.
    if (module == nullptr || id == 0 || !zrv_buffer_holds<zrv_ir_function>(&module->functions))
        return nullptr;
    for (size_t i = 0; i < module->functions.count; ++i) {
        zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&module->functions, i);
        if (function->id == id)
            return function;
    }
    return nullptr;
}

zrv_ir_block* zrv_ir_function_block(const zrv_ir_function* function, uint32_t id) {
    if (function == nullptr || id == 0 || !zrv_buffer_holds<zrv_ir_block>(&function->blocks))
        return nullptr;
    // Block ids are numbered module-wide in creation order and a function's blocks are made one
    // after another, so the id usually tells the position; lowering asks for blocks on every
    // instruction it adds, and a scan would make a long procedure quadratic.
    size_t count = function->blocks.count;
    if (count != 0) {
        uint32_t first = zrv_buffer_at<zrv_ir_block>(&function->blocks, 0)->id;
        // The id >= first test keeps the unsigned subtraction from wrapping. With first 20 and 5
        // blocks, id 23 guesses position 3, and the guess is used only if its id really matches.
        if (id >= first && id - first < count) {
            zrv_ir_block* guess = zrv_buffer_at<zrv_ir_block>(&function->blocks, id - first);
            if (guess->id == id)
                return guess;
        }
    }
    // Fallback scan for blocks that are not numbered one after another.
    for (size_t i = 0; i < function->blocks.count; ++i) {
        zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, i);
        if (block->id == id)
            return block;
    }
    return nullptr;
}

zrv_status zrv_ir_instruction_add_operand(zrv_ir_instruction* instruction, uint32_t value, uint32_t type) {
    if (instruction == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // An arena list cannot grow in place, so once it is full it is copied to a heap buffer of
    // count * 2 + 2 entries, which is 8 for 3 operands. The old arena slots stay with the arena.
    if (instruction->operands_in_arena && instruction->operands.count >= instruction->operands.capacity) {
        // Full: the list moves to the heap, where it can grow.
        zrv_buffer grown{};
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_operand>(&grown, instruction->operands.count * 2 + 2));
        zrv_status status = zrv_buffer_append(&grown, instruction->operands.data, instruction->operands.count);
        // On failure the new buffer is released and the instruction keeps its arena list
        // unchanged.
        if (status != ZRV_STATUS_OK) {
            zrv_buffer_release(&grown);
            return status;
        }
        instruction->operands = grown;
        instruction->operands_in_arena = 0;
    }
    // Element size 0 marks a list that was never set up; it starts with room for 4 operands.
    if (instruction->operands.element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_operand>(&instruction->operands, 4));
    return zrv_buffer_push(&instruction->operands, zrv_ir_operand{value, type});
}

