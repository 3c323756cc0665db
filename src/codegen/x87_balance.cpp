// The x87 stack discipline of generated code: every IR instruction leaves the x87 stack as it
// found it (empty), so the stack is empty at every call and at the end of every block, and it
// never holds more than its eight registers. A call may leave a floating result in ST0, which
// the next instruction stores and pops. Debug builds check every function after the clean-up
// stage; a fault here is a fault of the code generator.
#include "codegen/codegen.h"
#include "codegen/machine.h"
#include "codegen/select_internal.h"

namespace {

// How an instruction changes the number of values on the x87 stack.
int x87_effect(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_FLD: case ZRV_MOP_FILD: case ZRV_MOP_FLDZ: case ZRV_MOP_FLD1: case ZRV_MOP_FLDPI:
        return 1;
    case ZRV_MOP_FSTP: case ZRV_MOP_FISTP: case ZRV_MOP_FADDP: case ZRV_MOP_FSUBP: case ZRV_MOP_FMULP:
    case ZRV_MOP_FDIVP: case ZRV_MOP_FSUBRP: case ZRV_MOP_FDIVRP: case ZRV_MOP_FUCOMIP: case ZRV_MOP_FCOMIP:
        return -1;
    default:
        return 0;
    }
}

bool returns_through_exit(const zrv_machine_block* block) {
    if (block->instructions.count == 0)
        return false;
    const zrv_machine_instr* last =
        zrv_buffer_at<zrv_machine_instr>(&block->instructions, block->instructions.count - 1);
    if (last->opcode != ZRV_MOP_JMP || last->operands[0].kind != ZRV_OPND_LABEL)
        return false;
    return last->operands[0].label_kind == ZRV_LABEL_EXIT;
}

// The block's label as the messages name it.
struct block_text {
    char numbered[ZRV_LABEL_TEXT_MAX + 1];
    zrv_string_view view;
};

void name_block(const zrv_machine_function* function, const zrv_machine_block* block, block_text* out) {
    const zrv_machine_operand& label = block->label;
    if (label.kind == ZRV_OPND_LABEL && label.label_kind == ZRV_LABEL_NAMED) {
        out->view = zrv_sv(label.name);
        return;
    }
    size_t length = label.kind == ZRV_OPND_LABEL
                        ? zrv_cg_format_label(function->id, label.label_kind, label.label_number, out->numbered)
                        : 0;
    out->view = zrv_sv(out->numbered, static_cast<uint64_t>(length));
}

zrv_status check_block(zrv_codegen* codegen, const zrv_machine_function* function, const zrv_machine_block* block) {
    block_text name{};
    name_block(function, block, &name);
    int depth = 0;
    bool result_pending = false;  // a call's floating result may sit in ST0
    for (size_t i = 0; i < block->instructions.count; ++i) {
        const zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
        if (instr->opcode == ZRV_MOP_CALL) {
            if (depth != 0)
                return zrv_cg_fail(codegen, "%.*s: %d x87 values are live across a call in block %.*s",
                                   static_cast<int>(function->name.length), function->name.data, depth,
                                   static_cast<int>(name.view.length), name.view.data);
            result_pending = true;
            continue;
        }
        int effect = x87_effect(instr->opcode);
        if (effect == 0 && !zrv_mop_is_x87(instr->opcode))
            continue;
        if (result_pending && depth == 0 && instr->opcode == ZRV_MOP_FSTP)
            effect = 0;  // the call's result is stored and popped
        result_pending = false;
        depth += effect;
        if (depth < 0 || depth > 8)
            return zrv_cg_fail(codegen, "%.*s: the x87 stack %s in block %.*s",
                               static_cast<int>(function->name.length), function->name.data,
                               depth < 0 ? "underflows" : "overflows", static_cast<int>(name.view.length),
                               name.view.data);
    }
    // A block that returns a floating value jumps to the exit with it in ST0.
    if (depth == 1 && returns_through_exit(block))
        depth = 0;
    if (depth != 0)
        return zrv_cg_fail(codegen, "%.*s: block %.*s ends with %d values on the x87 stack",
                           static_cast<int>(function->name.length), function->name.data,
                           static_cast<int>(name.view.length), name.view.data, depth);
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_cg_check_x87_function(zrv_codegen* codegen, const zrv_machine_function* function) {
    // Inline assembly may use the x87 stack as it likes.
    if (function->external || function->has_inline_asm)
        return ZRV_STATUS_OK;
    for (size_t b = 0; b < function->blocks.count; ++b)
        ZRV_TRY(check_block(codegen, function, zrv_buffer_at<zrv_machine_block>(&function->blocks, b)));
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_check_x87_stack(zrv_codegen* codegen) {
    const zrv_buffer* functions = &codegen->machine->functions;
    for (size_t f = 0; f < functions->count; ++f)
        ZRV_TRY(zrv_cg_check_x87_function(codegen, zrv_buffer_at<zrv_machine_function>(functions, f)));
    return ZRV_STATUS_OK;
}

zrv_status zrv_codegen_check_float_stack(zrv_codegen* codegen) {
#ifdef NDEBUG
    (void)codegen;
    return ZRV_STATUS_OK;
#else
    return zrv_cg_check_x87_stack(codegen);
#endif
}
