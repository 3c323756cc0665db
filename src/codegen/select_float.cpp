// Floating-point selection on the x87. Values stay in memory at their width; each operation
// loads its operands onto the x87 stack (integers through fild), computes, and stores the result
// with a popping store, so the x87 stack is empty again after every IR instruction. Casts with a
// floating side convert the value: sext widens (integer to floating, or to a wider floating
// type), trunc narrows (to a narrower floating type, or to an integer: rounded half to even by
// the runtime, which raises error 6 when the value does not fit).
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

zrv_machine_operand st(uint32_t i) { return zrv_cg_op_reg(ZRV_REG_ST0 + i, 0); }
zrv_machine_operand esp_memory(uint32_t width) { return zrv_cg_op_mem(ZRV_REG_ESP, 0, width); }

bool in_memory(const zrv_value_location* location) {
    return location != nullptr && (location->kind == ZRV_LOC_STACK || location->kind == ZRV_LOC_PARAM);
}

// The arithmetic that combines ST1 with ST0 and pops, leaving the result in ST0.
uint32_t popping_form(uint32_t ir_opcode) {
    switch (ir_opcode) {
    case ZRV_IR_OP_ADD:
        return ZRV_MOP_FADDP;
    case ZRV_IR_OP_SUB:
        return ZRV_MOP_FSUBP;
    case ZRV_IR_OP_MUL:
        return ZRV_MOP_FMULP;
    default:
        return ZRV_MOP_FDIVP;
    }
}

// The same arithmetic with a 32- or 64-bit memory operand: ST0 = ST0 op [m].
uint32_t memory_form(uint32_t ir_opcode) {
    switch (ir_opcode) {
    case ZRV_IR_OP_ADD:
        return ZRV_MOP_FADD;
    case ZRV_IR_OP_SUB:
        return ZRV_MOP_FSUB;
    case ZRV_IR_OP_MUL:
        return ZRV_MOP_FMUL;
    default:
        return ZRV_MOP_FDIV;
    }
}

// How a comparison is made on the flags fucomip leaves (those of an unsigned comparison of ST0
// with ST1): the operand loaded last (ST0), and the jump taken when the comparison is false. Only
// the "above" conditions are tested, which are false when the operands are unordered (a NaN), as
// every comparison with a NaN is except <>; equality also checks the parity flag.
struct float_test {
    bool left_on_top;
    uint32_t false_jump;
};

float_test test_of(uint32_t ir_opcode) {
    switch (ir_opcode) {
    case ZRV_IR_OP_ICMP_LT:
        return {false, ZRV_MOP_JBE};  // right above left
    case ZRV_IR_OP_ICMP_LE:
        return {false, ZRV_MOP_JB};  // right above or equal to left
    case ZRV_IR_OP_ICMP_GT:
        return {true, ZRV_MOP_JBE};
    case ZRV_IR_OP_ICMP_GE:
        return {true, ZRV_MOP_JB};
    default:
        return {true, ZRV_MOP_JNE};  // = and <>: ZF set and PF clear mean equal
    }
}

// EAX = 1 or 0 for = (equal) or <> from ZF and PF: unordered operands are unequal.
zrv_status emit_equality(zrv_cg_function_ctx* ctx, zrv_machine_block* block, bool equal) {
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_imm32(equal ? 0 : 1)));
    zrv_machine_operand done{};
    ZRV_TRY(zrv_cg_make_temp_label(ctx, ZRV_LABEL_FCMP_DONE, &done));
    zrv_machine_operand targets[3] = {done, done, done};
    zrv_status status = ZRV_STATUS_OK;
    const uint32_t opcodes[] = {ZRV_MOP_JNE, ZRV_MOP_JP};
    for (size_t i = 0; i < 2 && status == ZRV_STATUS_OK; ++i) {
        status = zrv_cg_emit1(block, opcodes[i], targets[i]);
        targets[i] = zrv_machine_operand{};
    }
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_imm32(equal ? 1 : 0));
    if (status == ZRV_STATUS_OK) {
        status = zrv_cg_emit1(block, ZRV_MOP_LABEL, targets[2]);
        targets[2] = zrv_machine_operand{};
    }
    for (zrv_machine_operand& target : targets)
        zrv_cg_release_operand(&target);
    return status;
}

// Pushes a stored value as `bytes` bytes of the floating width `width` (32, 64 or 80).
zrv_status push_as_float(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value, uint32_t width,
                         uint32_t bytes) {
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SUB, zrv_cg_reg32(ZRV_REG_ESP), zrv_cg_imm32(bytes)));
    ZRV_TRY(zrv_cg_x87_load(ctx, block, value));
    return zrv_cg_emit1(block, ZRV_MOP_FSTP, esp_memory(width));
}

}  // namespace

uint32_t zrv_cg_argument_bytes(const zrv_buffer* types, uint32_t type) {
    if (!zrv_cg_type_is_float(types, type))
        return 4;
    uint32_t size = zrv_cg_type_size(types, type);
    return (size + 3u) & ~3u;
}

