// Arrays: the variable holds a pointer to the first element of a heap block whose 16-byte header
// (element size, lower bound, upper bound, elements in use) sits in front of the data. The
// runtime allocates it (REDIM) and frees it (ERASE); element accesses are checked against the
// bounds and an index out of range raises error 9 instead of touching other memory.
#include "ir/lower_internal.h"
#include "semantic/analyzer.h"

namespace {

constexpr int64_t kLowerBoundOffset = -12;
constexpr int64_t kUpperBoundOffset = -8;
constexpr int64_t kSubscriptOutOfRange = 9;

// Emits an address computation of base plus a byte offset, then a 32-bit load from it. The callers
// pass a negative offset to reach a header word in front of the data.
zrv_status load_word_at(zrv_lowering* ctx, uint32_t base, int64_t offset, uint32_t* out) {
    uint32_t delta = 0;
    uint32_t address = 0;
    ZRV_TRY(lower_const(ctx, offset, &delta));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {{base, ZRV_IR_TYPE_PTR}, {delta, ZRV_IR_TYPE_I32}},
                       &address));
    return lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_I32, true, {{address, ZRV_IR_TYPE_PTR}}, out);
}

// Yields the array variable's current value, the pointer to its first element. Both checked paths
// treat a value of 0 as an array with no block.
zrv_status load_array_pointer(zrv_lowering* ctx, const lower_var* array, uint32_t* out) {
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, array, &place));
    return lower_load_place(ctx, &place, out);
}

// The bad path of a checked access: error 9, and the scratch area as the address so that the
// statement completes without touching memory it does not own.
zrv_status fail_to_scratch(zrv_lowering* ctx, uint32_t bad_block, uint32_t merge_block) {
    // The bad block becomes the insertion point first, so the error call, the store and the branch
    // below all land in it.
    ZRV_TRY(lower_activate(ctx, bad_block));
    uint32_t code = 0;
    uint32_t ignored = 0;
    ZRV_TRY(lower_const(ctx, kSubscriptOutOfRange, &code));
    // The error routine's return value is not used.
    ZRV_TRY(lower_runtime_call(ctx, "__ziva32_error", {{code, ZRV_IR_TYPE_I32}}, &ignored));
    // Puts the address of the scratch slot into the address slot, so the load in the merge block
    // yields the scratch area on this path.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                       {{ctx->state->scratch_slot, ZRV_IR_TYPE_PTR}, {ctx->state->address_slot, ZRV_IR_TYPE_PTR}},
                       nullptr));
    return lower_br(ctx, merge_block);
}

// Must be called while the success block is active. It records the computed address in the frame
// slot and leaves the block with a branch to the merge block.
zrv_status keep_address(zrv_lowering* ctx, uint32_t address, uint32_t merge_block) {
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                       {{address, ZRV_IR_TYPE_PTR}, {ctx->state->address_slot, ZRV_IR_TYPE_PTR}}, nullptr));
    return lower_br(ctx, merge_block);
}

// The success and failure paths meet through the address slot rather than through a merged value.
// The merge block loads whichever address its predecessor stored.
zrv_status chosen_address(zrv_lowering* ctx, uint32_t merge_block, uint32_t* out) {
    ZRV_TRY(lower_activate(ctx, merge_block));
    return lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_PTR, true, {{ctx->state->address_slot, ZRV_IR_TYPE_PTR}}, out);
}

// The address slot stays 0 until lower_make_array_slots has run for the procedure being lowered.
// Without it there is nowhere to route the two paths, so the access is rejected with an error
// rather than lowered.
zrv_status require_hidden_slots(zrv_lowering* ctx, zrv_node_id node) {
    if (ctx->state->address_slot != 0)
        return ZRV_STATUS_OK;
    return lower_error(ctx, node, ZRV_SEM_ERR_UNSUPPORTED, "array access outside a procedure");
}

}  // namespace

// The frame slots a checked access needs, made once at the procedure's entry.
zrv_status lower_make_array_slots(zrv_lowering* ctx, uint32_t element_size) {
    // The address slot holds one pointer and is zeroed so it never starts out holding a stale
    // value.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &ctx->state->address_slot,
                       zrv_sv("element.address")));
    ZRV_TRY(lower_zero_slot(ctx, ctx->state->address_slot, 4));
    // For example, an element size of 10 gives (10 + 3) & ~3 = 12, and 4 stays 4.
    uint32_t size = (element_size + 3u) & ~3u;  // whole words: an EXTENDED element has 10 bytes
    // The rounded size is passed only when it exceeds one word; otherwise the argument is 0.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, &ctx->state->scratch_slot,
                       zrv_sv("element.scratch"), size > 4 ? size : 0));
    // The unrounded size is recorded. lower_element_address refuses any array whose element size
    // is larger than this.
    ctx->state->scratch_size = element_size;
    // The whole rounded scratch area is zeroed, so a read through it on the failure path starts
    // from zero bytes.
    return lower_zero_slot(ctx, ctx->state->scratch_slot, size);
}

