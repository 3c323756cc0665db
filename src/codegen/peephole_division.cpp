// Signed division and remainder by a constant other than 0 and -1 computed inline. The runtime
// entries answer 0 for a zero divisor and wrap INT_MIN / -1; for any other divisor they give
// exactly what IDIV gives, so only those two divisors need the call.
#include <cstring>

#include "codegen/peephole_internal.h"

namespace {

bool is_call_to(const zrv_machine_instr* instr, const char* name) {
    if (instr->opcode != ZRV_MOP_CALL || instr->operands[0].kind != ZRV_OPND_SYMBOL)
        return false;
    size_t length = std::strlen(name);
    return instr->operands[0].name.length == length && std::memcmp(instr->operands[0].name.data, name, length) == 0;
}

// push b; push a; call entry; add esp,8 with b a constant IDIV agrees on.
int division_at(const zrv_machine_block* block, size_t i) {
    if (i + 3 >= block->instructions.count)
        return 0;
    const zrv_machine_instr* at = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
    const zrv_machine_operand* divisor = &at[0].operands[0];
    const zrv_machine_operand* dividend = &at[1].operands[0];
    if (at[0].opcode != ZRV_MOP_PUSH || divisor->kind != ZRV_OPND_IMM || divisor->imm == 0 || divisor->imm == -1 ||
        divisor->imm < INT32_MIN || divisor->imm > INT32_MAX || at[1].opcode != ZRV_MOP_PUSH)
        return 0;
    if (dividend->kind == ZRV_OPND_MEM && (dividend->base == ZRV_REG_ESP || dividend->index == ZRV_REG_ESP))
        return 0;
    if (dividend->kind == ZRV_OPND_REG && (dividend->reg == ZRV_REG_ESP || dividend->width != 32))
        return 0;
    if ((dividend->kind == ZRV_OPND_MEM && dividend->width != 32) || dividend->kind == ZRV_OPND_LABEL ||
        dividend->kind == ZRV_OPND_SYMBOL)
        return 0;
    if (at[3].opcode != ZRV_MOP_ADD || !zrv_pp_is_reg(&at[3].operands[0], ZRV_REG_ESP) ||
        at[3].operands[1].kind != ZRV_OPND_IMM || at[3].operands[1].imm != 8)
        return 0;
    if (is_call_to(&at[2], "__ziva32_sdiv_i32"))
        return 1;
    return is_call_to(&at[2], "__ziva32_srem_i32") ? 2 : 0;
}

zrv_status insert_at(zrv_machine_block* block, size_t index, zrv_machine_instr instr) {
    ZRV_TRY(zrv_buffer_push(&block->instructions, zrv_machine_instr{}));
    zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
    std::memmove(items + index + 1, items + index, (block->instructions.count - 1 - index) * sizeof(zrv_machine_instr));
    items[index] = instr;
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_pp_inline_division(zrv_machine_function* function, bool* changed) {
    for (size_t b = 0; b < function->blocks.count; ++b) {
        zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i) {
            int kind = division_at(block, i);
            if (kind == 0)
                continue;
            zrv_machine_instr* at = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
            int64_t divisor = at[0].operands[0].imm;
            zrv_machine_operand dividend = at[1].operands[0];
            at[1].operands[0] = zrv_machine_operand{};
            zrv_pp_kill(&at[2]);
            // The call clobbered EAX, ECX, EDX and the flags; so does this.
            at[0] = zrv_cg_make_instr2(ZRV_MOP_MOV, zrv_cg_op_reg(ZRV_REG_EAX, 32), dividend);
            at[1] = zrv_cg_make_instr2(ZRV_MOP_MOV, zrv_cg_op_reg(ZRV_REG_ECX, 32), zrv_cg_op_imm(divisor, 32));
            at[2] = zrv_cg_make_instr0(ZRV_MOP_CDQ);
            at[3] = zrv_cg_make_instr1(ZRV_MOP_IDIV, zrv_cg_op_reg(ZRV_REG_ECX, 32));
            if (kind == 2)
                ZRV_TRY(insert_at(block, i + 4,
                                  zrv_cg_make_instr2(ZRV_MOP_MOV, zrv_cg_op_reg(ZRV_REG_EAX, 32), zrv_cg_op_reg(ZRV_REG_EDX, 32))));
            *changed = true;
        }
    }
    return ZRV_STATUS_OK;
}
