// The rewrites inside straight runs of code: addresses folded into the access, values stored and
// read straight back kept in their register, register copies passed on, register writes nobody
// reads dropped, and truth values built only to be tested turned into one conditional jump.
#include <algorithm>

#include "codegen/peephole_internal.h"

namespace {

bool is_scratch(uint32_t reg) { return reg >= ZRV_REG_EAX && reg <= ZRV_REG_EDI; }

bool is_mov_reg_imm(const zrv_machine_instr* instr, uint32_t reg, int64_t value) {
    return instr->opcode == ZRV_MOP_MOV && zrv_pp_is_reg(&instr->operands[0], reg) &&
           instr->operands[1].kind == ZRV_OPND_IMM && instr->operands[1].imm == value;
}

// Integer instructions whose source operands may be a register as well as memory.
bool takes_register_sources(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_MOV: case ZRV_MOP_ADD: case ZRV_MOP_SUB: case ZRV_MOP_AND: case ZRV_MOP_OR:
    case ZRV_MOP_XOR: case ZRV_MOP_CMP: case ZRV_MOP_TEST: case ZRV_MOP_IMUL: case ZRV_MOP_PUSH:
        return true;
    default:
        return false;
    }
}

// Registers the instruction reads without naming them as whole 32-bit operands (CL as a shift
// count, EAX/EDX of a division, an 8- or 16-bit part).
zrv_regset implicit_or_partial_uses(const zrv_machine_instr* instr) {
    zrv_regset named = 0;
    for (uint32_t i = 0; i < instr->operand_count && i < 3; ++i) {
        const zrv_machine_operand* operand = &instr->operands[i];
        if (operand->kind == ZRV_OPND_MEM)
            named |= zrv_pp_operand_regs(operand);
        else if (operand->kind == ZRV_OPND_REG && (operand->width == 0 || operand->width == 32))
            named |= zrv_reg_bit(operand->reg);
    }
    return zrv_pp_use_def(instr).uses & ~named;
}

// lea R,[m] then an access through [R + d] becomes an access to [m + d] when R is not needed
// afterwards and the access uses R for nothing else.
bool fold_one(zrv_pp_view* view, size_t i) {
    zrv_machine_instr* lea = view->items[i].instr;
    if (lea->opcode != ZRV_MOP_LEA || lea->operands[0].kind != ZRV_OPND_REG || i + 1 >= view->items.size())
        return false;
    uint32_t reg = lea->operands[0].reg;
    if (!is_scratch(reg))
        return false;
    // The first instruction after the lea that touches R, with nothing in between that changes
    // the registers of the address or enters or leaves the run.
    zrv_regset address_regs = zrv_pp_operand_regs(&lea->operands[1]);
    size_t at = i + 1;
    for (; at < view->items.size() && view->items[at].block == view->items[i].block; ++at) {
        const zrv_machine_instr* between = view->items[at].instr;
        zrv_use_def ud = zrv_pp_use_def(between);
        if ((ud.uses | ud.defs) & zrv_reg_bit(reg))
            break;
        if (between->opcode == ZRV_MOP_LABEL || zrv_pp_is_jump(between->opcode) || between->opcode == ZRV_MOP_CALL ||
            (zrv_pp_modified_regs(between) & address_regs) || ud.uses == kRegAll)
            return false;
    }
    if (at >= view->items.size() || view->items[at].block != view->items[i].block)
        return false;
    zrv_machine_instr* next = view->items[at].instr;
    bool rewritten = (zrv_pp_use_def(next).defs & zrv_reg_bit(reg)) != 0;
    if (!rewritten && (view->live_out[at] & zrv_reg_bit(reg)))
        return false;
    if (implicit_or_partial_uses(next) & zrv_reg_bit(reg))
        return false;
    int through = -1;
    bool pure_destination = (next->opcode == ZRV_MOP_MOV || next->opcode == ZRV_MOP_LEA) &&
                            next->operands[0].kind == ZRV_OPND_REG;
    for (uint32_t o = pure_destination ? 1 : 0; o < next->operand_count && o < 3; ++o) {
        const zrv_machine_operand* operand = &next->operands[o];
        if (operand->kind == ZRV_OPND_MEM && operand->base == reg && operand->index == ZRV_REG_NONE && through < 0)
            through = static_cast<int>(o);
        else if (zrv_pp_operand_regs(operand) & zrv_reg_bit(reg))
            return false;  // R itself is used as a value: the address escapes
    }
    if (through < 0)
        return false;
    const zrv_machine_operand* address = &lea->operands[1];
    int64_t displacement = static_cast<int64_t>(address->displacement) + next->operands[through].displacement;
    if (displacement < INT32_MIN || displacement > INT32_MAX)
        return false;
    zrv_machine_operand* access = &next->operands[through];
    access->base = address->base;
    access->index = address->index;
    access->scale = address->scale;
    access->displacement = static_cast<int32_t>(displacement);
    zrv_pp_kill(lea);
    return true;
}

