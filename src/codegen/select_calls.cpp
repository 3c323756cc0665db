// Calls of procedures and runtime entries, and returns. Conventions: runtime entries and
// procedures without a written convention are cdecl (the caller removes the arguments); STDCALL
// procedures, CALLBACK procedures and procedures whose address is taken remove their own.
#include <cstring>

#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"
#include "ir/runtime_table.h"

namespace {

constexpr char kRuntimePrefix[] = "__ziva32_";
constexpr char kImportPrefix[] = "__imp__";

bool starts_with(zrv_string_view name, const char* prefix) {
    size_t length = std::strlen(prefix);
    return name.length >= length && std::memcmp(name.data, prefix, length) == 0;
}

// "__imp__<library without .dll, lower case>:<alias, or the name>", the linker's import slot.
zrv_status import_symbol(const zrv_ir_function* function, zrv_owned_string* out) {
    zrv_string_view library = function->library;
    if (library.length > 4 && zrv_string_view_iequals(zrv_sv(library.data + library.length - 4, 4), zrv_sv(".dll")))
        library.length -= 4;
    zrv_string_view name = function->alias.length != 0 ? function->alias : function->name;
    // Without ALIAS the procedure already carries its import slot's name.
    if (starts_with(name, kImportPrefix))
        return zrv_owned_string_assign(out, name);
    zrv_string_builder text{};
    zrv_status status = zrv_string_builder_append_cstr(&text, kImportPrefix);
    for (uint64_t i = 0; status == ZRV_STATUS_OK && i < library.length; ++i) {
        char c = library.data[i];
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        status = zrv_string_builder_append(&text, zrv_sv(&lower, 1));
    }
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_append_cstr(&text, ":");
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_append(&text, name);
    if (status == ZRV_STATUS_OK)
        status = zrv_owned_string_assign(out, zrv_sv(text));
    zrv_string_builder_release(&text);
    return status;
}

bool has_name(const zrv_ir_function* function, zrv_string_view name) {
    return !function->external && name.length != 0 && zrv_string_view_iequals(function->name, name);
}

// The procedure named by the options' entry name, or WINMAIN when the program has none of that
// name; null when neither exists.
const zrv_ir_function* entry_function(const zrv_codegen* codegen) {
    const zrv_buffer* functions = &codegen->ir->functions;
    for (zrv_string_view name : {codegen->options->entry_name, zrv_sv("WINMAIN")})
        for (size_t i = 0; i < functions->count; ++i)
            if (has_name(zrv_buffer_at<zrv_ir_function>(functions, i), name))
                return zrv_buffer_at<zrv_ir_function>(functions, i);
    return nullptr;
}

// FNV-1a over the name folded to lower case, so names that differ in case share a chain.
size_t folded_hash(zrv_string_view name) {
    uint64_t hash = 1469598103934665603ull;
    for (uint64_t i = 0; i < name.length; ++i) {
        char c = name.data[i];
        hash ^= static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

zrv_status index_name(zrv_buffer* index, zrv_string_view name, uint32_t entry) {
    size_t mask = index->count - 1;
    size_t slot = folded_hash(name) & mask;
    while (*zrv_buffer_at<uint32_t>(index, slot) != 0)
        slot = (slot + 1) & mask;
    *zrv_buffer_at<uint32_t>(index, slot) = entry;
    return ZRV_STATUS_OK;
}

// Every procedure under its IR name and, when different, the name it is emitted under; at most
// half the slots are used.
zrv_status build_index(zrv_codegen* codegen) {
    size_t needed = 2 * codegen->callees.count;
    size_t size = 8;
    while (size < 2 * needed)
        size *= 2;
    zrv_buffer* index = &codegen->callee_index;
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(index, size));
    ZRV_TRY(zrv_buffer_resize(index, size));
    for (size_t i = 0; i < codegen->callees.count; ++i) {
        const zrv_cg_callee* callee = zrv_buffer_at<zrv_cg_callee>(&codegen->callees, i);
        uint32_t entry = static_cast<uint32_t>(i + 1);
        ZRV_TRY(index_name(index, callee->function->name, entry));
        if (!zrv_string_view_iequals(callee->function->name, zrv_sv(callee->machine_name)))
            ZRV_TRY(index_name(index, zrv_sv(callee->machine_name), entry));
    }
    return ZRV_STATUS_OK;
}

// Marks every procedure whose address a codeptr takes: it may be called from anywhere (a
// thread, Windows), so it must follow the stdcall convention of such callers. Lowering flags
// them before any body exists (bodies may be compiled one at a time, before the codeptr is);
// the bodies present are searched too, for a module built by other means.
void mark_address_taken(zrv_codegen* codegen) {
    const zrv_buffer* functions = &codegen->ir->functions;
    for (size_t f = 0; f < functions->count; ++f) {
        const zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(functions, f);
        if (function->address_taken && !function->external)
            zrv_buffer_at<zrv_cg_callee>(&codegen->callees, f)->callee_cleans = 1;
        if (!zrv_buffer_holds<zrv_ir_block>(&function->blocks))
            continue;
        for (size_t b = 0; b < function->blocks.count; ++b) {
            const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
            if (!zrv_buffer_holds<zrv_ir_instruction>(&block->instructions))
                continue;
            for (size_t i = 0; i < block->instructions.count; ++i) {
                const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
                if (instr->opcode != ZRV_IR_OP_CODEPTR)
                    continue;
                auto* callee = const_cast<zrv_cg_callee*>(zrv_cg_find_callee(codegen, instr->symbol));
                if (callee != nullptr && !callee->function->external)
                    callee->callee_cleans = 1;
            }
        }
    }
}

zrv_status fill_callee(zrv_codegen* codegen, const zrv_ir_function* function, const zrv_ir_function* entry,
                       zrv_cg_callee* callee) {
    callee->function = function;
    callee->is_entry = function == entry ? 1 : 0;
    if (function->external && function->library.length != 0) {
        callee->callee_cleans = function->callconv != ZRV_IR_CALLCONV_CDECL;
        return import_symbol(function, &callee->machine_name);
    }
    callee->callee_cleans = function->callconv == ZRV_IR_CALLCONV_STDCALL;
    if (callee->is_entry)
        return zrv_owned_string_assign(&callee->machine_name, codegen->options->entry_name);
    return zrv_cg_make_function_name(function->name, function->id, &callee->machine_name);
}

// Decimal value of the digits after the last '@' of a stdcall name.
uint64_t stdcall_bytes(zrv_string_view name) {
    uint64_t i = name.length;
    while (i > 0 && name.data[i - 1] != '@')
        --i;
    uint64_t bytes = 0;
    for (; i < name.length && bytes < UINT32_MAX; ++i)
        bytes = bytes * 10 + static_cast<uint64_t>(name.data[i] - '0');
    return bytes;
}

// The convention a direct call uses, the name it calls, and the checks that keep the stack
// balanced: a callee that removes its own arguments must get exactly as many as it removes.
// Bytes the call's arguments take on the stack from operand `first` on.
uint64_t argument_bytes(const zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, size_t first) {
    uint64_t bytes = 0;
    for (size_t i = first; i < zrv_cg_operand_count(instr); ++i)
        bytes += zrv_cg_argument_bytes(ctx->types, zrv_cg_operand(instr, i)->type);
    return bytes;
}

zrv_status resolve_direct(zrv_cg_function_ctx* ctx, zrv_string_view symbol, size_t arguments, uint64_t bytes,
                          zrv_string_view* name, bool* callee_cleans) {
    const zrv_cg_callee* callee = zrv_cg_find_callee(ctx->codegen, symbol);
    *name = symbol;
    *callee_cleans = zrv_cg_is_stdcall_symbol(symbol) || starts_with(symbol, kImportPrefix);
    if (callee != nullptr) {
        *name = zrv_sv(callee->machine_name);
        *callee_cleans = callee->callee_cleans != 0;
        size_t parameters = callee->function->param_types.count;
        if (*callee_cleans && parameters != arguments)
            return zrv_cg_fail(ctx->codegen, "%.*s takes %zu arguments but is called with %zu",
                               static_cast<int>(symbol.length), symbol.data, parameters, arguments);
    }
    if (zrv_cg_is_stdcall_symbol(*name) && stdcall_bytes(*name) != bytes)
        return zrv_cg_fail(ctx->codegen, "%.*s is called with %zu arguments, which is not what its name says",
                           static_cast<int>(name->length), name->data, arguments);
    return ZRV_STATUS_OK;
}

zrv_status push_arguments(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                          size_t first) {
    for (size_t i = zrv_cg_operand_count(instr); i > first; --i) {
        const zrv_ir_operand* operand = zrv_cg_operand(instr, i - 1);
        ZRV_TRY(zrv_cg_emit_push_value(ctx, block, operand->value, operand->type));
    }
    return ZRV_STATUS_OK;
}

zrv_status store_call_result(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    bool discarded = instr->result == 0 || instr->result == UINT32_MAX;
    // A floating result nobody reads is still on the x87 stack, which must not fill up.
    if (discarded && zrv_cg_is_float(ctx, instr->type))
        return zrv_cg_emit1(block, ZRV_MOP_FSTP, zrv_cg_op_reg(ZRV_REG_ST0, 0));
    if (discarded)
        return ZRV_STATUS_OK;
    if (zrv_cg_type_kind(ctx->types, instr->type) == ZRV_IR_KIND_VOID)
        return ZRV_STATUS_OK;
    if (zrv_cg_is_float(ctx, instr->type))
        return zrv_cg_store_result_from_st0(ctx, block, instr->result, instr->type);
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

zrv_status select_direct_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (starts_with(instr->symbol, kRuntimePrefix))
        return zrv_cg_emit_runtime_call(ctx, block, instr, instr->symbol, 0);
    size_t arguments = zrv_cg_operand_count(instr);
    zrv_string_view name{};
    bool callee_cleans = false;
    uint64_t bytes = argument_bytes(ctx, instr, 0);
    ZRV_TRY(resolve_direct(ctx, instr->symbol, arguments, bytes, &name, &callee_cleans));
    ZRV_TRY(push_arguments(ctx, block, instr, 0));
    ZRV_TRY(zrv_cg_emit_call_symbol(block, name));
    if (!callee_cleans)
        ZRV_TRY(zrv_cg_emit_call_cleanup(block, static_cast<uint32_t>(bytes)));
    return store_call_result(ctx, block, instr);
}

// Whether the callee removes its arguments is not known here, so the stack pointer is saved
// before the pushes and restored after the call: right for both conventions.
zrv_status select_indirect_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) < 1)
        return zrv_cg_fail(ctx->codegen, "an indirect call has no callee");
    ZRV_TRY(zrv_cg_hidden_slot(ctx, &ctx->saved_esp_offset));
    zrv_machine_operand saved = zrv_cg_op_mem(ZRV_REG_EBP, -static_cast<int32_t>(ctx->saved_esp_offset), 32);
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, saved, zrv_cg_reg32(ZRV_REG_ESP)));
    ZRV_TRY(push_arguments(ctx, block, instr, 1));
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 0)->value, ZRV_REG_EAX, 32));
    ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_CALL, zrv_cg_reg32(ZRV_REG_EAX)));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_ESP), saved));
    return store_call_result(ctx, block, instr);
}

}  // namespace

