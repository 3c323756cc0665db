// The per-function driver of instruction selection: one machine block per IR block, the
// parameters seeded first, each IR instruction translated in order.
#include <vector>

#include "codegen/machine_types.h"
#include "codegen/select_forward.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

// Parameter i lives at EBP + 8 + the sizes of the parameters before it.
zrv_status zrv_cg_seed_parameters(zrv_cg_function_ctx* ctx) {
    // Fails only on inconsistent input; an empty parameter list is accepted before its buffer is
    // even checked.
    const zrv_ir_function* function = ctx->ir_function;
    if (function->param_types.count == 0)
        return ZRV_STATUS_OK;
    if (!zrv_buffer_holds<uint32_t>(&function->param_types))
        return ZRV_STATUS_INVALID_STATE;
    // Parameters exist but were given no value ids, so there is nothing to attach their locations
    // to; this is reported with a message, unlike the buffer check above.
    if (function->first_param_value == 0)
        return zrv_cg_fail(ctx->codegen, "the parameters have no values");
    // Offsets start past the two 4-byte words at EBP and EBP+4. Example: INTEGER, DOUBLE, INTEGER
    // take 4, 8 and 4 bytes, so they land at EBP+8, EBP+12 and EBP+20.
    uint32_t offset = 8;
    for (size_t i = 0; i < function->param_types.count; ++i) {
        uint32_t type = *zrv_buffer_at<uint32_t>(&function->param_types, i);
        // Parameter values are numbered consecutively from first_param_value, in parameter order.
        uint32_t id = function->first_param_value + static_cast<uint32_t>(i);
        // The location table must reach the id before zrv_cg_loc_mut can hand out its entry.
        ZRV_TRY(zrv_cg_ensure_loc_capacity(ctx, id));
        zrv_value_location* location = zrv_cg_loc_mut(ctx, id);
        uint32_t size = zrv_cg_argument_bytes(ctx->types, type);
        *location = zrv_value_location{};
        location->kind = ZRV_LOC_PARAM;
        location->type = type;
        // Width and size come from different queries: width is the value's effective bit width,
        // while size is the stack bytes that advance the offset.
        location->width = zrv_cg_effective_width_bits(ctx->types, type);
        location->size = size;
        location->offset = static_cast<int32_t>(offset);
        offset += size;
    }
    return ZRV_STATUS_OK;
}