bool stores_to(const zrv_machine_instr* instr, const zrv_machine_operand* slot) {
    if (!zrv_pp_writes_operand0(instr->opcode) || instr->operands[0].kind != ZRV_OPND_MEM)
        return false;
    const zrv_machine_operand* target = &instr->operands[0];
    if (!zrv_pp_is_frame_slot(target))
        return true;  // through a pointer: may be anywhere
    int64_t a = target->displacement, b = slot->displacement;
    int64_t a_size = target->width == 0 ? 4 : (target->width + 7) / 8;
    int64_t b_size = slot->width == 0 ? 4 : (slot->width + 7) / 8;
    return a < b + b_size && b < a + a_size;
}

// The frame slot R was just loaded from, when the store copies it: mov R,[m]; mov [slot],R.
bool copied_from(const zrv_pp_view* view, size_t i, zrv_machine_operand* out) {
    if (i == 0 || view->items[i - 1].block != view->items[i].block)
        return false;
    const zrv_machine_instr* load = view->items[i - 1].instr;
    const zrv_machine_instr* store = view->items[i].instr;
    if (load->opcode != ZRV_MOP_MOV || !zrv_pp_is_reg(&load->operands[0], store->operands[1].reg) ||
        !zrv_pp_is_frame_slot(&load->operands[1]) || load->operands[1].width != 32 ||
        stores_to(store, &load->operands[1]))
        return false;
    *out = load->operands[1];
    return true;
}

// How far a store's value is followed: a slot that a long straight run never writes again would
// otherwise make every store there walk the rest of the run (time quadratic in its length).
constexpr size_t kForwardWindow = 64;

