// Symbol resolution: output sections and contributions, definitions and undefined references.
#include <cstdio>

#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

// Names are compared exactly, so hashed as they are.
size_t symbol_name_hash(zrv_string_view name) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < name.length; ++i)
        hash = (hash ^ static_cast<unsigned char>(name.data[i])) * 1099511628211ull;
    return static_cast<size_t>(hash ^ (hash >> 29));
}

}  // namespace

namespace {

const zrv_object_file* object_at(const zrv_linker* linker, size_t index) {
    return zrv_buffer_at<zrv_link_object_ref>(&linker->objects, index)->object;
}

// A zero-filled list is a valid empty one; any other list must hold the expected records.
template <typename T>
bool list_usable(const zrv_buffer* list) {
    return zrv_buffer_holds<T>(list) || (list->element_size == 0 && list->count == 0);
}

bool object_usable(const zrv_object_file* object) {
    return list_usable<zrv_object_section>(&object->sections) && list_usable<zrv_object_symbol>(&object->symbols);
}

// Cuts the name at the first '$', so ".text$mn" and ".text$x" both yield ".text" and land in one
// output section. A name with no '$' is returned whole, and "$x" yields an empty base.
zrv_string_view section_base_name(zrv_string_view name) {
    for (uint64_t i = 0; i < name.length; ++i) {
        if (name.data[i] == '$')
            return zrv_sv(name.data, i);
    }
    return name;
}

zrv_status make_image_name_from_section(zrv_string_view base_name, zrv_owned_string* out) {
    // The image name is cut to 8 bytes because the PE section header holds the name in a fixed
    // 8-byte field, so ".textbss_long" becomes ".textbss". Longer names can therefore share an
    // image name while staying distinct output sections.
    if (base_name.length > 8)
        base_name.length = 8;
    return zrv_owned_string_assign(out, base_name);
}

// Used only when an object section carries no characteristics of its own; any kind other than
// text, data and bss gets the last flag set.
uint32_t default_section_characteristics(uint32_t kind) {
    switch (kind) {
    case ZRV_SECTION_TEXT:
        return 0x60000020;
    case ZRV_SECTION_DATA:
        return 0xC0000040;
    case ZRV_SECTION_BSS:
        return 0xC0000080;
    default:
        return 0x40000040;
    }
}

zrv_status add_contribution(zrv_linker* linker, uint32_t object_index, uint32_t section_index,
                            const zrv_object_section& section) {
    // Nameless sections are grouped under ".unknown" so they still get an output section.
    zrv_string_view name = section.name.length != 0 ? section.name : zrv_sv(".unknown");
    zrv_string_view base = section_base_name(name);
    uint32_t characteristics = section.characteristics != 0 ? section.characteristics
                                                            : default_section_characteristics(section.kind);
    // An alignment of 0 is treated as 1, so zrv_align_up never sees 0, matching the default in
    // zrv_get_or_add_output_section.
    uint32_t alignment = section.alignment != 0 ? section.alignment : 1;
    bool zero_fill = section.kind == ZRV_SECTION_BSS;
    uint32_t output_index = 0;
    ZRV_TRY(zrv_get_or_add_output_section(linker, base, characteristics, alignment, zero_fill, &output_index));
    zrv_output_section* output = zrv_output_section_at(linker, output_index);

    // Contributions are placed back to back in arrival order, each at the output's current size
    // rounded up to its own alignment. With size 0x13 and alignment 16 the offset is 0x20, and a
    // 0x10-byte section moves the size to 0x30.
    uint64_t offset = zrv_align_up(output->size, alignment);
    uint64_t end = offset + section.data.size;
    // Offsets and sizes are stored in 32 bits, so the end is checked before narrowing. The count
    // check keeps a new contribution index from ever equalling the ZRV_NO_INDEX sentinel.
    if (end > UINT32_MAX || linker->contributions.count >= ZRV_NO_INDEX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_contribution contribution{object_index, section_index, output_index, static_cast<uint32_t>(offset),
                                  static_cast<uint32_t>(section.data.size), alignment};
    ZRV_TRY(zrv_buffer_push(&linker->contributions, contribution));
    uint32_t contribution_index = static_cast<uint32_t>(linker->contributions.count - 1);
    // The output section keeps indices into linker->contributions, not copies. Its size is
    // advanced only after both pushes have succeeded.
    ZRV_TRY(zrv_buffer_push(&output->contributions, contribution_index));
    output->size = static_cast<uint32_t>(end);
    return ZRV_STATUS_OK;
}

// Puts every symbol not yet indexed into the index, growing it to keep it at most half full.
zrv_status index_new_symbols(zrv_linker* linker) {
    size_t count = linker->symbols.count;
    zrv_buffer* slots = &linker->symbol_slots;
    // Slots hold a symbol index plus one, with 0 meaning empty. The table is rebuilt once it would
    // pass half full: with 32 symbols in 64 slots, the 33rd gives 64 < 66, so wanted doubles from
    // 64 until it is at least 132, reaching 256, and every symbol is reinserted from index 0.
    if (slots->count < count * 2) {
        size_t wanted = 64;
        while (wanted < count * 4)
            wanted *= 2;
        zrv_buffer_release(slots);
        ZRV_TRY(zrv_buffer_init_for<uint32_t>(slots, wanted));
        ZRV_TRY(zrv_buffer_resize(slots, wanted));
        linker->symbols_indexed = 0;
    }
    uint32_t* items = zrv_buffer_items<uint32_t>(slots);
    // Slot counts start at 64 and only double, so they are powers of two and masking acts as
    // modulo.
    size_t mask = slots->count - 1;
    for (size_t s = linker->symbols_indexed; s < count; ++s) {
        auto* symbol = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, s);
        size_t i = symbol_name_hash(zrv_sv(symbol->name)) & mask;
        // Linear probing; the table is at most half full, so an empty slot is always found.
        while (items[i] != 0)
            i = (i + 1) & mask;
        items[i] = static_cast<uint32_t>(s + 1);
    }
    linker->symbols_indexed = count;
    return ZRV_STATUS_OK;
}

// Enters a definition (defined set) or an import reference (defined clear) under name.
zrv_status add_or_update_global_symbol(zrv_linker* linker, const zrv_linked_symbol& symbol, zrv_string_view name) {
    // An existing defined entry rejects any new entry as a duplicate. An undefined one (an import
    // reference) is overwritten in place, keeping its name string and its position, so its slot in
    // the hash index stays valid.
    zrv_linked_symbol* existing = zrv_find_global_symbol_exact(linker, name);
    if (existing != nullptr) {
        if (existing->defined)
            return zrv_linker_error_text(linker, "duplicate external symbol definition");
        zrv_owned_string kept = existing->name;
        *existing = symbol;
        existing->name = kept;
        return ZRV_STATUS_OK;
    }
    zrv_linked_symbol entry = symbol;
    // The new entry must not share the caller's name storage, so it gets its own copy of name,
    // which is released again if the push fails.
    entry.name = zrv_owned_string{};
    ZRV_TRY(zrv_owned_string_assign(&entry.name, name));
    zrv_status status = zrv_buffer_push(&linker->symbols, entry);
    if (status != ZRV_STATUS_OK) {
        zrv_owned_string_release(&entry.name);
        return status;
    }
    // Indexing after every push keeps later lookups on the hash path rather than the linear tail
    // scan.
    return index_new_symbols(linker);
}

zrv_status resolve_import(zrv_linker* linker, zrv_string_view name, bool* out_found) {
    using resolver = zrv_status (*)(zrv_linker*, zrv_string_view, uint32_t*, uint32_t*);
    // Sources are tried in this order, and the first one that does not report NOT_FOUND wins. An
    // explicit import therefore takes precedence over a library, and a library over the known
    // DLLs.
    constexpr resolver kResolvers[] = {zrv_try_resolve_import_from_explicit, zrv_try_resolve_import_from_library,
                                       zrv_try_resolve_import_from_known_dlls};
    *out_found = false;
    for (resolver resolve : kResolvers) {
        uint32_t binding = 0, kind = 0;
        zrv_status status = resolve(linker, name, &binding, &kind);
        if (status == ZRV_STATUS_NOT_FOUND)
            continue;
        // Any other error stops resolution at once instead of falling through to the next source.
        ZRV_TRY(status);
        zrv_linked_symbol entry{};
        // Import references have no output section and stay undefined; binding and kind come from
        // whichever resolver matched.
        entry.output_index = -1;
        entry.binding_index = binding;
        entry.kind = kind;
        *out_found = true;
        return add_or_update_global_symbol(linker, entry, name);
    }
    // Reaching here means no source knew the name; out_found stays false and the caller decides
    // whether that is an error.
    return ZRV_STATUS_OK;
}

zrv_status collect_object_sections(zrv_linker* linker) {
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_object_file* object = object_at(linker, o);
        if (!object_usable(object))
            return ZRV_STATUS_INVALID_STATE;
        // Each section adds exactly one contribution, in order, so the contributions of object o
        // are the run starting at first_contribution, with section s at first_contribution + s.
        zrv_buffer_at<zrv_link_object_ref>(&linker->objects, o)->first_contribution =
            static_cast<uint32_t>(linker->contributions.count);
        for (size_t s = 0; s < object->sections.count; ++s) {
            const auto* section = zrv_buffer_at<zrv_object_section>(&object->sections, s);
            ZRV_TRY(add_contribution(linker, static_cast<uint32_t>(o), static_cast<uint32_t>(s), *section));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status collect_defined_symbols(zrv_linker* linker) {
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_object_file* object = object_at(linker, o);
        for (size_t i = 0; i < object->symbols.count; ++i) {
            const auto* symbol = zrv_buffer_at<zrv_object_symbol>(&object->symbols, i);
            // Only external symbols take part in global resolution; symbols of other storage
            // classes stay local to their object.
            if (symbol->storage_class != ZRV_COFF_CLASS_EXTERNAL)
                continue;
            zrv_linked_symbol entry{};
            entry.defined = 1;
            entry.object_index = static_cast<uint32_t>(o);
            entry.symbol_index = static_cast<uint32_t>(i);
            entry.value = symbol->value;
            entry.binding_index = ZRV_NO_INDEX;
            entry.output_index = -1;  // known once the contribution is looked up
            // Positive section numbers mean value is an offset into that section, to be turned
            // into an address later. Absolute symbols already have their final value in rva and
            // va. Undefined (0) and negative special numbers are skipped.
            if (symbol->section_number > 0) {
                entry.kind = ZRV_LINKED_SECTION;
            } else if (symbol->section_number == ZRV_COFF_SECTION_ABSOLUTE) {
                entry.kind = ZRV_LINKED_ABSOLUTE;
                entry.rva = entry.va = symbol->value;
            } else {
                continue;
            }
            ZRV_TRY(add_or_update_global_symbol(linker, entry, symbol->name));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status collect_undefined_symbols(zrv_linker* linker) {
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_object_file* object = object_at(linker, o);
        for (size_t i = 0; i < object->symbols.count; ++i) {
            const auto* symbol = zrv_buffer_at<zrv_object_symbol>(&object->symbols, i);
            // Only named external references with section number 0 count as undefined.
            if (symbol->storage_class != ZRV_COFF_CLASS_EXTERNAL || symbol->section_number != 0 ||
                symbol->name.length == 0)
                continue;
            const zrv_linked_symbol* existing = zrv_find_global_symbol_exact(linker, symbol->name);
            // A definition from any object satisfies the reference, which is why every definition
            // is collected before this pass.
            if (existing != nullptr && existing->defined)
                continue;
            bool found = false;
            ZRV_TRY(resolve_import(linker, symbol->name, &found));
            // A name that already has an undefined entry from an earlier import is not reported,
            // even when this lookup finds nothing.
            if (found || existing != nullptr)
                continue;
            char message[512];
            // Capping the name at 400 bytes keeps the prefix plus name inside the 512-byte buffer.
            int length = symbol->name.length > 400 ? 400 : static_cast<int>(symbol->name.length);
            std::snprintf(message, sizeof message, "unresolved external symbol: %.*s", length, symbol->name.data);
            return zrv_linker_error_text(linker, message);
        }
    }
    return ZRV_STATUS_OK;
}

}  // namespace

uint32_t zrv_find_output_section(const zrv_linker* linker, zrv_string_view name) {
    for (size_t i = 0; i < linker->sections.count; ++i) {
        // Linear scan by exact name; it runs once per object section, so the cost grows with
        // object sections times output sections.
        if (zrv_string_view_equals(zrv_sv(zrv_output_section_at(linker, static_cast<uint32_t>(i))->name), name))
            return static_cast<uint32_t>(i);
    }
    return ZRV_NO_INDEX;
}

zrv_status zrv_get_or_add_output_section(zrv_linker* linker, zrv_string_view name, uint32_t characteristics,
                                         uint32_t alignment, bool zero_fill, uint32_t* out_index) {
    uint32_t index = zrv_find_output_section(linker, name);
    if (index != ZRV_NO_INDEX) {
        zrv_output_section* section = zrv_output_section_at(linker, index);
        // Merging only widens: flags are ORed together and the largest alignment wins.
        section->characteristics |= characteristics;
        if (alignment > section->alignment)
            section->alignment = alignment;
        // Initialised bytes joining a zero-fill section make the whole section initialised.
        if (!zero_fill) {
            section->zero_fill = 0;
            if (section->characteristics & ZRV_COFF_SCN_UNINITIALIZED_DATA)
                section->characteristics = (section->characteristics & ~ZRV_COFF_SCN_UNINITIALIZED_DATA) |
                                           ZRV_COFF_SCN_INITIALIZED_DATA;
        }
        *out_index = index;
        return ZRV_STATUS_OK;
    }
    // The PE section count is 16 bits, and layout still adds .text, .idata and .reloc.
    if (linker->sections.count >= 0xFFF0)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_output_section section{};
    // Until the push moves ownership into linker->sections, any failing step releases the partial
    // strings and buffer.
    auto cleanup = zrv_scope_guard([&] {
        zrv_owned_string_release(&section.name);
        zrv_owned_string_release(&section.image_name);
        zrv_buffer_release(&section.contributions);
    });
    ZRV_TRY(zrv_owned_string_assign(&section.name, name));
    ZRV_TRY(make_image_name_from_section(name, &section.image_name));
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&section.contributions, 0));
    section.characteristics = characteristics;
    section.alignment = alignment != 0 ? alignment : 1;
    section.zero_fill = zero_fill ? 1 : 0;
    ZRV_TRY(zrv_buffer_push(&linker->sections, section));
    cleanup.dismiss();
    *out_index = static_cast<uint32_t>(linker->sections.count - 1);
    return ZRV_STATUS_OK;
}

zrv_linked_symbol* zrv_find_global_symbol_exact(const zrv_linker* linker, zrv_string_view name) {
    size_t slot_count = linker->symbol_slots.count;
    if (slot_count != 0) {
        const uint32_t* slots = zrv_buffer_items<uint32_t>(&linker->symbol_slots);
        // Probing starts at the name's hash slot and stops at the first empty slot, following the
        // same sequence index_new_symbols used to insert.
        for (size_t i = symbol_name_hash(name) & (slot_count - 1);; i = (i + 1) & (slot_count - 1)) {
            if (slots[i] == 0)
                break;
            auto* symbol = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, slots[i] - 1);
            if (zrv_string_view_equals(zrv_sv(symbol->name), name))
                return symbol;
        }
    }
    // Symbols not in the index yet, if any.
    for (size_t i = linker->symbols_indexed; i < linker->symbols.count; ++i) {
        auto* symbol = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, i);
        if (zrv_string_view_equals(zrv_sv(symbol->name), name))
            return symbol;
    }
    return nullptr;
}

zrv_status zrv_linker_resolve_symbols(zrv_linker* linker) {
    if (linker == nullptr || !zrv_buffer_holds<zrv_link_object_ref>(&linker->objects) ||
        !zrv_buffer_holds<zrv_linked_symbol>(&linker->symbols))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_linker_discard_results(linker);
    // The passes must run in this order: sections, then all definitions, then undefined
    // references, which need every definition present so a defined name is never sent to the
    // import resolvers.
    ZRV_TRY(collect_object_sections(linker));
    ZRV_TRY(collect_defined_symbols(linker));
    ZRV_TRY(collect_undefined_symbols(linker));
    // Set only when all three passes have succeeded.
    linker->resolved = 1;
    return ZRV_STATUS_OK;
}
