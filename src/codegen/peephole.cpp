// Runs the clean-up rewrites over every function until none of them finds anything more.
#include "codegen/peephole.h"

#include <cstring>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/peephole_internal.h"

void zrv_pp_sweep_block(zrv_machine_block* block, size_t from) {
    if (block->instructions.count == 0)
        return;
    zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
    size_t count = block->instructions.count;
    // Most blocks lost nothing: only what follows the first removed instruction moves.
    size_t kept = from;
    while (kept < count && items[kept].opcode != ZRV_MOP_NONE)
        ++kept;
    for (size_t i = kept; i < count; ++i)
        if (items[i].opcode != ZRV_MOP_NONE)
            items[kept++] = items[i];
    block->instructions.count = kept;
}

void zrv_pp_sweep(zrv_machine_function* function) {
    for (size_t b = 0; b < function->blocks.count; ++b)
        zrv_pp_sweep_block(zrv_buffer_at<zrv_machine_block>(&function->blocks, b), 0);
}

namespace {

uint32_t inverse_jump(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_JE: return ZRV_MOP_JNE;
    case ZRV_MOP_JNE: return ZRV_MOP_JE;
    case ZRV_MOP_JL: return ZRV_MOP_JGE;
    case ZRV_MOP_JGE: return ZRV_MOP_JL;
    case ZRV_MOP_JLE: return ZRV_MOP_JG;
    case ZRV_MOP_JG: return ZRV_MOP_JLE;
    // The unsigned conditions floating-point comparisons leave, and the other flag tests.
    case ZRV_MOP_JB: return ZRV_MOP_JAE;
    case ZRV_MOP_JAE: return ZRV_MOP_JB;
    case ZRV_MOP_JBE: return ZRV_MOP_JA;
    case ZRV_MOP_JA: return ZRV_MOP_JBE;
    case ZRV_MOP_JO: return ZRV_MOP_JNO;
    case ZRV_MOP_JNO: return ZRV_MOP_JO;
    case ZRV_MOP_JS: return ZRV_MOP_JNS;
    case ZRV_MOP_JNS: return ZRV_MOP_JS;
    case ZRV_MOP_JP: return ZRV_MOP_JNP;
    case ZRV_MOP_JNP: return ZRV_MOP_JP;
    default: return ZRV_MOP_NONE;
    }
}


using view_rewrite = bool (*)(zrv_pp_view*);

// How much of the view matches the function as it is now.
enum view_state { VIEW_STALE, VIEW_SEQUENCE, VIEW_FULL };

// Forwarding stores looks only at the sequence of instructions: it does without liveness, the
// most expensive part of a view.
view_state needed_by(view_rewrite rewrite) {
    return rewrite == zrv_pp_forward_stores ? VIEW_SEQUENCE : VIEW_FULL;
}

bool any_instruction(const zrv_machine_function* function, bool (*wanted)(const zrv_machine_instr*)) {
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        const zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
        for (size_t i = 0; i < block->instructions.count; ++i)
            if (wanted(&items[i]))
                return true;
    }
    return false;
}

bool is_lea(const zrv_machine_instr* instr) { return instr->opcode == ZRV_MOP_LEA; }

bool is_x87(const zrv_machine_instr* instr) { return zrv_mop_is_x87(instr->opcode); }

bool is_register_copy(const zrv_machine_instr* instr) {
    return instr->opcode == ZRV_MOP_MOV && instr->operands[0].kind == ZRV_OPND_REG &&
           instr->operands[1].kind == ZRV_OPND_REG;
}

// Whether the rewrite can find anything at all: folding needs an lea and passing copies on a
// register copy, and selection leaves few of either. Looking costs far less than the view the
// rewrite would need.
bool may_apply(const zrv_machine_function* function, view_rewrite rewrite) {
    if (rewrite == zrv_pp_fold_addresses)
        return any_instruction(function, is_lea);
    if (rewrite == zrv_pp_propagate_copies)
        return any_instruction(function, is_register_copy);
    return true;
}

// A rewrite that changed nothing leaves the function as the view describes it, so the next
// rewrite reuses the view: building it is the most expensive part of a round.
bool run_on_view(zrv_machine_function* function, zrv_pp_view* view, view_state* state, view_rewrite rewrite) {
    if (!may_apply(function, rewrite))
        return false;
    view_state needed = needed_by(rewrite);
    if (*state < needed) {
        if (needed == VIEW_SEQUENCE)
            zrv_pp_build_sequence(function, view);
        else
            zrv_pp_build_view(function, view);
        *state = needed;
    }
    bool changed = rewrite(view);
    if (changed) {
        zrv_pp_sweep(function);
        *state = VIEW_STALE;
    }
    return changed;
}

}  // namespace