// mov [slot],R: later reads of the slot in the same straight run take R instead while R is
// unchanged, or the slot R was loaded from while that is unchanged, until the slot changes.
bool forward_one(zrv_pp_view* view, size_t i) {
    zrv_machine_instr* store = view->items[i].instr;
    if (store->opcode != ZRV_MOP_MOV || !zrv_pp_is_frame_slot(&store->operands[0]) || store->operands[0].width != 32)
        return false;
    const zrv_machine_operand* source = &store->operands[1];
    bool from_reg = source->kind == ZRV_OPND_REG && is_scratch(source->reg) && source->width == 32;
    if (!from_reg && source->kind != ZRV_OPND_IMM)
        return false;
    zrv_machine_operand slot = store->operands[0];
    zrv_machine_operand origin{};
    bool reg_valid = from_reg;
    bool origin_valid = from_reg && copied_from(view, i, &origin);
    bool changed = false;
    size_t end = std::min(view->items.size(), i + 1 + kForwardWindow);
    for (size_t k = i + 1; k < end && view->items[k].block == view->items[i].block; ++k) {
        zrv_machine_instr* instr = view->items[k].instr;
        if (instr->opcode == ZRV_MOP_LABEL || instr->opcode == ZRV_MOP_CALL || instr->opcode == ZRV_MOP_JMP ||
            instr->opcode == ZRV_MOP_RET || instr->opcode == ZRV_MOP_NONE)
            break;
        bool last = stores_to(instr, &slot);
        if (takes_register_sources(instr->opcode)) {
            for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o) {
                bool destination = o == 0 && zrv_pp_writes_operand0(instr->opcode);
                if (destination || !zrv_pp_same_memory(&instr->operands[o], &slot))
                    continue;
                if (from_reg && !reg_valid) {
                    if (origin_valid) {
                        instr->operands[o] = origin;
                        changed = true;
                    }
                    continue;
                }
                // An immediate can only replace the last operand of a two-operand form.
                if (!from_reg && !(o == 1 && instr->operand_count == 2 && instr->opcode != ZRV_MOP_IMUL))
                    continue;
                instr->operands[o] = *source;
                changed = true;
            }
            if (instr->opcode == ZRV_MOP_MOV && reg_valid && zrv_pp_is_reg(&instr->operands[0], source->reg) &&
                zrv_pp_is_reg(&instr->operands[1], source->reg)) {
                zrv_pp_kill(instr);
                changed = true;
            }
        }
        zrv_use_def effects = zrv_pp_use_def(instr);
        if (instr->opcode != ZRV_MOP_NONE && effects.uses == kRegAll)
            break;  // not an instruction whose effects are known
        if (from_reg && (zrv_pp_modified_regs_given(instr, effects) & zrv_reg_bit(source->reg)))
            reg_valid = false;
        if (origin_valid && stores_to(instr, &origin))
            origin_valid = false;
        if (last || (from_reg && !reg_valid && !origin_valid))
            break;
    }
    return changed;
}

// mov R2,R1 then an instruction reading R2 (and R2 not needed after it) reads R1 instead.
bool propagate_one(zrv_pp_view* view, size_t i) {
    zrv_machine_instr* copy = view->items[i].instr;
    if (copy->opcode != ZRV_MOP_MOV || i + 1 >= view->items.size() || view->items[i + 1].block != view->items[i].block)
        return false;
    const zrv_machine_operand* to = &copy->operands[0];
    const zrv_machine_operand* from = &copy->operands[1];
    if (to->kind != ZRV_OPND_REG || from->kind != ZRV_OPND_REG || to->width != 32 || from->width != 32 ||
        !is_scratch(to->reg) || !is_scratch(from->reg) || to->reg == from->reg)
        return false;
    zrv_machine_instr* next = view->items[i + 1].instr;
    zrv_use_def ud = zrv_pp_use_def(next);
    zrv_regset target = zrv_reg_bit(to->reg);
    if (!(ud.uses & target) || (ud.defs & target) || (view->live_out[i + 1] & target) ||
        (implicit_or_partial_uses(next) & target) || ud.uses == kRegAll)
        return false;
    for (uint32_t o = 0; o < next->operand_count && o < 3; ++o) {
        zrv_machine_operand* operand = &next->operands[o];
        if (o == 0 && zrv_pp_writes_operand0(next->opcode) && operand->kind == ZRV_OPND_REG && operand->reg == to->reg)
            return false;  // R2 is also written: it would be R1 that changes
    }
    uint32_t replacement = from->reg;
    for (uint32_t o = 0; o < next->operand_count && o < 3; ++o) {
        zrv_machine_operand* operand = &next->operands[o];
        if (operand->kind == ZRV_OPND_REG && operand->reg == to->reg)
            operand->reg = replacement;
        if (operand->kind == ZRV_OPND_MEM && operand->base == to->reg)
            operand->base = replacement;
        if (operand->kind == ZRV_OPND_MEM && operand->index == to->reg)
            operand->index = replacement;
    }
    zrv_pp_kill(copy);
    return true;
}

// mov/lea of a register nobody reads before it is written again, and a move of a register to
// itself.
bool dead_write(const zrv_pp_view* view, size_t i) {
    const zrv_machine_instr* instr = view->items[i].instr;
    if ((instr->opcode != ZRV_MOP_MOV && instr->opcode != ZRV_MOP_LEA) || instr->operands[0].kind != ZRV_OPND_REG)
        return false;
    uint32_t reg = instr->operands[0].reg;
    if (instr->opcode == ZRV_MOP_MOV && zrv_pp_is_reg(&instr->operands[0], reg) &&
        zrv_pp_is_reg(&instr->operands[1], reg) && instr->operands[0].width == 32)
        return true;
    return is_scratch(reg) && (instr->operands[0].width == 32) && !(view->live_out[i] & zrv_reg_bit(reg));
}

