/*
 * Maps built-in IR opcodes to runtime entries. Core opcodes and out-of-range values get none. A
 * label without the __ziva32_ prefix marks an inline opcode, which also gets none. Four opcodes
 * take a renamed entry from kRenames, and any other label is itself the entry name looked up in
 * the runtime table.
 */
#include "ir/opcode_entries.h"

#include <cstring>

#include "ir/ir_opcodes.h"

namespace {

constexpr const char kEntryPrefix[] = "__ziva32_";

// Opcodes whose runtime entry is not the one the opcode's label names.
struct entry_rename {
    uint32_t opcode;
    const char* entry;
};
constexpr entry_rename kRenames[] = {
    {ZRV_IR_OP_FORMAT, "__ziva32_str_format"},
    {ZRV_IR_OP_READ, "__ziva32_data_read"},
    {ZRV_IR_OP_RESTORE, "__ziva32_data_restore"},
    {ZRV_IR_OP_STR_SPLIT, "__ziva32_str_split_count"},
};

}  // namespace

bool zrv_ir_opcode_is_inline(uint32_t opcode) {
    if (opcode <= ZRV_IR_LAST_CORE_OPCODE || opcode >= ZRV_IR_OPCODE_COUNT)
        return false;
    const char* label = zrv_ir_opcode_label(opcode);
    // sizeof includes the terminating NUL, so subtracting one compares only the nine prefix
    // characters.
    return std::strncmp(label, kEntryPrefix, sizeof kEntryPrefix - 1) != 0;
}

const char* zrv_ir_opcode_entry_name(uint32_t opcode) {
    if (opcode <= ZRV_IR_LAST_CORE_OPCODE || opcode >= ZRV_IR_OPCODE_COUNT || zrv_ir_opcode_is_inline(opcode))
        return nullptr;
    for (const entry_rename& rename : kRenames)
        if (rename.opcode == opcode)
            return rename.entry;
    return zrv_ir_opcode_label(opcode);
}

const zrv_rt_entry* zrv_ir_opcode_entry(uint32_t opcode) {
    const char* name = zrv_ir_opcode_entry_name(opcode);
    if (name == nullptr)
        return nullptr;
    return zrv_runtime_entry_lookup(name);
}
