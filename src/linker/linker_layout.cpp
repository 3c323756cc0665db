// Image layout: thunks, .idata and .reloc reservations, section order, addresses and contents.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

// Sections added through here are never zero-fill, so layout gives them file space once they have
// a size.
zrv_status create_section(zrv_linker* linker, const char* name, uint32_t characteristics, uint32_t alignment,
                          uint32_t* out_index) {
    return zrv_get_or_add_output_section(linker, zrv_sv(name), characteristics, alignment, false, out_index);
}

// Our own .idata and .reloc replace whatever an object put under those names, so such bytes
// would be lost silently; refuse them instead.
zrv_status refuse_object_bytes(zrv_linker* linker, const char* name) {
    // A missing section or one of size 0 passes, so an object that only names the section is
    // accepted; prepare_layout calls this before adding its own section of that name.
    uint32_t index = zrv_find_output_section(linker, zrv_sv(name));
    if (index == ZRV_NO_INDEX || zrv_output_section_at(linker, index)->size == 0)
        return ZRV_STATUS_OK;
    char message[64];
    std::snprintf(message, sizeof message, "unsupported object section: %s", name);
    return zrv_linker_error_text(linker, message);
}

// Without options the link is treated as an executable, which also makes the entry point mandatory
// in zrv_linker_layout_image.
bool is_dll(const zrv_linker* linker) {
    return linker->options != nullptr && linker->options->emit_mode == ZRV_EMIT_DLL;
}

bool any_dir32_relocation(const zrv_linker* linker) {
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_object_file* object = zrv_buffer_at<zrv_link_object_ref>(&linker->objects, o)->object;
        for (size_t s = 0; s < object->sections.count; ++s) {
            const auto* section = zrv_buffer_at<zrv_object_section>(&object->sections, s);
            if (!zrv_buffer_holds<zrv_object_reloc>(&section->relocations))
                continue;
            for (size_t r = 0; r < section->relocations.count; ++r) {
                if (zrv_buffer_at<zrv_object_reloc>(&section->relocations, r)->type == ZRV_COFF_REL_DIR32)
                    return true;
            }
        }
    }
    return false;
}

bool name_matches(zrv_string_view a, zrv_string_view b, bool ignore_case) {
    return ignore_case ? zrv_string_view_iequals(a, b) : zrv_string_view_equals(a, b);
}

// Linear scan in symbol order: the first defined match wins and undefined symbols never match.
const zrv_linked_symbol* find_defined(const zrv_linker* linker, zrv_string_view name, bool ignore_case) {
    for (size_t i = 0; i < linker->symbols.count; ++i) {
        const auto* symbol = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, i);
        if (symbol->defined && name_matches(zrv_sv(symbol->name), name, ignore_case))
            return symbol;
    }
    return nullptr;
}

// The name as given, then with the C decoration's underscore; exact spellings win over others.
const zrv_linked_symbol* find_entry_symbol(const zrv_linker* linker) {
    const zrv_build_options* options = linker->options;
    zrv_string_view names[2];
    char underscored[256];
    size_t count = 0;
    if (options != nullptr && options->entry_name.length != 0) {
        names[count++] = options->entry_name;
        // The underscored copy needs length + 1 bytes of the 256-byte buffer, so names of 254
        // bytes or more are tried only as given; no terminator is written because the view carries
        // its length.
        if (options->entry_name.length < 254) {
            underscored[0] = '_';
            std::memcpy(underscored + 1, options->entry_name.data, options->entry_name.length);
            names[count++] = zrv_sv(underscored, options->entry_name.length + 1);
        }
    } else {
        // Without an entry name the two default spellings are tried, the decorated one first.
        names[count++] = zrv_sv("_ZRMAIN@0");
        names[count++] = zrv_sv("ZRMAIN");
    }
    // Case mode is the outer loop, so an exact match on any name beats a case-insensitive one: for
    // entry main the order is main, _main, then case-insensitive main and _main.
    for (bool ignore_case : {false, true}) {
        for (size_t i = 0; i < count; ++i) {
            if (const zrv_linked_symbol* symbol = find_defined(linker, names[i], ignore_case))
                return symbol;
        }
    }
    return nullptr;
}

// Gives a section its file offset at the next file-aligned position after file; returns the
// position after its aligned raw data.
uint64_t place_in_file(zrv_output_section* section, uint64_t file) {
    // For example, file 0x401 and size 0x150 give the section offset 0x600 and return 0x800.
    file = zrv_align_up(file, ZRV_PE_FILE_ALIGNMENT);
    section->file_offset = static_cast<uint32_t>(file);
    return file + zrv_align_up(section->size, ZRV_PE_FILE_ALIGNMENT);
}

