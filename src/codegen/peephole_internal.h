// What the clean-up rewrites share: the function's instructions as one sequence, which registers
// each instruction reads and writes, and which are still needed after it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/machine.h"
#include "support/status.h"

// Register sets: bit n for register number n (EAX..EDI), plus the flags.
using zrv_regset = uint32_t;
constexpr zrv_regset kRegFlags = 1u << 20;
constexpr zrv_regset kRegAll = 0xFFFFFFFFu;
inline zrv_regset zrv_reg_bit(uint32_t reg) { return reg >= ZRV_REG_EAX && reg <= ZRV_REG_ESP ? 1u << reg : 0u; }

struct zrv_use_def {
    zrv_regset uses;
    zrv_regset defs;  // written whole: the old contents do not matter
};

zrv_use_def zrv_pp_use_def(const zrv_machine_instr* instr);
// Registers whose contents the instruction changes in any way: written whole, or read, modified
// and written back (add eax, 1), or written in part (mov al, 1); everything for an instruction
// whose effects are not known.
zrv_regset zrv_pp_modified_regs(const zrv_machine_instr* instr);
// The same for a caller that already has the instruction's zrv_pp_use_def.
zrv_regset zrv_pp_modified_regs_given(const zrv_machine_instr* instr, zrv_use_def ud);
inline bool zrv_pp_is_conditional_jump(uint32_t opcode) {
    return (opcode >= ZRV_MOP_JE && opcode <= ZRV_MOP_JGE) || (opcode >= ZRV_MOP_JO && opcode <= ZRV_MOP_JNP);
}
inline bool zrv_pp_is_jump(uint32_t opcode) { return opcode == ZRV_MOP_JMP || zrv_pp_is_conditional_jump(opcode); }
// Whether operand 0 is written (for memory: the instruction stores there).
bool zrv_pp_writes_operand0(uint32_t opcode);
// Registers an operand reads: the register itself, or a memory operand's base and index.
inline zrv_regset zrv_pp_operand_regs(const zrv_machine_operand* operand) {
    if (operand->kind == ZRV_OPND_REG)
        return zrv_reg_bit(operand->reg);
    if (operand->kind == ZRV_OPND_MEM)
        return zrv_reg_bit(operand->base) | zrv_reg_bit(operand->index);
    return 0;
}

// The function's labels: where each is placed (the first instruction at it) and how many jumps
// name it. A numbered label is known by its kind and number; the text of a named one is copied
// into one text store (rewrites free the operands that named them). Table and store are kept
// from one build of the view to the next, so a rebuild allocates nothing new once they have grown.
struct zrv_pp_labels {
    static constexpr size_t kNotPlaced = SIZE_MAX;
    struct slot {
        uint64_t hash;  // 0: empty
        uint64_t key;   // numbered: kind << 32 | number; named: offset of the text << 32 | length
        size_t at;      // kNotPlaced until the label is placed
        uint32_t uses;
        uint8_t named;
    };
    std::vector<slot> slots;  // open addressing; the count is a power of two
    std::string text;
    size_t count = 0;
    // Numbered labels are counted from a few numbers up (block ids, the temporary counter), so
    // each kind has a table indexed by the number less the first number seen since the last
    // clear; a number below that, or far above, goes to the hashed slots.
    struct numbered {
        bool based = false;
        uint32_t base = 0;
        std::vector<slot> slots;  // hash 0: no such label
    };
    numbered by_kind[ZRV_LABEL_KIND_COUNT];
};
void zrv_pp_labels_clear(zrv_pp_labels* labels, size_t expected);
// The slot of the label operand, made when missing.
zrv_pp_labels::slot* zrv_pp_labels_entry(zrv_pp_labels* labels, const zrv_machine_operand* label);
// The slot of the label operand, or null.
const zrv_pp_labels::slot* zrv_pp_labels_find(const zrv_pp_labels* labels, const zrv_machine_operand* label);

