// The rules are those the code generator relies on. It translates blocks in list order and gives
// a value its location when it meets the defining instruction, so "defined before" means earlier
// in that order: an earlier block, or earlier in the same block.
#include "ir/ir_verify.h"

namespace {

// Indexed by fault code, in the same order as zrv_ir_fault (0 to 14); zrv_ir_fault_name returns
// "unknown" for any code past the end.
constexpr const char* kFaultNames[] = {
    "none",           "bad list",          "unknown opcode",   "no blocks",     "bad block id",
    "missing terminator", "early terminator", "unknown target", "missing result", "unexpected result",
    "bad value id",   "operand count",     "undefined value",  "missing symbol", "return mismatch",
};

template <typename T>
bool list_ok(const zrv_buffer* list) {
    // An empty list passes without checking its element size, so a zero-initialised buffer counts
    // as a valid empty list.
    return list->count == 0 || zrv_buffer_holds<T>(list);
}

// State shared by every check of one run: the owner tables, and the position (function, block,
// instruction) that fail copies into the report.
struct verifier {
    const zrv_ir_module* module;
    zrv_ir_verify_report* report;
    // The slot for an id is id - value_base. A function claims a slot by writing its id, so an id
    // used by two functions can be told apart from one defined twice in the same function.
    zrv_buffer value_owner;  // uint32_t per value id from value_base: its function, 0 = none yet
    zrv_buffer block_owner;  // uint32_t per block id from block_base: its function, 0 = none
    // The base is 0 for a whole-module check, so the slot index is the id itself. For a single
    // function it is that function's lowest id, so the table covers only its ids.
    uint32_t value_base;
    uint32_t block_base;
    uint32_t function_id;
    uint32_t block_id;
    // UINT32_MAX while the function or the block itself is at fault, not one of its instructions.
    uint32_t instruction_index;
};

// Overwrites the whole report. Because ZRV_TRY returns at the first failing status, the report
// always describes the first fault found.
zrv_status fail(verifier* v, uint32_t fault, uint32_t value_id = 0) {
    *v->report = zrv_ir_verify_report{fault, v->function_id, v->block_id, v->instruction_index, value_id};
    return ZRV_STATUS_IR_ERROR;
}

// Returns null when the id is below the base or past the table. Example: with base 10 and 5 slots,
// id 12 maps to slot 2, and ids 9 and 15 map to null. The id is 64-bit so the high half of a
// target pair is range-checked without truncation.
uint32_t* owner_slot(const zrv_buffer* owners, uint32_t base, uint64_t id) {
    return id >= base && id - base < owners->count ? zrv_buffer_at<uint32_t>(owners, static_cast<size_t>(id - base))
                                                   : nullptr;
}

// Values are claimed in the order instructions are met. An operand therefore passes only if its
// value is a parameter, or a result from an earlier instruction or earlier block of this function.
bool value_defined(const verifier* v, uint32_t value) {
    const uint32_t* owner = owner_slot(&v->value_owner, v->value_base, value);
    return owner != nullptr && *owner == v->function_id;
}

// Rejects id 0, an id with no slot (at or above the module's next value id, or outside the
// function's range), and an id already claimed by this or another function.
zrv_status define_value(verifier* v, uint32_t value) {
    uint32_t* owner = owner_slot(&v->value_owner, v->value_base, value);
    if (value == 0 || owner == nullptr || *owner != 0)
        return fail(v, ZRV_IR_FAULT_BAD_VALUE_ID, value);
    *owner = v->function_id;
    return ZRV_STATUS_OK;
}

// Only blocks that register_blocks gave to the current function qualify, so a branch into another
// function's block fails.
bool is_block_of_function(const verifier* v, uint64_t id) {
    const uint32_t* owner = owner_slot(&v->block_owner, v->block_base, id);
    return id != 0 && owner != nullptr && *owner == v->function_id;
}

// A single target is the whole immediate. A pair packs two block ids into its halves:
// 0x0000000300000005 names blocks 3 and 5, and both must belong to the function.
zrv_status check_targets(verifier* v, const zrv_ir_instruction* instruction, uint8_t flags) {
    uint64_t immediate = static_cast<uint64_t>(instruction->immediate);
    if ((flags & ZRV_IR_OPF_TARGET) != 0 && !is_block_of_function(v, immediate))
        return fail(v, ZRV_IR_FAULT_UNKNOWN_TARGET);
    if ((flags & ZRV_IR_OPF_TARGET_PAIR) != 0 &&
        (!is_block_of_function(v, immediate >> 32) || !is_block_of_function(v, immediate & 0xFFFFFFFFu)))
        return fail(v, ZRV_IR_FAULT_UNKNOWN_TARGET);
    return ZRV_STATUS_OK;
}

zrv_status check_operands(verifier* v, const zrv_ir_instruction* instruction, const zrv_ir_opcode_info* info) {
    if (!list_ok<zrv_ir_operand>(&instruction->operands))
        return fail(v, ZRV_IR_FAULT_BAD_LIST);
    size_t count = instruction->operands.count;
    // ZRV_IR_ANY_OPERAND_COUNT lifts the upper bound only. The lower bound still applies.
    if (count < info->min_operands || (info->max_operands != ZRV_IR_ANY_OPERAND_COUNT && count > info->max_operands))
        return fail(v, ZRV_IR_FAULT_OPERAND_COUNT);
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = zrv_buffer_at<zrv_ir_operand>(&instruction->operands, i)->value;
        // A zero operand is accepted only when the opcode's flags allow a placeholder. Any other
        // zero operand fails as undefined.
        bool placeholder = value == 0 && (info->flags & ZRV_IR_OPF_PLACEHOLDER) != 0;
        if (!placeholder && !value_defined(v, value))
            return fail(v, ZRV_IR_FAULT_UNDEFINED_VALUE, value);
    }
    return ZRV_STATUS_OK;
}

