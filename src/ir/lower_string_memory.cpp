// Who owns a string in a compiled program. Every string variable, element, by-value parameter
// and function result owns its value: a heap block or null, never a literal. Fresh results of
// string operations are temporaries: used as an operand they are freed right after the operation;
// stored, they pass to the variable, whose old value is freed; still unused when their statement
// ends, they are freed then. Values that are not fresh (literals, other variables) are copied
// before a variable takes them.
#include <algorithm>

#include "ir/lower_internal.h"
#include "ir/opcode_entries.h"

namespace {

// Entries that also store the string they return (LINE INPUT into its target, ...) give no
// temporary; the address they store through is their target. PEEK$ reads from an address.
bool entry_gives_fresh_string(const zrv_rt_entry* entry) {
    if (entry == nullptr || entry->result != ZRV_RT_STR)
        return false;
    if (zrv_string_view_equals(zrv_sv(entry->name), zrv_sv("__ziva32_str_peekstr")))
        return true;
    for (uint32_t i = 0; i < entry->param_count; ++i)
        if (entry->params[i] == ZRV_RT_ADDR)
            return false;
    return true;
}

bool result_is_fresh(uint32_t opcode, zrv_string_view symbol) {
    if (opcode == ZRV_IR_OP_CALL)
        return entry_gives_fresh_string(zrv_runtime_entry_find(symbol));
    if (opcode <= ZRV_IR_LAST_CORE_OPCODE || zrv_ir_opcode_is_inline(opcode))
        return false;
    return entry_gives_fresh_string(zrv_ir_opcode_entry(opcode));
}

std::vector<uint32_t>& temps(zrv_lowering* ctx) { return ctx->state->string_temps; }

zrv_status emit_free(zrv_lowering* ctx, uint32_t value) {
    return lower_runtime_call(ctx, "__ziva32_str_free", {{value, ZRV_IR_TYPE_PTR}}, nullptr);
}

}  // namespace

bool lower_adopt_string(zrv_lowering* ctx, uint32_t value) {
    auto& list = temps(ctx);
    auto found = std::find(list.begin(), list.end(), value);
    if (value == 0 || found == list.end())
        return false;
    list.erase(found);
    return true;
}

void lower_note_fresh_string(zrv_lowering* ctx, uint32_t value) {
    if (value != 0)
        temps(ctx).push_back(value);
}

zrv_status lower_after_emit(zrv_lowering* ctx, uint32_t opcode, std::initializer_list<zrv_ir_operand> operands,
                            uint32_t result, zrv_string_view symbol) {
    // Most instructions meet no string temporary: nothing to look for then.
    if (opcode != ZRV_IR_OP_STORE && opcode != ZRV_IR_OP_RET && !temps(ctx).empty())
        ZRV_TRY(lower_release_operands(ctx, operands.begin(), operands.size()));
    if (result != 0 && result_is_fresh(opcode, symbol))
        lower_note_fresh_string(ctx, result);
    return ZRV_STATUS_OK;
}

zrv_status lower_release_operands(zrv_lowering* ctx, const zrv_ir_operand* operands, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (lower_adopt_string(ctx, operands[i].value))
            ZRV_TRY(emit_free(ctx, operands[i].value));
    return ZRV_STATUS_OK;
}

zrv_status lower_owned_string(zrv_lowering* ctx, uint32_t value, uint32_t* out) {
    if (lower_adopt_string(ctx, value)) {
        *out = value;
        return ZRV_STATUS_OK;
    }
    ZRV_TRY(lower_runtime_call(ctx, "__ziva32_str_copy", {{value, ZRV_IR_TYPE_PTR}}, out));
    lower_adopt_string(ctx, *out);
    return ZRV_STATUS_OK;
}

zrv_status lower_store_string(zrv_lowering* ctx, const lower_place* place, uint32_t value) {
    lower_place target = *place;
    if (target.address == 0 && target.symbol.length == 0)
        return ZRV_STATUS_INTERNAL_ERROR;
    if (target.address == 0)
        ZRV_TRY(lower_place_address(ctx, &target, &target.address));
    uint32_t owned = 0, old = 0;
    ZRV_TRY(lower_owned_string(ctx, value, &owned));
    ZRV_TRY(lower_load_place(ctx, &target, &old));
    ZRV_TRY(lower_store_place(ctx, &target, owned));
    return emit_free(ctx, old);
}

zrv_status lower_release_temps_from(zrv_lowering* ctx, size_t mark, bool free_them) {
    auto& list = temps(ctx);
    while (list.size() > mark) {
        uint32_t value = list.back();
        list.pop_back();
        if (free_them && lower_block_open(ctx))
            ZRV_TRY(emit_free(ctx, value));
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_release_string_locals(zrv_lowering* ctx) {
    if (ctx->state->is_entry)
        return ZRV_STATUS_OK;  // the process ends with it
    for (size_t i = 0; i < ctx->state->locals.size(); ++i) {
        const lower_var var = ctx->state->locals[i];
        if (var.kind == LOWER_VAR_SLOT && var.type.is_array) {
            // A local array goes with its procedure, with the strings of its elements.
            ZRV_TRY(lower_erase_var(ctx, &var));
            continue;
        }
        if (var.kind != LOWER_VAR_SLOT || !var.type.is_string || var.type.is_record)
            continue;
        uint32_t value = 0;
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_PTR, true, {{var.slot, ZRV_IR_TYPE_PTR}}, &value));
        ZRV_TRY(emit_free(ctx, value));
    }
    return ZRV_STATUS_OK;
}

zrv_status lower_release_string_elements(zrv_lowering* ctx, const lower_var* array, uint32_t keep) {
    if (!array->type.is_string || array->type.is_record)
        return ZRV_STATUS_OK;
    lower_place place{};
    ZRV_TRY(lower_place_of_var(ctx, array, &place));
    uint32_t data = 0;
    ZRV_TRY(lower_load_place(ctx, &place, &data));
    return lower_runtime_call(ctx, "__ziva32_str_array_release", {{data, ZRV_IR_TYPE_PTR}, {keep, ZRV_IR_TYPE_I32}},
                              nullptr);
}

zrv_status lower_own_initial_strings(zrv_lowering* ctx) {
    for (zrv_string_view symbol : ctx->state->initial_strings) {
        uint32_t address = 0, literal = 0, copy = 0;
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_GLOBAL_ADDR, ZRV_IR_TYPE_PTR, true, {}, &address, symbol));
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_LOAD, ZRV_IR_TYPE_PTR, true, {{address, ZRV_IR_TYPE_PTR}}, &literal));
        ZRV_TRY(lower_runtime_call(ctx, "__ziva32_str_copy", {{literal, ZRV_IR_TYPE_PTR}}, &copy));
        lower_adopt_string(ctx, copy);
        ZRV_TRY(lower_emit(ctx, ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, false,
                           {{copy, ZRV_IR_TYPE_PTR}, {address, ZRV_IR_TYPE_PTR}}, nullptr));
    }
    return ZRV_STATUS_OK;
}
