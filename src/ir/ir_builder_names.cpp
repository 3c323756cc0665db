// Finding and registering what lowering refers to by name: locals, globals and labels. Names in
// the IR are compared exactly; case folding happened before lowering.
#include <cstring>

#include "ir/ir_builder.h"

namespace {

// Result of the first alloca named so in the block, or 0.
uint32_t alloca_in_block(const zrv_ir_block* block, zrv_string_view name) {
    // A block whose instruction list was never created holds no allocas.
    if (!zrv_buffer_holds<zrv_ir_instruction>(&block->instructions))
        return 0;
    // Searched front to back, so within one block the first alloca with the name wins.
    for (size_t i = 0; i < block->instructions.count; ++i) {
        const zrv_ir_instruction* instruction = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
        if (instruction->opcode == ZRV_IR_OP_ALLOCA && zrv_string_view_equals(instruction->symbol, name))
            return instruction->result;
    }
    return 0;
}

}  // namespace

uint32_t zrv_ir_find_local_var(zrv_ir_builder* builder, zrv_string_view name) {
    if (builder == nullptr || builder->function == nullptr || name.length == 0 ||
        !zrv_buffer_holds<zrv_ir_block>(&builder->function->blocks))
        return 0;
    const zrv_buffer* blocks = &builder->function->blocks;
    // The later-created block wins, so a declaration further down shadows an earlier one.
    for (size_t i = blocks->count; i-- > 0;) {
        uint32_t value = alloca_in_block(zrv_buffer_at<zrv_ir_block>(blocks, i), name);
        if (value != 0)
            return value;
    }
    return 0;
}

bool zrv_ir_find_global_var(zrv_ir_builder* builder, zrv_string_view name) {
    if (builder == nullptr || builder->module == nullptr || name.length == 0 ||
        !zrv_buffer_holds<zrv_ir_global>(&builder->module->globals))
        return false;
    const zrv_buffer* globals = &builder->module->globals;
    // Exact comparison against each owned name, linear in the number of globals; only whether one
    // exists is reported, not which record.
    for (size_t i = 0; i < globals->count; ++i)
        if (zrv_string_view_equals(zrv_sv(zrv_buffer_at<zrv_ir_global>(globals, i)->name), name))
            return true;
    return false;
}

zrv_status zrv_ir_register_global(zrv_ir_builder* builder, zrv_string_view name, uint32_t size,
                                  zrv_ir_global** out) {
    if (out != nullptr)
        *out = nullptr;
    if (builder == nullptr || builder->module == nullptr || name.length == 0 || name.data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer* globals = &builder->module->globals;
    if (!zrv_buffer_holds<zrv_ir_global>(globals))
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_global>(globals, 8));
    zrv_ir_global global{};
    zrv_scope_guard guard([&] { zrv_ir_release_global(&global); });
    // The name is copied into the record; the guard frees it and every buffer made after it if a
    // later step fails.
    ZRV_TRY(zrv_owned_string_assign(&global.name, name));
    global.section = 2;
    // Alignment follows the size up to 4: size 2 gives 2, size 3 gives 3, size 8 gives 4 and size
    // 0 gives 0.
    global.alignment = size <= 4 ? size : 4;
    global.is_public = 1;
    // That many bytes, all zero; with size 0 no bytes are reserved.
    if (size != 0) {
        ZRV_TRY(zrv_blob_reserve(&global.bytes, size));
        std::memset(global.bytes.data, 0, size);
        global.bytes.size = size;
    }
    // An empty relocation list is created now, so the record always has one to push into.
    ZRV_TRY(zrv_buffer_init_for<zrv_ir_reloc>(&global.relocations, 0));
    // No check for an existing name: a second registration under the same name appends a second
    // record.
    ZRV_TRY(zrv_buffer_push(globals, global));
    guard.dismiss();
    // Points into the globals list, which this push may have moved; adding the next global can
    // move it again.
    if (out != nullptr)
        *out = zrv_buffer_at<zrv_ir_global>(globals, globals->count - 1);
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_add_label_target(zrv_ir_builder* builder, zrv_string_view name, uint32_t block_id) {
    // Labels need a current function; block id 0 means none and is refused.
    if (builder == nullptr || builder->function == nullptr || name.length == 0 || block_id == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_ir_label_target>(&builder->label_targets))
        ZRV_TRY(zrv_buffer_init_for<zrv_ir_label_target>(&builder->label_targets, 8));
    // The name view is stored, not copied; a repeated name is appended again, and lookups return
    // the first match.
    return zrv_buffer_push(&builder->label_targets, zrv_ir_label_target{name, block_id});
}

uint32_t zrv_ir_find_label_target(zrv_ir_builder* builder, zrv_string_view name) {
    // A list that was never created answers 0 for every name; with duplicate names the first
    // recorded block id is returned.
    if (builder == nullptr || name.length == 0 || !zrv_buffer_holds<zrv_ir_label_target>(&builder->label_targets))
        return 0;
    for (size_t i = 0; i < builder->label_targets.count; ++i) {
        const zrv_ir_label_target* target = zrv_buffer_at<zrv_ir_label_target>(&builder->label_targets, i);
        if (zrv_string_view_equals(target->name, name))
            return target->block_id;
    }
    return 0;
}
