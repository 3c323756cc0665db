// The module encoder: functions into .text, data objects into their sections, then the names.
#include "asm/asm.h"
#include "asm/asm_symbols.h"
#include "asm/codeview.h"
#include "asm/x86_encoder.h"
#include "support/options.h"

namespace {

// Chunk size of the arena holding decorated and label names until the object takes them.
constexpr uint32_t kNameArenaChunk = 4096;

// One row per data section kind: its COFF name, section kind, characteristics and default
// alignment.
struct section_template {
    const char* name;
    uint32_t kind;
    uint32_t characteristics;
    uint32_t alignment;
};

// Indexed by zrv_data_section.
constexpr section_template kDataSections[] = {
    {".text", ZRV_SECTION_TEXT, 0x60000020, 16},
    {".rdata", ZRV_SECTION_RDATA, 0x40000040, 4},
    {".data", ZRV_SECTION_DATA, 0xC0000040, 4},
    {".bss", ZRV_SECTION_BSS, 0xC0000080, 4},
};

// Defines name at the section's current end.
zrv_status define_here(zrv_asm_context* context, const zrv_object_section* section, int16_t number,
                       zrv_string_view name, uint16_t type, uint8_t storage_class) {
    uint32_t offset = 0;
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    return zrv_define_symbol(context->object, name, offset, number, type, storage_class, nullptr);
}

// A function with no blocks has no body and is only declared, not encoded.
bool has_blocks(const zrv_machine_function* function) {
    return function->blocks.count != 0;
}

// Defines the block's label, if any, at the current end of the code section, then encodes its
// instructions in order, so branches to the label resolve to the block's first byte.
zrv_status emit_block(zrv_asm_context* context, const zrv_machine_block* block,
                      zrv_object_section* section, int16_t number) {
    // A buffer never set up (element size 0, count 0) is an empty block; any other buffer not
    // holding instructions is refused.
    if (!zrv_buffer_holds<zrv_machine_instr>(&block->instructions) &&
        !(block->instructions.element_size == 0 && block->instructions.count == 0))
        return ZRV_STATUS_INVALID_STATE;
    if (block->label.kind == ZRV_OPND_LABEL) {
        uint32_t offset = 0;
        ZRV_TRY(zrv_section_current_offset(section, &offset));
        ZRV_TRY(zrv_define_label_symbol(context, &block->label, offset, number, 0, nullptr));
    }
    for (size_t i = 0; i < block->instructions.count; ++i) {
        const zrv_machine_instr* instr = zrv_buffer_at<zrv_machine_instr>(&block->instructions, i);
        ZRV_TRY(zrv_emit_instruction(context, section, instr));
    }
    return ZRV_STATUS_OK;
}

// Zero-fill sections keep no file data, so nothing but zeros may be placed there.
zrv_status check_zero_fill_object(const zrv_data_object* object) {
    // Any nonzero byte or any relocation is refused, since neither could be kept once the section
    // stores no data.
    for (size_t i = 0; i < object->bytes.size; ++i)
        if (object->bytes.data[i] != 0)
            return ZRV_STATUS_INVALID_ARGUMENT;
    return object->relocations.count == 0 ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_ARGUMENT;
}

// Writes in chunks of at most 256 bytes, e.g. a count of 600 goes in as 256, 256 and 88.
zrv_status append_zeros(zrv_object_section* section, uint64_t count) {
    static const uint8_t kZeros[256] = {};
    while (count != 0) {
        size_t chunk = count < sizeof kZeros ? static_cast<size_t>(count) : sizeof kZeros;
        ZRV_TRY(zrv_blob_append(&section->data, kZeros, chunk));
        count -= chunk;
    }
    return ZRV_STATUS_OK;
}

// zrv_data_reloc_kind 0..3 -> COFF types 0, 6, 7, 20.
zrv_status map_machine_reloc_kind(uint32_t kind, uint16_t* out) {
    constexpr uint16_t kTypes[] = {ZRV_COFF_REL_ABSOLUTE, ZRV_COFF_REL_DIR32, ZRV_COFF_REL_DIR32NB,
                                   ZRV_COFF_REL_REL32};
    if (out == nullptr || kind >= sizeof kTypes / sizeof kTypes[0])
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = kTypes[kind];
    return ZRV_STATUS_OK;
}

// Relocation offsets are relative to the object, so each is shifted by start, the object's offset
// in its section.
zrv_status place_relocations(zrv_asm_context* context, const zrv_data_object* object,
                             uint32_t section_index, uint32_t start, uint64_t size) {
    for (size_t i = 0; i < object->relocations.count; ++i) {
        const zrv_data_reloc* reloc = zrv_buffer_at<zrv_data_reloc>(&object->relocations, i);
        // Each fixup writes 4 bytes, so it must end within the object: with size 8, offset 4
        // passes and offset 6 (ending at 10) fails.
        if (static_cast<uint64_t>(reloc->offset) + 4 > size || reloc->target.length == 0)
            return ZRV_STATUS_INVALID_ARGUMENT;
        uint16_t type = 0;
        ZRV_TRY(map_machine_reloc_kind(reloc->kind, &type));
        zrv_string_view target{};
        uint32_t symbol = 0;
        // Targets are decorated like definitions so that both name the same symbol; an unknown
        // target is added as an external.
        ZRV_TRY(zrv_decorate_symbol_name(context, zrv_sv(reloc->target), &target));
        ZRV_TRY(zrv_get_or_add_symbol(context->object, target, 0, ZRV_COFF_CLASS_EXTERNAL, &symbol));
        // Symbols may have been added; the section list itself has not moved.
        zrv_object_section* section = zrv_object_section_ptr(context->object, section_index);
        ZRV_TRY(zrv_append_relocation(section, start + reloc->offset, symbol, type));
    }
    return ZRV_STATUS_OK;
}

// Aligns the function to 16 with 0x90, defines its name at that aligned start, then encodes each
// block in order.
zrv_status emit_function(zrv_asm_context* context, const zrv_machine_function* function,
                         uint32_t section_index) {
    if (context == nullptr || function == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Without a body, a named function becomes an undefined external symbol of function type so
    // references can link; a nameless one adds nothing.
    if (!has_blocks(function)) {
        if (function->name.length == 0)
            return ZRV_STATUS_OK;
        zrv_string_view name{};
        ZRV_TRY(zrv_decorate_symbol_name(context, zrv_sv(function->name), &name));
        return zrv_get_or_add_symbol(context->object, name, ZRV_COFF_TYPE_FUNCTION,
                                     ZRV_COFF_CLASS_EXTERNAL, nullptr);
    }
    if (!zrv_buffer_holds<zrv_machine_block>(&function->blocks))
        return ZRV_STATUS_INVALID_STATE;
    zrv_object_section* section = zrv_object_section_ptr(context->object, section_index);
    if (section == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The function must be set before zrv_asm_begin_function_labels, which reads its id, and the
    // label generation must begin before any block defines or uses a label.
    context->function = function;
    context->code_section = section_index;
    zrv_asm_begin_function_labels(context);
    int16_t number = 0;
    ZRV_TRY(zrv_coff_section_number(section_index, &number));

    // Padding comes first so the function symbol defined next points at the aligned start, not at
    // the padding.
    ZRV_TRY(zrv_align_section_contents(section, 16, 0x90));
    if (function->name.length != 0) {
        zrv_string_view name{};
        ZRV_TRY(zrv_decorate_symbol_name(context, zrv_sv(function->name), &name));
        ZRV_TRY(define_here(context, section, number, name, ZRV_COFF_TYPE_FUNCTION,
                            ZRV_COFF_CLASS_EXTERNAL));
    }
    for (size_t i = 0; i < function->blocks.count; ++i)
        ZRV_TRY(emit_block(context, zrv_buffer_at<zrv_machine_block>(&function->blocks, i),
                           section, number));
    return ZRV_STATUS_OK;
}

// Places one data object at its aligned offset in the section its kind selects, defines its name
// there and adds its relocations.
zrv_status emit_data_object(zrv_asm_context* context, const zrv_data_object* object) {
    if (context == nullptr || object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The section kind indexes kDataSections, so out-of-range kinds are refused before the lookup.
    if (object->section >= sizeof kDataSections / sizeof kDataSections[0])
        return ZRV_STATUS_INVALID_ARGUMENT;
    bool no_relocations = object->relocations.element_size == 0 && object->relocations.count == 0;
    if (!no_relocations && !zrv_buffer_holds<zrv_data_reloc>(&object->relocations))
        return ZRV_STATUS_INVALID_STATE;
    const section_template& row = kDataSections[object->section];
    // The zero-fill check runs before anything is appended, so a refused object leaves the section
    // unchanged.
    if (row.kind == ZRV_SECTION_BSS)
        ZRV_TRY(check_zero_fill_object(object));
    // An alignment of 0 means the section default, e.g. 4 for .rdata.
    uint32_t alignment = object->alignment == 0 ? row.alignment : object->alignment;

    uint32_t index = 0;
    zrv_object_section* section = nullptr;
    ZRV_TRY(zrv_get_or_create_section(context->object, zrv_sv(row.name), row.kind,
                                      row.characteristics, alignment, &index, &section));
    // Data padding is zeros, unlike the 0x90 between functions.
    ZRV_TRY(zrv_align_section_contents(section, alignment, 0));
    uint32_t start = 0;
    ZRV_TRY(zrv_section_current_offset(section, &start));
    ZRV_TRY(zrv_blob_append(&section->data, object->bytes.data, object->bytes.size));
    ZRV_TRY(append_zeros(section, object->zero_fill));
    uint32_t end = 0;
    ZRV_TRY(zrv_section_current_offset(section, &end));
    // Size covers both the explicit bytes and the zero fill, e.g. 5 bytes plus 3 zeros give 8;
    // relocations are checked against it.
    uint64_t size = end - start;

    int16_t number = 0;
    ZRV_TRY(zrv_coff_section_number(index, &number));
    if (object->name.length != 0) {
        zrv_string_view name{};
        ZRV_TRY(zrv_decorate_symbol_name(context, zrv_sv(object->name), &name));
        // Non-public objects get static storage class, so other objects cannot link to them.
        uint8_t storage_class = object->is_public ? ZRV_COFF_CLASS_EXTERNAL : ZRV_COFF_CLASS_STATIC;
        ZRV_TRY(zrv_define_symbol(context->object, name, start, number, 0, storage_class, nullptr));
    }
    if (no_relocations)
        return ZRV_STATUS_OK;
    return place_relocations(context, object, index, start, size);
}

}  // namespace

// Releasing before initialising frees whatever an initialised object held, which is why the object
// must be zero-filled or initialised.
zrv_status zrv_asm_init(zrv_asm* assembler, const zrv_build_options* options,
                        const zrv_machine_module* module, zrv_object_file* object) {
    if (assembler == nullptr || options == nullptr || module == nullptr || object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *assembler = zrv_asm{};
    assembler->options = options;
    assembler->module = module;
    assembler->object = object;
    zrv_object_file_release(object);
    return zrv_object_file_init(object);
}

// Frees the context's name arena and label table; the object and module belong to the caller and
// are not freed.
void zrv_asm_release(zrv_asm* assembler) {
    if (assembler == nullptr)
        return;
    zrv_asm_context_release(&assembler->context);
    *assembler = zrv_asm{};
}

// The assembler may be null, as in the single-instruction check; the object may not.
zrv_status zrv_asm_context_init(zrv_asm_context* context, zrv_asm* assembler,
                                zrv_object_file* object) {
    if (context == nullptr || object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *context = zrv_asm_context{};
    context->assembler = assembler;
    context->object = object;
    return zrv_arena_init(&context->names, kNameArenaChunk);
}

void zrv_asm_context_release(zrv_asm_context* context) {
    if (context == nullptr)
        return;
    zrv_arena_release(&context->names);
    zrv_buffer_release(&context->label_symbols);
    *context = zrv_asm_context{};
}

// Checks the module's buffers once, then discards any earlier context and object contents, so
// calling it again restarts encoding from an empty object.
zrv_status zrv_asm_begin_object(zrv_asm* assembler) {
    if (assembler == nullptr || assembler->module == nullptr || assembler->object == nullptr ||
        assembler->options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_machine_module* module = assembler->module;
    if (!zrv_buffer_holds<zrv_machine_function>(&module->functions) ||
        !zrv_buffer_holds<zrv_data_object>(&module->data_objects))
        return ZRV_STATUS_INVALID_STATE;
    zrv_asm_context_release(&assembler->context);
    // Cleared so the next function with code creates .text afresh in the new object.
    assembler->has_code_section = 0;
    zrv_object_file_release(assembler->object);
    ZRV_TRY(zrv_object_file_init(assembler->object));
    return zrv_asm_context_init(&assembler->context, assembler, assembler->object);
}

zrv_status zrv_asm_encode_function(zrv_asm* assembler, const zrv_machine_function* function) {
    if (assembler == nullptr || function == nullptr || assembler->context.object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_asm_context* context = &assembler->context;
    // .text is the first section, made by the first function with code.
    if (has_blocks(function) && !assembler->has_code_section) {
        // Created rather than looked up, because the object is empty until then; its index is kept
        // in the context for every later function.
        const section_template& text = kDataSections[ZRV_DATA_TEXT];
        ZRV_TRY(zrv_create_section(&assembler->object->sections, zrv_sv(text.name), text.kind,
                                   text.characteristics, text.alignment, &context->code_section, nullptr));
        assembler->has_code_section = 1;
    }
    // Clearing the function afterwards keeps later label names from being qualified with the id of
    // a function that may already be dropped.
    zrv_status status = emit_function(context, function, context->code_section);
    context->function = nullptr;
    return status;
}

// Data objects come after all functions, so their sections follow .text.
zrv_status zrv_asm_finish_object(zrv_asm* assembler) {
    if (assembler == nullptr || assembler->context.object == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_machine_module* module = assembler->module;
    for (size_t i = 0; i < module->data_objects.count; ++i)
        ZRV_TRY(emit_data_object(&assembler->context, zrv_buffer_at<zrv_data_object>(&module->data_objects, i)));
    const zrv_build_options& options = *assembler->options;
    // CodeView stubs are added only when debug information is asked for and an object file is the
    // output.
    if (options.emit_debug_info && options.emit_mode == ZRV_EMIT_OBJ)
        ZRV_TRY(zrv_add_codeview_sections(assembler));
    // Names are moved into the object while the context's arena that holds them still lives; only
    // then is the context released.
    ZRV_TRY(zrv_finalize_name_storage(assembler->object));
    zrv_asm_context_release(&assembler->context);
    return ZRV_STATUS_OK;
}

// Same as begin, each function in module order, then finish, for a module whose functions are all
// held at once.
zrv_status zrv_asm_encode_module(zrv_asm* assembler) {
    ZRV_TRY(zrv_asm_begin_object(assembler));
    const zrv_buffer* functions = &assembler->module->functions;
    for (size_t i = 0; i < functions->count; ++i)
        ZRV_TRY(zrv_asm_encode_function(assembler, zrv_buffer_at<zrv_machine_function>(functions, i)));
    return zrv_asm_finish_object(assembler);
}
