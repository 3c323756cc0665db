// Built-in opcodes computed without a runtime entry: GOSUB, addresses and sizes, RESUME, the bit
// operations, and the two Win32 functions called straight through their import slots.
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

// Error raised by RESUME when no statement failed.
constexpr int64_t kResumeWithoutError = 20;

using operand = zrv_machine_operand;

operand eax() { return zrv_cg_reg32(ZRV_REG_EAX); }
operand ecx() { return zrv_cg_reg32(ZRV_REG_ECX); }
operand edx() { return zrv_cg_reg32(ZRV_REG_EDX); }
// The low byte of ECX, used as the shift and rotate count below.
operand cl() { return zrv_cg_op_reg(ZRV_REG_ECX, 8); }

// Reports a CODEGEN_ERROR naming the opcode when it has fewer than count operands.
zrv_status need(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, size_t count) {
    if (zrv_cg_operand_count(instr) >= count)
        return ZRV_STATUS_OK;
    return zrv_cg_fail(ctx->codegen, "%s needs %zu operands", zrv_ir_opcode_label(instr->opcode), count);
}

// Loads the operand at index as a 32-bit value into reg.
zrv_status load(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr, size_t index,
                uint32_t reg) {
    return zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, index)->value, reg, 32);
}

// Stores EAX into the instruction's result using the instruction's own type.
zrv_status store_eax(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// A temporary label: one operand to jump to it or take its address, one to define it.
struct temp_label {
    // Each copy is either handed to one emit call or released on its own when the code stops
    // before using it.
    zrv_machine_operand use;
    zrv_machine_operand define;
};

zrv_status make_label(zrv_cg_function_ctx* ctx, uint32_t label_kind, temp_label* out) {
    ZRV_TRY(zrv_cg_make_temp_label(ctx, label_kind, &out->use));
    out->define = out->use;
    return ZRV_STATUS_OK;
}

// The same EBP-relative slot that start_gosub_depth zeroes.
zrv_machine_operand depth_slot(const zrv_cg_function_ctx* ctx) {
    return zrv_cg_op_mem(ZRV_REG_EBP, -static_cast<int32_t>(ctx->gosub_depth_offset), 32);
}

// The return address goes on the machine stack; the depth counts the active GOSUBs so that a
// RETURN without one falls through instead of jumping to whatever lies on the stack.
zrv_status select_gosub(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    // The slot is allocated on first use, so every GOSUB and RETURN addresses one slot per
    // function.
    ZRV_TRY(zrv_cg_hidden_slot(ctx, &ctx->gosub_depth_offset));
    temp_label back{};
    ZRV_TRY(make_label(ctx, ZRV_LABEL_GOSUB_RET, &back));
    // Emits: depth += 1, EAX = address of the return label, push EAX, jump to the target block
    // (its id is in the immediate), then the return label itself.
    zrv_status status = zrv_cg_emit2(block, ZRV_MOP_ADD, depth_slot(ctx), zrv_cg_imm32(1));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(block, ZRV_MOP_MOV, eax(), back.use);
    else
        zrv_cg_release_operand(&back.use);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_PUSH, eax());
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit_branch_to_block(block, static_cast<uint32_t>(instr->immediate), ZRV_MOP_JMP);
    if (status != ZRV_STATUS_OK) {
        // The define operand was never emitted on a failing path, so it is released.
        zrv_cg_release_operand(&back.define);
        return status;
    }
    return zrv_cg_emit1(block, ZRV_MOP_LABEL, back.define);
}

zrv_status select_gosub_return(zrv_cg_function_ctx* ctx, zrv_machine_block* block) {
    ZRV_TRY(zrv_cg_hidden_slot(ctx, &ctx->gosub_depth_offset));
    temp_label skip{};
    ZRV_TRY(make_label(ctx, ZRV_LABEL_GOSUB_NONE, &skip));
    // A depth of 0 or less means no GOSUB is active, so the jump skips the pop. Example: after one
    // GOSUB the depth is 1, and RETURN lowers it to 0 and pops. A second RETURN finds 0 and falls
    // through.
    zrv_status status = zrv_cg_emit2(block, ZRV_MOP_CMP, depth_slot(ctx), zrv_cg_imm32(0));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_JLE, skip.use);
    else
        zrv_cg_release_operand(&skip.use);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(block, ZRV_MOP_SUB, depth_slot(ctx), zrv_cg_imm32(1));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_POP, eax());
    // Jumps through EAX to the address that select_gosub pushed.
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_JMP, eax());
    if (status != ZRV_STATUS_OK) {
        zrv_cg_release_operand(&skip.define);
        return status;
    }
    return zrv_cg_emit1(block, ZRV_MOP_LABEL, skip.define);
}

