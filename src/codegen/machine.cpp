/*
 * Keeps the machine module's records: names and label texts, instruction appends, the release of
 * everything a module owns, and deep copies of IR globals into data objects. An operand owns at
 * most one heap string, its name. Appending moves that ownership into the block, and the release
 * functions walk functions, blocks, instructions and data objects down to those strings. Numbered
 * labels carry no text until zrv_cg_label_text formats it from the function id, kind and number.
 * zrv_cg_init_machine_module must run before the module is filled: it sets up both buffers and
 * starts both id counters at 1.
 */
#include "codegen/machine.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ir/ir.h"

namespace {

// The target is reset first and released on failure, so the caller never owns a string after an
// error.
zrv_status copy_name(zrv_string_view name, zrv_owned_string* out) {
    *out = zrv_owned_string{};
    zrv_status status = zrv_owned_string_assign(out, name);
    if (status != ZRV_STATUS_OK)
        zrv_owned_string_release(out);
    return status;
}

}  // namespace

// ---- names ------------------------------------------------------------------

namespace {

// prefix, then the numbers joined by '_'; a name of `limit` characters or more is refused.
zrv_status make_numbered_name(const char* prefix, std::initializer_list<uint32_t> numbers, size_t limit,
                              zrv_owned_string* out) {
    if (prefix == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    size_t prefix_length = std::strlen(prefix);
    // Room for a prefix under 128 characters plus three numbers of up to ten digits, each with one
    // separator: 127 + 3 * 11 = 160 bytes.
    char buffer[128 + 3 * 11];
    if (prefix_length >= limit || limit > 128)
        return ZRV_STATUS_INTERNAL_ERROR;
    std::memcpy(buffer, prefix, prefix_length);
    size_t length = prefix_length;
    for (uint32_t number : numbers) {
        // The first number follows the prefix directly; each later one gets a '_'. Prefix "p" with
        // {7, 0} gives "p7_0".
        if (length != prefix_length)
            buffer[length++] = '_';
        length += zrv_format_decimal(buffer + length, number);
    }
    // The length is checked only after building, so the buffer must also hold the overlong result.
    if (length >= limit)
        return ZRV_STATUS_INTERNAL_ERROR;
    return zrv_owned_string_assign(out, zrv_sv(buffer, static_cast<uint64_t>(length)));
}

}  // namespace

zrv_status zrv_cg_make_name2(const char* prefix, uint32_t a, uint32_t b, zrv_owned_string* out) {
    // A name of 96 characters or more is refused for two numbers; the three-number form below
    // allows up to 127.
    return make_numbered_name(prefix, {a, b}, 96, out);
}

zrv_status zrv_cg_make_name3(const char* prefix, uint32_t a, uint32_t b, uint32_t c,
                             zrv_owned_string* out) {
    return make_numbered_name(prefix, {a, b, c}, 128, out);
}

namespace {

struct label_form {
    const char* prefix;
    uint8_t numbers;  // 1: prefix + function; 2: + "_" + number; 3: + "_" + number + "_0"
};

// Indexed by zrv_label_kind.
constexpr label_form kLabelForms[ZRV_LABEL_KIND_COUNT] = {
    {nullptr, 0},
    {"__ziva32_b_", 2},
    {"__ziva32_exit_", 1},
    {"__ziva32_cmp_done_", 3},
    {"__ziva32_fcmp_done_", 3},
    {"__ziva32_gosub_ret_", 3},
    {"__ziva32_gosub_none_", 3},
    {"__ziva32_resume_none_", 3},
    {"__ziva32_probe_", 3},
};

}  // namespace

// Writes the prefix and the function id. Forms with 2 or more numbers add '_' and the number; form
// 3 also adds a literal "_0". A block label of function 3, number 12, gives "__ziva32_b_3_12", and
// the probe of function 3 gives "__ziva32_probe_3_0_0". The longest, with a 21-character prefix
// and two 10-digit numbers, is 44 characters, within ZRV_LABEL_TEXT_MAX.
size_t zrv_cg_format_label(uint32_t function_id, uint32_t label_kind, uint32_t number, char* out) {
    if (out == nullptr || label_kind == ZRV_LABEL_NAMED || label_kind >= ZRV_LABEL_KIND_COUNT)
        return 0;
    const label_form& form = kLabelForms[label_kind];
    size_t length = std::strlen(form.prefix);
    std::memcpy(out, form.prefix, length);
    length += zrv_format_decimal(out + length, function_id);
    if (form.numbers >= 2) {
        out[length++] = '_';
        length += zrv_format_decimal(out + length, number);
    }
    if (form.numbers >= 3) {
        out[length++] = '_';
        out[length++] = '0';
    }
    out[length] = '\0';
    return length;
}

// A named label copies its stored text. A numbered one is formatted into a stack buffer sized for
// the longest text, and a zero length means its kind is out of range.
zrv_status zrv_cg_label_text(uint32_t function_id, const zrv_machine_operand* label, zrv_owned_string* out) {
    if (label == nullptr || out == nullptr || label->kind != ZRV_OPND_LABEL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (label->label_kind == ZRV_LABEL_NAMED)
        return zrv_owned_string_assign(out, zrv_sv(label->name));
    char text[ZRV_LABEL_TEXT_MAX + 1];
    size_t length = zrv_cg_format_label(function_id, label->label_kind, label->label_number, text);
    if (length == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_owned_string_assign(out, zrv_sv(text, static_cast<uint64_t>(length)));
}

// Numbered labels compare by kind and number only, not by function, so the answer holds only
// between labels of one function.
bool zrv_cg_same_label(const zrv_machine_operand* a, const zrv_machine_operand* b) {
    if (a->kind != ZRV_OPND_LABEL || b->kind != ZRV_OPND_LABEL || a->label_kind != b->label_kind)
        return false;
    if (a->label_kind != ZRV_LABEL_NAMED)
        return a->label_number == b->label_number;
    return zrv_string_view_equals(zrv_sv(a->name), zrv_sv(b->name));
}

zrv_status zrv_cg_make_function_name(zrv_string_view ir_name, uint32_t function_id,
                                     zrv_owned_string* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // An unnamed IR function gets the two-number form with 0 as the second number, e.g. id 7 gives
    // "__ziva32_fn_7_0".
    if (ir_name.length == 0)
        return zrv_cg_make_name2("__ziva32_fn_", function_id, 0, out);
    return zrv_owned_string_assign(out, ir_name);
}

// ---- operands and instructions ----------------------------------------------

static zrv_status op_named_copy(uint32_t kind, zrv_string_view name, uint32_t width,
                                zrv_machine_operand* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_machine_operand{};
    ZRV_TRY(copy_name(name, &out->name));
    out->kind = kind;
    out->width = width;
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_op_label_copy(zrv_string_view name, zrv_machine_operand* out) {
    return op_named_copy(ZRV_OPND_LABEL, name, 0, out);
}

zrv_status zrv_cg_op_symbol_copy(zrv_string_view name, uint32_t width, zrv_machine_operand* out) {
    return op_named_copy(ZRV_OPND_SYMBOL, name, width, out);
}

zrv_status zrv_cg_append_instr(zrv_machine_block* block, zrv_machine_instr* instr) {
    if (instr == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Selection appends millions of these: with room left, the record is placed directly, and
    // only the names the block now owns are taken off the caller's copy.
    if (block != nullptr && zrv_buffer_holds<zrv_machine_instr>(&block->instructions) &&
        block->instructions.count < block->instructions.capacity) {
        // The record is copied bitwise into the free slot. Clearing only the caller's names
        // afterwards keeps the same strings from being released twice.
        zrv_buffer_items<zrv_machine_instr>(&block->instructions)[block->instructions.count++] = *instr;
        for (zrv_machine_operand& operand : instr->operands)
            operand.name = zrv_owned_string{};
        return ZRV_STATUS_OK;
    }
    // If the block's buffer was never set up (zero element size, no data), it is created with room
    // for 8 records; any other buffer goes straight to zrv_buffer_push. On failure the names are
    // released, and on success the caller's record is zeroed.
    zrv_status status = ZRV_STATUS_INVALID_ARGUMENT;
    if (block != nullptr) {
        if (block->instructions.element_size == 0 && block->instructions.data == nullptr)
            status = zrv_buffer_init_for<zrv_machine_instr>(&block->instructions, 8);
        else
            status = ZRV_STATUS_OK;
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_push(&block->instructions, *instr);
    }
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_instr(instr);
    else
        *instr = zrv_machine_instr{};  // the block owns the names now
    return status;
}

namespace {

// The next record of the block when it has room, else null.
zrv_machine_instr* next_slot(zrv_machine_block* block) {
    zrv_buffer* instructions = &block->instructions;
    // Only a buffer of machine instructions with spare capacity yields a slot. The count is raised
    // here, so the slot counts as used before the caller fills it.
    if (instructions->element_size != sizeof(zrv_machine_instr) || instructions->count >= instructions->capacity)
        return nullptr;
    return static_cast<zrv_machine_instr*>(instructions->data) + instructions->count++;
}

// Operands past count are none.
zrv_status append_in_place(zrv_machine_block* block, uint32_t opcode, uint32_t count, zrv_machine_operand op0,
                           zrv_machine_operand op1) {
    // With a slot, the instruction is written straight into the block. Otherwise it is built on
    // the stack and passed to zrv_cg_append_instr, which handles the slow path and releases names
    // on failure.
    zrv_machine_instr* slot = block == nullptr ? nullptr : next_slot(block);
    zrv_machine_instr built{};
    zrv_machine_instr* instr = slot != nullptr ? slot : &built;
    instr->opcode = opcode;
    instr->operand_count = count;
    instr->operands[0] = op0;
    instr->operands[1] = op1;
    instr->operands[2] = zrv_machine_operand{};
    return slot != nullptr ? ZRV_STATUS_OK : zrv_cg_append_instr(block, &built);
}

}  // namespace

zrv_status zrv_cg_append1(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0) {
    return append_in_place(block, opcode, 1, op0, zrv_machine_operand{});
}

zrv_status zrv_cg_append2(zrv_machine_block* block, uint32_t opcode, zrv_machine_operand op0,
                          zrv_machine_operand op1) {
    return append_in_place(block, opcode, 2, op0, op1);
}

// ---- release ------------------------------------------------------------------

void zrv_cg_release_operand(zrv_machine_operand* operand) {
    if (operand == nullptr)
        return;
    // The operand is left zeroed, of kind none with a null name, so releasing it again does
    // nothing.
    zrv_owned_string_release(&operand->name);
    *operand = zrv_machine_operand{};
}

void zrv_cg_release_instr(zrv_machine_instr* instr) {
    if (instr == nullptr)
        return;
    for (zrv_machine_operand& operand : instr->operands)
        zrv_cg_release_operand(&operand);
    *instr = zrv_machine_instr{};
}

namespace {

// A block's instructions go with their buffer: only the few operands that own a name need a
// call each, and nothing is cleared that is freed right after.
void release_instructions(zrv_buffer* instructions) {
    // Only operands whose name is non-null need a call. A buffer of some other element type is
    // freed without touching its items.
    if (zrv_buffer_holds<zrv_machine_instr>(instructions)) {
        zrv_machine_instr* items = zrv_buffer_items<zrv_machine_instr>(instructions);
        for (size_t i = 0; i < instructions->count; ++i)
            for (zrv_machine_operand& operand : items[i].operands)
                if (operand.name.data != nullptr)
                    zrv_owned_string_release(&operand.name);
    }
    zrv_buffer_release(instructions);
}

}  // namespace

template <typename T, typename Release>
static void release_items(zrv_buffer* list, Release release) {
    // Items are released one by one only when the buffer holds T; the storage itself is freed
    // either way.
    if (zrv_buffer_holds<T>(list)) {
        for (size_t i = 0; i < list->count; ++i)
            release(zrv_buffer_at<T>(list, i));
    }
    zrv_buffer_release(list);
}

void zrv_cg_release_block(zrv_machine_block* block) {
    if (block == nullptr)
        return;
    zrv_cg_release_operand(&block->label);
    release_instructions(&block->instructions);
    *block = zrv_machine_block{};
}

void zrv_cg_release_function(zrv_machine_function* function) {
    if (function == nullptr)
        return;
    // The name, then every block with its label and instructions, then the slot map; the record is
    // zeroed afterwards.
    zrv_owned_string_release(&function->name);
    release_items<zrv_machine_block>(&function->blocks, zrv_cg_release_block);
    zrv_buffer_release(&function->value_slots);
    *function = zrv_machine_function{};
}

void zrv_cg_release_function_code(zrv_machine_function* function) {
    if (function == nullptr)
        return;
    // Unlike zrv_cg_release_function, the record is not zeroed, so its other fields keep their
    // values.
    release_items<zrv_machine_block>(&function->blocks, zrv_cg_release_block);
    zrv_buffer_release(&function->value_slots);
}

void zrv_cg_release_data_reloc(zrv_data_reloc* reloc) {
    if (reloc == nullptr)
        return;
    zrv_owned_string_release(&reloc->target);
    *reloc = zrv_data_reloc{};
}

void zrv_cg_release_data_object(zrv_data_object* object) {
    if (object == nullptr)
        return;
    zrv_owned_string_release(&object->name);
    zrv_blob_release(&object->bytes);
    release_items<zrv_data_reloc>(&object->relocations, zrv_cg_release_data_reloc);
    *object = zrv_data_object{};
}

// ---- module -------------------------------------------------------------------

zrv_status zrv_cg_init_machine_module(zrv_machine_module* module) {
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The module must be zeroed or valid, because clearing walks its buffers first. A failed
    // buffer set-up is cleared again so nothing stays allocated.
    zrv_cg_clear_machine_module(module);
    zrv_status status = zrv_buffer_init_for<zrv_machine_function>(&module->functions, 8);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_data_object>(&module->data_objects, 8);
    if (status != ZRV_STATUS_OK) {
        zrv_cg_clear_machine_module(module);
        return status;
    }
    // Both counters start at 1.
    module->next_function_id = 1;
    module->next_block_id = 1;
    return ZRV_STATUS_OK;
}

void zrv_cg_clear_machine_module(zrv_machine_module* module) {
    if (module == nullptr)
        return;
    release_items<zrv_machine_function>(&module->functions, zrv_cg_release_function);
    release_items<zrv_data_object>(&module->data_objects, zrv_cg_release_data_object);
    *module = zrv_machine_module{};
}

static zrv_status copy_relocations(const zrv_buffer* source, zrv_buffer* target) {
    // One slot is reserved per source relocation. Relocations already pushed before a failure stay
    // in target; zrv_cg_copy_data_object frees them when it releases the whole object.
    ZRV_TRY(zrv_buffer_init_for<zrv_data_reloc>(target, source->count));
    for (size_t i = 0; i < source->count; ++i) {
        const zrv_ir_reloc* from = zrv_buffer_at<zrv_ir_reloc>(source, i);
        // Offset and kind are copied unchanged; only the symbol name is duplicated.
        zrv_data_reloc reloc{from->offset, from->kind, {}};
        ZRV_TRY(copy_name(zrv_sv(from->symbol), &reloc.target));
        zrv_status status = zrv_buffer_push(target, reloc);
        if (status != ZRV_STATUS_OK) {
            zrv_cg_release_data_reloc(&reloc);
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_cg_copy_data_object(const zrv_ir_global* global, zrv_data_object* out) {
    if (global == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_data_object{};
    // A zero-filled relocation list is an empty one; any other foreign layout is refused.
    bool no_relocations = global->relocations.element_size == 0 && global->relocations.count == 0;
    if (!no_relocations && !zrv_buffer_holds<zrv_ir_reloc>(&global->relocations))
        return ZRV_STATUS_INVALID_STATE;
    out->section = global->section;
    out->alignment = global->alignment;
    out->zero_fill = global->zero_fill;
    out->is_public = global->is_public;
    // The name, bytes and relocations are copied in turn, each only after the previous step
    // succeeded.
    zrv_status status = copy_name(zrv_sv(global->name), &out->name);
    if (status == ZRV_STATUS_OK)
        status = zrv_blob_append(&out->bytes, global->bytes.data, global->bytes.size);
    if (status == ZRV_STATUS_OK) {
        // Even with no relocations the copy gets an initialised list of data relocations, so it is
        // never left unset.
        if (no_relocations)
            status = zrv_buffer_init_for<zrv_data_reloc>(&out->relocations, 0);
        else
            status = copy_relocations(&global->relocations, &out->relocations);
    }
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_data_object(out);
    return status;
}
