// Selection of the core IR opcodes: constants, integer arithmetic and comparisons, branches and
// casts. Every value lives in memory; EAX computes, ECX holds a second operand or a shift count,
// EDX the left side of a comparison.
#include <cstring>

#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

// The string-literal marker; sizeof minus one is its length without the terminating NUL, which is
// where the literal's number starts.
constexpr char kStringPrefix[] = "@.str.";

// Only the prefix is compared, so any symbol starting with it is sent by select_const through the
// string-pool path.
bool is_string_literal(zrv_string_view symbol) {
    size_t length = sizeof kStringPrefix - 1;
    return symbol.length >= length && std::memcmp(symbol.data, kStringPrefix, length) == 0;
}

// Literal names are "@.str.N" with N counting from 0, so one flag per N finds repeats at once.
bool literal_number(zrv_string_view name, uint32_t* out) {
    uint64_t value = 0;
    size_t start = sizeof kStringPrefix - 1;
    // Rejects a bare prefix with no digits and more than seven digits, so the value stays below
    // 10,000,000 and the cast to uint32_t below is exact.
    if (name.length == start || name.length - start > 7)
        return false;
    // Any non-digit makes the name unnumbered: "@.str.42" gives 42, while "@.str.4a" returns false
    // and the caller searches the data objects instead.
    for (uint64_t i = start; i < name.length; ++i) {
        if (name.data[i] < '0' || name.data[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(name.data[i] - '0');
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

// Linear, case-sensitive search by name; used only for literal names that literal_number cannot
// number.
bool has_data_object(const zrv_machine_module* module, zrv_string_view name) {
    for (size_t i = 0; i < module->data_objects.count; ++i) {
        const zrv_data_object* object = zrv_buffer_at<zrv_data_object>(&module->data_objects, i);
        if (zrv_string_view_equals(zrv_sv(object->name), name))
            return true;
    }
    return false;
}

// Whether the literal's object exists; marks it as made when `mark`.
zrv_status literal_made(zrv_codegen* codegen, zrv_string_view name, bool mark, bool* out) {
    uint32_t number = 0;
    if (!literal_number(name, &number)) {
        *out = has_data_object(codegen->machine, name);
        return ZRV_STATUS_OK;
    }
    // One byte per literal number, shared by every function compiled with this codegen, so a
    // literal used in several functions becomes one object.
    zrv_buffer* flags = &codegen->literals_made;
    // An element size of 0 means the buffer was never set up; it is initialised on first use with
    // room for 64 flags.
    if (flags->element_size == 0)
        ZRV_TRY(zrv_buffer_init_for<uint8_t>(flags, 64));
    // Grows the flags so the number is a valid index: number 70 with 64 flags resizes to 71.
    if (number >= flags->count)
        ZRV_TRY(zrv_buffer_resize(flags, number + 1));
    uint8_t* flag = zrv_buffer_at<uint8_t>(flags, number);
    *out = *flag != 0;
    // Only a caller that has already stored the object marks it, so a query never records a
    // literal as made.
    if (mark)
        *flag = 1;
    return ZRV_STATUS_OK;
}

}  // namespace

// The literal's bytes and NUL become a read-only data object, once per name.
zrv_status zrv_cg_add_string_object(zrv_codegen* codegen, zrv_string_view name, int64_t immediate) {
    // Asks without marking; the mark is set at the end, after the object is in the module.
    bool made = false;
    ZRV_TRY(literal_made(codegen, name, false, &made));
    if (made)
        return ZRV_STATUS_OK;
    const zrv_blob* pool = &codegen->ir->string_pool;
    // The pool offset is the high half of the immediate; the low half is not read here.
    uint64_t offset = static_cast<uint64_t>(immediate) >> 32;
    // Checked before memchr so the search start stays inside the pool.
    if (offset >= pool->size)
        return zrv_cg_fail(codegen, "string literal %.*s lies outside the string pool",
                           static_cast<int>(name.length), name.data);
    // The search is bounded by the pool's end; a literal running to the end without a NUL is
    // refused.
    const void* end = std::memchr(pool->data + offset, 0, pool->size - offset);
    if (end == nullptr)
        return zrv_cg_fail(codegen, "string literal %.*s has no terminating NUL", static_cast<int>(name.length),
                           name.data);
    // The size counts the NUL: offset 10 with the NUL at 14 gives 5 bytes.
    size_t size = static_cast<size_t>(static_cast<const uint8_t*>(end) - (pool->data + offset)) + 1;
    zrv_data_object object{};
    object.section = ZRV_DATA_RDATA;
    object.alignment = 4;
    object.is_public = 1;
    zrv_status status = zrv_owned_string_assign(&object.name, name);
    if (status == ZRV_STATUS_OK)
        status = zrv_blob_append(&object.bytes, pool->data + offset, size);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_push(&codegen->machine->data_objects, object);
    // Until the push succeeds the object owns its name and bytes, so any failure releases them;
    // after a push the module's buffer holds them.
    if (status != ZRV_STATUS_OK) {
        zrv_cg_release_data_object(&object);
        return status;
    }
    // Marking last means a failed attempt leaves the literal unmarked and a later use tries again.
    // For unnumbered names nothing is recorded; has_data_object finds the pushed object next time.
    return literal_made(codegen, name, true, &made);
}

namespace {

// Records where the result lives without emitting any instruction, which is why no block is
// passed.
zrv_status select_const(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr) {
    // No symbol: an integer immediate; floating constants are refused because no path here gives
    // them memory.
    if (instr->symbol.length == 0) {
        if (zrv_cg_is_float(ctx, instr->type))
            return zrv_cg_fail(ctx->codegen, "floating-point constants are not supported yet");
        return zrv_cg_set_imm_loc(ctx, instr->result, instr->type, instr->immediate);
    }
    // A literal's immediate holds its pool offset, not an addend, so its address is the symbol
    // with offset 0.
    if (is_string_literal(instr->symbol)) {
        ZRV_TRY(zrv_cg_add_string_object(ctx->codegen, instr->symbol, instr->immediate));
        return zrv_cg_set_symbol_loc(ctx, instr->result, instr->type, instr->symbol, 0);
    }
    // Any other symbol takes the immediate, truncated to 32 bits, as a byte offset from the
    // symbol.
    return zrv_cg_set_symbol_loc(ctx, instr->result, instr->type, instr->symbol,
                                 static_cast<int32_t>(instr->immediate));
}

// Second operand as an operand of the instruction, through ECX when it cannot be used directly.
zrv_status second_operand(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t value, bool allow_imm,
                          zrv_machine_operand* out) {
    // ZRV_STATUS_FALSE means the value has no operand form usable directly, which is handled by
    // loading it; any other failure is passed up.
    zrv_status status = zrv_cg_get_scalar_operand(ctx, value, 32, out);
    if (status != ZRV_STATUS_OK && status != ZRV_STATUS_FALSE)
        return status;
    // An immediate is returned as is only when allowed; otherwise the value is loaded like one
    // that has no direct form.
    if (status == ZRV_STATUS_OK && (allow_imm || out->kind != ZRV_OPND_IMM))
        return ZRV_STATUS_OK;
    // ECX is used because EAX already holds the first operand in select_integer_binary and EDX the
    // left side in the compares.
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, value, ZRV_REG_ECX, 32));
    *out = zrv_cg_reg32(ZRV_REG_ECX);
    return ZRV_STATUS_OK;
}

// Two-operand form: EAX op= second, then EAX is stored as the result.
zrv_status select_integer_binary(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                 const zrv_ir_instruction* instr, uint32_t opcode, bool allow_imm) {
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 2));
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 0)->value, ZRV_REG_EAX, 32));
    zrv_machine_operand source{};
    ZRV_TRY(second_operand(ctx, block, zrv_cg_operand(instr, 1)->value, allow_imm, &source));
    ZRV_TRY(zrv_cg_emit2(block, opcode, zrv_cg_reg32(ZRV_REG_EAX), source));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// The count always goes through ECX, so the shift is encoded with CL whatever the count is.