bool zrv_cg_is_stdcall_symbol(zrv_string_view name) {
    if (name.length < 3)
        return false;
    uint64_t i = name.length;
    while (i > 0 && name.data[i - 1] >= '0' && name.data[i - 1] <= '9')
        --i;
    return i < name.length && i > 0 && name.data[i - 1] == '@';
}

zrv_status zrv_cg_build_callees(zrv_codegen* codegen) {
    zrv_cg_release_callees(codegen);
    const zrv_buffer* functions = &codegen->ir->functions;
    ZRV_TRY(zrv_buffer_init_for<zrv_cg_callee>(&codegen->callees, functions->count + 1));
    const zrv_ir_function* entry = entry_function(codegen);
    for (size_t i = 0; i < functions->count; ++i) {
        zrv_cg_callee callee{};
        zrv_status status = fill_callee(codegen, zrv_buffer_at<zrv_ir_function>(functions, i), entry, &callee);
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_push(&codegen->callees, callee);
        if (status != ZRV_STATUS_OK) {
            zrv_owned_string_release(&callee.machine_name);
            return status;
        }
    }
    ZRV_TRY(build_index(codegen));
    mark_address_taken(codegen);
    return ZRV_STATUS_OK;
}

void zrv_cg_release_callees(zrv_codegen* codegen) {
    if (zrv_buffer_holds<zrv_cg_callee>(&codegen->callees))
        for (size_t i = 0; i < codegen->callees.count; ++i)
            zrv_owned_string_release(&zrv_buffer_at<zrv_cg_callee>(&codegen->callees, i)->machine_name);
    zrv_buffer_release(&codegen->callees);
    zrv_buffer_release(&codegen->callee_index);
}