uint64_t zrv_cg_parameter_bytes(const zrv_buffer* types, const zrv_ir_function* function) {
    uint64_t bytes = 0;
    for (size_t i = 0; i < function->param_types.count; ++i)
        bytes += zrv_cg_argument_bytes(types, *zrv_buffer_at<uint32_t>(&function->param_types, i));
    return bytes;
}

zrv_status zrv_cg_x87_load(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value) {
    const zrv_value_location* location = zrv_cg_loc(ctx, value);
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", value);
    if (location->kind == ZRV_LOC_IMM) {
        if (location->immediate == 0)
            return zrv_cg_emit0(block, ZRV_MOP_FLDZ);
        if (location->immediate == 1)
            return zrv_cg_emit0(block, ZRV_MOP_FLD1);
        // fild reads memory only: the constant goes through the stack.
        ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_imm32(static_cast<int32_t>(location->immediate))));
        ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_FILD, esp_memory(32)));
        return zrv_cg_emit2(block, ZRV_MOP_ADD, zrv_cg_reg32(ZRV_REG_ESP), zrv_cg_imm32(4));
    }
    if (!in_memory(location))
        return zrv_cg_fail(ctx->codegen, "floating-point operands must live in memory");
    if (zrv_cg_is_float(ctx, location->type))
        return zrv_cg_emit1(block, ZRV_MOP_FLD, zrv_cg_mem_for_loc(location, location->width));
    return zrv_cg_emit1(block, ZRV_MOP_FILD, zrv_cg_mem_for_loc(location, 32));
}

zrv_status zrv_cg_push_float_argument(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value,
                                      uint32_t type) {
    uint32_t width = zrv_cg_effective_width_bits(ctx->types, type);
    return push_as_float(ctx, block, value, width, zrv_cg_argument_bytes(ctx->types, type));
}

zrv_status zrv_cg_push_real_argument(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value) {
    return push_as_float(ctx, block, value, 80, 12);
}

zrv_status zrv_cg_select_float_arith(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                     const zrv_ir_instruction* instr) {
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 2));
    uint32_t left = zrv_cg_operand(instr, 0)->value, right = zrv_cg_operand(instr, 1)->value;
    ZRV_TRY(zrv_cg_x87_load(ctx, block, left));
    const zrv_value_location* location = zrv_cg_loc(ctx, right);
    // A SINGLE or DOUBLE operand in memory is used in place; others are loaded first.
    if (in_memory(location) && zrv_cg_is_float(ctx, location->type) &&
        (location->width == 32 || location->width == 64)) {
        ZRV_TRY(zrv_cg_emit1(block, memory_form(instr->opcode), zrv_cg_mem_for_loc(location, location->width)));
    } else {
        ZRV_TRY(zrv_cg_x87_load(ctx, block, right));
        ZRV_TRY(zrv_cg_emit2(block, popping_form(instr->opcode), st(1), st(0)));
    }
    return zrv_cg_store_result_from_st0(ctx, block, instr->result, instr->type);
}

zrv_status zrv_cg_select_float_compare(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                       const zrv_ir_instruction* instr) {
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 2));
    float_test test = test_of(instr->opcode);
    uint32_t left = zrv_cg_operand(instr, 0)->value, right = zrv_cg_operand(instr, 1)->value;
    ZRV_TRY(zrv_cg_x87_load(ctx, block, test.left_on_top ? right : left));
    ZRV_TRY(zrv_cg_x87_load(ctx, block, test.left_on_top ? left : right));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_FUCOMIP, st(0), st(1)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_FSTP, st(0)));
    if (instr->opcode == ZRV_IR_OP_ICMP_EQ || instr->opcode == ZRV_IR_OP_ICMP_NE)
        ZRV_TRY(emit_equality(ctx, block, instr->opcode == ZRV_IR_OP_ICMP_EQ));
    else  // the same 1/0 shape as an integer comparison, so a branch on it fuses the same way
        ZRV_TRY(zrv_cg_emit_flags_to_eax(ctx, block, test.false_jump, ZRV_LABEL_FCMP_DONE));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

zrv_status zrv_cg_select_float_cast(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr) {
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 1));
    uint32_t value = zrv_cg_operand(instr, 0)->value;
    if (zrv_cg_is_float(ctx, instr->type)) {
        ZRV_TRY(zrv_cg_x87_load(ctx, block, value));
        return zrv_cg_store_result_from_st0(ctx, block, instr->result, instr->type);
    }
    // To an integer: rounded half to even, with the overflow error, by the runtime.
    ZRV_TRY(zrv_cg_push_real_argument(ctx, block, value));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv("__ziva32_real_to_i32")));
    ZRV_TRY(zrv_cg_emit_call_cleanup(block, 12));
    return zrv_cg_store_eax_result(ctx, block, instr);
}