zrv_status select_shift(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                        uint32_t opcode) {
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 2));
    // The count is loaded into ECX before the value goes to EAX, and the 8-bit operand names CL,
    // the register a variable shift count is read from.
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 1)->value, ZRV_REG_ECX, 32));
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 0)->value, ZRV_REG_EAX, 32));
    ZRV_TRY(zrv_cg_emit2(block, opcode, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_op_reg(ZRV_REG_ECX, 8)));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// The count is checked first, so a missing operand counts as not floating instead of being read.
bool operand_is_float(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, size_t index) {
    return zrv_cg_operand_count(instr) > index && zrv_cg_is_float(ctx, zrv_cg_operand(instr, index)->type);
}

// The result type or either of the first two operands being floating sends an instruction off the
// integer paths.
bool any_float(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr) {
    return zrv_cg_is_float(ctx, instr->type) || operand_is_float(ctx, instr, 0) || operand_is_float(ctx, instr, 1);
}

// Chooses by the result type alone.
zrv_status select_arith(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr,
                        uint32_t integer_opcode, bool allow_imm) {
    if (zrv_cg_is_float(ctx, instr->type))
        return zrv_cg_select_float_arith(ctx, block, instr);
    return select_integer_binary(ctx, block, instr, integer_opcode, allow_imm);
}

