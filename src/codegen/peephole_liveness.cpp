// Which registers each instruction reads and writes, and a backward liveness over the whole
// function, so that a rewrite may drop a register write only when nothing reads it afterwards.
#include "codegen/peephole_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr zrv_regset kExitReads = (1u << ZRV_REG_EAX) | (1u << ZRV_REG_EDX) | (1u << ZRV_REG_EBX) |
                                  (1u << ZRV_REG_ESI) | (1u << ZRV_REG_EDI) | (1u << ZRV_REG_EBP) | (1u << ZRV_REG_ESP);
constexpr zrv_regset kCallClobbers = (1u << ZRV_REG_EAX) | (1u << ZRV_REG_ECX) | (1u << ZRV_REG_EDX) | kRegFlags;

bool sets_flags(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_ADD: case ZRV_MOP_SUB: case ZRV_MOP_IMUL: case ZRV_MOP_IDIV: case ZRV_MOP_XOR:
    case ZRV_MOP_AND: case ZRV_MOP_OR: case ZRV_MOP_CMP: case ZRV_MOP_TEST: case ZRV_MOP_SHL:
    case ZRV_MOP_SHR: case ZRV_MOP_SAR: case ZRV_MOP_ROL: case ZRV_MOP_ROR: case ZRV_MOP_NEG:
    case ZRV_MOP_INC: case ZRV_MOP_DEC: case ZRV_MOP_FUCOMIP: case ZRV_MOP_FCOMIP:
        return true;
    default:
        return false;
    }
}

// A register operand narrower than 32 bits keeps the rest of the register.
zrv_regset whole_write(const zrv_machine_operand* operand) {
    if (operand->kind != ZRV_OPND_REG || (operand->width != 0 && operand->width < 32))
        return 0;
    return zrv_reg_bit(operand->reg);
}

}  // namespace

bool zrv_pp_writes_operand0(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_MOV: case ZRV_MOP_LEA: case ZRV_MOP_POP: case ZRV_MOP_ADD: case ZRV_MOP_SUB:
    case ZRV_MOP_IMUL: case ZRV_MOP_XOR: case ZRV_MOP_AND: case ZRV_MOP_OR: case ZRV_MOP_SHL:
    case ZRV_MOP_SHR: case ZRV_MOP_SAR: case ZRV_MOP_ROL: case ZRV_MOP_ROR: case ZRV_MOP_NEG:
    case ZRV_MOP_NOT: case ZRV_MOP_INC: case ZRV_MOP_DEC: case ZRV_MOP_FSTP: case ZRV_MOP_FST:
    case ZRV_MOP_FISTP: case ZRV_MOP_FNSTCW: case ZRV_MOP_FNSTSW:
        return true;
    default:
        return false;
    }
}

zrv_use_def zrv_pp_use_def(const zrv_machine_instr* instr) {
    zrv_use_def result{};
    // The most common instruction by far, answered first: the source is read, a whole register
    // destination written, any other destination (memory, part of a register) read as well.
    if (instr->opcode == ZRV_MOP_MOV && instr->operand_count == 2) {
        result.defs = whole_write(&instr->operands[0]);
        result.uses = zrv_pp_operand_regs(&instr->operands[1]) |
                      (result.defs != 0 ? 0 : zrv_pp_operand_regs(&instr->operands[0]));
        return result;
    }
    uint32_t count = instr->operand_count > 3 ? 3 : instr->operand_count;
    for (uint32_t i = 0; i < count; ++i)
        result.uses |= zrv_pp_operand_regs(&instr->operands[i]);
    const zrv_machine_operand* first = &instr->operands[0];
    switch (instr->opcode) {
    case ZRV_MOP_LABEL: case ZRV_MOP_NOP: case ZRV_MOP_JMP:
        return result;
    case ZRV_MOP_MOV: case ZRV_MOP_LEA: case ZRV_MOP_POP:
        // The destination register is written, not read, unless only part of it is.
        if (whole_write(first) != 0) {
            result.defs = whole_write(first);
            result.uses &= ~result.defs;
            for (uint32_t i = 1; i < count; ++i)
                result.uses |= zrv_pp_operand_regs(&instr->operands[i]);
        }
        result.uses |= instr->opcode == ZRV_MOP_POP ? zrv_reg_bit(ZRV_REG_ESP) : 0;
        return result;
    case ZRV_MOP_CALL:
        result.defs = kCallClobbers;
        return result;
    case ZRV_MOP_RET: case ZRV_MOP_INT:
        result.uses = kRegAll;
        return result;
    case ZRV_MOP_CDQ:
        result.uses = zrv_reg_bit(ZRV_REG_EAX);
        result.defs = zrv_reg_bit(ZRV_REG_EDX);
        return result;
    case ZRV_MOP_IDIV:
        result.uses |= zrv_reg_bit(ZRV_REG_EAX) | zrv_reg_bit(ZRV_REG_EDX);
        result.defs = zrv_reg_bit(ZRV_REG_EAX) | zrv_reg_bit(ZRV_REG_EDX) | kRegFlags;
        return result;
    case ZRV_MOP_SHL: case ZRV_MOP_SHR: case ZRV_MOP_SAR: case ZRV_MOP_ROL: case ZRV_MOP_ROR:
        result.defs = kRegFlags;
        return result;
    case ZRV_MOP_FNSTSW:
        // Into AX: EAX changes, and its upper half is still the old one, so it is read as well.
        result.defs = first->kind == ZRV_OPND_REG ? zrv_reg_bit(first->reg) : 0;
        return result;
    case ZRV_MOP_IMUL:
        // The three-operand form writes its destination without reading it.
        if (count == 3 && whole_write(first) != 0) {
            result.defs = whole_write(first) | kRegFlags;
            result.uses = zrv_pp_operand_regs(&instr->operands[1]) | zrv_pp_operand_regs(&instr->operands[2]);
            return result;
        }
        result.defs = kRegFlags;
        return result;
    default:
        break;
    }
    if (zrv_pp_is_conditional_jump(instr->opcode)) {
        result.uses |= kRegFlags;
        return result;
    }
    if (sets_flags(instr->opcode) || instr->opcode == ZRV_MOP_PUSH || instr->opcode == ZRV_MOP_NOT ||
        zrv_mop_is_x87(instr->opcode)) {
        result.defs = sets_flags(instr->opcode) ? kRegFlags : 0;
        return result;
    }
    result.uses = kRegAll;  // anything unknown may read everything
    return result;
}

