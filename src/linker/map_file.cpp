// The linker map: image base, entry point, the section table and the defined symbols by address.
#include <algorithm>

#include "linker/linker_internal.h"

namespace {

// Caps lengths at INT_MAX because the %.*s precision is an int; a longer name prints truncated
// instead of with a wrapped negative precision.
int clamp_length(uint64_t length) { return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length); }

// By address, then by the bytes of the name, so equal addresses list in a fixed order.
int compare_symbol_rva(const zrv_linked_symbol* a, const zrv_linked_symbol* b) {
    if (a->rva != b->rva)
        return a->rva < b->rva ? -1 : 1;
    return zrv_compare_name_bytes(zrv_sv(a->name), zrv_sv(b->name));
}

}  // namespace

zrv_status zrv_derive_map_path(zrv_string_view output_path, zrv_owned_string* out) {
    // A null data pointer is accepted only together with length 0, i.e. an empty path.
    if (out == nullptr || (output_path.data == nullptr && output_path.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder builder{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&builder); });
    // Appends ".map" to whatever zrv_path_without_extension returns for the output path. The guard
    // releases the builder on every path, after its text has been copied into out.
    ZRV_TRY(zrv_string_builder_append(&builder, zrv_path_without_extension(output_path)));
    ZRV_TRY(zrv_string_builder_append_cstr(&builder, ".map"));
    return zrv_owned_string_assign(out, zrv_sv(builder));
}

zrv_status zrv_write_map_file(zrv_linker* linker, zrv_string_view path) {
    // Needs linker->image, so it can run only after an image has been built.
    if (linker == nullptr || linker->image == nullptr || path.length == 0 || path.data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_image* image = linker->image;
    zrv_string_builder text{};
    zrv_buffer order{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_string_builder_release(&text);
        zrv_buffer_release(&order);
    });
    ZRV_TRY(zrv_string_builder_append_cstr(&text, "ZIVA32 Linker Map\n\n"));
    ZRV_TRY(zrv_string_builder_appendf(&text, "ImageBase 0x%08X\n", image->image_base));
    ZRV_TRY(zrv_string_builder_appendf(&text, "EntryRVA  0x%08X\n\n", image->entry_point_rva));
    ZRV_TRY(zrv_string_builder_append_cstr(&text, "Sections\n"));
    for (size_t i = 0; i < image->sections.count; ++i) {
        const zrv_pe_section& section = *zrv_buffer_at<zrv_pe_section>(&image->sections, i);
        ZRV_TRY(zrv_string_builder_appendf(&text, "  %08X  %08X  %.*s\n", section.rva, section.virtual_size,
                                           clamp_length(section.name.length), section.name.data));
    }
    ZRV_TRY(zrv_string_builder_append_cstr(&text, "\nSymbols\n"));

    // order holds pointers into linker->symbols; nothing is added to symbols while the map is
    // written, so the pointers stay valid.
    ZRV_TRY(zrv_buffer_init_for<const zrv_linked_symbol*>(&order, 0));
    for (size_t i = 0; i < linker->symbols.count; ++i) {
        const auto* symbol = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, i);
        // Only defined symbols are listed; import references have no address of their own.
        if (symbol->defined)
            ZRV_TRY(zrv_buffer_push(&order, symbol));
    }
    const zrv_linked_symbol** items = zrv_buffer_items<const zrv_linked_symbol*>(&order);
    // stable_sort plus the name tie-break gives a fixed order. Equal addresses sort by name bytes,
    // and entries with equal address and name keep their symbol-table order.
    std::stable_sort(items, items + order.count, [](const zrv_linked_symbol* a, const zrv_linked_symbol* b) {
        return compare_symbol_rva(a, b) < 0;
    });
    for (size_t i = 0; i < order.count; ++i) {
        ZRV_TRY(zrv_string_builder_appendf(&text, "  %08X  %.*s\n", items[i]->rva,
                                           clamp_length(items[i]->name.length), items[i]->name.data));
    }
    // A DLL's exports by name: ordinal, address and the name callers use.
    if (linker->exports.count != 0)
        ZRV_TRY(zrv_string_builder_append_cstr(&text, "\nExports\n"));
    for (size_t i = 0; i < linker->exports.count; ++i) {
        const auto* entry = zrv_buffer_at<zrv_export_entry>(&linker->exports, i);
        // Exports are listed in their stored order, not by address.
        zrv_string_view name = entry->no_name ? zrv_sv("(by ordinal only)") : zrv_sv(entry->name);
        unsigned ordinal = entry->ordinal;
        ZRV_TRY(zrv_string_builder_appendf(&text, "  %5u  %08X  %.*s\n", ordinal, entry->rva,
                                           clamp_length(name.length), name.data));
    }
    // The whole text is built in memory first, so nothing is written unless every line was
    // formatted.
    return zrv_linker_write_file(path, text.data, text.length);
}
