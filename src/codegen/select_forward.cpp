// A result used once, by the very next IR instruction, goes to it in EAX: the consumer's reads
// of the result's slot read EAX instead while EAX still holds it, and the store into the slot
// is dropped when no read is left. Most expression values are of this kind, and the clean-up
// stage would otherwise find and forward every one of them over the whole function.
#include "codegen/select_forward.h"

#include "codegen/peephole_internal.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

bool touches_eax(const zrv_machine_operand* operand) {
    return operand->kind == ZRV_OPND_REG && (operand->reg == ZRV_REG_EAX || operand->reg == ZRV_REG_AH);
}

// Whether EAX (or a part of it) keeps its contents across the instruction. Only forms known to
// write nothing but their first operand (or nothing at all) count; a label may be reached from
// elsewhere with anything in EAX.
bool keeps_eax(const zrv_machine_instr* instr) {
    switch (instr->opcode) {
    case ZRV_MOP_NONE: case ZRV_MOP_NOP: case ZRV_MOP_CMP: case ZRV_MOP_TEST: case ZRV_MOP_PUSH:
        return true;
    case ZRV_MOP_IMUL:
        return instr->operand_count >= 2 && !touches_eax(&instr->operands[0]);
    case ZRV_MOP_MOV: case ZRV_MOP_LEA: case ZRV_MOP_ADD: case ZRV_MOP_SUB: case ZRV_MOP_AND: case ZRV_MOP_OR:
    case ZRV_MOP_XOR: case ZRV_MOP_SHL: case ZRV_MOP_SHR: case ZRV_MOP_SAR: case ZRV_MOP_NOT: case ZRV_MOP_NEG:
    case ZRV_MOP_INC: case ZRV_MOP_DEC:
        return instr->operand_count >= 1 && !touches_eax(&instr->operands[0]);
    default:
        return zrv_pp_is_jump(instr->opcode);
    }
}

// Operand o of the instruction is only read, and a 32-bit register may stand in it for memory.
bool register_may_replace(const zrv_machine_instr* instr, uint32_t o) {
    switch (instr->opcode) {
    case ZRV_MOP_MOV: case ZRV_MOP_ADD: case ZRV_MOP_SUB: case ZRV_MOP_AND: case ZRV_MOP_OR: case ZRV_MOP_XOR:
        return o == 1 && instr->operand_count == 2;
    case ZRV_MOP_IMUL:
        return o >= 1 && instr->operand_count >= 2;
    case ZRV_MOP_CMP: case ZRV_MOP_TEST:
        return o <= 1 && instr->operand_count == 2;
    case ZRV_MOP_PUSH:
        return o == 0 && instr->operand_count == 1;
    default:
        return false;
    }
}

enum class slot_use { none, exact, other };

// How the operand relates to the slot: the slot itself (32 bits), some other access that may
// reach its bytes, or none. Value slots never have their address taken, so only frame accesses
// can reach them; an indexed or stack-pointer access is not worked out.
slot_use use_of(const zrv_machine_operand* operand, const zrv_machine_operand* slot) {
    if (operand->kind != ZRV_OPND_MEM)
        return slot_use::none;
    if (operand->base == ZRV_REG_ESP || operand->index == ZRV_REG_ESP ||
        (operand->base == ZRV_REG_EBP && operand->index != ZRV_REG_NONE))
        return slot_use::other;
    if (operand->base != ZRV_REG_EBP)
        return slot_use::none;
    if (zrv_pp_same_memory(operand, slot))
        return slot_use::exact;
    int64_t a = operand->displacement, b = slot->displacement;
    int64_t a_size = operand->width == 0 ? 4 : (operand->width + 7) / 8;
    return a < b + 4 && b < a + a_size ? slot_use::other : slot_use::none;
}

bool is_eax_copy(const zrv_machine_instr* instr) {
    return instr->opcode == ZRV_MOP_MOV && zrv_pp_is_reg(&instr->operands[0], ZRV_REG_EAX) &&
           zrv_pp_is_reg(&instr->operands[1], ZRV_REG_EAX);
}

// Rewrites the instruction's reads of the slot to EAX: none when it reads no part of the slot,
// done when every read could be rewritten, refused when one cannot be (or EAX no longer holds
// the value). The operands are compared with the slot once.
enum class eax_read { none, done, refused };

eax_read read_from_eax(zrv_machine_instr* instr, const zrv_machine_operand* slot, bool in_eax) {
    uint32_t count = instr->operand_count > 3 ? 3 : instr->operand_count;
    slot_use uses[3] = {slot_use::none, slot_use::none, slot_use::none};
    bool reads = false;
    for (uint32_t o = 0; o < count; ++o) {
        uses[o] = use_of(&instr->operands[o], slot);
        reads = reads || uses[o] != slot_use::none;
    }
    if (!reads)
        return eax_read::none;
    if (!in_eax)
        return eax_read::refused;
    for (uint32_t o = 0; o < count; ++o)
        if (uses[o] == slot_use::other || (uses[o] == slot_use::exact && !register_may_replace(instr, o)))
            return eax_read::refused;
    for (uint32_t o = 0; o < count; ++o)
        if (uses[o] == slot_use::exact)
            instr->operands[o] = zrv_cg_reg32(ZRV_REG_EAX);
    if (is_eax_copy(instr))
        zrv_pp_kill(instr);
    return eax_read::done;
}

}  // namespace