// mov eax,0; jCC L; mov eax,1; L: test eax,eax; je F  ==>  jCC F
// The flags of the comparison before decide directly; EAX and the flags of the test must be
// unused wherever the je leads, and L must have no other way in.
bool fuse_one(zrv_pp_view* view, size_t i) {
    // Almost no position starts the pattern: its first instruction is tested before anything else.
    if (i + 5 >= view->items.size() || !is_mov_reg_imm(view->items[i].instr, ZRV_REG_EAX, 0))
        return false;
    zrv_machine_instr* seq[6];
    for (size_t k = 0; k < 6; ++k) {
        if (view->items[i + k].block != view->items[i].block)
            return false;
        seq[k] = view->items[i + k].instr;
    }
    if (!is_mov_reg_imm(seq[0], ZRV_REG_EAX, 0) || !zrv_pp_is_conditional_jump(seq[1]->opcode) ||
        seq[1]->operands[0].kind != ZRV_OPND_LABEL || !is_mov_reg_imm(seq[2], ZRV_REG_EAX, 1) ||
        seq[3]->opcode != ZRV_MOP_LABEL || !zrv_cg_same_label(&seq[3]->operands[0], &seq[1]->operands[0]) ||
        seq[4]->opcode != ZRV_MOP_TEST || !zrv_pp_is_reg(&seq[4]->operands[0], ZRV_REG_EAX) ||
        !zrv_pp_is_reg(&seq[4]->operands[1], ZRV_REG_EAX) || seq[5]->opcode != ZRV_MOP_JE ||
        seq[5]->operands[0].kind != ZRV_OPND_LABEL)
        return false;
    const zrv_pp_labels::slot* label = zrv_pp_labels_find(&view->labels, &seq[1]->operands[0]);
    if (label == nullptr || label->uses != 1)
        return false;
    if (view->live_out[i + 5] & (zrv_reg_bit(ZRV_REG_EAX) | kRegFlags))
        return false;
    // The false jump of the comparison now goes straight to where a zero would have gone.
    zrv_machine_operand target = seq[5]->operands[0];
    seq[5]->operands[0] = zrv_machine_operand{};
    zrv_cg_release_operand(&seq[1]->operands[0]);
    seq[1]->operands[0] = target;
    zrv_pp_kill(seq[0]);
    zrv_pp_kill(seq[2]);
    zrv_pp_kill(seq[3]);
    zrv_pp_kill(seq[4]);
    zrv_pp_kill(seq[5]);
    return true;
}

template <typename Rewrite>
bool each_position(zrv_pp_view* view, Rewrite rewrite) {
    bool changed = false;
    for (size_t i = 0; i < view->items.size(); ++i)
        if (view->items[i].instr->opcode != ZRV_MOP_NONE && rewrite(view, i))
            changed = true;
    return changed;
}

}  // namespace

bool zrv_pp_fold_addresses(zrv_pp_view* view) { return each_position(view, fold_one); }
bool zrv_pp_forward_stores(zrv_pp_view* view) { return each_position(view, forward_one); }
bool zrv_pp_propagate_copies(zrv_pp_view* view) { return each_position(view, propagate_one); }
bool zrv_pp_fuse_compare_branches(zrv_pp_view* view) { return each_position(view, fuse_one); }

bool zrv_pp_drop_dead_register_writes(zrv_pp_view* view) {
    bool changed = false;
    for (size_t i = 0; i < view->items.size(); ++i) {
        if (view->items[i].instr->opcode != ZRV_MOP_NONE && dead_write(view, i)) {
            zrv_pp_kill(view->items[i].instr);
            changed = true;
        }
    }
    return changed;
}