// RESUME jumps to the recorded resume address; without one it raises "RESUME without error".
zrv_status select_resume(zrv_cg_function_ctx* ctx, zrv_machine_block* block) {
    zrv_machine_operand address{};
    // EAX first gets the symbol's address, then the word stored there; 0 means no resume address
    // is recorded.
    ZRV_TRY(zrv_cg_op_symbol_copy(zrv_sv("__ziva32_resume_label"), 32, &address));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax(), address));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax(), zrv_cg_op_mem(ZRV_REG_EAX, 0, 32)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_TEST, eax(), eax()));
    temp_label none{};
    ZRV_TRY(make_label(ctx, ZRV_LABEL_RESUME_NONE, &none));
    // A zero word sends control to the raise below, and any other word is the jump target.
    zrv_status status = zrv_cg_emit1(block, ZRV_MOP_JE, none.use);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_JMP, eax());
    else
        zrv_cg_release_operand(&none.use);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(block, ZRV_MOP_LABEL, none.define);
    else
        zrv_cg_release_operand(&none.define);
    // Any failure among the three emits above ends here, after releasing the operands that were
    // not emitted.
    ZRV_TRY(status);
    // One 4-byte argument is pushed, so the cleanup after the call removes 4 bytes.
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, zrv_cg_imm32(kResumeWithoutError)));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv("__ziva32_error")));
    return zrv_cg_emit_call_cleanup(block, 4);
}

zrv_status select_varptr(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    ZRV_TRY(need(ctx, instr, 1));
    // Operand 0 is copied through EAX into the result as a 32-bit value; nothing else is computed.
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    return store_eax(ctx, block, instr);
}

zrv_status select_named_address(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, bool code) {
    // Both forms need a symbol; neither emits code and both only set the result's location.
    if (instr->symbol.length == 0)
        return zrv_cg_fail(ctx->codegen, "%s names no symbol", zrv_ir_opcode_label(instr->opcode));
    if (!code)
        return zrv_cg_set_symbol_loc(ctx, instr->result, instr->type, instr->symbol,
                                     static_cast<int32_t>(static_cast<uint64_t>(instr->immediate) & 0xFFFFFFFFu));
    const zrv_cg_callee* callee = zrv_cg_find_callee(ctx->codegen, instr->symbol);
    // Calls of the procedure elsewhere may already be compiled: they must have known that it
    // returns as a callback does.
    if (callee != nullptr && !callee->function->external && !callee->callee_cleans)
        return zrv_cg_fail(ctx->codegen, "the address of %.*s is taken, which was not foreseen",
                           static_cast<int>(instr->symbol.length), instr->symbol.data);
    // The callee's machine name is used when the symbol names a module procedure; otherwise the
    // symbol is used as written.
    zrv_string_view name = callee != nullptr ? zrv_sv(callee->machine_name) : instr->symbol;
    return zrv_cg_set_symbol_loc(ctx, instr->result, instr->type, name, 0);
}

zrv_status select_bit(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    ZRV_TRY(need(ctx, instr, 2));
    ZRV_TRY(load(ctx, block, instr, 1, ZRV_REG_ECX));
    // The bit index is taken modulo 32. Example: value 0b1010 with index 3 gives 1, and index 35
    // reads bit 3 as well.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, ecx(), zrv_cg_imm32(31)));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SHR, eax(), cl()));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, eax(), zrv_cg_imm32(1)));
    return store_eax(ctx, block, instr);
}

// Computes (op0 >> op1) & ((1 << op2) - 1). Example: value 0xF0, start 4, count 3 gives 0xF & 7 =
// 7. A count of 0 gives mask 0 and result 0.
zrv_status select_bits(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    ZRV_TRY(need(ctx, instr, 3));
    ZRV_TRY(load(ctx, block, instr, 1, ZRV_REG_ECX));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SHR, eax(), cl()));
    ZRV_TRY(load(ctx, block, instr, 2, ZRV_REG_ECX));
    // EDX becomes the mask of op2 low bits; EAX, already shifted, is ANDed with it.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, edx(), zrv_cg_imm32(1)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SHL, edx(), cl()));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SUB, edx(), zrv_cg_imm32(1)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, eax(), edx()));
    return store_eax(ctx, block, instr);
}

zrv_status select_rotate(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                         uint32_t opcode) {
    ZRV_TRY(need(ctx, instr, 2));
    ZRV_TRY(load(ctx, block, instr, 1, ZRV_REG_ECX));
    // The rotate count is masked to 0..31 like the bit index.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, ecx(), zrv_cg_imm32(31)));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    ZRV_TRY(zrv_cg_emit2(block, opcode, eax(), cl()));
    return store_eax(ctx, block, instr);
}

