// Helpers every lowering file uses: error reports, instruction emission, blocks and names.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ir/lower_internal.h"
#include "ir/opcode_entries.h"
#include "semantic/analyzer.h"

namespace {

// Counts the error before anything else, so error_count grows even when there is no diagnostics
// sink or the text cannot be formatted. Every path that gets past formatting and the two ZRV_TRY
// calls ends with SEMANTIC_ERROR, so a caller can hand the result straight back up.
zrv_status report(zrv_lowering* ctx, zrv_source_span span, uint32_t code, const char* format, va_list args) {
    ctx->error_count += 1;
    if (ctx->diagnostics == nullptr)
        return ZRV_STATUS_SEMANTIC_ERROR;
    char text[512];
    // vsnprintf returns the length the whole message would need, which can be more than the buffer
    // holds; the text written into the buffer is cut to 511 characters plus the terminator.
    int length = std::vsnprintf(text, sizeof text, format, args);
    if (length < 0)
        return ZRV_STATUS_INTERNAL_ERROR;
    // Clamps to the bytes actually in the buffer: a 600-character message gives length 600 and
    // kept 511, while a 40-character one keeps all 40.
    size_t kept = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    zrv_diag_request request{};
    request.severity = ZRV_DIAG_ERROR;
    request.category = ZRV_DIAG_SEMANTIC;
    request.code = code;
    request.span = span;
    // The message lives as long as the module, which outlives the diagnostics' printing.
    ZRV_TRY(zrv_ir_module_copy_text(ctx->builder->module, zrv_sv(text, kept), &request.message));
    ZRV_TRY(zrv_diag_report(ctx->diagnostics, &request));
    return ZRV_STATUS_SEMANTIC_ERROR;
}

}  // namespace

// Takes the span from the node when lower_node finds it; otherwise the diagnostic carries an empty
// span.
zrv_status lower_error(zrv_lowering* ctx, zrv_node_id node, uint32_t code, const char* format, ...) {
    zrv_source_span span{};
    if (const zrv_ast_node* at = lower_node(ctx, node))
        span = at->span;
    va_list args;
    va_start(args, format);
    zrv_status status = report(ctx, span, code, format, args);
    va_end(args);
    return status;
}

// Same as lower_error but with a span given directly; a null span becomes an empty one.
zrv_status lower_error_at(zrv_lowering* ctx, const zrv_source_span* span, uint32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    zrv_status status = report(ctx, span != nullptr ? *span : zrv_source_span{}, code, format, args);
    va_end(args);
    return status;
}

// Every instruction built through the lowering passes here. The builder always gets somewhere to
// write the new id (the caller's slot or scratch), then the value's type is recorded and
// lower_after_emit sees the opcode, operands, result id and symbol.
zrv_status lower_emit(zrv_lowering* ctx, uint32_t opcode, uint32_t type, bool has_result,
                      std::initializer_list<zrv_ir_operand> operands, uint32_t* result, zrv_string_view symbol,
                      int64_t immediate) {
    uint32_t scratch = 0;
    zrv_status status = zrv_ir_emit(ctx->builder, opcode, type, has_result, operands, {symbol, immediate},
                                    result != nullptr ? result : &scratch);
    // Emitting without an active block is a fault of the lowering itself.
    if (status != ZRV_STATUS_OK)
        return status == ZRV_STATUS_INVALID_STATE ? ZRV_STATUS_OUT_OF_MEMORY : status;
    if (has_result)
        lower_note_value_type(ctx, result != nullptr ? *result : scratch, type);
    // An instruction without a result passes 0 as its id to lower_after_emit.
    return lower_after_emit(ctx, opcode, operands, has_result ? (result != nullptr ? *result : scratch) : 0, symbol);
}

// Constants are always I32, and the value travels in the immediate with no operands.
zrv_status lower_const(zrv_lowering* ctx, int64_t value, uint32_t* result) {
    return lower_emit(ctx, ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, true, {}, result, {}, value);
}

// Goes straight to the builder, so lower_emit's type note and lower_after_emit are not run for
// string constants.
zrv_status lower_string_const(zrv_lowering* ctx, zrv_string_view bytes, uint32_t* result) {
    return zrv_ir_emit_string_const(ctx->builder, bytes, result);
}

