// The three import resolvers and the bindings they share.
#include <initializer_list>

#include "linker/imports.h"

namespace {

constexpr uint32_t kNoIndex = UINT32_MAX;

bool starts_with(zrv_string_view text, const char* prefix) {
    zrv_string_view p = zrv_sv(prefix);
    return text.length >= p.length && zrv_string_view_equals(zrv_sv(text.data, p.length), p);
}

// Removes "__imp__" or "__imp_"; true when one was there (the reference wants the slot).
bool strip_import_prefix(zrv_string_view* name) {
    // The longer prefix is tried first, so "__imp__name" loses both underscores instead of leaving
    // "_name".
    for (const char* prefix : {"__imp__", "__imp_"}) {
        if (starts_with(*name, prefix)) {
            uint64_t n = zrv_sv(prefix).length;
            name->data += n;
            name->length -= n;
            return true;
        }
    }
    return false;
}

zrv_status finish(zrv_linker* linker, uint32_t binding, bool slot, uint32_t* out_binding,
                  uint32_t* out_kind) {
    // Any reference without the prefix marks the binding for a thunk. Nothing here clears the
    // mark, so a later slot reference leaves it set.
    if (!slot)
        zrv_buffer_at<zrv_import_binding>(&linker->bindings, binding)->needs_thunk = 1;
    *out_binding = binding;
    *out_kind = slot ? ZRV_LINKED_IMPORT_SLOT : ZRV_LINKED_IMPORT_THUNK;
    return ZRV_STATUS_OK;
}

bool arguments_usable(const zrv_linker* linker, zrv_string_view name, const uint32_t* out_binding,
                      const uint32_t* out_kind) {
    // A null pointer paired with a nonzero length is rejected, and the binding list must already
    // be typed for zrv_import_binding.
    return linker != nullptr && zrv_buffer_holds<zrv_import_binding>(&linker->bindings) &&
           out_binding != nullptr && out_kind != nullptr && (name.data != nullptr || name.length == 0);
}

}  // namespace

void zrv_import_binding_release(zrv_import_binding* binding) {
    if (binding == nullptr)
        return;
    zrv_owned_string_release(&binding->symbol_name);
    zrv_owned_string_release(&binding->dll_name);
    zrv_owned_string_release(&binding->import_name);
    *binding = zrv_import_binding{};
}

// Bindings are deduplicated on three things: the by-ordinal flag, the DLL name ignoring case, and
// then either the ordinal or the exact-case import name. symbol_name is not part of that key, so a
// reused binding keeps the symbol_name of whoever created it.
zrv_status zrv_find_or_add_import_binding(zrv_linker* linker, zrv_string_view symbol_name,
                                          zrv_string_view dll, zrv_string_view import_name,
                                          uint16_t ordinal, bool by_ordinal, uint32_t* out_index) {
    if (linker == nullptr || out_index == nullptr || !zrv_buffer_holds<zrv_import_binding>(&linker->bindings))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Ordinal imports are stored with an empty import name, so the text the caller passed never
    // reaches their hint/name data.
    if (by_ordinal)
        import_name = zrv_string_view{};
    for (size_t i = 0; i < linker->bindings.count; ++i) {
        const auto* b = zrv_buffer_at<zrv_import_binding>(&linker->bindings, i);
        if ((b->by_ordinal != 0) != by_ordinal || !zrv_string_view_iequals(zrv_sv(b->dll_name), dll))
            continue;
        bool same = by_ordinal ? b->ordinal == ordinal
                               : zrv_string_view_equals(zrv_sv(b->import_name), import_name);
        if (same) {
            *out_index = static_cast<uint32_t>(i);
            return ZRV_STATUS_OK;
        }
    }
    // Keeping the count below UINT32_MAX means every index fits in uint32_t and never equals
    // kNoIndex.
    if (linker->bindings.count >= kNoIndex)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_import_binding binding{};
    // The guard frees whichever strings were already assigned if a later step fails. After a
    // successful push the entry in bindings holds them, so the guard is dismissed.
    auto cleanup = zrv_scope_guard([&] { zrv_import_binding_release(&binding); });
    ZRV_TRY(zrv_owned_string_assign(&binding.symbol_name, symbol_name));
    ZRV_TRY(zrv_owned_string_assign(&binding.dll_name, dll));
    ZRV_TRY(zrv_owned_string_assign(&binding.import_name, import_name));
    binding.ordinal = ordinal;
    binding.by_ordinal = by_ordinal ? 1 : 0;
    ZRV_TRY(zrv_buffer_push(&linker->bindings, binding));
    cleanup.dismiss();
    *out_index = static_cast<uint32_t>(linker->bindings.count - 1);
    return ZRV_STATUS_OK;
}