// Remainder and powers have no floating-point path (lowering rounds MOD's operands and calls the
// runtime for floating powers): refusing them is better than computing them on the raw bits.
zrv_status refuse_float(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr) {
    // OK means no floating value is involved and the caller goes on to the integer runtime call.
    if (!any_float(ctx, instr))
        return ZRV_STATUS_OK;
    return zrv_cg_fail(ctx->codegen, "floating-point %s is not supported yet", zrv_ir_opcode_label(instr->opcode));
}

zrv_status select_compare(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    // Decided by the operands, since the result is an integer truth value whatever the operands
    // are.
    if (operand_is_float(ctx, instr, 0) || operand_is_float(ctx, instr, 1))
        return zrv_cg_select_float_compare(ctx, block, instr);
    ZRV_TRY(zrv_cg_need_operands(ctx, instr, 2));
    // The left side goes to EDX so EAX is free for zrv_cg_emit_flags_to_eax, which writes EAX
    // after the CMP.
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 0)->value, ZRV_REG_EDX, 32));
    zrv_machine_operand right{};
    ZRV_TRY(second_operand(ctx, block, zrv_cg_operand(instr, 1)->value, true, &right));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_CMP, zrv_cg_reg32(ZRV_REG_EDX), right));
    ZRV_TRY(zrv_cg_emit_flags_to_eax(ctx, block, zrv_cg_cmp_false_jump(instr->opcode), ZRV_LABEL_CMP_DONE));
    return zrv_cg_store_result_from_reg(ctx, block, instr->result, ZRV_REG_EAX, instr->type);
}

// The two targets of a conditional branch: the true block in the low half of the immediate.
void branch_targets(const zrv_ir_instruction* instr, uint32_t* true_block, uint32_t* false_block) {
    *true_block = static_cast<uint32_t>(static_cast<uint64_t>(instr->immediate) & 0xFFFFFFFFu);
    *false_block = static_cast<uint32_t>(static_cast<uint64_t>(instr->immediate) >> 32);
}

// Fails unless a condition operand exists; the targets come from the immediate.
zrv_status select_cond_br(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) < 1)
        return zrv_cg_fail(ctx->codegen, "a conditional branch has no condition");
    uint32_t true_block = 0, false_block = 0;
    branch_targets(instr, &true_block, &false_block);
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(instr, 0)->value, ZRV_REG_EAX, 32));
    // TEST of EAX with itself sets ZF only for zero, so 0 jumps to the false block and any other
    // value, such as 2, falls through to the jump to the true block.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_TEST, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_reg32(ZRV_REG_EAX)));
    ZRV_TRY(zrv_cg_emit_branch_to_block(block, false_block, ZRV_MOP_JE));
    return zrv_cg_emit_branch_to_block(block, true_block, ZRV_MOP_JMP);
}