namespace {

// The GOSUB depth starts at 0 in every activation of the procedure.
zrv_status start_gosub_depth(zrv_cg_function_ctx* ctx, zrv_machine_block* block) {
    // Only a function with a GOSUB or a RETURN (the flag values_of sets) gets the hidden depth
    // slot; other functions emit nothing here.
    if (!ctx->uses_gosub)
        return ZRV_STATUS_OK;
    // The offset is kept in the context so that select_gosub and select_gosub_return address the
    // same slot.
    ZRV_TRY(zrv_cg_hidden_slot(ctx, &ctx->gosub_depth_offset));
    zrv_machine_operand slot = zrv_cg_op_mem(ZRV_REG_EBP, -static_cast<int32_t>(ctx->gosub_depth_offset), 32);
    return zrv_cg_emit2(block, ZRV_MOP_MOV, slot, zrv_cg_imm32(0));
}


zrv_status translate_block(zrv_cg_function_ctx* ctx, const zrv_ir_block* ir_block, bool first,
                           zrv_machine_block* block) {
    if (ir_block->instructions.count != 0 && !zrv_buffer_holds<zrv_ir_instruction>(&ir_block->instructions))
        return ZRV_STATUS_INVALID_STATE;
    block->id = ir_block->id;
    block->label = zrv_cg_op_label(ZRV_LABEL_BLOCK, ir_block->id);
    ZRV_TRY(zrv_buffer_init_for<zrv_machine_instr>(&block->instructions, ir_block->instructions.count + 2));
    // Only the entry block zeroes the depth, so it runs once on each entry into the procedure.
    if (first)
        ZRV_TRY(start_gosub_depth(ctx, block));
    // A result waits for its consumer across instructions that make no code (constants,
    // addresses of locals): they leave EAX as it is.
    zrv_cg_forwarded_result pending{};
    size_t count = ir_block->instructions.count;
    for (size_t i = 0; i < count; ++i) {
        const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&ir_block->instructions, i);
        // Published before each selection so that the code called from here knows which
        // instruction of which block it is working on.
        ctx->current_block = ir_block;
        ctx->current_index = i;
        // Marks where this instruction's machine code begins; comparing it with the count
        // afterwards tells whether the instruction emitted anything.
        size_t start = block->instructions.count;
        const zrv_ir_instruction* next =
            i + 1 < count ? zrv_buffer_at<zrv_ir_instruction>(&ir_block->instructions, i + 1) : nullptr;
        // A comparison whose result is read just once and that is fusable with the next
        // instruction is selected together with it. The ++i below then skips that next
        // instruction.
        if (next != nullptr && zrv_cg_used_once(ctx, instr->result) && zrv_cg_is_fusable_compare(ctx, instr, next)) {
            ZRV_TRY(zrv_cg_select_compare_branch(ctx, block, instr, next));
            // The comparison may be the consumer of a pending result, so its reads of the slot can
            // still take EAX.
            if (pending.active && zrv_cg_reads_value(instr, pending.value))
                zrv_cg_forward_result(ctx, block, instr, &pending, start);
            // After the fused pair nothing is pending, and no new result is noted from it.
            pending = zrv_cg_forwarded_result{};
            ++i;
            continue;
        }
        ZRV_TRY(zrv_cg_emit_instruction(ctx, block, instr));
        if (pending.active) {
            // Emitting nothing is how the loop tells a constant or local address, which leaves EAX
            // alone, from real code.
            bool emitted = start != block->instructions.count;
            bool reads = zrv_cg_reads_value(instr, pending.value);
            // A consumer that makes no code takes the value's slot over as its own (a cast): the
            // store into it stays.
            if (emitted && reads)
                zrv_cg_forward_result(ctx, block, instr, &pending, start);
            // A pending result survives only an instruction that neither emitted code nor read it.
            // Anything else either consumed the value or may have changed EAX.
            if (emitted || reads)
                pending = zrv_cg_forwarded_result{};
        }
        // Only a producer that made code stored its result: a result without code of its own
        // lives where something else put it (a variable, another value).
        if (!pending.active && i + 1 < count && start != block->instructions.count)
            zrv_cg_note_forwardable_result(ctx, block, instr, &pending);
    }
    return ZRV_STATUS_OK;
}

zrv_status translate_blocks(zrv_cg_function_ctx* ctx) {
    const zrv_ir_function* function = ctx->ir_function;
    zrv_machine_module* module = ctx->codegen->machine;
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* ir_block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        // The block belongs to this loop until it is pushed, so every failure, in translation or
        // in the push, releases it here. After a successful push it is not released.
        zrv_machine_block block{};
        zrv_status status = translate_block(ctx, ir_block, b == 0, &block);
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_push(&ctx->machine_function->blocks, block);
        if (status != ZRV_STATUS_OK) {
            zrv_cg_release_block(&block);
            return status;
        }
        // next_block_id only grows, to one past the largest IR block id seen. Example: ids 3, 7, 5
        // leave it at 8.
        if (module->next_block_id < ir_block->id + 1)
            module->next_block_id = ir_block->id + 1;
    }
    return ZRV_STATUS_OK;
}

struct value_range {
    // Starting low above high lets values_of recognise a function that noted no id at all.
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    bool gosub = false;  // some instruction is a GOSUB or its RETURN (seen on the same walk)
    void note(uint32_t id) {
        // Ids 0 and UINT32_MAX are never noted as values.
        if (id == 0 || id == UINT32_MAX)
            return;
        low = id < low ? id : low;
        high = id > high ? id : high;
    }
};

