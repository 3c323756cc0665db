/*
 * Builds the IR module step by step for lowering. Functions are declared first, with their record
 * and parameter types, and opened later, which gives them an entry block and parameter value ids.
 * Blocks and instructions are then appended at the builder's cursor: the current function and the
 * active block. Function, block and instruction lists move when they grow, so the cursor keeps ids
 * beside its pointers and re-finds the pointers after appends. Several steps take an id from the
 * module's counters before anything can fail, so a failed step can leave a gap in the numbering.
 * Memory is pooled per function: added blocks get their first instruction room from shared chunks
 * and emitted operands come from an arena.
 */
#include "ir/ir_builder.h"

#include <cstdlib>
#include <cstring>

namespace {

// True only when there is a module to write into; a null builder counts as unusable, so callers
// need no separate null check.
bool module_usable(const zrv_ir_builder* builder) {
    return builder != nullptr && builder->module != nullptr;
}

zrv_status init_block(zrv_ir_block* block, uint32_t id, zrv_string_view name) {
    *block = zrv_ir_block{};
    block->id = id;
    block->name = name;
    // Most blocks hold a few instructions (a branch, a loop step), and a large program has
    // hundreds of thousands of them: the list starts small and grows; the two id lists that
    // nothing fills take no memory.
    block->predecessors.element_size = sizeof(uint32_t);
    block->successors.element_size = sizeof(uint32_t);
    // Heap list of capacity 8, used for entry blocks and as the fallback when no chunk room can be
    // had; on failure the half-made block is released and the status passed on.
    zrv_status status = zrv_buffer_init_for<zrv_ir_instruction>(&block->instructions, 8);
    if (status != ZRV_STATUS_OK)
        zrv_ir_release_block(block);
    return status;
}

// A block whose first room for instructions is cut from its function's chunks: a function makes
// many blocks and frees them all at once, so a block costs no allocation of its own until its list
// outgrows the room.
zrv_status init_block_in_chunk(zrv_ir_function* function, zrv_ir_block* block, uint32_t id, zrv_string_view name) {
    // Each room holds 8 instruction records and a chunk holds 32 rooms, so one malloc serves 32
    // blocks.
    constexpr size_t kFirstRoom = 8, kRoomsPerChunk = 32;
    zrv_buffer* chunks = &function->instruction_chunks;
    // A new chunk is needed only when the last one's rooms are used up; every failure on the way
    // falls back to a block with its own heap list instead of failing the call.
    if (function->instruction_rooms_left == 0) {
        if (!zrv_buffer_holds<void*>(chunks) && zrv_buffer_init_for<void*>(chunks, 8) != ZRV_STATUS_OK)
            return init_block(block, id, name);
        void* chunk = std::malloc(kRoomsPerChunk * kFirstRoom * sizeof(zrv_ir_instruction));
        if (chunk == nullptr)
            return init_block(block, id, name);
        // The chunk is freed here if it cannot be recorded, because only the chunk list lets the
        // function free it later.
        if (zrv_buffer_push(chunks, chunk) != ZRV_STATUS_OK) {
            std::free(chunk);
            return init_block(block, id, name);
        }
        function->instruction_rooms_left = kRoomsPerChunk;
    }
    auto* chunk = static_cast<zrv_ir_instruction*>(*zrv_buffer_at<void*>(chunks, chunks->count - 1));
    // Rooms are handed out front to back: with 32 left the room starts at record 0, with 1 left it
    // starts at record (32 - 1) × 8 = 248, the chunk's last room.
    zrv_ir_instruction* room = chunk + (kRoomsPerChunk - function->instruction_rooms_left) * kFirstRoom;
    function->instruction_rooms_left -= 1;
    *block = zrv_ir_block{};
    block->id = id;
    block->name = name;
    // Count 0, capacity 8: after 8 pushes next_instruction finds the list full, and
    // zrv_ir_block_reserve_instructions moves it to the heap.
    block->instructions = zrv_buffer{room, 0, kFirstRoom, sizeof(zrv_ir_instruction)};
    block->instructions_in_chunk = 1;
    block->predecessors.element_size = sizeof(uint32_t);
    block->successors.element_size = sizeof(uint32_t);
    return ZRV_STATUS_OK;
}

// Function record with its parameter list, not yet in the module.
zrv_status init_function(zrv_ir_module* module, zrv_ir_function* function, zrv_string_view name,
                         uint32_t return_type, uint32_t param_count) {
    *function = zrv_ir_function{};
    // The id is taken before anything can fail, so a failed init leaves a gap in the function ids.
    function->id = module->next_function_id++;
    function->name = name;
    function->return_type = return_type;
    zrv_scope_guard guard([&] { zrv_ir_release_function(function); });
    // Every parameter starts as type 5; the capacity is at least 8, so short parameter lists never
    // regrow.
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&function->param_types, param_count > 8 ? param_count : 8));
    for (uint32_t i = 0; i < param_count; ++i)
        ZRV_TRY(zrv_buffer_push(&function->param_types, static_cast<uint32_t>(ZRV_IR_TYPE_I32)));
    // Only the block list is created here; the entry block is added when the function is opened.
    ZRV_TRY(zrv_buffer_init_for<zrv_ir_block>(&function->blocks, 4));
    guard.dismiss();
    return ZRV_STATUS_OK;
}