// Casts emit no conversion code for integers: the result reuses the source's location or
// immediate.
zrv_status select_cast(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    if (zrv_cg_operand_count(instr) < 1) {
        // The status of zrv_cg_fail is dropped; this path always returns
        // ZRV_STATUS_INVALID_ARGUMENT.
        zrv_cg_fail(ctx->codegen, "a cast has no operand");
        return ZRV_STATUS_INVALID_ARGUMENT;
    }
    const zrv_ir_operand* source = zrv_cg_operand(instr, 0);
    if (any_float(ctx, instr)) {
        // Between floating widths, or between integer and floating values: a conversion.
        if (zrv_cg_is_float(ctx, instr->type) && zrv_cg_is_float(ctx, source->type) && source->type == instr->type) {
            const zrv_value_location* same = zrv_cg_loc(ctx, source->value);
            if (same != nullptr && same->kind != ZRV_LOC_NONE)
                return zrv_cg_alias_loc(ctx, instr->result, same, instr->type);
        }
        return zrv_cg_select_float_cast(ctx, block, instr);
    }
    // The source must already have a location: a value with none has not been computed yet.
    const zrv_value_location* location = zrv_cg_loc(ctx, source->value);
    if (location == nullptr || location->kind == ZRV_LOC_NONE)
        return zrv_cg_fail(ctx->codegen, "value %%%u is used before it is computed", source->value);
    // An immediate is copied unchanged to the result, with no truncation or extension applied
    // here.
    if (location->kind == ZRV_LOC_IMM)
        return zrv_cg_set_imm_loc(ctx, instr->result, instr->type, location->immediate);
    uint32_t from = zrv_cg_effective_width_bits(ctx->types, source->type);
    uint32_t to = zrv_cg_effective_width_bits(ctx->types, instr->type);
    // Widths up to 32 bits all share the same 32-bit slot, so 8 to 32 or 32 to 16 alias; a change
    // involving a wider width, such as 32 to 64, is refused.
    if (from != to && !(from <= 32 && to <= 32))
        return zrv_cg_fail(ctx->codegen, "a cast from %u to %u bits is not supported yet", from, to);
    return zrv_cg_alias_loc(ctx, instr->result, location, instr->type);
}

// The instruction's operands are the entry's arguments from operand 0; refuse_float runs first so
// no call is emitted for floating values.
zrv_status select_runtime_pair(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                               const zrv_ir_instruction* instr, const char* entry) {
    ZRV_TRY(refuse_float(ctx, instr));
    return zrv_cg_emit_runtime_call(ctx, block, instr, zrv_sv(entry), 0);
}

}  // namespace

// True when the compare's truth value is used only as the branch condition here: an integer
// compare with a false jump, both operand counts met, no floating operand, a real result (0 means
// none) and the branch testing exactly that result.
bool zrv_cg_is_fusable_compare(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* compare,
                               const zrv_ir_instruction* branch) {
    return zrv_cg_cmp_false_jump(compare->opcode) != ZRV_MOP_NONE && branch->opcode == ZRV_IR_OP_COND_BR &&
           zrv_cg_operand_count(compare) >= 2 && zrv_cg_operand_count(branch) >= 1 && !any_float(ctx, compare) &&
           compare->result != 0 && zrv_cg_operand(branch, 0)->value == compare->result;
}