// The function's instructions in order, each with the registers still needed after it.
struct zrv_pp_view {
    struct entry {
        zrv_machine_instr* instr;
        size_t block;
    };
    // Where control goes after each instruction and what it reads and writes, as liveness used
    // them; kept from one build to the next so that a rebuild allocates nothing new.
    struct flow {
        flow() {}  // left unset: every build writes each one it uses before reading it
        size_t next[2];
        size_t count;
        zrv_use_def use_def;
        // The furthest instruction at or after it that may continue here (kNoBackSource: none).
        size_t back_source;
    };
    static constexpr size_t kNoBackSource = SIZE_MAX;
    std::vector<entry> items;
    std::vector<zrv_regset> live_out;
    std::vector<flow> flows;
    zrv_pp_labels labels;
};

// Instructions in all blocks of the function.
size_t zrv_pp_instruction_count(const zrv_machine_function* function);
// Builds the sequence and computes liveness; labels it cannot place keep everything live.
void zrv_pp_build_view(zrv_machine_function* function, zrv_pp_view* view);
// Only the sequence, for a rewrite that looks at nothing else: every register counts as live and
// the labels are left unknown.
void zrv_pp_build_sequence(zrv_machine_function* function, zrv_pp_view* view);
// Registers read before being written from position index on (index past the end: all).
zrv_regset zrv_pp_live_in_at(const zrv_pp_view* view, size_t index);

// Instructions marked ZRV_MOP_NONE by a rewrite are removed from their blocks.
void zrv_pp_sweep(zrv_machine_function* function);
// The same in one block, from the instruction at `from` on (those before it are not looked at).
void zrv_pp_sweep_block(zrv_machine_block* block, size_t from);
// Inline, as every rewrite asks these of most operands it looks at.
inline void zrv_pp_kill(zrv_machine_instr* instr) {
    for (zrv_machine_operand& operand : instr->operands)
        if (operand.name.data != nullptr)
            zrv_owned_string_release(&operand.name);
    *instr = zrv_machine_instr{};
}

inline bool zrv_pp_same_memory(const zrv_machine_operand* a, const zrv_machine_operand* b) {
    return a->kind == ZRV_OPND_MEM && b->kind == ZRV_OPND_MEM && a->base == b->base && a->index == b->index &&
           (a->index == ZRV_REG_NONE || (a->scale == 0 ? 1 : a->scale) == (b->scale == 0 ? 1 : b->scale)) &&
           a->displacement == b->displacement && a->width == b->width;
}

inline bool zrv_pp_is_reg(const zrv_machine_operand* operand, uint32_t reg) {
    return operand->kind == ZRV_OPND_REG && operand->reg == reg && (operand->width == 0 || operand->width == 32);
}

// [EBP + displacement] with no index register.
inline bool zrv_pp_is_frame_slot(const zrv_machine_operand* operand) {
    return operand->kind == ZRV_OPND_MEM && operand->base == ZRV_REG_EBP && operand->index == ZRV_REG_NONE;
}

// The rewrites; each returns true when it changed something.
bool zrv_pp_fold_addresses(zrv_pp_view* view);
bool zrv_pp_forward_stores(zrv_pp_view* view);
bool zrv_pp_propagate_copies(zrv_pp_view* view);
bool zrv_pp_drop_dead_register_writes(zrv_pp_view* view);
bool zrv_pp_fuse_compare_branches(zrv_pp_view* view);
// Storage the dead slot store pass keeps from one call to the next.
struct zrv_pp_slot_scratch {
    std::vector<uint8_t> read;               // per 4-byte unit below EBP: some instruction reads it
    std::vector<zrv_machine_instr*> stores;  // the plain stores into value slots
};
bool zrv_pp_drop_dead_slot_stores(zrv_machine_function* function, zrv_pp_slot_scratch* scratch);
// Floating operations read a variable directly instead of its copy in a value slot.
bool zrv_pp_forward_x87_copies(zrv_machine_function* function);
zrv_status zrv_pp_inline_division(zrv_machine_function* function, bool* changed);
bool zrv_pp_tidy_jumps(zrv_machine_function* function);