// Forms whose needs depend on the operands or on the function.
zrv_status check_special_forms(verifier* v, const zrv_ir_instruction* instruction, const zrv_ir_function* function) {
    size_t count = instruction->operands.count;
    // A load without operands, or a store with a single operand, must carry a symbol even when the
    // opcode's flags do not ask for one.
    bool needs_symbol = (instruction->opcode == ZRV_IR_OP_LOAD && count == 0) ||
                        (instruction->opcode == ZRV_IR_OP_STORE && count == 1);
    if (needs_symbol && instruction->symbol.length == 0)
        return fail(v, ZRV_IR_FAULT_MISSING_SYMBOL);
    if (instruction->opcode == ZRV_IR_OP_RET) {
        // A return type of none or void makes the function a procedure, whose ret takes no
        // operand. Any other return type needs exactly one.
        bool procedure = function->return_type == ZRV_IR_TYPE_NONE || function->return_type == ZRV_IR_TYPE_VOID;
        if (count != (procedure ? 0u : 1u))
            return fail(v, ZRV_IR_FAULT_RETURN_MISMATCH);
    }
    return ZRV_STATUS_OK;
}

// The result is claimed only after all other checks, so an instruction can never use its own
// result as an operand. `last` says whether the instruction ends its block: a terminator must be
// last, and the last instruction must be a terminator.
zrv_status check_instruction(verifier* v, const zrv_ir_instruction* instruction, const zrv_ir_function* function,
                             bool last) {
    const zrv_ir_opcode_info* info = zrv_ir_opcode_info_of(instruction->opcode);
    if (info == nullptr)
        return fail(v, ZRV_IR_FAULT_UNKNOWN_OPCODE);
    if (info->result == ZRV_IR_RESULT_REQUIRED && instruction->result == 0)
        return fail(v, ZRV_IR_FAULT_MISSING_RESULT);
    if (info->result == ZRV_IR_RESULT_NONE && instruction->result != 0)
        return fail(v, ZRV_IR_FAULT_UNEXPECTED_RESULT, instruction->result);
    ZRV_TRY(check_operands(v, instruction, info));
    if ((info->flags & ZRV_IR_OPF_SYMBOL) != 0 && instruction->symbol.length == 0)
        return fail(v, ZRV_IR_FAULT_MISSING_SYMBOL);
    ZRV_TRY(check_special_forms(v, instruction, function));
    ZRV_TRY(check_targets(v, instruction, info->flags));
    bool terminator = (info->flags & ZRV_IR_OPF_TERMINATOR) != 0;
    if (terminator && !last)
        return fail(v, ZRV_IR_FAULT_EARLY_TERMINATOR);
    if (!terminator && last)
        return fail(v, ZRV_IR_FAULT_MISSING_TERMINATOR);
    return instruction->result != 0 ? define_value(v, instruction->result) : ZRV_STATUS_OK;
}

