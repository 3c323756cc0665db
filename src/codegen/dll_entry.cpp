// The entry point of a DLL. Windows calls it with (instance, reason, reserved) under the stdcall
// convention: when a process attaches, the program's entry procedure (if it has one) runs once,
// so module-level arrays, DATA and initial strings are set up as in a program; when it detaches,
// the runtime gives back what it holds (open files, searches). Both answer 1 (success).
#include "codegen/codegen.h"
#include "codegen/select_internal.h"

namespace {

constexpr char kDetach[] = "dll.detach";
constexpr char kDone[] = "dll.done";

zrv_status jump(zrv_machine_block* block, uint32_t opcode, const char* label) {
    zrv_machine_operand target{};
    ZRV_TRY(zrv_cg_op_label_copy(zrv_sv(label), &target));
    return zrv_cg_emit1(block, opcode, target);
}

zrv_status start_block(zrv_machine_function* function, zrv_machine_module* module, const char* label,
                       zrv_machine_block** out) {
    zrv_machine_block block{};
    block.id = module->next_block_id++;
    zrv_status status = zrv_cg_op_label_copy(zrv_sv(label), &block.label);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_machine_instr>(&block.instructions, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_push(&function->blocks, block);
    if (status != ZRV_STATUS_OK) {
        zrv_cg_release_block(&block);
        return status;
    }
    *out = zrv_buffer_at<zrv_machine_block>(&function->blocks, function->blocks.count - 1);
    return ZRV_STATUS_OK;
}

const zrv_cg_callee* entry_callee(const zrv_codegen* codegen) {
    for (size_t i = 0; i < codegen->callees.count; ++i) {
        const auto* callee = zrv_buffer_at<zrv_cg_callee>(&codegen->callees, i);
        if (callee->is_entry)
            return callee;
    }
    return nullptr;
}

zrv_status build(zrv_codegen* codegen, zrv_machine_function* function, const zrv_cg_callee* entry) {
    zrv_machine_module* module = codegen->machine;
    const zrv_machine_operand eax = zrv_cg_reg32(ZRV_REG_EAX), ebp = zrv_cg_reg32(ZRV_REG_EBP);
    zrv_machine_block* block = nullptr;
    ZRV_TRY(start_block(function, module, "dll.attach", &block));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_PUSH, ebp));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, ebp, zrv_cg_reg32(ZRV_REG_ESP)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax, zrv_cg_op_mem(ZRV_REG_EBP, 12, 32)));  // the reason
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_CMP, eax, zrv_cg_imm32(1)));                     // process attach
    ZRV_TRY(jump(block, ZRV_MOP_JNE, kDetach));
    if (entry != nullptr)
        ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv(entry->machine_name)));
    ZRV_TRY(jump(block, ZRV_MOP_JMP, kDone));

    ZRV_TRY(start_block(function, module, kDetach, &block));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_TEST, eax, eax));  // process detach
    ZRV_TRY(jump(block, ZRV_MOP_JNE, kDone));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, zrv_sv("__ziva32_cleanup")));

    ZRV_TRY(start_block(function, module, kDone, &block));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, eax, zrv_cg_imm32(1)));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_POP, ebp));
    return zrv_cg_emit1(block, ZRV_MOP_RET, zrv_cg_op_imm(12, 16));
}

}  // namespace

zrv_status zrv_codegen_add_dll_entry(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->machine == nullptr || codegen->options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (codegen->options->emit_mode != ZRV_EMIT_DLL)
        return ZRV_STATUS_OK;
    const zrv_cg_callee* entry = entry_callee(codegen);
    // Windows passes the entry procedure nothing of its own.
    if (entry != nullptr && entry->function->param_types.count != 0)
        return zrv_cg_fail(codegen, "the entry procedure of a DLL cannot take parameters");
    zrv_machine_module* module = codegen->machine;
    zrv_machine_function function{};
    function.id = module->next_function_id++;
    zrv_status status = zrv_owned_string_assign(&function.name, zrv_sv(ZRV_DLL_ENTRY_SYMBOL));
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_machine_block>(&function.blocks, 3);
    if (status == ZRV_STATUS_OK)
        status = build(codegen, &function, entry);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_push(&module->functions, function);
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_function(&function);
    return status;
}