zrv_status zrv_try_resolve_import_from_explicit(zrv_linker* linker, zrv_string_view name,
                                                uint32_t* out_binding, uint32_t* out_kind) {
    if (!arguments_usable(linker, name, out_binding, out_kind))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The accepted form is "dll!symbol" or "dll:symbol", with an optional import prefix. For
    // example "__imp_user32!MessageBoxA" yields a slot reference, the DLL "user32.dll" and the
    // symbol "MessageBoxA".
    bool slot = strip_import_prefix(&name);
    uint64_t split = name.length;
    for (uint64_t i = 0; i < name.length; ++i) {
        if (name.data[i] == '!' || name.data[i] == ':') {
            split = i;
            break;
        }
    }
    // Without a separator the name is not explicit, and NOT_FOUND lets another resolver try it.
    if (split == name.length)
        return ZRV_STATUS_NOT_FOUND;
    zrv_string_view dll_part = zrv_sv(name.data, split);
    // The symbol part is trimmed here; the DLL part is trimmed later by
    // zrv_make_canonical_dll_name.
    zrv_string_view symbol_part = zrv_trim_spaces(zrv_sv(name.data + split + 1, name.length - split - 1));
    // A separator with nothing on one side names no import at all.
    if (zrv_trim_spaces(dll_part).length == 0 || symbol_part.length == 0)
        return ZRV_STATUS_PARSE_ERROR;

    zrv_owned_string dll{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&dll); });
    ZRV_TRY(zrv_make_canonical_dll_name(dll_part, &dll));
    uint32_t binding = 0;
    // "kernel32!#12" becomes an ordinal binding with ordinal 12. The trimmed text "#12" is kept as
    // its symbol name.
    if (symbol_part.data[0] == '#') {
        uint16_t ordinal = 0;
        ZRV_TRY(zrv_parse_decimal_ordinal(symbol_part, &ordinal));
        ZRV_TRY(zrv_find_or_add_import_binding(linker, symbol_part, zrv_sv(dll), zrv_string_view{}, ordinal,
                                               true, &binding));
    } else {
        zrv_string_view normalized = zrv_normalize_import_symbol(symbol_part);
        // Names such as "_" or "_@8" normalise to nothing and are rejected.
        if (normalized.length == 0)
            return ZRV_STATUS_PARSE_ERROR;
        // A Win32 function of the built-in table is imported under its real export name (the A
        // form of MSGBOX, the exact case of a name written in any case); any other name as written.
        const char* known_name = nullptr;
        const char* known_dll = zrv_known_import_find_dll(normalized, &known_name);
        zrv_string_view import_name = normalized;
        // The table's spelling is used only when the table's DLL matches the DLL written in the
        // reference, ignoring case. Otherwise the normalised name is imported as written.
        if (known_dll != nullptr && zrv_string_view_iequals(zrv_sv(known_dll), zrv_sv(dll)))
            import_name = zrv_sv(known_name);
        ZRV_TRY(zrv_find_or_add_import_binding(linker, normalized, zrv_sv(dll), import_name, 0, false, &binding));
    }
    return finish(linker, binding, slot, out_binding, out_kind);
}

zrv_status zrv_try_resolve_import_from_library(zrv_linker* linker, zrv_string_view name,
                                               uint32_t* out_binding, uint32_t* out_kind) {
    // The library list must be typed for zrv_import_library. With no libraries the search below
    // finds nothing and returns NOT_FOUND.
    if (!arguments_usable(linker, name, out_binding, out_kind) ||
        !zrv_buffer_holds<zrv_import_library>(&linker->libraries))
        return ZRV_STATUS_INVALID_ARGUMENT;
    bool slot = strip_import_prefix(&name);
    zrv_string_view normalized = zrv_normalize_import_symbol(name);
    // Libraries are searched in the order added and exports in file order; the first match wins.
    for (size_t l = 0; l < linker->libraries.count; ++l) {
        const auto* library = zrv_buffer_at<zrv_import_library>(&linker->libraries, l);
        // A library whose export list was never set up is skipped rather than failing the lookup.
        if (!zrv_buffer_holds<zrv_import_library_export>(&library->exports))
            continue;
        for (size_t e = 0; e < library->exports.count; ++e) {
            const auto* entry = zrv_buffer_at<zrv_import_library_export>(&library->exports, e);
            zrv_string_view export_name = zrv_sv(entry->export_name);
            // There are two ways to match, both ignoring case: the normalised export name equals
            // the normalised reference, or the raw export name equals the reference after prefix
            // removal.
            if (!zrv_string_view_iequals(zrv_normalize_import_symbol(export_name), normalized) &&
                !zrv_string_view_iequals(export_name, name))
                continue;
            uint32_t binding = 0;
            // The binding takes its DLL from the library and its import name, ordinal and
            // by-ordinal flag from the matching entry.
            ZRV_TRY(zrv_find_or_add_import_binding(linker, normalized, zrv_sv(library->dll_name),
                                                   zrv_sv(entry->import_name), entry->ordinal,
                                                   entry->by_ordinal != 0, &binding));
            return finish(linker, binding, slot, out_binding, out_kind);
        }
    }
    return ZRV_STATUS_NOT_FOUND;
}

zrv_status zrv_try_resolve_import_from_known_dlls(zrv_linker* linker, zrv_string_view name,
                                                  uint32_t* out_binding, uint32_t* out_kind) {
    if (!arguments_usable(linker, name, out_binding, out_kind))
        return ZRV_STATUS_INVALID_ARGUMENT;
    bool slot = strip_import_prefix(&name);
    zrv_string_view normalized = zrv_normalize_import_symbol(name);
    const char* export_name = nullptr;
    // The lookup goes through the built-in table by the normalised name, and both the DLL and the
    // real export name come from the matching row.
    const char* dll = zrv_known_import_find_dll(normalized, &export_name);
    if (dll == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    uint32_t binding = 0;
    ZRV_TRY(zrv_find_or_add_import_binding(linker, normalized, zrv_sv(dll), zrv_sv(export_name), 0, false,
                                           &binding));
    return finish(linker, binding, slot, out_binding, out_kind);
}