bool zrv_cg_used_once(const zrv_cg_function_ctx* ctx, uint32_t value) {
    return ctx->use_counts != nullptr && value >= ctx->base_value && value != 0 && value != UINT32_MAX &&
           ctx->use_counts[value - ctx->base_value] == 1;
}

namespace {

// Instructions that write no variable: at most a slot of their own result.
bool leaves_memory_alone(uint32_t opcode) {
    switch (opcode) {
    case ZRV_IR_OP_NOP: case ZRV_IR_OP_CONST: case ZRV_IR_OP_ADD: case ZRV_IR_OP_SUB: case ZRV_IR_OP_MUL:
    case ZRV_IR_OP_LNOT: case ZRV_IR_OP_AND: case ZRV_IR_OP_OR: case ZRV_IR_OP_XOR: case ZRV_IR_OP_SHL:
    case ZRV_IR_OP_LSHR: case ZRV_IR_OP_ASHR: case ZRV_IR_OP_ICMP_EQ: case ZRV_IR_OP_ICMP_NE:
    case ZRV_IR_OP_ICMP_LT: case ZRV_IR_OP_ICMP_LE: case ZRV_IR_OP_ICMP_GT: case ZRV_IR_OP_ICMP_GE:
    case ZRV_IR_OP_LOAD: case ZRV_IR_OP_ALLOCA: case ZRV_IR_OP_GEP:
        return true;
    default:
        return false;
    }
}

// Instructions whose result may share their operand's location.
bool may_take_location_over(uint32_t opcode) {
    switch (opcode) {
    case ZRV_IR_OP_BITCAST: case ZRV_IR_OP_INTTOPTR: case ZRV_IR_OP_PTRTOINT: case ZRV_IR_OP_ZEXT:
    case ZRV_IR_OP_SEXT: case ZRV_IR_OP_TRUNC: case ZRV_IR_OP_PHI:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool zrv_cg_load_may_stay_in_place(const zrv_cg_function_ctx* ctx, const zrv_ir_instruction* load) {
    // The look-ahead is short: a value is almost always used within its statement.
    constexpr size_t kLookAhead = 16;
    const zrv_ir_block* block = ctx->current_block;
    if (block == nullptr || !zrv_cg_used_once(ctx, load->result))
        return false;
    size_t end = block->instructions.count;
    for (size_t k = ctx->current_index + 1; k < end && k <= ctx->current_index + kLookAhead; ++k) {
        const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, k);
        if (zrv_cg_reads_value(instr, load->result))
            return !may_take_location_over(instr->opcode);
        if (!leaves_memory_alone(instr->opcode))
            return false;
    }
    return false;
}

bool zrv_cg_reads_value(const zrv_ir_instruction* instr, uint32_t value) {
    for (size_t o = 0; o < zrv_cg_operand_count(instr); ++o)
        if (zrv_cg_operand(instr, o)->value == value)
            return true;
    return false;
}

void zrv_cg_note_forwardable_result(const zrv_cg_function_ctx* ctx, const zrv_machine_block* block,
                                    const zrv_ir_instruction* producer, zrv_cg_forwarded_result* out) {
    *out = zrv_cg_forwarded_result{};
    uint32_t value = producer->result;
    if (value == 0 || value == UINT32_MAX || value < ctx->base_value || ctx->use_counts == nullptr ||
        ctx->use_counts[value - ctx->base_value] != 1 || block->instructions.count == 0)
        return;
    const zrv_value_location* location = zrv_cg_loc(ctx, value);
    if (location == nullptr || location->kind != ZRV_LOC_STACK)
        return;
    zrv_machine_operand slot = zrv_cg_mem_for_loc(location, 32);
    size_t last = block->instructions.count - 1;
    const zrv_machine_instr* store = zrv_buffer_at<zrv_machine_instr>(&block->instructions, last);
    if (slot.kind != ZRV_OPND_MEM || store->opcode != ZRV_MOP_MOV || store->operand_count != 2 ||
        !zrv_pp_same_memory(&store->operands[0], &slot) || !zrv_pp_is_reg(&store->operands[1], ZRV_REG_EAX))
        return;
    out->active = true;
    out->value = value;
    out->store_index = last;
    out->slot = slot;
}

void zrv_cg_forward_result(const zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                           const zrv_ir_instruction* consumer, const zrv_cg_forwarded_result* result,
                           size_t consumer_start) {
    if (!result->active || result->store_index >= consumer_start || consumer_start > block->instructions.count)
        return;
    if (consumer->result != 0 && consumer->result != UINT32_MAX) {
        const zrv_value_location* own = zrv_cg_loc(ctx, consumer->result);
        if (own != nullptr && own->kind == ZRV_LOC_STACK) {
            zrv_machine_operand own_slot = zrv_cg_mem_for_loc(own, 32);
            if (own_slot.kind == ZRV_OPND_MEM && own_slot.displacement == result->slot.displacement)
                return;
        }
    }
    zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
    bool in_eax = true;
    for (size_t k = consumer_start; k < block->instructions.count; ++k) {
        zrv_machine_instr* instr = &items[k];
        if (read_from_eax(instr, &result->slot, in_eax) == eax_read::refused) {
            zrv_pp_sweep_block(block, consumer_start);
            return;  // the slot is read where EAX may no longer hold the value: the store stays
        }
        if (!keeps_eax(instr))
            in_eax = false;
    }
    zrv_pp_kill(&items[result->store_index]);
    zrv_pp_sweep_block(block, result->store_index);
}