// Every instruction of the function, in order.
template <typename F>
void for_each_instruction(const zrv_ir_function* function, F&& visit) {
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        // Blocks whose buffer does not hold instructions are skipped silently here;
        // translate_block rejects such a block when it is non-empty.
        if (!zrv_buffer_holds<zrv_ir_instruction>(&block->instructions))
            continue;
        for (size_t i = 0; i < block->instructions.count; ++i) {
            const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
            visit(instr);
        }
    }
}

template <typename F>
void for_each_operand_value(const zrv_ir_instruction* instr, F&& visit) {
    if (!zrv_buffer_holds<zrv_ir_operand>(&instr->operands))
        return;
    for (size_t o = 0; o < instr->operands.count; ++o)
        visit(zrv_buffer_at<zrv_ir_operand>(&instr->operands, o)->value);
}

// The ids the function's parameters, results and operands use, so that its location table
// covers only them.
value_range values_of(const zrv_ir_function* function) {
    value_range range;
    // Parameter ids are counted only when first_param_value is set, matching
    // zrv_cg_seed_parameters.
    for (size_t i = 0; function->first_param_value != 0 && i < function->param_types.count; ++i)
        range.note(function->first_param_value + static_cast<uint32_t>(i));
    for_each_instruction(function, [&](const zrv_ir_instruction* instr) {
        range.note(instr->result);
        for_each_operand_value(instr, [&](uint32_t value) { range.note(value); });
        if (instr->opcode == ZRV_IR_OP_GOSUB || instr->opcode == ZRV_IR_OP_GOSUB_RETURN)
            range.gosub = true;
    });
    // With no ids at all the range becomes [1, 1], so the location table and the use counts still
    // have one entry.
    if (range.low > range.high) {
        range.low = 1;
        range.high = 1;
    }
    return range;
}

// How often each value of the range is read, counting up to 2 (once is all forwarding asks).
std::vector<uint8_t> count_uses(const zrv_ir_function* function, value_range range) {
    // One counter per id, indexed by id - low. Example: low 5 and high 9 give 5 counters, and
    // value 7 uses index 2.
    std::vector<uint8_t> counts(range.high - range.low + 1, 0);
    for_each_instruction(function, [&](const zrv_ir_instruction* instr) {
        for_each_operand_value(instr, [&](uint32_t value) {
            // Ids outside the range are ignored. Counting stops at 2 so that a uint8_t never
            // wraps, however often a value is read.
            if (value >= range.low && value <= range.high && counts[value - range.low] < 2)
                ++counts[value - range.low];
        });
    });
    return counts;
}

zrv_status lower_body(zrv_codegen* codegen, const zrv_ir_function* function, zrv_machine_function* out) {
    if (function->blocks.count != 0 && !zrv_buffer_holds<zrv_ir_block>(&function->blocks))
        return ZRV_STATUS_INVALID_STATE;
    value_range range = values_of(function);
    // ctx keeps only a pointer into this vector, which stays alive until after
    // zrv_cg_release_function_ctx.
    std::vector<uint8_t> use_counts = count_uses(function, range);
    zrv_cg_function_ctx ctx{};
    ZRV_TRY(zrv_cg_init_function_ctx(&ctx, codegen, function, out, &codegen->ir->types, range.high - range.low + 1));
    // Location entries are indexed by id - base_value, so the table covers exactly the range.
    ctx.base_value = range.low;
    ctx.uses_gosub = range.gosub;
    ctx.use_counts = use_counts.data();
    zrv_status status = zrv_cg_seed_parameters(&ctx);
    if (status == ZRV_STATUS_OK)
        status = translate_blocks(&ctx);
    // locals_size is copied out whether or not translation succeeded.
    out->locals_size = ctx.locals_size;
    zrv_cg_release_function_ctx(&ctx);
    return status;
}

// Names the procedure the driver's message points at.
void note_failed_function(zrv_codegen* codegen, const zrv_machine_function* function) {
    // Only the first failing function is recorded; later failures leave the name alone.
    if (codegen->failed_function.length == 0)
        zrv_owned_string_assign(&codegen->failed_function, zrv_sv(function->name));
}

}  // namespace