// Block layout: the current block tests the pointer for null, bounds.check compares the index with
// the header's bounds, bounds.ok computes the element's address, bounds.fail raises the error, and
// bounds.merge loads the chosen address. The returned place is always usable, even when the index
// is bad.
zrv_status lower_element_address(zrv_lowering* ctx, zrv_node_id node, const lower_var* array, zrv_node_id index,
                                 lower_place* out) {
    ZRV_TRY(require_hidden_slots(ctx, node));
    uint32_t element_size = array->type.element_size;
    // This check happens before any code is emitted, so a failing access leaves no partial blocks
    // behind.
    if (element_size > ctx->state->scratch_size)
        return ZRV_STATUS_INTERNAL_ERROR;  // the scratch area is as large as the largest element
    uint32_t position = 0;
    // The index is lowered once, in the block that is current on entry. The same value then feeds
    // both the comparisons and the subtraction.
    ZRV_TRY(lower_number(ctx, index, &position));
    uint32_t data = 0;
    ZRV_TRY(load_array_pointer(ctx, array, &data));
    uint32_t check = 0, good = 0, bad = 0, merge = 0;
    ZRV_TRY(lower_new_block(ctx, "bounds.check", &check));
    ZRV_TRY(lower_new_block(ctx, "bounds.ok", &good));
    ZRV_TRY(lower_new_block(ctx, "bounds.fail", &bad));
    ZRV_TRY(lower_new_block(ctx, "bounds.merge", &merge));
    uint32_t zero = 0, present = 0;
    ZRV_TRY(lower_const(ctx, 0, &zero));
    // A null data pointer jumps straight to the failure block. This skips the header reads, which
    // would otherwise load from just below address 0.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_NE, ZRV_IR_TYPE_I1, true, {{data, ZRV_IR_TYPE_PTR}, {zero, ZRV_IR_TYPE_I32}},
                       &present));
    ZRV_TRY(lower_cond_br(ctx, present, check, bad));

    ZRV_TRY(lower_activate(ctx, check));
    uint32_t lower = 0, upper = 0, above = 0, below = 0, inside = 0;
    ZRV_TRY(load_word_at(ctx, data, kLowerBoundOffset, &lower));
    ZRV_TRY(load_word_at(ctx, data, kUpperBoundOffset, &upper));
    // Both limits are inclusive. With bounds 1 to 5, indexes 1 and 5 pass, while 0 and 6 fail.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_GE, ZRV_IR_TYPE_I1, true,
                       {{position, ZRV_IR_TYPE_I32}, {lower, ZRV_IR_TYPE_I32}}, &above));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_LE, ZRV_IR_TYPE_I1, true,
                       {{position, ZRV_IR_TYPE_I32}, {upper, ZRV_IR_TYPE_I32}}, &below));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_AND, ZRV_IR_TYPE_I1, true, {{above, ZRV_IR_TYPE_I32}, {below, ZRV_IR_TYPE_I32}},
                       &inside));
    ZRV_TRY(lower_cond_br(ctx, inside, good, bad));

    ZRV_TRY(lower_activate(ctx, good));
    uint32_t relative = 0, size = 0, offset = 0, address = 0;
    // The element's byte offset is (index minus lower bound) times the element size. For bounds
    // starting at 1, index 3 and 4-byte elements, that is (3 - 1) * 4 = 8 bytes past the data
    // pointer.
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_SUB, ZRV_IR_TYPE_I32, true, {{position, ZRV_IR_TYPE_I32}, {lower, ZRV_IR_TYPE_I32}},
                       &relative));
    // The stride is the array's own element size, not the rounded scratch size.
    ZRV_TRY(lower_const(ctx, element_size, &size));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_MUL, ZRV_IR_TYPE_I32, true, {{relative, ZRV_IR_TYPE_I32}, {size, ZRV_IR_TYPE_I32}},
                       &offset));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {{data, ZRV_IR_TYPE_PTR}, {offset, ZRV_IR_TYPE_I32}},
                       &address));
    // The order matters here. keep_address ends the success block while it is still active, and
    // fail_to_scratch then activates and ends the failure block. Only after both is the merge
    // block activated.
    ZRV_TRY(keep_address(ctx, address, merge));
    ZRV_TRY(fail_to_scratch(ctx, bad, merge));
    uint32_t chosen = 0;
    ZRV_TRY(chosen_address(ctx, merge, &chosen));
    *out = lower_place{};
    out->address = chosen;
    out->type = array->type;
    // Clearing is_array gives the place the type of one element, so loads and stores through it
    // act on a single element.
    out->type.is_array = 0;
    return ZRV_STATUS_OK;
}

