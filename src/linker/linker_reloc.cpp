// COFF relocations applied to the laid-out sections, and the base relocation section.
#include <algorithm>

#include "linker/linker_internal.h"
#include "linker/object_loader.h"

namespace {

// Where a relocation points: its RVA and VA, and whether it is absolute (no base relocation).
struct reloc_target {
    uint32_t rva;
    uint32_t va;
    bool absolute;
};

// OK with the target's address, NOT_FOUND when it cannot be resolved.
zrv_status resolve_symbol_reference(const zrv_linker* linker, uint32_t object_index, uint32_t symbol_index,
                                    reloc_target* out) {
    // Three cases: an absolute symbol gives its raw value, a symbol in one of this object's
    // sections gives that section's laid-out address, and an undefined one is looked up by exact
    // name among the linked globals.
    const zrv_link_object_ref* ref = zrv_buffer_at<zrv_link_object_ref>(&linker->objects, object_index);
    const zrv_object_file* object = ref->object;
    if (symbol_index >= object->symbols.count)
        return ZRV_STATUS_NOT_FOUND;
    const auto* symbol = zrv_buffer_at<zrv_object_symbol>(&object->symbols, symbol_index);
    *out = reloc_target{};
    if (symbol->section_number == ZRV_COFF_SECTION_ABSOLUTE) {
        out->rva = out->va = symbol->value;
        out->absolute = true;
        return ZRV_STATUS_OK;
    }
    if (symbol->section_number > 0) {
        uint32_t output_index = 0;
        ZRV_TRY(zrv_section_symbol_rva(linker, *ref, symbol->section_number, symbol->value, &out->rva,
                                       &output_index));
        out->va = zrv_image_base_of(linker) + out->rva;
        return ZRV_STATUS_OK;
    }
    // Debug-section symbols and the placeholders of auxiliary records are never targets.
    if (symbol->section_number != ZRV_COFF_SECTION_UNDEFINED || symbol->name.length == 0)
        return ZRV_STATUS_NOT_FOUND;
    // Exact-name lookup only, with no case-insensitive fallback as the entry point has.
    const zrv_linked_symbol* global = zrv_find_global_symbol_exact(linker, symbol->name);
    if (global == nullptr || !global->defined)
        return ZRV_STATUS_NOT_FOUND;
    out->rva = global->rva;
    out->va = global->va;
    out->absolute = global->kind == ZRV_LINKED_ABSOLUTE;
    return ZRV_STATUS_OK;
}

zrv_status apply_one(zrv_linker* linker, uint32_t object_index, const zrv_contribution& contribution,
                     zrv_output_section* output, const zrv_object_reloc& reloc) {
    // An absolute relocation is padding: nothing to patch and no target to find.
    if (reloc.type == ZRV_COFF_REL_ABSOLUTE)
        return ZRV_STATUS_OK;
    // place is the patch offset within the output section: the contribution's offset plus the
    // relocation's offset inside its object section.
    const uint64_t place = static_cast<uint64_t>(contribution.offset) + reloc.offset;
    // Every handled type patches 4 bytes, which must lie inside both the contribution and the
    // output buffer; the sums are in 64 bits.
    if (static_cast<uint64_t>(reloc.offset) + 4 > contribution.size || place + 4 > output->data.size)
        return zrv_linker_error_text(linker, "relocation patch offset out of range");
    reloc_target target{};
    if (resolve_symbol_reference(linker, object_index, reloc.symbol_index, &target) != ZRV_STATUS_OK)
        return zrv_linker_error_text(linker, "failed to resolve relocation target");
    uint8_t* at = output->data.data + place;
    // The bytes already at the place are the addend, as COFF objects store it in place.
    const uint32_t addend = zrv_obj_read_u32_le(at);
    const uint32_t place_rva = output->rva + static_cast<uint32_t>(place);
    switch (reloc.type) {
    case ZRV_COFF_REL_DIR32:
        // DIR32 writes an absolute VA, so it needs a HIGHLOW base relocation unless the target is
        // absolute.
        zrv_put_u32_le(at, addend + target.va);
        if (!target.absolute)
            ZRV_TRY(zrv_add_base_reloc(linker, place_rva, ZRV_BASE_RELOC_HIGHLOW));
        return ZRV_STATUS_OK;
    case ZRV_COFF_REL_DIR32NB:
        // DIR32NB is image-relative, so it needs no base relocation.
        zrv_put_u32_le(at, addend + target.rva);
        return ZRV_STATUS_OK;
    case ZRV_COFF_REL_REL32:
        // REL32 counts from the end of the 4-byte field: target RVA 0x2000, place 0x1010 and
        // addend 0 give 0xFEC; backward targets wrap to the two's-complement value.
        zrv_put_u32_le(at, addend + target.rva - place_rva - 4);
        return ZRV_STATUS_OK;
    default:
        return zrv_linker_error_text(linker, "unsupported COFF relocation type");
    }
}

// Orders by RVA, then type; equal entries are kept, so duplicates are all written.
int compare_reloc_entry(const zrv_base_reloc* a, const zrv_base_reloc* b) {
    if (a->rva != b->rva)
        return a->rva < b->rva ? -1 : 1;
    if (a->type != b->type)
        return a->type < b->type ? -1 : 1;
    return 0;
}

}  // namespace