// .reloc always sorts last and got its RVA in the first pass with size 0, so its contents, built
// from the full base_relocs list, can grow it here without moving any other section; an empty
// result keeps its reserved page and gets no file space.
zrv_status place_reloc_section(zrv_linker* linker, uint64_t* running_rva, uint64_t* running_file) {
    uint32_t index = zrv_find_output_section(linker, zrv_sv(".reloc"));
    if (index == ZRV_NO_INDEX)
        return ZRV_STATUS_OK;
    zrv_output_section* section = zrv_output_section_at(linker, index);
    ZRV_TRY(zrv_build_reloc_section(linker, section));
    if (section->size == 0)
        return ZRV_STATUS_OK;
    *running_file = place_in_file(section, *running_file);
    *running_rva = zrv_align_up(static_cast<uint64_t>(section->rva) + section->size, ZRV_PE_SECTION_ALIGNMENT);
    // Both running positions end up in 32-bit header fields, so either passing UINT32_MAX fails
    // the link.
    if (*running_rva > UINT32_MAX || *running_file > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    return ZRV_STATUS_OK;
}

// Known names get fixed ranks and any other name, .edata included, ranks 50, so the order is
// .text, .rdata, .data, .bss, other sections by name, .idata, .reloc.
uint32_t section_weight(zrv_string_view name) {
    struct weight_row {
        const char* name;
        uint32_t weight;
    };
    constexpr weight_row kWeights[] = {{".text", 0}, {".rdata", 1}, {".data", 2},
                                       {".bss", 3},  {".idata", 100}, {".reloc", 101}};
    for (const weight_row& row : kWeights) {
        if (zrv_string_view_equals(name, zrv_sv(row.name)))
            return row.weight;
    }
    return 50;
}

// Negative, zero or positive, like memcmp: by weight, then by the bytes of the name.
int compare_section_order(const zrv_output_section* a, const zrv_output_section* b) {
    uint32_t wa = section_weight(zrv_sv(a->name)), wb = section_weight(zrv_sv(b->name));
    if (wa != wb)
        return wa < wb ? -1 : 1;
    return zrv_compare_name_bytes(zrv_sv(a->name), zrv_sv(b->name));
}

// Sorts indices rather than sections, so linker->sections keeps its order and every stored
// output_index stays valid; stable_sort keeps insertion order for equal keys.
zrv_status make_sorted_section_index_list(zrv_linker* linker, zrv_buffer* out) {
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(out, linker->sections.count));
    for (size_t i = 0; i < linker->sections.count; ++i)
        ZRV_TRY(zrv_buffer_push(out, static_cast<uint32_t>(i)));
    uint32_t* items = zrv_buffer_items<uint32_t>(out);
    std::stable_sort(items, items + out->count, [linker](uint32_t a, uint32_t b) {
        return compare_section_order(zrv_output_section_at(linker, a), zrv_output_section_at(linker, b)) < 0;
    });
    return ZRV_STATUS_OK;
}