zrv_status check_block(verifier* v, const zrv_ir_block* block, const zrv_ir_function* function) {
    v->block_id = block->id;
    // The index is reset before the list is checked, so a bad or empty list is reported against
    // the block rather than an instruction.
    v->instruction_index = UINT32_MAX;
    if (!list_ok<zrv_ir_instruction>(&block->instructions))
        return fail(v, ZRV_IR_FAULT_BAD_LIST);
    // An empty block has no terminator, so it is reported as one.
    if (block->instructions.count == 0)
        return fail(v, ZRV_IR_FAULT_MISSING_TERMINATOR);
    for (size_t i = 0; i < block->instructions.count; ++i) {
        v->instruction_index = static_cast<uint32_t>(i);
        const zrv_ir_instruction* instruction = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
        ZRV_TRY(check_instruction(v, instruction, function, i + 1 == block->instructions.count));
    }
    return ZRV_STATUS_OK;
}

// Blocks are registered before any instruction is read, so that forward branches resolve.
zrv_status register_blocks(verifier* v, const zrv_ir_function* function) {
    for (size_t i = 0; i < function->blocks.count; ++i) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, i);
        uint32_t* owner = owner_slot(&v->block_owner, v->block_base, block->id);
        // Fails on id 0, on an id with no slot, and on an id already taken by an earlier block of
        // this function or by another function.
        if (block->id == 0 || owner == nullptr || *owner != 0) {
            // check_function set block_id to 0, so it is set here to name the offending block in
            // the report.
            v->block_id = block->id;
            return fail(v, ZRV_IR_FAULT_BAD_BLOCK_ID);
        }
        *owner = function->id;
    }
    return ZRV_STATUS_OK;
}

// Parameters take consecutive ids, one per parameter type: first_param_value 7 with three types
// defines 7, 8 and 9. A first value of 0 means the function defines no parameter values.
zrv_status define_parameters(verifier* v, const zrv_ir_function* function) {
    if (function->first_param_value == 0)
        return ZRV_STATUS_OK;
    for (size_t i = 0; i < function->param_types.count; ++i)
        ZRV_TRY(define_value(v, function->first_param_value + static_cast<uint32_t>(i)));
    return ZRV_STATUS_OK;
}

// The order matters. Lists are checked before being read. Blocks are registered before any branch
// is read. Parameters are defined before any operand, and blocks are walked in list order, which
// gives "defined before" its meaning.
zrv_status check_function(verifier* v, const zrv_ir_function* function) {
    v->function_id = function->id;
    v->block_id = 0;
    v->instruction_index = UINT32_MAX;
    if (!list_ok<zrv_ir_block>(&function->blocks) || !list_ok<uint32_t>(&function->param_types))
        return fail(v, ZRV_IR_FAULT_BAD_LIST);
    if (function->blocks.count == 0)
        return function->external ? ZRV_STATUS_OK : fail(v, ZRV_IR_FAULT_NO_BLOCKS);
    ZRV_TRY(register_blocks(v, function));
    ZRV_TRY(define_parameters(v, function));
    for (size_t i = 0; i < function->blocks.count; ++i)
        ZRV_TRY(check_block(v, zrv_buffer_at<zrv_ir_block>(&function->blocks, i), function));
    return ZRV_STATUS_OK;
}

zrv_status make_owner_table(zrv_buffer* table, uint32_t count) {
    // A count of 0 gives an empty table, in which every lookup returns null.
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(table, count));
    return zrv_buffer_resize(table, count);  // new elements are zero
}