// Entries are appended in discovery order and sorted only when .reloc is built.
zrv_status zrv_add_base_reloc(zrv_linker* linker, uint32_t rva, uint16_t type) {
    return zrv_buffer_push(&linker->base_relocs, zrv_base_reloc{rva, type});
}

zrv_status zrv_apply_relocations(zrv_linker* linker) {
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_link_object_ref* ref = zrv_buffer_at<zrv_link_object_ref>(&linker->objects, o);
        for (size_t s = 0; s < ref->object->sections.count; ++s) {
            const auto* section = zrv_buffer_at<zrv_object_section>(&ref->object->sections, s);
            if (section->relocations.count == 0)
                continue;
            // A non-empty relocation list that does not hold object relocations is an error here,
            // whereas any_dir32_relocation skips it.
            if (!zrv_buffer_holds<zrv_object_reloc>(&section->relocations))
                return ZRV_STATUS_INVALID_STATE;
            // Contribution s of this object belongs to section s, as in zrv_section_symbol_rva.
            const auto* contribution =
                zrv_buffer_at<zrv_contribution>(&linker->contributions, ref->first_contribution + s);
            zrv_output_section* output = zrv_output_section_at(linker, contribution->output_index);
            // Zero-fill output has no bytes to patch, so any relocation in it fails the link.
            if (output->zero_fill)
                return zrv_linker_error_text(linker, "relocations inside BSS output sections are not supported");
            for (size_t r = 0; r < section->relocations.count; ++r) {
                const auto* reloc = zrv_buffer_at<zrv_object_reloc>(&section->relocations, r);
                ZRV_TRY(apply_one(linker, static_cast<uint32_t>(o), *contribution, output, *reloc));
            }
        }
    }
    return ZRV_STATUS_OK;
}

// Starts from an empty section and a cleared directory, so with no base relocations .reloc stays
// size 0 and place_reloc_section gives it no file space.
zrv_status zrv_build_reloc_section(zrv_linker* linker, zrv_output_section* section) {
    zrv_blob_release(&section->data);
    section->size = 0;
    linker->image->data_directories[ZRV_PE_DIRECTORY_BASERELOC] = {};
    const size_t count = linker->base_relocs.count;
    if (count == 0)
        return ZRV_STATUS_OK;
    zrv_base_reloc* entries = zrv_buffer_items<zrv_base_reloc>(&linker->base_relocs);
    // Sorting brings each 4 KB page's entries together, since each block covers one page.
    std::stable_sort(entries, entries + count, [](const zrv_base_reloc& a, const zrv_base_reloc& b) {
        return compare_reloc_entry(&a, &b) < 0;
    });
    zrv_blob data{};
    auto cleanup = zrv_scope_guard([&] { zrv_blob_release(&data); });
    for (size_t first = 0; first < count;) {
        // Each block covers the run of entries that share a page, which is the RVA with its low 12
        // bits cleared.
        const uint32_t page = entries[first].rva & ~0xFFFu;
        size_t last = first;
        while (last < count && (entries[last].rva & ~0xFFFu) == page)
            ++last;
        const size_t n = last - first;
        // Block size is the 8-byte header plus 2 bytes per entry, padded to a multiple of 4 with a
        // zero entry: 3 entries give 14, padded to 16.
        uint64_t block_size = 8 + 2 * static_cast<uint64_t>(n);
        const bool padded = block_size % 4 != 0;
        if (padded)
            block_size += 2;
        if (block_size > UINT32_MAX || data.size + block_size > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        uint8_t header[8];
        zrv_put_u32_le(header, page);
        zrv_put_u32_le(header + 4, static_cast<uint32_t>(block_size));
        ZRV_TRY(zrv_blob_append(&data, header, sizeof header));
        for (size_t i = first; i < last; ++i) {
            uint8_t entry[2];
            // Each entry puts the type in the top 4 bits and the page offset in the low 12: type 3
            // at RVA 0x1234 gives page 0x1000 and entry 0x3234.
            zrv_put_u16_le(entry, static_cast<uint32_t>(entries[i].type) << 12 | (entries[i].rva & 0xFFF));
            ZRV_TRY(zrv_blob_append(&data, entry, sizeof entry));
        }
        if (padded) {
            const uint8_t zero[2] = {0, 0};
            ZRV_TRY(zrv_blob_append(&data, zero, sizeof zero));
        }
        first = last;
    }
    // Moves the bytes into the section and clears data so the scope guard does not free them.
    section->data = data;
    data = zrv_blob{};
    section->size = static_cast<uint32_t>(section->data.size);
    // The directory uses the RVA from the first layout pass; place_reloc_section keeps that RVA
    // and only extends the image past it.
    linker->image->data_directories[ZRV_PE_DIRECTORY_BASERELOC] = {section->rva, section->size};
    return ZRV_STATUS_OK;
}
