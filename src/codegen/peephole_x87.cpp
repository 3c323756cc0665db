// Copies of floating variables into value slots: selection loads every operand of a floating
// operation into a slot of its own (fld [variable]; fstp [slot]) and the operation reads the
// slot. While nothing can have changed the variable, the operation may read the variable itself;
// a copy no instruction reads any more is dropped, pop and all, so the x87 stack stays balanced.
#include "codegen/peephole_internal.h"

namespace {

struct byte_range {
    int64_t first, end;  // displacements from EBP, end exclusive
};

byte_range range_of(const zrv_machine_operand* operand) {
    int64_t size = operand->width == 0 ? 4 : (operand->width + 7) / 8;
    return {operand->displacement, operand->displacement + size};
}

bool overlaps(byte_range a, byte_range b) { return a.first < b.end && b.first < a.end; }

bool is_value_slot(const zrv_machine_function* function, const zrv_machine_operand* operand) {
    if (!zrv_pp_is_frame_slot(operand) || operand->displacement >= 0 || operand->displacement % 4 != 0)
        return false;
    uint32_t unit = static_cast<uint32_t>(-static_cast<int64_t>(operand->displacement)) / 4;
    const zrv_buffer* slots = &function->value_slots;
    return unit < slots->count && *zrv_buffer_at<uint8_t>(slots, unit) != 0;
}

// Stores that only write their memory operand 0.
bool is_pure_store(const zrv_machine_instr* instr) {
    switch (instr->opcode) {
    case ZRV_MOP_MOV: case ZRV_MOP_FSTP: case ZRV_MOP_FST: case ZRV_MOP_FISTP: case ZRV_MOP_FNSTCW:
    case ZRV_MOP_FNSTSW:
        return instr->operands[0].kind == ZRV_OPND_MEM;
    default:
        return false;
    }
}

// Whether the instruction may change memory in the range (through a pointer it may change any).
bool may_write(const zrv_machine_instr* instr, byte_range range) {
    if (instr->opcode == ZRV_MOP_CALL)
        return true;
    const zrv_machine_operand* first = &instr->operands[0];
    if (instr->operand_count == 0 || first->kind != ZRV_OPND_MEM || !zrv_pp_writes_operand0(instr->opcode))
        return false;
    return !zrv_pp_is_frame_slot(first) || overlaps(range_of(first), range);
}

// Whether any instruction of the function reads the bytes of the slot.
bool is_read(const zrv_machine_function* function, byte_range slot) {
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i) {
            const zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
            for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o) {
                // Value slots are only ever addressed directly: a pointer never reads one.
                const zrv_machine_operand* operand = &instr->operands[o];
                if (o == 0 && is_pure_store(instr))
                    continue;
                if (zrv_pp_is_frame_slot(operand) && overlaps(range_of(operand), slot))
                    return true;
            }
        }
    }
    return false;
}

// Reads of the slot after the copy at i read the variable instead, until the variable or the
// slot may change or control may arrive from elsewhere.
void forward_reads(zrv_machine_block* block, size_t i, const zrv_machine_operand& variable,
                   const zrv_machine_operand& slot) {
    byte_range from = range_of(&variable), copy = range_of(&slot);
    for (size_t j = i + 2; j < block->instructions.count; ++j) {
        zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, j);
        if (instr->opcode == ZRV_MOP_LABEL || zrv_pp_is_jump(instr->opcode))
            return;
        for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o) {
            zrv_machine_operand* operand = &instr->operands[o];
            if (o == 0 && is_pure_store(instr))
                continue;
            if (zrv_pp_same_memory(operand, &slot))
                *operand = variable;  // memory operands own no names
        }
        if (may_write(instr, from) || may_write(instr, copy))
            return;
    }
}

bool forward_copy(zrv_machine_function* function, zrv_machine_block* block, size_t i) {
    zrv_machine_instr* load = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
    zrv_machine_instr* store = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i + 1);
    if (load->opcode != ZRV_MOP_FLD || store->opcode != ZRV_MOP_FSTP || load->operand_count != 1 ||
        store->operand_count != 1)
        return false;
    const zrv_machine_operand variable = load->operands[0];
    const zrv_machine_operand slot = store->operands[0];
    if (!zrv_pp_is_frame_slot(&variable) || !is_value_slot(function, &slot) || variable.width != slot.width ||
        overlaps(range_of(&variable), range_of(&slot)))
        return false;
    forward_reads(block, i, variable, slot);
    if (is_read(function, range_of(&slot)))
        return false;
    zrv_pp_kill(load);
    zrv_pp_kill(store);
    return true;
}

}  // namespace

bool zrv_pp_forward_x87_copies(zrv_machine_function* function) {
    bool changed = false;
    for (size_t b = 0; b < function->blocks.count; ++b) {
        zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        for (size_t i = 0; i + 1 < block->instructions.count; ++i)
            if (forward_copy(function, block, i))
                changed = true;
    }
    return changed;
}
