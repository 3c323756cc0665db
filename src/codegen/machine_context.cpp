/*
 * Tracks, for one function being translated, where each IR value lives: an immediate, a stack
 * slot, a parameter, a stack area address or a symbol address. The location table is indexed from
 * base_value and grows on demand. The set, alias and slot routines first free an entry's symbol
 * string and then overwrite the entry, and release frees every symbol before the buffer. Stack
 * slots come from the running locals_size counter and are also flagged in the machine function's
 * value_slots byte map. emit_location_read turns a location into MOV, LEA or MOV+ADD instructions.
 */
#include "codegen/machine_context.h"

#include "codegen/machine_types.h"

namespace {

constexpr uint32_t kMaxLocalAlignment = 16;

uint64_t align_up(uint64_t value, uint32_t alignment) {
    // Alignments of 0 and 1 mean no padding; returning early also keeps alignment - 1 from
    // wrapping around for 0.
    if (alignment <= 1)
        return value;
    // The mask only rounds correctly for power-of-two alignments; for example, align_up(5, 4) = (5
    // + 3) & ~3 = 8.
    return (value + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
}

void clear_location(zrv_value_location* location) {
    // The owned symbol is released before the struct is zeroed, because zeroing alone would drop
    // its buffer without freeing it.
    zrv_owned_string_release(&location->symbol);
    *location = zrv_value_location{};
}

// The location of id, grown into existence when the table is too short.
zrv_status location_of(zrv_cg_function_ctx* ctx, uint32_t id, zrv_value_location** out) {
    ZRV_TRY(zrv_cg_ensure_loc_capacity(ctx, id));
    *out = zrv_cg_loc_mut(ctx, id);
    // A null lookup right after a successful capacity check can only mean an inconsistent table,
    // so it is reported as an internal error.
    return *out == nullptr ? ZRV_STATUS_INTERNAL_ERROR : ZRV_STATUS_OK;
}

// The location of id emptied for a new value; its previous symbol name is freed.
zrv_status fresh_location(zrv_cg_function_ctx* ctx, uint32_t id, zrv_value_location** out) {
    ZRV_TRY(location_of(ctx, id, out));
    // Clearing gives set_* callers a zeroed entry of kind NONE, so fields from the value's
    // previous location never carry over.
    clear_location(*out);
    return ZRV_STATUS_OK;
}

zrv_status append(zrv_machine_block* block, zrv_machine_instr instr) {
    return zrv_cg_append_instr(block, &instr);
}

}  // namespace

zrv_status zrv_cg_init_function_ctx(zrv_cg_function_ctx* ctx, zrv_codegen* codegen,
                                    const zrv_ir_function* ir_function,
                                    zrv_machine_function* machine_function,
                                    const zrv_buffer* types, uint32_t next_value_id) {
    if (ctx == nullptr || machine_function == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *ctx = zrv_cg_function_ctx{};
    ctx->codegen = codegen;
    ctx->ir_function = ir_function;
    ctx->machine_function = machine_function;
    ctx->types = types;
    // The table starts from id 0 (base_value was just zeroed): next_value_id 100 gives 101
    // entries, so ids 0 to 100 fit; 0 falls back to 16 entries.
    size_t initial = next_value_id == 0 ? 16 : static_cast<size_t>(next_value_id) + 1;
    ZRV_TRY(zrv_buffer_init_for<zrv_value_location>(&ctx->locations, initial));
    // Resizing, not just reserving, makes every entry exist and be addressable by zrv_cg_loc_mut;
    // on failure the half-built context is released.
    zrv_status status = zrv_buffer_resize(&ctx->locations, initial);
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_function_ctx(ctx);
    return status;
}

void zrv_cg_release_function_ctx(zrv_cg_function_ctx* ctx) {
    if (ctx == nullptr)
        return;
    // The element check keeps the loop from walking a buffer that was never set up for locations.
    if (zrv_buffer_holds<zrv_value_location>(&ctx->locations)) {
        for (size_t i = 0; i < ctx->locations.count; ++i)
            clear_location(zrv_buffer_at<zrv_value_location>(&ctx->locations, i));
    }
    zrv_buffer_release(&ctx->locations);
    *ctx = zrv_cg_function_ctx{};
}

zrv_status zrv_cg_make_temp_label(zrv_cg_function_ctx* ctx, uint32_t label_kind, zrv_machine_operand* out) {
    // Only label kinds from ZRV_LABEL_CMP_DONE up to ZRV_LABEL_KIND_COUNT are temporary kinds.
    if (ctx == nullptr || out == nullptr || label_kind < ZRV_LABEL_CMP_DONE || label_kind >= ZRV_LABEL_KIND_COUNT)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_cg_op_label(label_kind, ctx->temp_label_counter);
    // Labels and temp names share this counter, so no two calls in one function get the same
    // number.
    ctx->temp_label_counter += 1;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_make_temp_name(zrv_cg_function_ctx* ctx, const char* prefix, zrv_owned_string* out) {
    if (ctx == nullptr || ctx->machine_function == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(zrv_cg_make_name3(prefix, ctx->machine_function->id, ctx->temp_label_counter, 0, out));
    ctx->temp_label_counter += 1;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_ensure_loc_capacity(zrv_cg_function_ctx* ctx, uint32_t id) {
    if (ctx == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (!zrv_buffer_holds<zrv_value_location>(&ctx->locations))
        return ZRV_STATUS_INVALID_STATE;
    // Ids below base_value have no entry, and UINT32_MAX is refused outright.
    if (id < ctx->base_value || id == UINT32_MAX)
        return ZRV_STATUS_INTERNAL_ERROR;
    size_t index = static_cast<size_t>(id - ctx->base_value);
    if (index < ctx->locations.count)
        return ZRV_STATUS_OK;
    // Growth is to exactly index + 1: with base_value 100 and id 130 the table holds 31 entries.
    return zrv_buffer_resize(&ctx->locations, index + 1);
}

zrv_status zrv_cg_allocate_local(zrv_cg_function_ctx* ctx, uint32_t size, uint32_t alignment,
                                 uint32_t* out_offset) {
    if (ctx == nullptr || out_offset == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A zero-size request still takes one 4-byte word, so every allocation gets a distinct offset.
    if (size == 0)
        size = 4;
    if (alignment < 1)
        alignment = 1;
    if (alignment > kMaxLocalAlignment)
        alignment = kMaxLocalAlignment;
    // The slot lies just below the aligned old frame end. For example, with locals_size 6, size 4
    // and alignment 4, align_up gives 8 and the offset is 12, so the slot is EBP-12 to EBP-9.
    uint64_t offset = align_up(ctx->locals_size, alignment) + size;
    // The cap keeps the offset within the int32_t offset field of a location.
    if (offset > INT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    ctx->locals_size = static_cast<uint32_t>(offset);
    *out_offset = ctx->locals_size;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_set_imm_loc(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                              int64_t value) {
    zrv_value_location* location = nullptr;
    ZRV_TRY(fresh_location(ctx, id, &location));
    // A type the table cannot resolve yields the default shape: 32 bits, 4 bytes.
    zrv_cg_type_shape shape = zrv_cg_shape_of(ctx->types, type);
    location->kind = ZRV_LOC_IMM;
    location->type = type;
    location->width = shape.width;
    location->size = shape.size;
    location->immediate = value;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_set_symbol_loc(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                                 zrv_string_view name, int32_t extra) {
    zrv_value_location* location = nullptr;
    ZRV_TRY(fresh_location(ctx, id, &location));
    // If assignment fails, the entry stays cleared with kind NONE.
    ZRV_TRY(zrv_owned_string_assign(&location->symbol, name));
    location->kind = ZRV_LOC_SYMBOL_ADDR;
    location->type = type;
    // Symbol addresses are always read as 32-bit values.
    location->width = 32;
    location->size = 4;
    location->extra = extra;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_alias_loc(zrv_cg_function_ctx* ctx, uint32_t id,
                            const zrv_value_location* source, uint32_t type) {
    if (ctx == nullptr || source == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Copy the source first: growing the table may move it, and it may be the target itself.
    zrv_value_location copy = *source;
    // The copy needs its own symbol string, since fresh_location may free the target's string,
    // which could be the source's.
    copy.symbol = zrv_owned_string{};
    if (source->symbol.length != 0)
        ZRV_TRY(zrv_owned_string_assign(&copy.symbol, zrv_sv(source->symbol)));
    zrv_value_location* location = nullptr;
    zrv_status status = fresh_location(ctx, id, &location);
    if (status != ZRV_STATUS_OK) {
        // The duplicated symbol would otherwise leak when the target entry cannot be obtained.
        zrv_owned_string_release(&copy.symbol);
        return status;
    }
    zrv_cg_type_shape shape = zrv_cg_shape_of(ctx->types, type);
    copy.type = type;
    copy.width = shape.width;
    copy.size = shape.size;
    *location = copy;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_mark_value_slot(zrv_machine_function* function, uint32_t offset, uint32_t size) {
    // Offsets that are not multiples of 4 and a null function are skipped but still report OK.
    if (function == nullptr || offset % 4 != 0)
        return ZRV_STATUS_OK;  // unmarked slots are merely left alone
    zrv_buffer* slots = &function->value_slots;
    // The map is created on first use as one byte per 4-byte unit below EBP.
    if (slots->element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<uint8_t>(slots, 64));
    // Index offset / 4 is the unit that starts at EBP - offset.
    uint32_t last = offset / 4;
    // A new slot lies just past the marked ones, and most take one unit: marked at once.
    if (slots->count == last && size != 0 && size <= 4 && offset != 0 && slots->count < slots->capacity) {
        static_cast<uint8_t*>(slots->data)[slots->count++] = 1;
        return ZRV_STATUS_OK;
    }
    // Units added by growth are zeroed so that only explicitly marked units read as 1.
    if (slots->count <= last) {
        size_t old = slots->count;
        ZRV_TRY(zrv_buffer_resize(slots, last + 1));
        for (size_t i = old; i <= last; ++i)
            *zrv_buffer_at<uint8_t>(slots, i) = 0;
    }
    // Marks units from offset upward toward EBP and stops before index 0; for offset 12 and size 8
    // it marks indices 3 and 2.
    for (uint32_t covered = 0; covered < size && covered < offset; covered += 4)
        *zrv_buffer_at<uint8_t>(slots, (offset - covered) / 4) = 1;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_alloc_result_slot(zrv_cg_function_ctx* ctx, uint32_t id, uint32_t type,
                                    zrv_value_location** out) {
    zrv_value_location* location = nullptr;
    ZRV_TRY(location_of(ctx, id, &location));
    // A value that already has a stack slot keeps it and its recorded type.
    if (location->kind != ZRV_LOC_STACK) {
        zrv_cg_type_shape shape = zrv_cg_shape_of(ctx->types, type);
        uint32_t width = shape.width;
        uint32_t size = shape.size;
        uint32_t alignment = shape.align;
        // Narrow integers are held as 32 bits; 64- and 80-bit values keep their own shape in
        // whole words (an EXTENDED value takes 12 bytes), so every slot stays word-aligned.
        size = size < 4 ? 4 : (size + 3u) & ~3u;
        alignment = alignment < 4 ? 4 : alignment;
        uint32_t offset = 0;
        ZRV_TRY(zrv_cg_allocate_local(ctx, size, alignment, &offset));
        ZRV_TRY(zrv_cg_mark_value_slot(ctx->machine_function, offset, size));
        // Any symbol held by the old location is freed before the entry becomes a stack slot.
        clear_location(location);
        location->kind = ZRV_LOC_STACK;
        location->type = type;
        location->width = width;
        location->size = size;
        location->offset = static_cast<int32_t>(offset);
    }
    if (out != nullptr)
        *out = location;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_emit_location_read(zrv_machine_block* block,
                                     const zrv_value_location* location, uint32_t reg,
                                     uint32_t width) {
    if (block == nullptr || reg == ZRV_REG_NONE)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return ZRV_STATUS_CODEGEN_ERROR;
    if (width == 0)
        width = location->width == 0 ? 32 : location->width;
    switch (location->kind) {
    case ZRV_LOC_IMM:
        return zrv_cg_append2(block, ZRV_MOP_MOV, zrv_cg_op_reg(reg, width), zrv_cg_op_imm(location->immediate, width));
    case ZRV_LOC_STACK:
    case ZRV_LOC_PARAM:
    case ZRV_LOC_STACK_ADDR: {
        zrv_machine_operand memory = zrv_cg_mem_for_loc(location, width);
        // A displacement outside the int32 range has no operand and is reported as LIMIT_EXCEEDED.
        if (memory.kind == ZRV_OPND_NONE)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        if (location->kind == ZRV_LOC_STACK_ADDR) {
            // LEA yields the slot's address, which is always 32 bits whatever width was asked for.
            memory.width = 32;
            return zrv_cg_append2(block, ZRV_MOP_LEA, zrv_cg_op_reg(reg, 32), memory);
        }
        return zrv_cg_append2(block, ZRV_MOP_MOV, zrv_cg_op_reg(reg, width), memory);
    }
    case ZRV_LOC_SYMBOL_ADDR: {
        zrv_machine_operand symbol{};
        ZRV_TRY(zrv_cg_op_symbol_copy(zrv_sv(location->symbol), 32, &symbol));
        ZRV_TRY(append(block, zrv_cg_make_instr2(ZRV_MOP_MOV, zrv_cg_op_reg(reg, 32), symbol)));
        // A zero extra needs no ADD after loading the symbol.
        if (location->extra == 0)
            return ZRV_STATUS_OK;
        return append(block, zrv_cg_make_instr2(ZRV_MOP_ADD, zrv_cg_op_reg(reg, 32),
                                                zrv_cg_op_imm(location->extra, 32)));
    }
    default:
        // Any kind outside the listed ones has no read sequence.
        return ZRV_STATUS_CODEGEN_ERROR;
    }
}