// LBOUND and UBOUND read the header; an array without elements raises error 9 and gives 0.
zrv_status lower_array_bound(zrv_lowering* ctx, zrv_node_id node, const lower_var* array, bool upper, uint32_t* out) {
    // Bound reads use the same hidden slots as element accesses, so they are also rejected outside
    // a procedure.
    ZRV_TRY(require_hidden_slots(ctx, node));
    uint32_t data = 0;
    ZRV_TRY(load_array_pointer(ctx, array, &data));
    uint32_t good = 0, bad = 0, merge = 0;
    ZRV_TRY(lower_new_block(ctx, "bounds.ok", &good));
    ZRV_TRY(lower_new_block(ctx, "bounds.fail", &bad));
    ZRV_TRY(lower_new_block(ctx, "bounds.merge", &merge));
    uint32_t zero = 0, present = 0;
    ZRV_TRY(lower_const(ctx, 0, &zero));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ICMP_NE, ZRV_IR_TYPE_I1, true, {{data, ZRV_IR_TYPE_PTR}, {zero, ZRV_IR_TYPE_I32}},
                       &present));
    // Only the null test guards this read; there is no index to check.
    ZRV_TRY(lower_cond_br(ctx, present, good, bad));
    ZRV_TRY(lower_activate(ctx, good));
    uint32_t delta = 0, address = 0;
    // The upper bound is the word 8 bytes before the data and the lower bound the word 12 bytes
    // before it.
    ZRV_TRY(lower_const(ctx, upper ? kUpperBoundOffset : kLowerBoundOffset, &delta));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GEP, ZRV_IR_TYPE_PTR, true, {{data, ZRV_IR_TYPE_PTR}, {delta, ZRV_IR_TYPE_I32}},
                       &address));
    ZRV_TRY(keep_address(ctx, address, merge));
    // On the failure path the address is the scratch area, so the final load reads its first word.
    ZRV_TRY(fail_to_scratch(ctx, bad, merge));
    uint32_t chosen = 0;
    ZRV_TRY(chosen_address(ctx, merge, &chosen));
    // The load happens in the merge block, on whichever address reached it.
    return lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_I32, true, {{chosen, ZRV_IR_TYPE_PTR}}, out);
}

zrv_status lower_redim_var(zrv_lowering* ctx, const lower_var* var, uint32_t lower, uint32_t upper, bool preserve) {
    // Strings are released only for string arrays. This happens before the REDIM op is emitted,
    // while the variable still holds its old block.
    if (var->type.is_string) {
        // The strings of the elements that do not survive are freed first.
        uint32_t kept = 0;
        if (preserve) {
            uint32_t one = 0, span = 0;
            ZRV_TRY(lower_const(ctx, 1, &one));
            // With PRESERVE, the count of surviving elements is upper - lower + 1. Bounds 0 to 9
            // keep 10 elements.
            ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_SUB, ZRV_IR_TYPE_I32, true, {{upper, ZRV_IR_TYPE_I32}, {lower, ZRV_IR_TYPE_I32}},
                               &span));
            ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{span, ZRV_IR_TYPE_I32}, {one, ZRV_IR_TYPE_I32}},
                               &kept));
        } else {
            // Without PRESERVE, no element survives, so every element's string is released.
            ZRV_TRY(lower_const(ctx, 0, &kept));
        }
        ZRV_TRY(lower_release_string_elements(ctx, var, kept));
    }
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, var, &place));
    uint32_t address = 0, size = 0, keep = 0, data = 0;
    // REDIM receives the variable's address, both bounds, the element size and the preserve flag
    // as 1 or 0. Its result, the new data pointer, is stored back into the variable.
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    ZRV_TRY(lower_const(ctx, var->type.element_size, &size));
    ZRV_TRY(lower_const(ctx, preserve ? 1 : 0, &keep));
    ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_REDIM, ZRV_IR_TYPE_PTR, true,
                       {{address, ZRV_IR_TYPE_PTR},
                        {lower, ZRV_IR_TYPE_I32},
                        {upper, ZRV_IR_TYPE_I32},
                        {size, ZRV_IR_TYPE_I32},
                        {keep, ZRV_IR_TYPE_I32}},
                       &data));
    place.type.is_array = 1;
    return lower_store_place(ctx, &place, data);
}

zrv_status lower_bounds_and_redim(zrv_lowering* ctx, const lower_var* var, zrv_node_id low, zrv_node_id high,
                                  bool preserve) {
    uint32_t lower = 0, upper = 0;
    // a(n) has the elements 0 to n.
    if (low == ZRV_NODE_NONE)
        ZRV_TRY(lower_const(ctx, 0, &lower));
    else
        ZRV_TRY(lower_number(ctx, low, &lower));
    // The upper bound is always lowered from high, which has no absent case.
    ZRV_TRY(lower_number(ctx, high, &upper));
    return lower_redim_var(ctx, var, lower, upper, preserve);
}

zrv_status lower_erase_var(zrv_lowering* ctx, const lower_var* var) {
    uint32_t none = 0;
    ZRV_TRY(lower_const(ctx, 0, &none));
    // Unlike in lower_redim_var, the release is emitted without checking is_string. A kept count
    // of 0 means no element survives.
    ZRV_TRY(lower_release_string_elements(ctx, var, none));
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, var, &place));
    uint32_t address = 0;
    ZRV_TRY(lower_place_address(ctx, &place, &address));
    // ERASE takes the variable's address and produces no value.
    return lower_emit(ctx, ZRV_IR_OP_ERASE, ZRV_IR_TYPE_VOID, false, {{address, ZRV_IR_TYPE_PTR}}, nullptr);
}