zrv_status zrv_cg_lower_function(zrv_codegen* codegen, const zrv_ir_function* function,
                                 const zrv_cg_callee* callee) {
    zrv_machine_function out{};
    out.id = function->id;
    out.external = function->external;
    // A callee record with a machine name takes precedence; otherwise a name is made from the IR
    // name and id.
    zrv_status status = callee != nullptr && callee->machine_name.length != 0
                            ? zrv_owned_string_assign(&out.name, zrv_sv(callee->machine_name))
                            : zrv_cg_make_function_name(function->name, function->id, &out.name);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_machine_block>(&out.blocks, function->blocks.count + 1);
    // An external function gets a name and an empty block list but no body.
    if (status == ZRV_STATUS_OK && !function->external)
        status = lower_body(codegen, function, &out);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_push(&codegen->machine->functions, out);
    // On any failure the function is named for the message and released, and it never reaches the
    // module's list.
    if (status != ZRV_STATUS_OK) {
        note_failed_function(codegen, &out);
        zrv_cg_release_function(&out);
        return status;
    }
    zrv_machine_module* module = codegen->machine;
    // next_function_id is raised only by functions with a body, to one past the largest such id.
    if (!function->external && module->next_function_id < function->id + 1)
        module->next_function_id = function->id + 1;
    return ZRV_STATUS_OK;
}

zrv_status zrv_codegen_select_instructions(zrv_codegen* codegen) {
    if (codegen == nullptr || codegen->ir == nullptr || codegen->machine == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_buffer* functions = &codegen->ir->functions;
    // Selection expects a module with no machine functions yet.
    if (codegen->machine->functions.count != 0 ||
        (functions->count != 0 && !zrv_buffer_holds<zrv_ir_function>(functions)))
        return ZRV_STATUS_INVALID_STATE;
    // The callee table is built before any function is lowered, because zrv_cg_lower_function and
    // select_named_address look callees up in it.
    ZRV_TRY(zrv_cg_build_callees(codegen));
    for (size_t i = 0; i < functions->count; ++i) {
        const zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(functions, i);
        // Stops at the first failing function; the functions lowered before it stay in the module.
        ZRV_TRY(zrv_cg_lower_function(codegen, function, zrv_cg_callee_at(codegen, i, function->id)));
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_emit_instruction(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                   const zrv_ir_instruction* instr) {
    if (instr->operands.count != 0 && !zrv_buffer_holds<zrv_ir_operand>(&instr->operands))
        return ZRV_STATUS_INVALID_STATE;
    uint32_t opcode = instr->opcode;
    // Memory, call and return opcodes are dispatched first, whatever range their numbers fall in.
    switch (opcode) {
    case ZRV_IR_OP_LOAD:
    case ZRV_IR_OP_STORE:
    case ZRV_IR_OP_ALLOCA:
    case ZRV_IR_OP_GEP:
        return zrv_cg_select_memory(ctx, block, instr);
    case ZRV_IR_OP_CALL:
        return zrv_cg_select_call(ctx, block, instr);
    case ZRV_IR_OP_RET:
        return zrv_cg_select_return(ctx, block, instr);
    default:
        break;
    }
    // Opcodes up to ZRV_IR_LAST_CORE_OPCODE are core. Between that and ZRV_IR_OPCODE_COUNT they
    // are built-ins; from ZRV_IR_OPCODE_COUNT on they are unknown.
    if (opcode <= ZRV_IR_LAST_CORE_OPCODE)
        return zrv_cg_select_core(ctx, block, instr);
    if (opcode >= ZRV_IR_OPCODE_COUNT)
        return zrv_cg_fail(ctx->codegen, "unknown IR opcode %u", opcode);
    zrv_status status = zrv_cg_select_builtin(ctx, block, instr);
    // FALSE from zrv_cg_select_builtin means the built-in has no runtime entry, so it is computed
    // inline instead.
    if (status != ZRV_STATUS_FALSE)
        return status;
    return zrv_cg_select_inline(ctx, block, instr);
}