// A name matches exactly (the IR spelling or the emitted name) or, failing that, ignoring case;
// among equal matches the first procedure wins.
const zrv_cg_callee* zrv_cg_find_callee(const zrv_codegen* codegen, zrv_string_view symbol) {
    const zrv_buffer* index = &codegen->callee_index;
    if (symbol.length == 0 || !zrv_buffer_holds<uint32_t>(index) || index->count == 0)
        return nullptr;
    const zrv_cg_callee* folded = nullptr;
    const zrv_cg_callee* exact = nullptr;
    size_t mask = index->count - 1;
    for (size_t slot = folded_hash(symbol) & mask;; slot = (slot + 1) & mask) {
        uint32_t entry = *zrv_buffer_at<uint32_t>(index, slot);
        if (entry == 0)
            break;
        const zrv_cg_callee* callee = zrv_buffer_at<zrv_cg_callee>(&codegen->callees, entry - 1);
        bool same = zrv_string_view_equals(callee->function->name, symbol) ||
                    zrv_string_view_equals(zrv_sv(callee->machine_name), symbol);
        if (same && (exact == nullptr || callee < exact))
            exact = callee;
        if (zrv_string_view_iequals(callee->function->name, symbol) && (folded == nullptr || callee < folded))
            folded = callee;
    }
    return exact != nullptr ? exact : folded;
}