// An unknown entry name or a wrong operand count is an INTERNAL_ERROR, not a user diagnostic. The
// result type follows the entry: none gives VOID and no result, INT gives I32, REAL gives F80, and
// any other kind gives PTR. The CALL's symbol is the entry's own name.
zrv_status lower_runtime_call(zrv_lowering* ctx, const char* entry, std::initializer_list<zrv_ir_operand> operands,
                              uint32_t* result) {
    const zrv_rt_entry* found = zrv_runtime_entry_lookup(entry);
    if (found == nullptr || found->param_count != operands.size())
        return ZRV_STATUS_INTERNAL_ERROR;
    bool has_result = found->result != ZRV_RT_NONE;
    uint32_t type = !has_result                   ? ZRV_IR_TYPE_VOID
                    : found->result == ZRV_RT_INT  ? ZRV_IR_TYPE_I32
                    : found->result == ZRV_RT_REAL ? ZRV_IR_TYPE_F80
                                                   : ZRV_IR_TYPE_PTR;
    // Cleared before emitting, so *result starts at 0 whatever the entry's result kind.
    if (result != nullptr)
        *result = 0;
    return lower_emit(ctx, ZRV_IR_OP_CALL, type, has_result, operands, result, zrv_sv(found->name));
}

// Uses %.*s because a string view carries a length and need not be terminated.
zrv_status lower_not_available(zrv_lowering* ctx, zrv_node_id node, zrv_string_view what) {
    return lower_error(ctx, node, ZRV_SEM_ERR_NOT_AVAILABLE, "'%.*s' is not available yet",
                       static_cast<int>(what.length), what.data);
}

// Inline opcodes are emitted as they are. Any other opcode must map to a runtime entry: without
// one the user gets a not-available error naming the entry, or the opcode's label when there is no
// entry name. A mismatched operand count is an internal error.
zrv_status lower_builtin_op(zrv_lowering* ctx, zrv_node_id node, uint32_t opcode, uint32_t type,
                            std::initializer_list<zrv_ir_operand> operands, uint32_t* result, int64_t immediate) {
    if (!zrv_ir_opcode_is_inline(opcode)) {
        const zrv_rt_entry* entry = zrv_ir_opcode_entry(opcode);
        if (entry == nullptr) {
            const char* name = zrv_ir_opcode_entry_name(opcode);
            return lower_not_available(ctx, node, zrv_sv(name != nullptr ? name : zrv_ir_opcode_label(opcode)));
        }
        if (entry->param_count != operands.size())
            return ZRV_STATUS_INTERNAL_ERROR;
    }
    // Whether the instruction produces a value is decided only by whether the caller asked for it.
    bool has_result = result != nullptr;
    return lower_emit(ctx, opcode, type, has_result, operands, result, {}, immediate);
}

// ---- blocks ---------------------------------------------------------------------

zrv_status make_block_name(zrv_lowering* ctx, const char* prefix, zrv_string_view* out) {
    // The serial is shared and grows on every call, so two blocks made with the same prefix still
    // get different names.
    return zrv_ir_module_numbered_text(ctx->builder->module, zrv_sv(prefix), ctx->state->serial++, out);
}