// jmp to the block that follows is dropped; jCC over a jmp into the next block is inverted.
bool zrv_pp_tidy_jumps(zrv_machine_function* function) {
    bool changed = false;
    for (size_t b = 0; b + 1 < function->blocks.count; ++b) {
        zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        const zrv_machine_operand* next = &zrv_buffer_at<zrv_machine_block>(&function->blocks, b + 1)->label;
        size_t count = block->instructions.count;
        zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
        if (count >= 2 && items[count - 1].opcode == ZRV_MOP_JMP && zrv_cg_same_label(&items[count - 2].operands[0], next) &&
            inverse_jump(items[count - 2].opcode) != ZRV_MOP_NONE) {
            zrv_machine_operand other = items[count - 1].operands[0];
            items[count - 1].operands[0] = zrv_machine_operand{};
            zrv_cg_release_operand(&items[count - 2].operands[0]);
            items[count - 2].operands[0] = other;
            items[count - 2].opcode = inverse_jump(items[count - 2].opcode);
            zrv_pp_kill(&items[count - 1]);
            changed = true;
        } else if (count >= 1 && items[count - 1].opcode == ZRV_MOP_JMP && zrv_cg_same_label(&items[count - 1].operands[0], next)) {
            zrv_pp_kill(&items[count - 1]);
            changed = true;
        }
    }
    if (changed)
        zrv_pp_sweep(function);
    return changed;
}

zrv_status zrv_cg_improve_function(zrv_machine_function* function) {
    if (function == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (function->external || function->has_inline_asm || function->blocks.count == 0)
        return ZRV_STATUS_OK;
    bool changed = false;
    ZRV_TRY(zrv_pp_inline_division(function, &changed));
    zrv_pp_view view;
    view_state state = VIEW_STALE;
    // The rewrites that scan the whole function on their own skip what they cannot act on: the
    // x87 copies need x87 code (no rewrite makes any), and dead slot stores are looked for again
    // only after some other rewrite changed the code (dropping them leaves no new ones).
    const bool has_x87 = any_instruction(function, is_x87);
    uint64_t edits = 0;
    uint64_t slots_checked_after = UINT64_MAX;
    zrv_pp_slot_scratch slot_scratch;
    constexpr view_rewrite kRewrites[] = {zrv_pp_fold_addresses, zrv_pp_forward_stores, zrv_pp_propagate_copies,
                                          zrv_pp_drop_dead_register_writes, zrv_pp_fuse_compare_branches};
    // Each round can only shorten the code, so this ends; the bound keeps odd shapes cheap.
    // A round that removed nothing only passed values on; another one rarely finds more, and
    // stopping early leaves correct code in any case.
    size_t last_count = SIZE_MAX;
    for (int round = 0; round < 8; ++round) {
        size_t count = zrv_pp_instruction_count(function);
        if (count == last_count)
            break;
        last_count = count;
        changed = false;
        for (view_rewrite rewrite : kRewrites) {
            if (run_on_view(function, &view, &state, rewrite)) {
                changed = true;
                ++edits;
            }
            if (rewrite != zrv_pp_forward_stores)
                continue;
            if (slots_checked_after != edits && zrv_pp_drop_dead_slot_stores(function, &slot_scratch)) {
                zrv_pp_sweep(function);
                state = VIEW_STALE;
                changed = true;
                ++edits;
            }
            slots_checked_after = edits;
            if (has_x87 && zrv_pp_forward_x87_copies(function)) {
                zrv_pp_sweep(function);
                state = VIEW_STALE;
                changed = true;
                ++edits;
            }
        }
        if (!changed)
            break;
    }
    zrv_pp_tidy_jumps(function);
    zrv_pp_sweep(function);
    return ZRV_STATUS_OK;
}

zrv_status zrv_codegen_improve_code(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* functions = &codegen->machine->functions;
    if (functions->count != 0 && !zrv_buffer_holds<zrv_machine_function>(functions))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t f = 0; f < functions->count; ++f)
        ZRV_TRY(zrv_cg_improve_function(zrv_buffer_at<zrv_machine_function>(functions, f)));
    return ZRV_STATUS_OK;
}