// cmp, then the jump to the false block taken when the condition fails, then the jump to the
// true block: the truth value is never built.
zrv_status zrv_cg_select_compare_branch(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                        const zrv_ir_instruction* compare, const zrv_ir_instruction* branch) {
    // Same register plan as select_compare, so the CMP sets flags from EDX and the second operand.
    ZRV_TRY(zrv_cg_emit_load_to_reg(ctx, block, zrv_cg_operand(compare, 0)->value, ZRV_REG_EDX, 32));
    zrv_machine_operand right{};
    ZRV_TRY(second_operand(ctx, block, zrv_cg_operand(compare, 1)->value, true, &right));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_CMP, zrv_cg_reg32(ZRV_REG_EDX), right));
    uint32_t true_block = 0, false_block = 0;
    branch_targets(branch, &true_block, &false_block);
    // For ICMP_LT the false jump is JGE, taken when left >= right.
    ZRV_TRY(zrv_cg_emit_branch_to_block(block, false_block, zrv_cg_cmp_false_jump(compare->opcode)));
    return zrv_cg_emit_branch_to_block(block, true_block, ZRV_MOP_JMP);
}

zrv_status zrv_cg_need_operands(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, size_t count) {
    if (zrv_cg_operand_count(instr) >= count)
        return ZRV_STATUS_OK;
    // The status of zrv_cg_fail is dropped; a short instruction always returns
    // ZRV_STATUS_INVALID_ARGUMENT.
    zrv_cg_fail(ctx->codegen, "%s needs %zu operands", zrv_ir_opcode_label(instr->opcode), count);
    return ZRV_STATUS_INVALID_ARGUMENT;
}

// mov eax, 0; jCC done; mov eax, 1; done:  with the jump taken when the condition is false.
zrv_status zrv_cg_emit_flags_to_eax(zrv_cg_function_ctx* ctx, zrv_machine_block* block, uint32_t false_jump,
                                    uint32_t label_kind) {
    // MOV leaves the flags alone, so the flags from the preceding CMP still decide the jump below.
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_imm32(0)));
    zrv_machine_operand done{};
    ZRV_TRY(zrv_cg_make_temp_label(ctx, label_kind, &done));
    // Jumps to a label made for this call, skipping the store of 1, when the condition is false.
    ZRV_TRY(zrv_cg_emit1(block, false_jump, done));
    ZRV_TRY(zrv_cg_emit2(block, ZRV_MOP_MOV, zrv_cg_reg32(ZRV_REG_EAX), zrv_cg_imm32(1)));
    return zrv_cg_emit1(block, ZRV_MOP_LABEL, done);
}

// The jumps are the signed ones (JL, JG and their negations), so these compares are signed;
// opcodes not listed give ZRV_MOP_NONE, which zrv_cg_is_fusable_compare rejects.
uint32_t zrv_cg_cmp_false_jump(uint32_t ir_opcode) {
    switch (ir_opcode) {
    case ZRV_IR_OP_ICMP_EQ:
        return ZRV_MOP_JNE;
    case ZRV_IR_OP_ICMP_NE:
        return ZRV_MOP_JE;
    case ZRV_IR_OP_ICMP_LT:
        return ZRV_MOP_JGE;
    case ZRV_IR_OP_ICMP_LE:
        return ZRV_MOP_JG;
    case ZRV_IR_OP_ICMP_GT:
        return ZRV_MOP_JLE;
    case ZRV_IR_OP_ICMP_GE:
        return ZRV_MOP_JL;
    default:
        return ZRV_MOP_NONE;
    }
}

