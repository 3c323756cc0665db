// Stores to the slots of IR values that no instruction reads. Those slots are never addressed
// through a pointer, so every read of one is a direct [EBP - n] operand of the function.
#include "codegen/peephole_internal.h"

namespace {

bool is_value_slot(const zrv_machine_function* function, const zrv_machine_operand* operand) {
    if (!zrv_pp_is_frame_slot(operand) || operand->displacement >= 0 || operand->displacement % 4 != 0 ||
        (operand->width != 0 && operand->width > 32))
        return false;
    uint32_t unit = static_cast<uint32_t>(-static_cast<int64_t>(operand->displacement)) / 4;
    const zrv_buffer* slots = &function->value_slots;
    return unit < slots->count && *zrv_buffer_at<uint8_t>(slots, unit) != 0;
}

// Marks the 4-byte units below EBP an operand may read; false when it cannot tell which.
bool note_read(const zrv_machine_operand* operand, std::vector<uint8_t>* read) {
    if (operand->kind != ZRV_OPND_MEM || operand->base != ZRV_REG_EBP)
        return true;
    if (operand->index != ZRV_REG_NONE)
        return false;
    int64_t size = operand->width == 0 ? 4 : (operand->width + 7) / 8;
    int64_t first = operand->displacement, last = operand->displacement + size - 1;  // bytes read
    if (first >= 0)
        return true;
    if (last >= 0)
        last = -1;
    // Byte b below EBP lies in unit (-b + 3) / 4: the units from the last byte's to the first's.
    size_t low = static_cast<size_t>((-last + 3) / 4), high = static_cast<size_t>((-first + 3) / 4);
    if (high >= read->size())
        read->resize(high + 1, 0);
    for (size_t unit = low; unit <= high; ++unit)
        (*read)[unit] = 1;
    return true;
}

bool is_plain_store(const zrv_machine_instr* instr) {
    return instr->opcode == ZRV_MOP_MOV && instr->operands[0].kind == ZRV_OPND_MEM;
}

}  // namespace

bool zrv_pp_drop_dead_slot_stores(zrv_machine_function* function, zrv_pp_slot_scratch* scratch) {
    if (function->value_slots.count == 0)
        return false;
    std::vector<uint8_t>& read = scratch->read;
    read.assign(function->value_slots.count + 1, 0);
    // The stores into value slots are noted on the same walk that finds the reads, so that
    // dropping them does not walk the whole function a second time.
    std::vector<zrv_machine_instr*>& stores = scratch->stores;
    stores.clear();
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(&block->instructions);
        for (size_t i = 0; i < block->instructions.count; ++i) {
            zrv_machine_instr* instr = &items[i];
            bool store = is_plain_store(instr);
            if (store && is_value_slot(function, &instr->operands[0]))
                stores.push_back(instr);
            for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o) {
                if (o == 0 && store)
                    continue;
                if (!note_read(&instr->operands[o], &read))
                    return false;
            }
        }
    }
    bool changed = false;
    for (zrv_machine_instr* instr : stores) {
        size_t unit = static_cast<size_t>(-static_cast<int64_t>(instr->operands[0].displacement)) / 4;
        if (unit < read.size() && read[unit] != 0)
            continue;
        zrv_pp_kill(instr);
        changed = true;
    }
    return changed;
}