// Runs after resolution and before any RVA is assigned, because the sizes it sets decide the
// layout and every section it creates must exist before the sorted order is made.
zrv_status prepare_layout(zrv_linker* linker) {
    uint32_t text_index = zrv_find_output_section(linker, zrv_sv(".text"));
    // .text is created even when no object has code, because thunks live in it and
    // zrv_linker_layout_image reads its RVA without checking.
    if (text_index == ZRV_NO_INDEX)
        ZRV_TRY(create_section(linker, ".text", 0x60000020, 16, &text_index));

    // Thunks follow the code, 6 bytes each, from the next multiple of 4.
    uint64_t offset = zrv_align_up(zrv_output_section_at(linker, text_index)->size, 4);
    bool any_thunk = false;
    for (size_t i = 0; i < linker->bindings.count; ++i) {
        auto* binding = zrv_buffer_at<zrv_import_binding>(&linker->bindings, i);
        if (!binding->needs_thunk)
            continue;
        // Example: .text of 0x1F3 bytes puts two thunks at 0x1F4 and 0x1FA and grows .text to
        // 0x200.
        binding->thunk_offset = static_cast<uint32_t>(offset);
        offset += ZRV_THUNK_SIZE;
        if (offset > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        any_thunk = true;
    }
    // Without thunks .text keeps its size, without the alignment padding.
    if (any_thunk)
        zrv_output_section_at(linker, text_index)->size = static_cast<uint32_t>(offset);

    // Checked before this function creates its own .idata and .reloc, which would otherwise be
    // found here; .edata is checked only when exports need it.
    ZRV_TRY(refuse_object_bytes(linker, ".idata"));
    ZRV_TRY(refuse_object_bytes(linker, ".reloc"));
    if (is_dll(linker)) {
        uint32_t size = 0, index = 0;
        // The export size is known now, but the contents need symbol addresses, so .edata is
        // filled by zrv_build_edata_section near the end of the layout.
        ZRV_TRY(zrv_gather_exports(linker, &size));
        if (size != 0) {
            ZRV_TRY(refuse_object_bytes(linker, ".edata"));
            ZRV_TRY(create_section(linker, ".edata", 0x40000040, 4, &index));
            zrv_output_section_at(linker, index)->size = size;
        }
    }
    if (linker->bindings.count != 0) {
        uint32_t size = 0, index = 0;
        // .idata is only sized here; its contents are built once its RVA is assigned.
        ZRV_TRY(zrv_measure_idata_size(linker, &size));
        ZRV_TRY(create_section(linker, ".idata", 0xC0000040, 4, &index));
        zrv_output_section_at(linker, index)->size = size;
    }
    // .reloc is created empty and filled after relocations are applied; as the last section it can
    // then grow.
    if (any_thunk || any_dir32_relocation(linker)) {
        uint32_t index = 0;
        ZRV_TRY(create_section(linker, ".reloc", 0x42000040, 4, &index));
    }
    return ZRV_STATUS_OK;
}

// Gives every section its RVA and file offset; returns the running RVA and file offset after them.
zrv_status layout_sections_initial(zrv_linker* linker, const zrv_buffer* order, uint64_t* running_rva,
                                   uint64_t* running_file) {
    // Example: three sections take 376 + 120 = 496 header bytes, giving size_of_headers 512 and a
    // first section RVA of 4096.
    uint64_t headers = ZRV_PE_HEADER_SPACE + static_cast<uint64_t>(ZRV_PE_SECTION_HEADER_SIZE) * order->count;
    uint64_t size_of_headers = zrv_align_up(headers, ZRV_PE_FILE_ALIGNMENT);
    uint64_t rva = zrv_align_up(headers, ZRV_PE_SECTION_ALIGNMENT);
    uint64_t file = size_of_headers;
    for (size_t i = 0; i < order->count; ++i) {
        zrv_output_section* section = zrv_output_section_at(linker, *zrv_buffer_at<uint32_t>(order, i));
        section->rva = static_cast<uint32_t>(rva);
        // An empty section still takes one page, so every section gets its own RVA; zero-fill and
        // empty sections take no file space and keep file offset 0.
        rva = zrv_align_up(rva + (section->size != 0 ? section->size : 1), ZRV_PE_SECTION_ALIGNMENT);
        if (!section->zero_fill && section->size != 0)
            file = place_in_file(section, file);
        else
            section->file_offset = 0;
        if (rva > UINT32_MAX || file > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
    }
    linker->image->size_of_headers = static_cast<uint32_t>(size_of_headers);
    *running_rva = rva;
    *running_file = file;
    return ZRV_STATUS_OK;
}

// Runs after .idata is built and skips it and .reloc, whose bytes come from their own builders;
// every other section gets a fresh buffer of its full size, including thunk space at the end of
// .text.
zrv_status allocate_and_copy_sections(zrv_linker* linker) {
    for (size_t i = 0; i < linker->sections.count; ++i) {
        zrv_output_section* section = zrv_output_section_at(linker, static_cast<uint32_t>(i));
        zrv_string_view name = zrv_sv(section->name);
        if (zrv_string_view_equals(name, zrv_sv(".idata")) || zrv_string_view_equals(name, zrv_sv(".reloc")))
            continue;
        // Drops bytes left from an earlier layout; zero-fill sections end up with no buffer.
        zrv_blob_release(&section->data);
        if (section->zero_fill)
            continue;
        ZRV_TRY(zrv_blob_init(&section->data, section->size));
        section->data.size = section->size;
        for (size_t c = 0; c < section->contributions.count; ++c) {
            const auto* contribution = zrv_buffer_at<zrv_contribution>(
                &linker->contributions, *zrv_buffer_at<uint32_t>(&section->contributions, c));
            // Each contribution must lie inside its section, checked in 64 bits so offset + size
            // cannot wrap.
            if (static_cast<uint64_t>(contribution->offset) + contribution->size > section->size)
                return zrv_linker_error_text(linker, "section contribution overflow");
            const zrv_object_file* object =
                zrv_buffer_at<zrv_link_object_ref>(&linker->objects, contribution->object_index)->object;
            const auto* source = zrv_buffer_at<zrv_object_section>(&object->sections, contribution->section_index);
            // Empty contributions are skipped, so a source section with no bytes is never read.
            if (contribution->size != 0)
                std::memcpy(section->data.data + contribution->offset, source->data.data, contribution->size);
        }
    }
    return ZRV_STATUS_OK;
}

// Section symbols with the COFF absolute section number become ABSOLUTE here, so relocations
// against them add no base relocation; import slots and thunks take their binding's RVA and count
// as defined; any other kind is an internal error.
zrv_status compute_defined_symbol_address(zrv_linker* linker, zrv_linked_symbol* symbol) {
    const uint32_t base = zrv_image_base_of(linker);
    switch (symbol->kind) {
    case ZRV_LINKED_SECTION: {
        const zrv_link_object_ref* ref = zrv_buffer_at<zrv_link_object_ref>(&linker->objects, symbol->object_index);
        const auto* source = zrv_buffer_at<zrv_object_symbol>(&ref->object->symbols, symbol->symbol_index);
        if (source->section_number == ZRV_COFF_SECTION_ABSOLUTE) {
            symbol->kind = ZRV_LINKED_ABSOLUTE;
            symbol->output_index = -1;
            symbol->rva = symbol->va = symbol->value;
            return ZRV_STATUS_OK;
        }
        uint32_t output_index = 0;
        ZRV_TRY(zrv_section_symbol_rva(linker, *ref, source->section_number, symbol->value, &symbol->rva,
                                       &output_index));
        symbol->output_index = static_cast<int32_t>(output_index);
        // VA is the image base plus the RVA: base 0x400000 and RVA 0x1010 give 0x401010.
        symbol->va = base + symbol->rva;
        return ZRV_STATUS_OK;
    }
    case ZRV_LINKED_IMPORT_SLOT:
    case ZRV_LINKED_IMPORT_THUNK: {
        const auto* binding = zrv_buffer_at<zrv_import_binding>(&linker->bindings, symbol->binding_index);
        symbol->rva = symbol->kind == ZRV_LINKED_IMPORT_SLOT ? binding->address_slot_rva : binding->thunk_rva;
        symbol->va = base + symbol->rva;
        symbol->defined = 1;
        return ZRV_STATUS_OK;
    }
    case ZRV_LINKED_ABSOLUTE:
        symbol->rva = symbol->va = symbol->value;
        return ZRV_STATUS_OK;
    default:
        return ZRV_STATUS_INTERNAL_ERROR;
    }
}

// Covers every symbol in the table, so each one must have a kind handled by
// compute_defined_symbol_address.
zrv_status update_global_symbol_addresses(zrv_linker* linker) {
    for (size_t i = 0; i < linker->symbols.count; ++i)
        ZRV_TRY(compute_defined_symbol_address(linker, zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, i)));
    return ZRV_STATUS_OK;
}

}  // namespace