// Dispatch for the core opcodes; any opcode not listed fails with its label.
zrv_status zrv_cg_select_core(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_ir_instruction* instr) {
    switch (instr->opcode) {
    // NOP and PHI emit nothing here.
    case ZRV_IR_OP_NOP:
    case ZRV_IR_OP_PHI:
        return ZRV_STATUS_OK;
    case ZRV_IR_OP_CONST:
        return select_const(ctx, instr);
    case ZRV_IR_OP_ADD:
        return select_arith(ctx, block, instr, ZRV_MOP_ADD, true);
    case ZRV_IR_OP_SUB:
        return select_arith(ctx, block, instr, ZRV_MOP_SUB, true);
    case ZRV_IR_OP_MUL:
        // IMUL's two-operand form takes no immediate, so a constant multiplier goes through ECX.
        return select_arith(ctx, block, instr, ZRV_MOP_IMUL, false);
    case ZRV_IR_OP_SDIV:
        // Floating division uses the float path; integer division goes to the runtime.
        if (zrv_cg_is_float(ctx, instr->type))
            return zrv_cg_select_float_arith(ctx, block, instr);
        // Through select_runtime_pair, unlike MUL, the operands become arguments of a runtime
        // entry.
        return select_runtime_pair(ctx, block, instr, "__ziva32_sdiv_i32");
    case ZRV_IR_OP_UDIV:
        return select_runtime_pair(ctx, block, instr, "__ziva32_udiv_i32");
    case ZRV_IR_OP_SREM:
        return select_runtime_pair(ctx, block, instr, "__ziva32_srem_i32");
    case ZRV_IR_OP_POW:
        return select_runtime_pair(ctx, block, instr, "__ziva32_pow_i32");
    case ZRV_IR_OP_LNOT:
        return select_runtime_pair(ctx, block, instr, "__ziva32_lnot_i32");
    case ZRV_IR_OP_AND:
        return select_integer_binary(ctx, block, instr, ZRV_MOP_AND, true);
    case ZRV_IR_OP_OR:
        return select_integer_binary(ctx, block, instr, ZRV_MOP_OR, true);
    case ZRV_IR_OP_XOR:
        return select_integer_binary(ctx, block, instr, ZRV_MOP_XOR, true);
    case ZRV_IR_OP_SHL:
        return select_shift(ctx, block, instr, ZRV_MOP_SHL);
    case ZRV_IR_OP_LSHR:
        // SHR fills with zeros and SAR copies the sign: -8 shifted by 1 gives 0x7FFFFFFC with SHR
        // and -4 with SAR.
        return select_shift(ctx, block, instr, ZRV_MOP_SHR);
    case ZRV_IR_OP_ASHR:
        return select_shift(ctx, block, instr, ZRV_MOP_SAR);
    case ZRV_IR_OP_ICMP_EQ:
    case ZRV_IR_OP_ICMP_NE:
    case ZRV_IR_OP_ICMP_LT:
    case ZRV_IR_OP_ICMP_LE:
    case ZRV_IR_OP_ICMP_GT:
    case ZRV_IR_OP_ICMP_GE:
        return select_compare(ctx, block, instr);
    case ZRV_IR_OP_BR:
        // The immediate is the target block's id.
        return zrv_cg_emit_branch_to_block(block, static_cast<uint32_t>(instr->immediate), ZRV_MOP_JMP);
    case ZRV_IR_OP_COND_BR:
        return select_cond_br(ctx, block, instr);
    case ZRV_IR_OP_BITCAST:
    case ZRV_IR_OP_INTTOPTR:
    case ZRV_IR_OP_PTRTOINT:
    case ZRV_IR_OP_ZEXT:
    case ZRV_IR_OP_SEXT:
    case ZRV_IR_OP_TRUNC:
        return select_cast(ctx, block, instr);
    case ZRV_IR_OP_MEMCPY:
        return zrv_cg_emit_runtime_call(ctx, block, instr, zrv_sv("__ziva32_memcpy"), 0);
    case ZRV_IR_OP_MEMSET:
        return zrv_cg_emit_runtime_call(ctx, block, instr, zrv_sv("__ziva32_memset"), 0);
    case ZRV_IR_OP_INLINEASM:
        // The flag is set before selection, so it stays set even when zrv_cg_select_inline_asm
        // fails.
        ctx->machine_function->has_inline_asm = 1;
        return zrv_cg_select_inline_asm(ctx, block, instr);
    default:
        return zrv_cg_fail(ctx->codegen, "no selection rule for %s", zrv_ir_opcode_label(instr->opcode));
    }
}