// The entry block of a function that has none yet.
zrv_status add_entry_block(zrv_ir_module* module, zrv_ir_function* function) {
    zrv_ir_block entry{};
    // The entry block gets a heap list of its own rather than a chunk room.
    ZRV_TRY(init_block(&entry, module->next_block_id++, zrv_sv("entry")));
    // The block is copied into the list by value; on failure the local copy still owns its list
    // and is released.
    zrv_status status = zrv_buffer_push(&function->blocks, entry);
    if (status != ZRV_STATUS_OK)
        zrv_ir_release_block(&entry);
    return status;
}

}  // namespace

zrv_status zrv_ir_builder_init(zrv_ir_builder* builder, const zrv_build_options* options, zrv_ir_module* module) {
    if (builder == nullptr || module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *builder = zrv_ir_builder{};
    builder->options = options;
    builder->module = module;
    return ZRV_STATUS_OK;
}

void zrv_ir_builder_release(zrv_ir_builder* builder) {
    if (builder == nullptr)
        return;
    zrv_buffer_release(&builder->label_targets);
    *builder = zrv_ir_builder{};
}

zrv_status zrv_ir_declare_function(zrv_ir_builder* builder, zrv_string_view name, uint32_t return_type,
                                   uint32_t param_count, size_t* out_index) {
    if (!module_usable(builder))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ir_module* module = builder->module;
    // The function list is created on first use, so a zero-filled module works.
    if (!zrv_buffer_holds<zrv_ir_function>(&module->functions))
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_function>(&module->functions, 8));
    // A zero-filled module counts from 1 like an initialised one: id 0 means none.
    for (uint32_t* counter : {&module->next_function_id, &module->next_block_id, &module->next_value_id})
        if (*counter == 0)
            *counter = 1;
    zrv_ir_function function{};
    ZRV_TRY(init_function(module, &function, name, return_type, param_count));
    // The record is pushed by value; on failure the local copy still owns its buffers. The push
    // can move the function list, which is what zrv_ir_refresh_current_function re-finds the
    // current function after.
    zrv_status status = zrv_buffer_push(&module->functions, function);
    if (status != ZRV_STATUS_OK) {
        zrv_ir_release_function(&function);
        return status;
    }
    if (out_index != nullptr)
        *out_index = module->functions.count - 1;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_open_function(zrv_ir_builder* builder, size_t index, zrv_ir_function** out) {
    if (!module_usable(builder) || !zrv_buffer_holds<zrv_ir_function>(&builder->module->functions) ||
        index >= builder->module->functions.count)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ir_module* module = builder->module;
    zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&module->functions, index);
    // A function that has blocks has already been opened, so a second opening is refused.
    if (function->blocks.count != 0)
        return ZRV_STATUS_INVALID_STATE;
    size_t param_count = function->param_types.count;
    // Parameter ids must fit in 32 bits. With next_value_id at UINT32_MAX - 1 and two parameters,
    // UINT32_MAX - 1 > UINT32_MAX - 2, so the call fails before any state changes.
    if (param_count != 0 && module->next_value_id > UINT32_MAX - param_count)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The previous function is closed first (its block list trimmed, its labels released); if the
    // entry block cannot then be added, no function is current.
    zrv_ir_end_function(builder);
    ZRV_TRY(add_entry_block(module, function));
    builder->function = function;
    builder->function_id = function->id;
    // Parameter i gets first_param_value + i; a function without parameters keeps 0 there.
    if (param_count != 0) {
        function->first_param_value = module->next_value_id;
        module->next_value_id += static_cast<uint32_t>(param_count);
    }
    // The entry block is always at index 0 of a just-opened function.
    zrv_ir_set_active_block(builder, zrv_buffer_at<zrv_ir_block>(&function->blocks, 0)->id);
    // If this fails, the function still stays current with its entry block active.
    ZRV_TRY(zrv_buffer_init_for<zrv_ir_label_target>(&builder->label_targets, 8));
    if (out != nullptr)
        *out = function;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_add_function(zrv_ir_builder* builder, zrv_string_view name, uint32_t return_type,
                               uint32_t param_count, zrv_ir_function** out) {
    size_t index = 0;
    ZRV_TRY(zrv_ir_declare_function(builder, name, return_type, param_count, &index));
    return zrv_ir_open_function(builder, index, out);
}

void zrv_ir_end_function(zrv_ir_builder* builder) {
    if (builder == nullptr)
        return;
    // A finished function's block list no longer grows: the room it kept for growth goes back to
    // the allocator. The instruction lists keep theirs: a function's body is dropped as soon as
    // the back end has read it, so trimming every block would cost a reallocation each for
    // nothing.
    if (builder->function != nullptr && zrv_buffer_holds<zrv_ir_block>(&builder->function->blocks))
        zrv_buffer_shrink_to_fit(&builder->function->blocks);
    zrv_buffer_release(&builder->label_targets);
    builder->function = nullptr;
    builder->block = nullptr;
    // Ids 0 match no record, since ids count from 1.
    builder->function_id = 0;
    builder->block_id = 0;
}

zrv_ir_block* zrv_ir_add_block(zrv_ir_builder* builder, zrv_string_view name) {
    if (!module_usable(builder) || builder->function == nullptr)
        return nullptr;
    uint32_t id = builder->module->next_block_id++;
    zrv_ir_block block{};
    // Unlike the entry block, later blocks take a room from the function's chunks.
    if (init_block_in_chunk(builder->function, &block, id, name) != ZRV_STATUS_OK)
        return nullptr;
    zrv_buffer* blocks = &builder->function->blocks;
    // On a failed push the block is released and null is returned; the chunk room already taken is
    // not given back.
    if (zrv_buffer_push(blocks, block) != ZRV_STATUS_OK) {
        zrv_ir_release_block(&block);
        return nullptr;
    }
    zrv_ir_refresh_active_block(builder);  // the block list may have moved
    // The pointer is valid until the next block is appended to this function.
    return zrv_buffer_at<zrv_ir_block>(blocks, blocks->count - 1);
}

zrv_ir_block* zrv_ir_lookup_block(zrv_ir_builder* builder, zrv_string_view name) {
    if (builder == nullptr || builder->function == nullptr ||
        !zrv_buffer_holds<zrv_ir_block>(&builder->function->blocks))
        return nullptr;
    const zrv_buffer* blocks = &builder->function->blocks;
    // Linear scan in creation order: when names repeat, the earliest block wins.
    for (size_t i = 0; i < blocks->count; ++i) {
        zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(blocks, i);
        if (zrv_string_view_equals(block->name, name))
            return block;
    }
    return nullptr;
}

zrv_ir_block* zrv_ir_lookup_block_by_id(zrv_ir_builder* builder, uint32_t id) {
    return builder == nullptr ? nullptr : zrv_ir_function_block(builder->function, id);
}

void zrv_ir_set_active_block_by_name(zrv_ir_builder* builder, zrv_string_view name) {
    zrv_ir_block* block = zrv_ir_lookup_block(builder, name);
    if (block != nullptr) {
        builder->block = block;
        builder->block_id = block->id;
    }
}

void zrv_ir_set_active_block(zrv_ir_builder* builder, uint32_t block_id) {
    zrv_ir_block* block = zrv_ir_lookup_block_by_id(builder, block_id);
    if (block != nullptr) {
        builder->block = block;
        builder->block_id = block->id;
    }
}

void zrv_ir_refresh_current_function(zrv_ir_builder* builder) {
    if (!module_usable(builder))
        return;
    // Re-finds the current function by its stored id after the module's function list may have
    // moved (zrv_ir_declare_function pushes onto it), then re-finds the active block inside it.
    builder->function = zrv_ir_module_function(builder->module, builder->function_id);
    zrv_ir_refresh_active_block(builder);
}

void zrv_ir_refresh_active_block(zrv_ir_builder* builder) {
    if (builder == nullptr)
        return;
    // Re-finds the active block by id after the current function's block list may have moved, as
    // zrv_ir_add_block can cause.
    builder->block = zrv_ir_function_block(builder->function, builder->block_id);
}

namespace {

// Value ids count from 1.
uint32_t next_value_id(zrv_ir_module* module) {
    // A zero-filled module starts at 1; otherwise the counter is read and advanced.
    if (module->next_value_id == 0)
        module->next_value_id = 1;
    return module->next_value_id++;
}

}  // namespace

uint32_t zrv_ir_alloc_value_id(zrv_ir_builder* builder) {
    if (!module_usable(builder))
        return 0;
    return next_value_id(builder->module);
}

namespace {

// Room for n operands in the function's operand arena; null when the arena gives none.
zrv_ir_operand* operand_room(zrv_ir_function* function, size_t n) {
    // Blocks start small and double: most procedures are short, a few are long.
    constexpr size_t kFirstBlock = size_t{1} << 10, kLargestBlock = size_t{1} << 16;
    zrv_arena* arena = &function->operand_arena;
    // The arena is initialised on first use with 1024-byte blocks.
    if (!zrv_buffer_holds<zrv_arena_block>(&arena->blocks) && zrv_arena_init(arena, kFirstBlock) != ZRV_STATUS_OK)
        return nullptr;
    // Each new arena block doubles with the number already held, capped at 6 doublings: 0 blocks
    // give 1024 bytes, 3 give 8192, 6 or more give 65536.
    size_t blocks = arena->blocks.count < 6 ? arena->blocks.count : 6;
    arena->block_size = kFirstBlock << blocks < kLargestBlock ? kFirstBlock << blocks : kLargestBlock;
    return static_cast<zrv_ir_operand*>(zrv_arena_alloc(arena, n * sizeof(zrv_ir_operand), alignof(zrv_ir_operand)));
}

// The next instruction slot of the block, its fields left for the caller to write; null when the
// list cannot grow.
zrv_ir_instruction* next_instruction(zrv_ir_block* block) {
    zrv_buffer* instructions = &block->instructions;
    if (!zrv_buffer_holds<zrv_ir_instruction>(instructions))
        return nullptr;
    // A full list grows through zrv_ir_block_reserve_instructions rather than a plain buffer grow,
    // so a list still in a chunk room moves to the heap before the push.
    if (instructions->count == instructions->capacity &&
        zrv_ir_block_reserve_instructions(block, zrv_round_up_capacity(instructions->capacity,
                                                                       instructions->count + 1)) != ZRV_STATUS_OK)
        return nullptr;
    // The slot is counted at once but left unwritten; the pointer lasts until the list grows
    // again.
    return static_cast<zrv_ir_instruction*>(instructions->data) + instructions->count++;
}

}  // namespace

zrv_ir_instruction* zrv_ir_emit_instr(zrv_ir_builder* builder, uint32_t opcode, uint32_t type, bool has_result) {
    if (!module_usable(builder) || builder->block == nullptr)
        return nullptr;
    zrv_ir_instruction* instruction = next_instruction(builder->block);
    if (instruction == nullptr)
        return nullptr;
    *instruction = zrv_ir_instruction{};
    instruction->opcode = opcode;
    instruction->type = type;
    // The result id is drawn only after the slot exists, so a failed append uses up no value id.
    if (has_result)
        instruction->result = next_value_id(builder->module);
    return instruction;
}

zrv_ir_instruction* zrv_ir_emit_instr_noresult(zrv_ir_builder* builder, uint32_t opcode, uint32_t type) {
    return zrv_ir_emit_instr(builder, opcode, type, false);
}

zrv_status zrv_ir_emit(zrv_ir_builder* builder, uint32_t opcode, uint32_t type, bool has_result,
                       std::initializer_list<zrv_ir_operand> operands, zrv_ir_emit_fields fields,
                       uint32_t* out_result) {
    // Cleared first, so every failure path reports no result.
    if (out_result != nullptr)
        *out_result = 0;
    if (!module_usable(builder))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (builder->block == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    // Sized for the operands it gets, in the function's arena: most instructions take one or two,
    // and there are many.
    zrv_ir_operand* room = nullptr;
    // Without a current function there is no arena, and the operands go to the heap once the
    // instruction is written.
    if (operands.size() != 0 && builder->function != nullptr) {
        room = operand_room(builder->function, operands.size());
        if (room != nullptr)
            std::memcpy(room, operands.begin(), operands.size() * sizeof(zrv_ir_operand));
    }
    zrv_ir_instruction* instruction = next_instruction(builder->block);
    if (instruction == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    // Written whole, in place: no cleared record is copied over.
    instruction->result = has_result ? next_value_id(builder->module) : 0;
    instruction->opcode = opcode;
    instruction->type = type;
    // Marks a list that goes with the arena rather than being freed on its own; count and capacity
    // both equal the operand count.
    instruction->operands_in_arena = room != nullptr ? 1 : 0;
    instruction->operands = room != nullptr ? zrv_buffer{room, operands.size(), operands.size(), sizeof(zrv_ir_operand)}
                                            : zrv_buffer{};
    instruction->symbol = fields.symbol;
    instruction->immediate = fields.immediate;
    // Heap path: if an add fails partway, the instruction stays appended, holding the operands
    // added so far and its result id.
    if (room == nullptr)
        for (const zrv_ir_operand& operand : operands)
            ZRV_TRY(zrv_ir_instruction_add_operand(instruction, operand.value, operand.type));
    if (out_result != nullptr)
        *out_result = instruction->result;
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_emit_string_const(zrv_ir_builder* builder, zrv_string_view bytes, uint32_t* out_result) {
    if (out_result != nullptr)
        *out_result = 0;
    if (!module_usable(builder))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (builder->block == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    zrv_ir_string_literal literal{};
    // The literal stays in the pool even if the const cannot then be emitted.
    ZRV_TRY(zrv_ir_module_add_string(builder->module, bytes, &literal));
    // No operands. A literal at pool offset 16 with length 5 gives the immediate (16 << 32) | 5 =
    // 68719476741.
    return zrv_ir_emit(builder, ZRV_IR_OP_CONST, ZRV_IR_TYPE_PTR, true, {},
                       {literal.name, zrv_ir_string_immediate(&literal)}, out_result);
}