struct id_range {
    // The starting values make the first add set both ends. A range that never receives an id
    // keeps low above high.
    uint32_t low = UINT32_MAX;
    uint32_t high = 0;
    void add(uint32_t id) {
        low = id < low ? id : low;
        high = id > high ? id : high;
    }
    // Ids from low up to high, but none at or beyond the module's next id (those are faults).
    uint32_t count(uint32_t next_id) const {
        // The top is clipped to the module's next id minus one. Example: low 5, high 9, next id 8
        // gives top 7 and three slots (5, 6, 7). Ids 8 and 9 get no slot, so they fail as bad ids.
        // An empty range yields 0.
        uint32_t top = high < next_id ? high : (next_id == 0 ? 0 : next_id - 1);
        return low > top ? 0 : top - low + 1;
    }
};

// The value and block ids one function defines, so that its check needs tables of its own size.
void function_ranges(const zrv_ir_function* function, id_range* values, id_range* blocks) {
    // Collects the same ids that define_parameters and register_blocks will claim, together with
    // every instruction result.
    for (size_t i = 0; function->first_param_value != 0 && i < function->param_types.count; ++i)
        values->add(function->first_param_value + static_cast<uint32_t>(i));
    // Lists that list_ok rejects are skipped here. check_function reports them itself.
    if (!list_ok<zrv_ir_block>(&function->blocks))
        return;
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        blocks->add(block->id);
        if (!list_ok<zrv_ir_instruction>(&block->instructions))
            continue;
        for (size_t i = 0; i < block->instructions.count; ++i) {
            uint32_t result = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i)->result;
            if (result != 0)
                values->add(result);
        }
    }
}

// A verifier with its report cleared; its tables are released with it.
struct verifier_run {
    // Used when the caller passes a null report, so that fail always has somewhere to write.
    zrv_ir_verify_report scratch{};
    verifier v;
    verifier_run(const zrv_ir_module* module, zrv_ir_verify_report* report)
        : v{module, report != nullptr ? report : &scratch, {}, {}, 0, 0, 0, 0, UINT32_MAX} {
        *v.report = zrv_ir_verify_report{ZRV_IR_FAULT_NONE, 0, 0, UINT32_MAX, 0};
    }
    // Runs on every return, including the early returns made by ZRV_TRY, so both tables are
    // released on each path.
    ~verifier_run() {
        zrv_buffer_release(&v.value_owner);
        zrv_buffer_release(&v.block_owner);
    }
    // A copy would release the same tables twice, and could point its report at the other object's
    // scratch.
    verifier_run(const verifier_run&) = delete;
    verifier_run& operator=(const verifier_run&) = delete;
};

}  // namespace

// The bases stay 0 and the tables span every id below the module's next ids. The owners are shared
// by all functions, so an id claimed by two functions fails at the second one.
zrv_status zrv_ir_verify_module(const zrv_ir_module* module, zrv_ir_verify_report* report) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    verifier_run run(module, report);
    verifier& v = run.v;
    // The function list is checked before any table is made.
    if (!list_ok<zrv_ir_function>(&module->functions))
        return fail(&v, ZRV_IR_FAULT_BAD_LIST);
    ZRV_TRY(make_owner_table(&v.value_owner, module->next_value_id));
    ZRV_TRY(make_owner_table(&v.block_owner, module->next_block_id));
    for (size_t i = 0; i < module->functions.count; ++i)
        ZRV_TRY(check_function(&v, zrv_buffer_at<zrv_ir_function>(&module->functions, i)));
    return ZRV_STATUS_OK;
}

zrv_status zrv_ir_verify_function(const zrv_ir_module* module, const zrv_ir_function* function,
                                  zrv_ir_verify_report* report) {
    if (module == nullptr || function == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    verifier_run run(module, report);
    verifier& v = run.v;
    // Ids of other functions that fall outside this range have no slot. Ids inside it stay
    // unclaimed unless this function defines them. Either way, a reference to another function's
    // value or block fails.
    id_range values{};
    id_range blocks{};
    function_ranges(function, &values, &blocks);
    v.value_base = values.low;
    v.block_base = blocks.low;
    ZRV_TRY(make_owner_table(&v.value_owner, values.count(module->next_value_id)));
    ZRV_TRY(make_owner_table(&v.block_owner, blocks.count(module->next_block_id)));
    return check_function(&v, function);
}

const char* zrv_ir_fault_name(uint32_t fault) {
    return fault < sizeof kFaultNames / sizeof kFaultNames[0] ? kFaultNames[fault] : "unknown";
}