// The new block is only added, not made active; callers follow with lower_activate when they want
// to emit into it.
zrv_status lower_new_block(zrv_lowering* ctx, const char* prefix, uint32_t* out_id) {
    zrv_string_view name{};
    ZRV_TRY(make_block_name(ctx, prefix, &name));
    zrv_ir_block* block = zrv_ir_add_block(ctx->builder, name);
    if (block == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    *out_id = block->id;
    return ZRV_STATUS_OK;
}

// Checks that the builder really switched; an id it does not know leaves a different block or none
// active and gives INVALID_STATE.
zrv_status lower_activate(zrv_lowering* ctx, uint32_t block_id) {
    zrv_ir_set_active_block(ctx->builder, block_id);
    return ctx->builder->block != nullptr && ctx->builder->block->id == block_id ? ZRV_STATUS_OK
                                                                                   : ZRV_STATUS_INVALID_STATE;
}

// The target block id is carried in the immediate, not as an operand.
zrv_status lower_br(zrv_lowering* ctx, uint32_t target) {
    return lower_emit(ctx, ZRV_IR_OP_BR, ZRV_IR_TYPE_NONE, false, {}, nullptr, {}, target);
}

zrv_status lower_cond_br(zrv_lowering* ctx, uint32_t condition, uint32_t if_true, uint32_t if_false) {
    // Packs both targets into one immediate, with the false block in the high 32 bits and the true
    // block in the low 32: if_true 3 and if_false 5 give 0x0000000500000003.
    int64_t targets = static_cast<int64_t>((static_cast<uint64_t>(if_false) << 32) | if_true);
    return lower_emit(ctx, ZRV_IR_OP_COND_BR, ZRV_IR_TYPE_I1, false, {{condition, ZRV_IR_TYPE_I1}}, nullptr, {},
                      targets);
}

// A block is open when it exists and is empty or does not end in a terminator. Callers use this to
// decide whether they still need to branch out.
bool lower_block_open(zrv_lowering* ctx) {
    zrv_ir_refresh_active_block(ctx->builder);
    const zrv_ir_block* block = ctx->builder->block;
    if (block == nullptr)
        return false;
    if (block->instructions.count == 0)
        return true;
    const zrv_ir_instruction* last =
        zrv_buffer_at<zrv_ir_instruction>(&block->instructions, block->instructions.count - 1);
    return !zrv_ir_opcode_is_terminator(last->opcode);
}

// After a jump the old block is closed. Statements that follow go into a fresh block, which is
// left active.
zrv_status lower_continue_after_jump(zrv_lowering* ctx) {
    uint32_t block = 0;
    ZRV_TRY(lower_new_block(ctx, "after.jump", &block));
    return lower_activate(ctx, block);
}

// ---- names --------------------------------------------------------------------

void lower_index_insert(lower_name_index* index, uint32_t hash, uint32_t position) {
    // Open addressing with linear probing: the table size is 16 or a doubling of it, always a
    // power of two, so masking with size-1 picks a slot. A stored position_plus_one of 0 marks an
    // empty slot, which is why positions are kept plus one.
    std::vector<lower_name_index::entry>& slots = index->slots;
    // Grows before the insert would pass half full: with 16 slots and 8 indexed, (8+1)*2 = 18 >
    // 16, so the table becomes 32 slots.
    if ((index->indexed + 1) * 2 > slots.size()) {
        std::vector<lower_name_index::entry> grown(slots.empty() ? 16 : slots.size() * 2);
        size_t mask = grown.size() - 1;
        // Each existing entry is placed again under the new mask, since its slot depends on the
        // table size.
        for (const lower_name_index::entry& old : slots) {
            if (old.position_plus_one == 0)
                continue;
            size_t at = old.hash & mask;
            while (grown[at].position_plus_one != 0)
                at = (at + 1) & mask;
            grown[at] = old;
        }
        slots.swap(grown);
    }
    size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    while (slots[at].position_plus_one != 0)
        at = (at + 1) & mask;
    slots[at] = lower_name_index::entry{hash, position + 1};
}

// Drops trailing type-suffix characters but always keeps at least one: "a$" gives "a", "x&&" gives
// "x", and "$" alone stays "$".
zrv_string_view lower_name_without_suffix(zrv_string_view name) {
    uint64_t length = name.length;
    while (length > 1 && std::strchr("$%&!#@?", name.data[length - 1]) != nullptr)
        --length;
    return zrv_sv(name.data, length);
}

// Case-insensitive prefix match that also allows a '$' right after the builtin: for "LEFT", "left"
// and "Left$" match but "LEFTY" does not.
bool zrv_is_builtin_name(zrv_string_view name, zrv_string_view builtin) {
    if (builtin.length == 0 || name.data == nullptr || name.length < builtin.length)
        return false;
    if (!zrv_string_view_iequals(zrv_sv(name.data, builtin.length), builtin))
        return false;
    return name.length == builtin.length || name.data[builtin.length] == '$';
}

// &H selects hex, &O or &Q octal, &B binary, and & followed by a digit is octal read from that
// digit. Underscores are skipped, and the first character that is not a valid digit ends the
// number. Examples: "&HFF" gives 255, "&17" gives 15, "1_000&" gives 1000.
uint64_t parse_int_lexeme(zrv_string_view text) {
    uint64_t base = 10;
    uint64_t i = 0;
    if (text.length >= 2 && text.data[0] == '&') {
        char prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(text.data[1])));
        if (prefix == 'H')
            base = 16, i = 2;
        else if (prefix == 'O' || prefix == 'Q')
            base = 8, i = 2;
        else if (prefix == 'B')
            base = 2, i = 2;
        else if (std::isdigit(static_cast<unsigned char>(prefix)))
            base = 8, i = 1;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.length; ++i) {
        char c = text.data[i];
        if (c == '_')
            continue;
        uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint64_t>(c - '0');
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            digit = static_cast<uint64_t>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        else
            break;  // a type suffix ends the digits
        // A digit too large for the base also ends the number, so "&B102" reads as binary 10,
        // which is 2.
        if (digit >= base)
            break;
        // Checked before multiplying. Once any step would pass UINT64_MAX, the wrapped value is
        // thrown away and UINT64_MAX is returned.
        if (value > (UINT64_MAX - digit) / base)
            overflow = true;
        value = value * base + digit;
    }
    return overflow ? UINT64_MAX : value;
}