zrv_status select_half(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                       bool high) {
    ZRV_TRY(need(ctx, instr, 1));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    // The high half is shifted down first; both forms then keep 16 bits. Example: 0x12345678 gives
    // 0x1234 high and 0x5678 low.
    if (high)
        ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SHR, eax(), zrv_cg_op_imm(16, 8)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, eax(), zrv_cg_imm32(0xFFFF)));
    return store_eax(ctx, block, instr);
}

// Low part from op0, high part from op1, each masked to `mask` bits and joined at `shift`.
zrv_status select_make(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                       int64_t mask, int64_t shift) {
    // Example: MAKLNG (mask 0xFF, shift 8) of 0x12 and 0x34 gives 0x3412.
    ZRV_TRY(need(ctx, instr, 2));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, eax(), zrv_cg_imm32(mask)));
    ZRV_TRY(load(ctx, block, instr, 1, ZRV_REG_ECX));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_AND, ecx(), zrv_cg_imm32(mask)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_SHL, ecx(), zrv_cg_op_imm(shift, 8)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_OR, eax(), ecx()));
    return store_eax(ctx, block, instr);
}

// Win32 functions remove their own arguments.
zrv_status select_sleep(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    ZRV_TRY(need(ctx, instr, 1));
    const zrv_ir_operand* milliseconds = zrv_cg_operand(instr, 0);
    ZRV_TRY(zrv_cg_emit_push_value(ctx, block, milliseconds->value, milliseconds->type));
    // No cleanup and no result store follow the call.
    return zrv_cg_emit_call_symbol(block, zrv_sv("__imp__kernel32:Sleep"));
}

zrv_status select_msgbox(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    ZRV_TRY(need(ctx, instr, 1));
    // MessageBoxA's arguments are pushed right to left: type 0, caption 0 (null), the text from
    // operand 0, then a null owner window.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax(), zrv_cg_imm32(0)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, eax()));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, eax()));
    ZRV_TRY(load(ctx, block, instr, 0, ZRV_REG_EAX));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, eax()));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax(), zrv_cg_imm32(0)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, eax()));
    // The call's return value is not stored as a result.
    return zrv_cg_emit_call_symbol(block, zrv_sv("__imp__user32:MessageBoxA"));
}

}  // namespace

zrv_status zrv_cg_select_inline(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    switch (instr->opcode) {
    case ZRV_IR_OP_GOSUB:
        return select_gosub(ctx, block, instr);
    case ZRV_IR_OP_GOSUB_RETURN:
        return select_gosub_return(ctx, block);
    case ZRV_IR_OP_VARPTR:
        return select_varptr(ctx, block, instr);
    case ZRV_IR_OP_SIZEOF:
        // SIZEOF emits no code; the result becomes the immediate itself.
        return zrv_cg_set_imm_loc(ctx, instr->result, instr->type, instr->immediate);
    case ZRV_IR_OP_CODEPTR:
        return select_named_address(ctx, instr, true);
    case ZRV_IR_OP_GLOBAL_ADDR:
        return select_named_address(ctx, instr, false);
    case ZRV_IR_OP_TRY_CATCH:
    case ZRV_IR_OP_TRY_LEAVE:
    case ZRV_IR_OP_DATA:
        // These opcodes emit no machine code here.
        return ZRV_STATUS_OK;
    case ZRV_IR_OP_RESUME_LABEL:
        return select_resume(ctx, block);
    case ZRV_IR_OP_BIT:
        return select_bit(ctx, block, instr);
    case ZRV_IR_OP_BITS:
        return select_bits(ctx, block, instr);
    case ZRV_IR_OP_ROL:
        return select_rotate(ctx, block, instr, ZRV_MOP_ROL);
    case ZRV_IR_OP_ROR:
        return select_rotate(ctx, block, instr, ZRV_MOP_ROR);
    case ZRV_IR_OP_HIINT:
    case ZRV_IR_OP_HIWRD:
        return select_half(ctx, block, instr, true);
    case ZRV_IR_OP_LOINT:
    case ZRV_IR_OP_LOWRD:
        return select_half(ctx, block, instr, false);
    case ZRV_IR_OP_MAKLNG:
        return select_make(ctx, block, instr, 0xFF, 8);
    case ZRV_IR_OP_MAKDWD:
        return select_make(ctx, block, instr, 0xFFFF, 16);
    case ZRV_IR_OP_SLEEP:
        return select_sleep(ctx, block, instr);
    case ZRV_IR_OP_MSGBOX:
        return select_msgbox(ctx, block, instr);
    default:
        // Any opcode without a case reaches this message, including a built-in that
        // zrv_cg_select_builtin passed on.
        return zrv_cg_fail(ctx->codegen, "no selection rule for %s", zrv_ir_opcode_label(instr->opcode));
    }
}