zrv_regset zrv_pp_modified_regs(const zrv_machine_instr* instr) {
    return zrv_pp_modified_regs_given(instr, zrv_pp_use_def(instr));
}

zrv_regset zrv_pp_modified_regs_given(const zrv_machine_instr* instr, zrv_use_def ud) {
    if (ud.uses == kRegAll)
        return kRegAll;
    zrv_regset modified = ud.defs;
    const zrv_machine_operand* first = &instr->operands[0];
    if (instr->operand_count >= 1 && zrv_pp_writes_operand0(instr->opcode) && first->kind == ZRV_OPND_REG) {
        // AH..DH are the second bytes of EAX..EDX.
        uint32_t reg = first->reg >= ZRV_REG_AH && first->reg <= ZRV_REG_DH ? first->reg - ZRV_REG_AH + ZRV_REG_EAX
                                                                              : first->reg;
        modified |= zrv_reg_bit(reg);
    }
    return modified;
}

namespace {

std::string_view name_of(const zrv_machine_operand* operand) {
    return std::string_view(operand->name.data == nullptr ? "" : operand->name.data, operand->name.length);
}

constexpr size_t kToExit = SIZE_MAX - 1;

// Positions control may go to after the instruction at index; SIZE_MAX stands for "unknown",
// kToExit for the function's exit.
void successors(const zrv_pp_view* view, size_t index, size_t out[2], size_t* count) {
    const zrv_machine_instr* instr = view->items[index].instr;
    *count = 0;
    uint32_t opcode = instr->opcode;
    if (opcode == ZRV_MOP_RET)
        return;
    if (zrv_pp_is_jump(opcode)) {
        const zrv_machine_operand* target = &instr->operands[0];
        const zrv_pp_labels::slot* found =
            target->kind == ZRV_OPND_LABEL ? zrv_pp_labels_find(&view->labels, target) : nullptr;
        // The exit block frames add later reads only EAX and EDX (and the saved registers).
        bool exit = target->kind == ZRV_OPND_LABEL && target->label_kind == ZRV_LABEL_EXIT;
        bool placed = found != nullptr && found->at != zrv_pp_labels::kNotPlaced;
        out[(*count)++] = placed ? found->at : exit ? kToExit : SIZE_MAX;
        if (opcode == ZRV_MOP_JMP)
            return;
    }
    out[(*count)++] = index + 1 < view->items.size() ? index + 1 : SIZE_MAX;
}

}  // namespace

zrv_regset zrv_pp_live_in_at(const zrv_pp_view* view, size_t index) {
    if (index >= view->items.size())
        return kRegAll;
    zrv_use_def ud = zrv_pp_use_def(view->items[index].instr);
    return ud.uses | (view->live_out[index] & ~ud.defs);
}

namespace {

// Eight bytes at a time (generated label names run to twenty characters and more); never 0,
// which marks an empty slot.
uint64_t label_hash(std::string_view name) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = name.size() * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, name.data() + i, 8);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    if (i < name.size())
        std::memcpy(&tail, name.data() + i, name.size() - i);
    hash = (hash ^ tail) * kMultiplier;
    hash ^= hash >> 32;
    return hash | 1;
}