// The memcmp is skipped when either name is empty, so empty views are never read; ab against abc
// is equal on two bytes, then the shorter sorts first.
int zrv_compare_name_bytes(zrv_string_view a, zrv_string_view b) {
    uint64_t common = a.length < b.length ? a.length : b.length;
    int order = common == 0 ? 0 : std::memcmp(a.data, b.data, common);
    if (order != 0)
        return order;
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

// Each object's contributions are consecutive, one per section in section order from
// first_contribution: section 3 of an object whose first_contribution is 10 uses contribution 12,
// and the RVA is that output section's RVA plus the contribution offset plus value.
zrv_status zrv_section_symbol_rva(const zrv_linker* linker, const zrv_link_object_ref& ref, int16_t section_number,
                                  uint32_t value, uint32_t* out_rva, uint32_t* out_output_index) {
    uint32_t section_index = static_cast<uint32_t>(section_number - 1);
    // Zero and negative section numbers are NOT_FOUND, as are numbers past the object's section
    // count.
    if (section_number <= 0 || section_index >= ref.object->sections.count)
        return ZRV_STATUS_NOT_FOUND;
    const auto* contribution =
        zrv_buffer_at<zrv_contribution>(&linker->contributions, ref.first_contribution + section_index);
    *out_rva = zrv_output_section_at(linker, contribution->output_index)->rva + contribution->offset + value;
    *out_output_index = contribution->output_index;
    return ZRV_STATUS_OK;
}

// The order of steps is fixed: resolve, size and add sections, assign RVAs, build .idata, copy
// bytes, give thunks their RVAs, address symbols, patch relocations, emit thunks, build .edata,
// and build .reloc last.
zrv_status zrv_linker_layout_image(zrv_linker* linker) {
    if (linker == nullptr || linker->image == nullptr || !zrv_buffer_holds<zrv_output_section>(&linker->sections))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A layout grows .text by its thunks and adds sections, so a second one starts from scratch.
    if (!linker->resolved || linker->laid_out)
        ZRV_TRY(zrv_linker_resolve_symbols(linker));
    // laid_out is set again only when every step below succeeds.
    linker->laid_out = 0;
    // The earlier image and base relocations are dropped because this layout rebuilds both.
    zrv_image_release(linker->image);
    linker->base_relocs.count = 0;
    ZRV_TRY(prepare_layout(linker));

    zrv_buffer order{};
    auto cleanup = zrv_scope_guard([&] { zrv_buffer_release(&order); });
    ZRV_TRY(make_sorted_section_index_list(linker, &order));
    uint64_t running_rva = 0, running_file = 0;
    ZRV_TRY(layout_sections_initial(linker, &order, &running_rva, &running_file));

    zrv_image* image = linker->image;
    image->image_base = zrv_image_base_of(linker);
    // windows_subsystem 1 selects the GUI subsystem; any other value, or no options, gives the
    // console one.
    image->subsystem = (linker->options != nullptr && linker->options->windows_subsystem == 1)
                           ? ZRV_PE_SUBSYSTEM_WINDOWS_GUI
                           : ZRV_PE_SUBSYSTEM_WINDOWS_CUI;
    uint32_t idata = zrv_find_output_section(linker, zrv_sv(".idata"));
    // .idata is built once its RVA is known and before the copy step, which leaves it alone.
    if (idata != ZRV_NO_INDEX)
        ZRV_TRY(zrv_build_idata_section(linker, zrv_output_section_at(linker, idata)));
    ZRV_TRY(allocate_and_copy_sections(linker));

    // prepare_layout makes sure .text exists, so this lookup cannot miss.
    uint32_t text_rva = zrv_output_section_at(linker, zrv_find_output_section(linker, zrv_sv(".text")))->rva;
    for (size_t i = 0; i < linker->bindings.count; ++i) {
        auto* binding = zrv_buffer_at<zrv_import_binding>(&linker->bindings, i);
        // Thunk offsets were reserved inside .text, so each thunk's RVA is .text's RVA plus its
        // offset.
        if (binding->needs_thunk)
            binding->thunk_rva = text_rva + binding->thunk_offset;
    }
    // Symbols need addresses before relocations are patched, because relocations against undefined
    // object symbols read the global symbol's rva and va.
    ZRV_TRY(update_global_symbol_addresses(linker));
    ZRV_TRY(zrv_apply_relocations(linker));
    ZRV_TRY(zrv_emit_import_thunks(linker));
    ZRV_TRY(update_global_symbol_addresses(linker));
    uint32_t edata = zrv_find_output_section(linker, zrv_sv(".edata"));
    // Exports are filled only after symbols have their final addresses.
    if (edata != ZRV_NO_INDEX && linker->exports.count != 0)
        ZRV_TRY(zrv_build_edata_section(linker, zrv_output_section_at(linker, edata)));
    // Base relocations are complete once relocations have been applied, so .reloc is built and
    // placed after them.
    ZRV_TRY(place_reloc_section(linker, &running_rva, &running_file));
    // Addresses are 32-bit virtual addresses: the whole image must fit above its base.
    if (static_cast<uint64_t>(image->image_base) + running_rva > UINT32_MAX + uint64_t{1})
        return ZRV_STATUS_LIMIT_EXCEEDED;
    image->size_of_image = static_cast<uint32_t>(running_rva);

    // A DLL may have no entry symbol and gets entry RVA 0; an executable without one fails.
    const zrv_linked_symbol* entry = find_entry_symbol(linker);
    if (entry == nullptr && !is_dll(linker))
        return zrv_linker_error_text(linker, "entry point not found");
    image->entry_point_rva = entry != nullptr ? entry->rva : 0;

    // Section headers are published in the sorted order the layout used.
    ZRV_TRY(zrv_publish_image_sections(linker, &order));
    linker->laid_out = 1;
    return ZRV_STATUS_OK;
}
