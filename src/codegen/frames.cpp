// Frames: a prologue in front of each function's first block and an exit block at its end.
// The register stage lives here too: it only checks the records selection produced.
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"

namespace {

// Wraps each defined function of the machine module in a frame. The prologue (push EBP, set EBP,
// reserve the aligned locals, push the used callee-saved registers) is placed in front of the
// first block's instructions. A new exit block is appended that restores those registers, tears
// the frame down, and then either returns or calls __ziva32_exit. zrv_codegen_emit_frames walks
// the functions in module order and passes each index so the callee record can be found;
// frame_size is stored before the prologue and exit read it. The register stage here changes
// nothing: it only validates every operand of every block.
constexpr uint32_t kPageSize = 4096;

// Rounds locals_size up to a multiple of the stack alignment, which is taken as at least 4. Locals
// of 10 bytes with alignment 8 give 16; with alignment 0 or 2 they give 12.
uint32_t frame_size_of(uint32_t locals_size, uint32_t stack_alignment) {
    uint64_t alignment = stack_alignment < 4 ? 4 : stack_alignment;
    uint64_t size = (locals_size + alignment - 1) / alignment * alignment;
    return static_cast<uint32_t>(size);
}

zrv_machine_operand esp() { return zrv_cg_reg32(ZRV_REG_ESP); }
zrv_machine_operand ebp() { return zrv_cg_reg32(ZRV_REG_EBP); }
zrv_machine_operand eax() { return zrv_cg_reg32(ZRV_REG_EAX); }

// Windows commits the stack one guard page at a time, so a frame of a page or more is touched
// page by page, top down, before anything below the guard page is used.
zrv_status emit_stack_probe(zrv_machine_block* prologue, uint32_t frame) {
    // The loop label is numbered (probe kind, number 0), so the JNE target is a plain copy. Each
    // label operand not handed to an emit is released on the failing path.
    zrv_machine_operand loop = zrv_cg_op_label(ZRV_LABEL_PROBE, 0);
    zrv_machine_operand back = loop;
    // EAX counts whole pages. A frame of 10000 bytes runs 2 iterations, each lowering ESP by 4096
    // and reading the new top with TEST. The remaining 10000 % 4096 = 1808 bytes are then taken by
    // one SUB, which is skipped for an exact multiple of the page.
    zrv_status status = zrv_cg_emit2(prologue, ZRV_MOP_MOV, eax(), zrv_cg_imm32(frame / kPageSize));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(prologue, ZRV_MOP_LABEL, loop);
    else
        zrv_cg_release_operand(&loop);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(prologue, ZRV_MOP_SUB, esp(), zrv_cg_imm32(kPageSize));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(prologue, ZRV_MOP_TEST, zrv_cg_op_mem(ZRV_REG_ESP, 0, 32), eax());
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit2(prologue, ZRV_MOP_SUB, eax(), zrv_cg_imm32(1));
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_emit1(prologue, ZRV_MOP_JNE, back);
    else
        zrv_cg_release_operand(&back);
    // Every emit in the chain runs only if all earlier ones succeeded, so the first failure is the
    // one returned here.
    ZRV_TRY(status);
    if (frame % kPageSize == 0)
        return ZRV_STATUS_OK;
    return zrv_cg_emit2(prologue, ZRV_MOP_SUB, esp(), zrv_cg_imm32(frame % kPageSize));
}

// Callee-saved registers that inline assembly uses, in the order they are pushed.
constexpr struct {
    // The ZRV_SAVE_* mask tested against saved_registers; reg is the register pushed when it is
    // set.
    uint8_t bit;
    uint32_t reg;
} kSavedRegisters[] = {{ZRV_SAVE_EBX, ZRV_REG_EBX}, {ZRV_SAVE_ESI, ZRV_REG_ESI}, {ZRV_SAVE_EDI, ZRV_REG_EDI}};

// Counts only the three mask bits in the table; any other bit of saved_registers is ignored here
// and in the prologue and exit.
uint32_t saved_count(const zrv_machine_function* function) {
    uint32_t count = 0;
    for (const auto& row : kSavedRegisters)
        count += (function->saved_registers & row.bit) != 0 ? 1 : 0;
    return count;
}

// Frames of 4096 bytes or more go through the probe loop. A zero frame emits nothing, and anything
// between is a single SUB ESP.
zrv_status allocate_frame(zrv_machine_block* prologue, const zrv_machine_function* function) {
    if (function->frame_size >= kPageSize)
        return emit_stack_probe(prologue, function->frame_size);
    if (function->frame_size == 0)
        return ZRV_STATUS_OK;
    return zrv_cg_emit2(prologue, ZRV_MOP_SUB, esp(), zrv_cg_imm32(function->frame_size));
}

// EBP is set before the frame is reserved, so locals are addressed below EBP. The saved registers
// are pushed after the reservation so they sit just below the frame, where restore_saved expects
// them.
zrv_status build_prologue(zrv_machine_block* prologue, const zrv_machine_function* function) {
    ZRV_TRY(zrv_cg_emit1(prologue, ZRV_MOP_PUSH, ebp()));
    ZRV_TRY(zrv_cg_emit2(prologue, ZRV_MOP_MOV, ebp(), esp()));
    ZRV_TRY(allocate_frame(prologue, function));
    for (const auto& row : kSavedRegisters)
        if ((function->saved_registers & row.bit) != 0)
            ZRV_TRY(zrv_cg_emit1(prologue, ZRV_MOP_PUSH, zrv_cg_reg32(row.reg)));
    return ZRV_STATUS_OK;
}

// The saved registers lie just below the frame, wherever ESP has got to.
zrv_status restore_saved(zrv_machine_block* exit, const zrv_machine_function* function) {
    uint32_t count = saved_count(function);
    if (count == 0)
        return ZRV_STATUS_OK;
    // With a 16-byte frame and EBX and ESI saved, ESP is set to EBP - 24, where ESI (the last
    // push) lies. The sum is checked against INT32_MAX before being negated into a 32-bit
    // displacement.
    int64_t below = static_cast<int64_t>(function->frame_size) + 4 * count;
    if (below > INT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    ZRV_TRY(zrv_cg_emit2(exit, ZRV_MOP_LEA, esp(), zrv_cg_op_mem(ZRV_REG_EBP, -static_cast<int32_t>(below), 32)));
    // Walks the table backwards so the pops undo the pushes of build_prologue in reverse order.
    for (size_t i = sizeof kSavedRegisters / sizeof kSavedRegisters[0]; i > 0; --i)
        if ((function->saved_registers & kSavedRegisters[i - 1].bit) != 0)
            ZRV_TRY(zrv_cg_emit1(exit, ZRV_MOP_POP, zrv_cg_reg32(kSavedRegisters[i - 1].reg)));
    return ZRV_STATUS_OK;
}

// The prologue's instructions in front of the first block's own.
zrv_status insert_prologue(zrv_machine_function* function) {
    // The function has at least one block (zrv_cg_emit_function_frame checks this). The extra 12
    // records fit the longest prologue: PUSH and MOV, seven probe instructions and three register
    // pushes.
    zrv_machine_block* first = zrv_buffer_at<zrv_machine_block>(&function->blocks, 0);
    zrv_machine_block prologue{};
    ZRV_TRY(zrv_buffer_init_for<zrv_machine_instr>(&prologue.instructions, first->instructions.count + 12));
    zrv_status status = build_prologue(&prologue, function);
    if (status == ZRV_STATUS_OK && first->instructions.count != 0)
        status = zrv_buffer_append(&prologue.instructions, first->instructions.data, first->instructions.count);
    if (status != ZRV_STATUS_OK) {
        zrv_cg_release_block(&prologue);
        return status;
    }
    // The first block's instructions moved over with their names; only its list is freed.
    zrv_buffer_release(&first->instructions);
    // The block keeps its id and label; only its instruction list is replaced.
    first->instructions = prologue.instructions;
    return ZRV_STATUS_OK;
}

// The entry procedure ends the process with its result as the exit code (a SUB gives 0), so
// threads it started cannot keep a finished program alive.
zrv_status build_exit(const zrv_codegen* codegen, zrv_machine_block* exit, const zrv_machine_function* function,
                      const zrv_cg_callee* callee, bool ends_process) {
    // The registers must be restored first, because MOV ESP, EBP would move ESP above them and the
    // pops would read the wrong slots.
    ZRV_TRY(restore_saved(exit, function));
    ZRV_TRY(zrv_cg_emit2(exit, ZRV_MOP_MOV, esp(), ebp()));
    ZRV_TRY(zrv_cg_emit1(exit, ZRV_MOP_POP, ebp()));
    // The result in EAX, or 0 for a void entry, is pushed as the one argument to __ziva32_exit. No
    // RET is emitted on this path.
    if (ends_process) {
        bool has_result = callee->function->return_type != ZRV_IR_TYPE_VOID;
        ZRV_TRY(zrv_cg_emit1(exit, ZRV_MOP_PUSH, has_result ? eax() : zrv_cg_imm32(0)));
        return zrv_cg_emit_call_symbol(exit, zrv_sv("__ziva32_exit"));
    }
    // For a callee-cleans convention RET pops the argument bytes. Its 16-bit immediate limits this
    // to 65535 bytes, and more is refused; otherwise a plain RET leaves cleanup to the caller.
    uint64_t argument_bytes = zrv_cg_parameter_bytes(&codegen->ir->types, callee->function);
    if (callee->callee_cleans && argument_bytes != 0) {
        if (argument_bytes > 0xFFFF)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        return zrv_cg_emit1(exit, ZRV_MOP_RET, zrv_cg_op_imm(static_cast<int64_t>(argument_bytes), 16));
    }
    return zrv_cg_emit0(exit, ZRV_MOP_RET);
}

zrv_status append_exit_block(zrv_codegen* codegen, zrv_machine_function* function, const zrv_cg_callee* callee) {
    zrv_machine_block exit{};
    // The exit block takes the module's next block id. Its label is the numbered exit label,
    // number 0.
    exit.id = codegen->machine->next_block_id++;
    // In DLL mode even the entry procedure returns normally.
    bool ends_process = callee->is_entry && codegen->options->emit_mode != ZRV_EMIT_DLL;
    exit.label = zrv_cg_op_label(ZRV_LABEL_EXIT, 0);
    zrv_status status = zrv_buffer_init_for<zrv_machine_instr>(&exit.instructions, 4);
    if (status == ZRV_STATUS_OK)
        status = build_exit(codegen, &exit, function, callee, ends_process);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_push(&function->blocks, exit);
    // The block is released on any failure, including a failed push, so no partly built exit block
    // is left behind.
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_block(&exit);
    return status;
}

zrv_status check_operands(const zrv_machine_block* block) {
    if (block->instructions.count != 0 && !zrv_buffer_holds<zrv_machine_instr>(&block->instructions))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < block->instructions.count; ++i) {
        const zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
        // At most three operands are checked, whatever operand_count says, since an instruction
        // has only three slots.
        for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o)
            ZRV_TRY(zrv_cg_validate_operand(&instr->operands[o]));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

// Checks shape only. A register operand needs a register; a memory operand needs a base or an
// index; a numbered label's kind must be in range; a named label or a symbol needs text.
// Immediates and empty slots pass, and unknown kinds fail.
zrv_status zrv_cg_validate_operand(const zrv_machine_operand* operand) {
    if (operand == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    switch (operand->kind) {
    case ZRV_OPND_NONE:
    case ZRV_OPND_IMM:
        return ZRV_STATUS_OK;
    case ZRV_OPND_REG:
        return operand->reg != ZRV_REG_NONE ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
    case ZRV_OPND_MEM:
        return operand->base != ZRV_REG_NONE || operand->index != ZRV_REG_NONE ? ZRV_STATUS_OK
                                                                              : ZRV_STATUS_INVALID_ARGUMENT;
    case ZRV_OPND_LABEL:
        if (operand->label_kind != ZRV_LABEL_NAMED)
            return operand->label_kind < ZRV_LABEL_KIND_COUNT ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
        return operand->name.length != 0 ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
    case ZRV_OPND_SYMBOL:
        return operand->name.length != 0 ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
    default:
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
}

zrv_status zrv_cg_check_function_operands(const zrv_machine_function* function) {
    if (function->blocks.count != 0 && !zrv_buffer_holds<zrv_machine_block>(&function->blocks))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t b = 0; b < function->blocks.count; ++b)
        ZRV_TRY(check_operands(zrv_buffer_at<zrv_machine_block>(&function->blocks, b)));
    return ZRV_STATUS_OK;
}

// Allocates nothing. It fails on the first malformed operand in any function and otherwise returns
// OK.
zrv_status zrv_codegen_allocate_registers(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* functions = &codegen->machine->functions;
    if (functions->count != 0 && !zrv_buffer_holds<zrv_machine_function>(functions))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t f = 0; f < functions->count; ++f)
        ZRV_TRY(zrv_cg_check_function_operands(zrv_buffer_at<zrv_machine_function>(functions, f)));
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_emit_function_frame(zrv_codegen* codegen, zrv_machine_function* function, size_t index) {
    // External functions and functions without blocks get no frame at all.
    if (function->external || function->blocks.count == 0)
        return ZRV_STATUS_OK;
    function->frame_size = frame_size_of(function->locals_size, codegen->options->stack_alignment);
    ZRV_TRY(insert_prologue(function));
    const zrv_cg_callee* callee = zrv_cg_callee_at(codegen, index, function->id);
    zrv_cg_callee plain{};
    zrv_ir_function none{};
    // Without a callee record, a zeroed record with a void function is used. Its flags are all
    // false, so the exit is a plain RET that never ends the process.
    if (callee == nullptr) {
        plain.function = &none;
        none.return_type = ZRV_IR_TYPE_VOID;
        callee = &plain;
    }
    return append_exit_block(codegen, function, callee);
}

zrv_status zrv_codegen_emit_frames(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->machine == nullptr || codegen->options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* functions = &codegen->machine->functions;
    if (functions->count != 0 && !zrv_buffer_holds<zrv_machine_function>(functions))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t f = 0; f < functions->count; ++f)
        ZRV_TRY(zrv_cg_emit_function_frame(codegen, zrv_buffer_at<zrv_machine_function>(functions, f), f));
    return ZRV_STATUS_OK;
}