const zrv_cg_callee* zrv_cg_callee_at(const zrv_codegen* codegen, size_t index, uint32_t function_id) {
    if (!zrv_buffer_holds<zrv_cg_callee>(&codegen->callees) || index >= codegen->callees.count)
        return nullptr;
    const zrv_cg_callee* callee = zrv_buffer_at<zrv_cg_callee>(&codegen->callees, index);
    return callee->function->id == function_id ? callee : nullptr;
}

zrv_status zrv_cg_select_call(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (instr->symbol.length != 0)
        return select_direct_call(ctx, block, instr);
    return select_indirect_call(ctx, block, instr);
}

zrv_status zrv_cg_select_return(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) >= 1) {
        const zrv_ir_operand* value = zrv_cg_operand(instr, 0);
        if (zrv_cg_is_float(ctx, value->type)) {
            const zrv_value_location* location = zrv_cg_loc(ctx, value->value);
            if (location == nullptr || (location->kind != ZRV_LOC_STACK && location->kind != ZRV_LOC_PARAM))
                return zrv_cg_fail(ctx->codegen, "floating-point values must live in memory");
            ZRV_TRY(zrv_cg_emit1(block, ZRV_MOP_FLD, zrv_cg_mem_for_loc(location, location->width)));
        } else {
            ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, value->value, ZRV_REG_EAX, 32));
        }
    }
    return zrv_cg_emit1(block, ZRV_MOP_JMP, zrv_cg_op_label(ZRV_LABEL_EXIT, 0));
}
