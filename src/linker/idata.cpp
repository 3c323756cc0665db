// The import section (.idata) built from the bindings, and the 6-byte import thunks.
#include <cstring>

#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

// Each DLL has one 20-byte import descriptor, and a zero descriptor ends the list, so the count +
// 1 descriptors fill the section's start.
constexpr uint32_t kDescriptorSize = 20;

const zrv_import_binding* binding_at(const zrv_linker* linker, uint32_t index) {
    return zrv_buffer_at<zrv_import_binding>(&linker->bindings, index);
}

// Bindings of one DLL, in binding order (built only while laying out .idata).
struct import_group {
    // Views the first binding's dll_name without owning it, so it is valid only while the bindings
    // are unchanged.
    zrv_string_view dll_name;
    zrv_buffer bindings;  // uint32_t binding indices
};

// Frees each group's index buffer before the group buffer, and only when the buffer really holds
// groups.
void release_import_groups(zrv_buffer* groups) {
    if (groups == nullptr)
        return;
    if (zrv_buffer_holds<import_group>(groups)) {
        for (size_t i = 0; i < groups->count; ++i)
            zrv_buffer_release(&zrv_buffer_at<import_group>(groups, i)->bindings);
    }
    zrv_buffer_release(groups);
}

// Groups bindings by DLL name, ignoring case, and keeps each group's first spelling. Groups appear
// in order of first use, and each holds its binding indices in order. For example, [k.dll:A,
// u.dll:B, K.DLL:C] gives k.dll {0,2} and u.dll {1}.
zrv_status collect_import_groups(const zrv_linker* linker, zrv_buffer* groups) {
    if (linker == nullptr || groups == nullptr || !zrv_buffer_holds<zrv_import_binding>(&linker->bindings))
        return ZRV_STATUS_INVALID_ARGUMENT;
    release_import_groups(groups);
    ZRV_TRY(zrv_buffer_init_for<import_group>(groups, 0));
    auto cleanup = zrv_scope_guard([&] { release_import_groups(groups); });
    for (size_t i = 0; i < linker->bindings.count; ++i) {
        zrv_string_view dll = zrv_sv(binding_at(linker, static_cast<uint32_t>(i))->dll_name);
        import_group* group = nullptr;
        for (size_t g = 0; g < groups->count && group == nullptr; ++g) {
            auto* candidate = zrv_buffer_at<import_group>(groups, g);
            if (zrv_string_view_iequals(candidate->dll_name, dll))
                group = candidate;
        }
        if (group == nullptr) {
            import_group fresh{};
            fresh.dll_name = dll;
            ZRV_TRY(zrv_buffer_init_for<uint32_t>(&fresh.bindings, 0));
            zrv_status pushed = zrv_buffer_push(groups, fresh);
            // groups does not own fresh yet, so its index buffer must be freed here.
            if (pushed != ZRV_STATUS_OK) {
                zrv_buffer_release(&fresh.bindings);
                return pushed;
            }
            // The pointer is fetched again after the push, since the push may have moved the group
            // storage.
            group = zrv_buffer_at<import_group>(groups, groups->count - 1);
        }
        ZRV_TRY(zrv_buffer_push(&group->bindings, static_cast<uint32_t>(i)));
    }
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

// Both table slots of a binding hold the same entry: its hint/name RVA or the ordinal flag.
void write_slots(uint8_t* out, uint32_t section_rva, const zrv_import_binding& binding, uint32_t entry) {
    zrv_put_u32_le(out + (binding.lookup_slot_rva - section_rva), entry);
    zrv_put_u32_le(out + (binding.address_slot_rva - section_rva), entry);
}

// Walks the section's layout once. Without `out` it only measures; with it, it writes the bytes
// (relative offsets + section_rva) and records every binding's slots. Measuring and building
// share this walk so the reserved size is exactly the built size.
zrv_status walk_idata(zrv_linker* linker, const zrv_buffer* groups, uint8_t* out, uint32_t section_rva,
                      uint64_t* out_size) {
    const auto* list = zrv_buffer_items<import_group>(groups);
    const size_t count = groups->count;
    // Layout: the descriptors first, then for each group an aligned lookup table, an aligned
    // address table (each with count + 1 slots) and the DLL name. The hint/name entries come after
    // all of these. Example: one group "k.dll" with "A" and "Bc" gives lookup 40, address 52, name
    // 64, hints at 70 and 74, and size 79.
    uint64_t offset = (static_cast<uint64_t>(count) + 1) * kDescriptorSize;
    uint64_t iat_first = 0, iat_end = 0;
    for (size_t g = 0; g < count; ++g) {
        const import_group& group = list[g];
        const uint64_t table_size = (static_cast<uint64_t>(group.bindings.count) + 1) * 4;
        const uint64_t lookup = zrv_align_up(offset, 4);
        const uint64_t address = zrv_align_up(lookup + table_size, 4);
        const uint64_t name = address + table_size;
        offset = name + group.dll_name.length + 1;
        // The IAT directory runs from the first group's address table to the end of the last one,
        // so it also spans any lookup tables and names between them.
        if (g == 0)
            iat_first = address;
        iat_end = address + table_size;
        // Every RVA is written as 32 bits, so a larger offset is refused before anything depends
        // on it.
        if (offset > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        if (out == nullptr)
            continue;
        // Writes descriptor fields at offsets 0, 12 and 16 (lookup table, name and address table).
        // Each binding records its two slot RVAs here, and the second pass uses them.
        uint8_t* descriptor = out + g * kDescriptorSize;
        zrv_put_u32_le(descriptor + 0, section_rva + static_cast<uint32_t>(lookup));
        zrv_put_u32_le(descriptor + 12, section_rva + static_cast<uint32_t>(name));
        zrv_put_u32_le(descriptor + 16, section_rva + static_cast<uint32_t>(address));
        std::memcpy(out + name, group.dll_name.data, group.dll_name.length);
        for (size_t k = 0; k < group.bindings.count; ++k) {
            auto* binding = zrv_buffer_at<zrv_import_binding>(
                &linker->bindings, *zrv_buffer_at<uint32_t>(&group.bindings, k));
            binding->lookup_slot_rva = section_rva + static_cast<uint32_t>(lookup + 4 * k);
            binding->address_slot_rva = section_rva + static_cast<uint32_t>(address + 4 * k);
        }
    }
    // A second pass places every hint/name entry after all the groups' tables, in group order and
    // then binding order.
    for (size_t g = 0; g < count; ++g) {
        for (size_t k = 0; k < list[g].bindings.count; ++k) {
            uint32_t index = *zrv_buffer_at<uint32_t>(&list[g].bindings, k);
            const zrv_import_binding* binding = binding_at(linker, index);
            // An import by ordinal needs no hint/name entry: the slot holds the top-bit flag plus
            // the ordinal, so ordinal 7 gives 0x80000007.
            if (binding->by_ordinal) {
                if (out != nullptr) {
                    auto* writable = zrv_buffer_at<zrv_import_binding>(&linker->bindings, index);
                    writable->hint_name_rva = 0;
                    write_slots(out, section_rva, *writable, 0x80000000u | binding->ordinal);
                }
                continue;
            }
            // Each hint/name entry is 2-byte aligned and holds a 16-bit hint, written as 0,
            // followed by the name and a NUL.
            const uint64_t hint = zrv_align_up(offset, 2);
            offset = hint + 2 + binding->import_name.length + 1;
            if (offset > UINT32_MAX)
                return ZRV_STATUS_LIMIT_EXCEEDED;
            if (out == nullptr)
                continue;
            auto* writable = zrv_buffer_at<zrv_import_binding>(&linker->bindings, index);
            writable->hint_name_rva = section_rva + static_cast<uint32_t>(hint);
            zrv_put_u16_le(out + hint, 0);
            std::memcpy(out + hint + 2, binding->import_name.data, binding->import_name.length);
            write_slots(out, section_rva, *writable, writable->hint_name_rva);
        }
    }
    // Directories are set only when building and only if some DLL is imported.
    if (out != nullptr && count != 0) {
        zrv_image* image = linker->image;
        image->data_directories[ZRV_PE_DIRECTORY_IMPORT] = {section_rva,
                                                            static_cast<uint32_t>((count + 1) * kDescriptorSize)};
        image->data_directories[ZRV_PE_DIRECTORY_IAT] = {section_rva + static_cast<uint32_t>(iat_first),
                                                         static_cast<uint32_t>(iat_end - iat_first)};
    }
    *out_size = offset;
    return ZRV_STATUS_OK;
}

// The import groups of the bindings, and the size of the section they make.
zrv_status collect_and_measure(zrv_linker* linker, zrv_buffer* groups, uint64_t* size) {
    ZRV_TRY(collect_import_groups(linker, groups));
    return walk_idata(linker, groups, nullptr, 0, size);
}

}  // namespace

zrv_status zrv_measure_idata_size(const zrv_linker* linker, uint32_t* out_size) {
    if (linker == nullptr || out_size == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer groups{};
    auto cleanup = zrv_scope_guard([&] { release_import_groups(&groups); });
    uint64_t size = 0;
    // Measuring writes nothing, so the linker is not changed.
    ZRV_TRY(collect_and_measure(const_cast<zrv_linker*>(linker), &groups, &size));
    *out_size = static_cast<uint32_t>(size);
    return ZRV_STATUS_OK;
}

zrv_status zrv_build_idata_section(zrv_linker* linker, zrv_output_section* section) {
    if (linker == nullptr || section == nullptr || linker->image == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_buffer groups{};
    auto cleanup = zrv_scope_guard([&] { release_import_groups(&groups); });
    uint64_t size = 0;
    // Groups and size are computed again from the current bindings, and the size must fit the
    // reservation made when measuring.
    ZRV_TRY(collect_and_measure(linker, &groups, &size));
    if (size > section->size)
        return ZRV_STATUS_INTERNAL_ERROR;  // the reservation is the measured size; see walk_idata
    zrv_blob_release(&section->data);
    ZRV_TRY(zrv_blob_init(&section->data, size));
    section->data.size = size;
    // Fills the fresh blob and records the slot and hint/name RVAs in the bindings. The section
    // size then becomes the built size.
    ZRV_TRY(walk_idata(linker, &groups, section->data.data, section->rva, &size));
    section->size = static_cast<uint32_t>(size);
    return ZRV_STATUS_OK;
}

// Each binding that needs a thunk gets a 6-byte indirect jump through its address slot. It relies
// on address_slot_rva, which zrv_build_idata_section records.
zrv_status zrv_emit_import_thunks(zrv_linker* linker) {
    if (linker == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint32_t text_index = zrv_find_output_section(linker, zrv_sv(".text"));
    bool any = false;
    for (size_t i = 0; i < linker->bindings.count; ++i)
        any = any || binding_at(linker, static_cast<uint32_t>(i))->needs_thunk;
    if (!any)
        return ZRV_STATUS_OK;
    if (text_index == ZRV_NO_INDEX)
        return ZRV_STATUS_INTERNAL_ERROR;  // layout always creates .text before placing thunks
    zrv_output_section* text = zrv_output_section_at(linker, text_index);
    if (text->zero_fill)
        return zrv_linker_error_text(linker, ".text section cannot be BSS");
    const uint32_t base = zrv_image_base_of(linker);
    for (size_t i = 0; i < linker->bindings.count; ++i) {
        const zrv_import_binding* binding = binding_at(linker, static_cast<uint32_t>(i));
        if (!binding->needs_thunk)
            continue;
        // The offset is checked against the section data so that the 6 bytes fit.
        if (static_cast<uint64_t>(binding->thunk_offset) + ZRV_THUNK_SIZE > text->data.size)
            return zrv_linker_error_text(linker, "import thunk offset overflow");
        uint8_t* at = text->data.data + binding->thunk_offset;
        at[0] = 0xFF;  // jmp dword ptr [slot]
        at[1] = 0x25;
        // The jump operand is an absolute address, image base plus slot RVA. The HIGHLOW base
        // relocation at thunk_rva + 2 lets the loader adjust it when the image is rebased.
        zrv_put_u32_le(at + 2, base + binding->address_slot_rva);
        ZRV_TRY(zrv_add_base_reloc(linker, binding->thunk_rva + 2, ZRV_BASE_RELOC_HIGHLOW));
    }
    return ZRV_STATUS_OK;
}