uint64_t number_hash(uint64_t key) {
    uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 32;
    return hash | 1;
}

// The slot's identity for the label operand: its hash, and the key of a numbered label.
struct label_key {
    uint64_t hash;
    uint64_t key;
    bool named;
};

label_key key_of(const zrv_machine_operand* label) {
    if (label->label_kind != ZRV_LABEL_NAMED) {
        uint64_t key = uint64_t{label->label_kind} << 32 | label->label_number;
        return {number_hash(key), key, false};
    }
    return {label_hash(name_of(label)), 0, true};
}

bool slot_names(const zrv_pp_labels* labels, const zrv_pp_labels::slot& slot, const label_key& key,
                const zrv_machine_operand* label) {
    if (slot.hash != key.hash || slot.named != key.named)
        return false;
    if (!key.named)
        return slot.key == key.key;
    std::string_view name = name_of(label);
    return (slot.key & 0xFFFFFFFFu) == name.size() && labels->text.compare(slot.key >> 32, name.size(), name) == 0;
}

// Numbers this far above the first one of their kind are hashed rather than given a table entry.
constexpr uint32_t kNumberedSpan = 1u << 20;

// The table entry of a numbered label, made when `make`; null when the label is hashed instead
// (or, when not making, is absent).
zrv_pp_labels::slot* numbered_slot(zrv_pp_labels* labels, const zrv_machine_operand* label, bool make) {
    if (label->label_kind == ZRV_LABEL_NAMED || label->label_kind >= ZRV_LABEL_KIND_COUNT)
        return nullptr;
    zrv_pp_labels::numbered& table = labels->by_kind[label->label_kind];
    uint32_t number = label->label_number;
    if (!table.based) {
        if (!make)
            return nullptr;
        table.based = true;
        table.base = number;
    }
    if (number < table.base || number - table.base >= kNumberedSpan)
        return nullptr;
    size_t index = number - table.base;
    if (index >= table.slots.size()) {
        if (!make)
            return nullptr;
        size_t size = table.slots.size() < 16 ? 16 : table.slots.size();
        while (size <= index)
            size *= 2;
        table.slots.resize(size, zrv_pp_labels::slot{});
    }
    zrv_pp_labels::slot* slot = &table.slots[index];
    if (slot->hash == 0) {
        if (!make)
            return nullptr;
        uint64_t key = uint64_t{label->label_kind} << 32 | number;
        *slot = zrv_pp_labels::slot{1, key, zrv_pp_labels::kNotPlaced, 0, 0};
    }
    return slot;
}

// Whether the numbered label belongs in its kind's table (so it is never among the hashed ones).
bool in_numbered_range(const zrv_pp_labels* labels, const zrv_machine_operand* label) {
    if (label->label_kind == ZRV_LABEL_NAMED || label->label_kind >= ZRV_LABEL_KIND_COUNT)
        return false;
    const zrv_pp_labels::numbered& table = labels->by_kind[label->label_kind];
    return table.based && label->label_number >= table.base && label->label_number - table.base < kNumberedSpan;
}

}  // namespace

void zrv_pp_labels_clear(zrv_pp_labels* labels, size_t expected) {
    for (zrv_pp_labels::numbered& table : labels->by_kind) {
        if (table.based)
            std::fill(table.slots.begin(), table.slots.end(), zrv_pp_labels::slot{});
        table.based = false;
    }
    size_t wanted = 16;
    while (wanted < expected * 2)
        wanted *= 2;
    if (labels->slots.size() < wanted)
        labels->slots.resize(wanted);
    std::fill(labels->slots.begin(), labels->slots.end(), zrv_pp_labels::slot{});
    labels->text.clear();
    labels->count = 0;
}

const zrv_pp_labels::slot* zrv_pp_labels_find(const zrv_pp_labels* labels, const zrv_machine_operand* label) {
    if (in_numbered_range(labels, label))
        return numbered_slot(const_cast<zrv_pp_labels*>(labels), label, false);
    if (labels->slots.empty())
        return nullptr;
    label_key key = key_of(label);
    size_t mask = labels->slots.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        const zrv_pp_labels::slot& slot = labels->slots[i];
        if (slot.hash == 0)
            return nullptr;
        if (slot_names(labels, slot, key, label))
            return &slot;
    }
}

zrv_pp_labels::slot* zrv_pp_labels_entry(zrv_pp_labels* labels, const zrv_machine_operand* label) {
    if (zrv_pp_labels::slot* slot = numbered_slot(labels, label, true))
        return slot;
    // Kept at most half full, so probes stay short and always end at an empty slot.
    if (labels->slots.empty() || (labels->count + 1) * 2 > labels->slots.size()) {
        std::vector<zrv_pp_labels::slot> old;
        old.swap(labels->slots);
        labels->slots.assign(old.empty() ? 16 : old.size() * 2, zrv_pp_labels::slot{});
        size_t mask = labels->slots.size() - 1;
        for (const zrv_pp_labels::slot& slot : old) {
            if (slot.hash == 0)
                continue;
            size_t i = slot.hash & mask;
            while (labels->slots[i].hash != 0)
                i = (i + 1) & mask;
            labels->slots[i] = slot;
        }
    }
    label_key key = key_of(label);
    size_t mask = labels->slots.size() - 1;
    size_t i = key.hash & mask;
    for (; labels->slots[i].hash != 0; i = (i + 1) & mask)
        if (slot_names(labels, labels->slots[i], key, label))
            return &labels->slots[i];
    zrv_pp_labels::slot& slot = labels->slots[i];
    if (key.named) {
        std::string_view name = name_of(label);
        key.key = uint64_t{labels->text.size()} << 32 | name.size();
        labels->text.append(name);
    }
    slot = zrv_pp_labels::slot{key.hash, key.key, zrv_pp_labels::kNotPlaced, 0, key.named ? uint8_t{1} : uint8_t{0}};
    ++labels->count;
    return &slot;
}

size_t zrv_pp_instruction_count(const zrv_machine_function* function) {
    size_t total = 0;
    for (size_t b = 0; b < function->blocks.count; ++b)
        total += zrv_buffer_at<zrv_machine_block>(&function->blocks, b)->instructions.count;
    return total;
}

void zrv_pp_build_sequence(zrv_machine_function* function, zrv_pp_view* view) {
    view->items.clear();
    view->items.reserve(zrv_pp_instruction_count(function));
    for (size_t b = 0; b < function->blocks.count; ++b) {
        zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i)
            view->items.push_back({zrv_buffer_at<zrv_machine_instr>(&block->instructions, i), b});
    }
    view->live_out.assign(view->items.size(), kRegAll);
}

void zrv_pp_build_view(zrv_machine_function* function, zrv_pp_view* view) {
    view->items.clear();
    view->items.reserve(zrv_pp_instruction_count(function));
    zrv_pp_labels_clear(&view->labels, view->labels.count);
    for (size_t b = 0; b < function->blocks.count; ++b) {
        zrv_machine_block* block = zrv_buffer_at<zrv_machine_block>(&function->blocks, b);
        if (block->label.kind == ZRV_OPND_LABEL)
            zrv_pp_labels_entry(&view->labels, &block->label)->at = view->items.size();
        for (size_t i = 0; i < block->instructions.count; ++i) {
            zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
            if (instr->opcode == ZRV_MOP_LABEL && instr->operands[0].kind == ZRV_OPND_LABEL)
                zrv_pp_labels_entry(&view->labels, &instr->operands[0])->at = view->items.size();
            for (uint32_t o = 0; o < instr->operand_count && o < 3; ++o)
                if (instr->opcode != ZRV_MOP_LABEL && instr->operands[o].kind == ZRV_OPND_LABEL)
                    ++zrv_pp_labels_entry(&view->labels, &instr->operands[o])->uses;
            view->items.push_back({instr, b});
        }
    }
    // One backward walk; loops settle within their nesting depth. The successors and each
    // instruction's reads and writes are worked out once, not on every visit. The walk reads
    // what it computed itself, except where control goes back to an earlier (or the same)
    // position: a change at such a target is stale only for the instructions from the furthest
    // one jumping back to it down to it, so the walk goes back up there and comes down again,
    // instead of walking the whole function once more. The result is the same least solution.
    size_t n = view->items.size();
    view->live_out.assign(n, 0);
    std::vector<zrv_pp_view::flow>& flows = view->flows;
    flows.resize(n);
    // A target at or before k is already set up when k marks it.
    for (size_t k = 0; k < n; ++k) {
        successors(view, k, flows[k].next, &flows[k].count);
        flows[k].use_def = zrv_pp_use_def(view->items[k].instr);
        flows[k].back_source = zrv_pp_view::kNoBackSource;
        for (size_t s = 0; s < flows[k].count; ++s)
            if (flows[k].next[s] <= k)
                flows[flows[k].next[s]].back_source = k;
    }
    for (size_t k = n; k-- > 0;) {
        zrv_regset out = 0;
        for (size_t s = 0; s < flows[k].count; ++s) {
            size_t next = flows[k].next[s];
            if (next == kToExit)
                out |= kExitReads;
            else if (next >= n)  // unknown, or a label after the last instruction
                out |= kRegAll;
            else
                out |= flows[next].use_def.uses | (view->live_out[next] & ~flows[next].use_def.defs);
        }
        if (out != view->live_out[k]) {
            view->live_out[k] = out;
            if (flows[k].back_source != zrv_pp_view::kNoBackSource)
                k = flows[k].back_source + 1;
        }
    }
}
