// The export directory of a DLL: which functions it offers, under which names and ordinals.
// Requests come from the caller (the compiler's EXPORTed procedures), from "-export:" directives
// in the objects' .drectve sections (as C compilers write them for dllexport) and from the
// EXPORTS of a .def file whose library is the DLL being built.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

// The fixed export directory sits at offset 0 of the section, and every table follows it.
constexpr uint32_t kDirectorySize = 40;
// Address-table slot i holds ordinal i + kOrdinalBase, and the ordinal table stores ordinal -
// kOrdinalBase.
constexpr uint32_t kOrdinalBase = 1;

void release_entry(zrv_export_entry* entry) {
    zrv_owned_string_release(&entry->name);
    zrv_owned_string_release(&entry->symbol);
    *entry = zrv_export_entry{};
}

zrv_export_entry* entry_at(const zrv_buffer* entries, size_t index) {
    return zrv_buffer_at<zrv_export_entry>(entries, index);
}

zrv_status report(zrv_linker* linker, const char* what, zrv_string_view name) {
    char message[512];
    // The name is cut to 400 bytes so that the prefix and the name fit the 512-byte message.
    int length = name.length > 400 ? 400 : static_cast<int>(name.length);
    std::snprintf(message, sizeof message, "%s: %.*s", what, length, name.data);
    return zrv_linker_error_text(linker, message);
}

// The same request twice (a directive and a .def naming one function) is one export; the same
// name for two functions, or one ordinal for two names, is an error.
zrv_status add_entry(zrv_linker* linker, zrv_buffer* entries, zrv_string_view name, zrv_string_view symbol,
                     uint16_t ordinal, bool no_name) {
    // Each request is checked against every earlier entry. An identical name and symbol whose
    // ordinals agree, or where either ordinal is 0, merges into the existing entry, which takes
    // any nonzero ordinal. For example, {Foo,_foo,0} followed by {Foo,_foo,5} leaves one entry
    // with ordinal 5. {Foo,_foo,3} followed by {Foo,_foo,5} fails as a duplicate name, because
    // both are named.
    for (size_t i = 0; i < entries->count; ++i) {
        const zrv_export_entry* other = entry_at(entries, i);
        bool same_name = zrv_string_view_equals(zrv_sv(other->name), name);
        bool same_symbol = zrv_string_view_equals(zrv_sv(other->symbol), symbol);
        if (same_name && same_symbol && (ordinal == 0 || other->ordinal == 0 || ordinal == other->ordinal)) {
            if (ordinal != 0)
                entry_at(entries, i)->ordinal = ordinal;
            return ZRV_STATUS_OK;
        }
        // Two NONAME entries, or a NONAME and a named one, may share a name, since NONAME entries
        // get no name-table slot.
        if (same_name && !no_name && !other->no_name)
            return report(linker, "duplicate export name", name);
        if (ordinal != 0 && ordinal == other->ordinal)
            return report(linker, "duplicate export ordinal", name);
    }
    zrv_export_entry entry{};
    auto cleanup = zrv_scope_guard([&] { release_entry(&entry); });
    ZRV_TRY(zrv_owned_string_assign(&entry.name, name));
    ZRV_TRY(zrv_owned_string_assign(&entry.symbol, symbol));
    entry.ordinal = ordinal;
    entry.no_name = no_name ? 1 : 0;
    ZRV_TRY(zrv_buffer_push(entries, entry));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

bool starts_with_ignoring_case(zrv_string_view text, const char* prefix) {
    size_t length = std::strlen(prefix);
    return text.length >= length && zrv_string_view_iequals(zrv_sv(text.data, length), zrv_sv(prefix));
}

// One directive value: NAME[=INTERNAL][,@ORDINAL][,NONAME][,DATA][,PRIVATE], quotes removed.
zrv_status add_directive_export(zrv_linker* linker, zrv_buffer* entries, const char* value, size_t length) {
    // Quotes are dropped while the value is copied into text, and at most 511 bytes are kept. The
    // error message shows only the first 64 bytes.
    char text[512];
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        if (value[i] == '"')
            continue;
        if (used + 1 >= sizeof text)
            return report(linker, "export directive too long", zrv_sv(value, length > 64 ? 64 : length));
        text[used++] = value[i];
    }
    zrv_string_view rest = zrv_sv(text, used);
    // The request is the text before the first comma, and the options follow it.
    uint64_t comma = 0;
    while (comma < rest.length && rest.data[comma] != ',')
        ++comma;
    zrv_string_view request = zrv_sv(rest.data, comma);
    uint16_t ordinal = 0;
    bool no_name = false;
    // Each option lies between two commas. For example, "foo=_foo,@7,NONAME" gives ordinal 7 and
    // no_name. DATA, PRIVATE and unknown options are skipped.
    while (comma < rest.length) {
        uint64_t start = comma + 1;
        comma = start;
        while (comma < rest.length && rest.data[comma] != ',')
            ++comma;
        zrv_string_view option = zrv_sv(rest.data + start, comma - start);
        if (option.length > 1 && option.data[0] == '@') {
            if (zrv_parse_decimal_ordinal(zrv_sv(option.data + 1, option.length - 1), &ordinal) != ZRV_STATUS_OK ||
                ordinal == 0)
                return report(linker, "bad export ordinal", request);
        } else if (zrv_string_view_iequals(option, zrv_sv("NONAME"))) {
            no_name = true;
        }
    }
    // Splits at the first '=', as a .def export does: the exported name on the left and the
    // internal symbol on the right.
    zrv_string_view name = request, symbol = request;
    for (uint64_t i = 0; i < request.length; ++i) {
        if (request.data[i] == '=') {
            name = zrv_sv(request.data, i);
            symbol = zrv_sv(request.data + i + 1, request.length - i - 1);
            break;
        }
    }
    if (name.length == 0 || symbol.length == 0)
        return report(linker, "bad export directive", request);
    if (no_name && ordinal == 0)
        return report(linker, "an export without a name needs an ordinal", request);
    return add_entry(linker, entries, name, symbol, ordinal, no_name);
}

// Tokens of a directive section are separated by blanks; a quoted part may hold blanks.
zrv_status gather_directives(zrv_linker* linker, const zrv_object_section& section, zrv_buffer* entries) {
    // The section is read as raw bytes. Blanks, '\r', '\n' and NUL are skipped between tokens.
    // Inside a token only NUL, or a blank or tab outside quotes, ends it, so `-export:"a b",DATA`
    // stays one token.
    const char* text = reinterpret_cast<const char*>(section.data.data);
    size_t size = section.data.size, i = 0;
    while (i < size) {
        while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' || text[i] == 0))
            ++i;
        size_t start = i;
        bool quoted = false;
        // A token starts on a byte that the skip loop did not pass over, so each pass consumes at
        // least one byte and the outer loop ends.
        while (i < size && text[i] != 0 && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '"')
                quoted = !quoted;
            ++i;
        }
        zrv_string_view token = zrv_sv(text + start, i - start);
        // Both prefixes are tried, case-insensitively. They differ in their first character, so a
        // token matches at most one of them.
        for (const char* prefix : {"-export:", "/export:"}) {
            if (starts_with_ignoring_case(token, prefix)) {
                size_t skip = std::strlen(prefix);
                ZRV_TRY(add_directive_export(linker, entries, token.data + skip, token.length - skip));
            }
        }
    }
    return ZRV_STATUS_OK;
}

// A .def file whose library is the DLL being built lists that DLL's exports (NAME=INTERNAL).
zrv_status gather_def_exports(zrv_linker* linker, zrv_buffer* entries) {
    // Only .def libraries whose DLL name equals the output file name, ignoring case, describe this
    // DLL. The others describe DLLs to import from. With no output name, no .def exports are
    // taken.
    zrv_string_view own = zrv_output_file_name(linker);
    for (size_t l = 0; l < linker->libraries.count; ++l) {
        const auto* library = zrv_buffer_at<zrv_import_library>(&linker->libraries, l);
        if (library->kind != ZRV_LINK_INPUT_DEF_FILE || own.length == 0 ||
            !zrv_string_view_iequals(zrv_sv(library->dll_name), own))
            continue;
        for (size_t e = 0; e < library->exports.count; ++e) {
            const auto* item = zrv_buffer_at<zrv_import_library_export>(&library->exports, e);
            if (item->by_ordinal && item->ordinal == 0)
                return report(linker, "an export without a name needs an ordinal", zrv_sv(item->export_name));
            ZRV_TRY(add_entry(linker, entries, zrv_sv(item->export_name), zrv_sv(item->import_name),
                              item->ordinal, item->by_ordinal != 0));
        }
    }
    return ZRV_STATUS_OK;
}

// Only section-relative or absolute symbols that are defined have an address in the image to
// export.
bool defined_in_image(const zrv_linked_symbol* symbol) {
    return symbol != nullptr && symbol->defined &&
           (symbol->kind == ZRV_LINKED_SECTION || symbol->kind == ZRV_LINKED_ABSOLUTE);
}

// Requires '@' followed by at least one digit and nothing but digits, such as "@8".
bool is_stdcall_suffix(zrv_string_view text) {
    if (text.length < 2 || text.data[0] != '@')
        return false;
    for (uint64_t i = 1; i < text.length; ++i)
        if (text.data[i] < '0' || text.data[i] > '9')
            return false;
    return true;
}

// The symbol as a C compiler decorates it ("_name", or "_name@N" for stdcall), else as written.
const zrv_linked_symbol* find_export_symbol(const zrv_linker* linker, zrv_string_view symbol) {
    // Symbol "Add" is tried as "_Add", then as any defined "_Add@<digits>" found by a linear scan
    // of all symbols, and finally as "Add". The decorated forms are skipped when "_" plus the name
    // would not fit the 512-byte buffer.
    char decorated[512];
    if (symbol.length + 1 < sizeof decorated) {
        decorated[0] = '_';
        std::memcpy(decorated + 1, symbol.data, symbol.length);
        zrv_string_view name = zrv_sv(decorated, symbol.length + 1);
        const zrv_linked_symbol* found = zrv_find_global_symbol_exact(linker, name);
        if (defined_in_image(found))
            return found;
        for (size_t i = 0; i < linker->symbols.count; ++i) {
            const auto* candidate = zrv_buffer_at<zrv_linked_symbol>(&linker->symbols, i);
            zrv_string_view text = zrv_sv(candidate->name);
            if (defined_in_image(candidate) && text.length > name.length &&
                std::memcmp(text.data, name.data, name.length) == 0 &&
                is_stdcall_suffix(zrv_sv(text.data + name.length, text.length - name.length)))
                return candidate;
        }
    }
    const zrv_linked_symbol* exact = zrv_find_global_symbol_exact(linker, symbol);
    return defined_in_image(exact) ? exact : nullptr;
}

// Written ordinals stay; the others take the lowest free ordinals in name order.
zrv_status assign_ordinals(zrv_linker* linker, zrv_buffer* entries) {
    // A stable sort by name bytes puts the entries in the name order that the name-pointer table
    // needs, and it keeps the order of entries with equal names. The sort happens before ordinals
    // are assigned, so free ordinals follow name order.
    zrv_export_entry* items = zrv_buffer_items<zrv_export_entry>(entries);
    std::stable_sort(items, items + entries->count, [](const zrv_export_entry& a, const zrv_export_entry& b) {
        return zrv_compare_name_bytes(zrv_sv(a.name), zrv_sv(b.name)) < 0;
    });
    // next only rises, and each pick skips every written ordinal. With a(0), b(2), c(0), a gets 1.
    // For c, 2 is taken, so c gets 3.
    uint32_t next = kOrdinalBase;
    for (size_t i = 0; i < entries->count; ++i) {
        if (items[i].ordinal != 0)
            continue;
        for (bool taken = true; taken;) {
            taken = false;
            for (size_t j = 0; j < entries->count && !taken; ++j)
                taken = items[j].ordinal == next;
            if (taken)
                ++next;
        }
        // Ordinals are 16-bit, so passing 0xFFFF means no free ordinal is left.
        if (next > 0xFFFF)
            return report(linker, "too many exports", zrv_sv(items[i].name));
        items[i].ordinal = static_cast<uint16_t>(next++);
    }
    return ZRV_STATUS_OK;
}

// Offsets of each part of .edata from the section start, and the section's total size.
struct edata_shape {
    uint32_t address_count;  // highest ordinal - base + 1
    // Number of entries with a name, which is the length of both the name-pointer table and the
    // ordinal table.
    uint32_t named;
    uint32_t address_table;
    uint32_t name_pointers;
    uint32_t ordinal_table;
    uint32_t dll_name;
    uint32_t names;
    uint32_t size;
};

// The layout depends only on the entries' ordinals, their no_name flags and names, and the output
// name. It therefore gives the same shape at gather time and at build time only if those do not
// change in between. Gaps between ordinals take address slots that stay zero.
edata_shape measure(const zrv_linker* linker) {
    edata_shape shape{};
    uint64_t name_bytes = 0;
    for (size_t i = 0; i < linker->exports.count; ++i) {
        const zrv_export_entry* entry = entry_at(&linker->exports, i);
        if (entry->ordinal - kOrdinalBase + 1 > shape.address_count)
            shape.address_count = entry->ordinal - kOrdinalBase + 1;
        if (!entry->no_name) {
            ++shape.named;
            name_bytes += entry->name.length + 1;
        }
    }
    // Example: "Add" with ordinal 1, a NONAME entry with ordinal 3, and output "m.dll" give
    // address_count 3 and named 1. The tables sit at 40, 52 and 56, the DLL name at 58, the names
    // at 64, and the size is 68.
    shape.address_table = kDirectorySize;
    shape.name_pointers = shape.address_table + 4 * shape.address_count;
    shape.ordinal_table = shape.name_pointers + 4 * shape.named;
    shape.dll_name = shape.ordinal_table + 2 * shape.named;
    shape.names = shape.dll_name + static_cast<uint32_t>(zrv_output_file_name(linker).length) + 1;
    shape.size = shape.names + static_cast<uint32_t>(name_bytes);
    return shape;
}

}  // namespace

// Frees each entry's strings but keeps the buffer's storage, so the buffer can be refilled.
void zrv_export_entries_clear(zrv_buffer* entries) {
    if (zrv_buffer_holds<zrv_export_entry>(entries)) {
        for (size_t i = 0; i < entries->count; ++i)
            release_entry(entry_at(entries, i));
    }
    entries->count = 0;
}

// Returns the part after the last '/' or '\\', or the whole path if it has neither. With no
// options it returns an empty view.
zrv_string_view zrv_output_file_name(const zrv_linker* linker) {
    if (linker->options == nullptr)
        return zrv_string_view{};
    zrv_string_view path = linker->options->output_path;
    uint64_t start = path.length;
    while (start != 0 && path.data[start - 1] != '/' && path.data[start - 1] != '\\')
        --start;
    return zrv_sv(path.data + start, path.length - start);
}

zrv_status zrv_linker_add_export(zrv_linker* linker, zrv_string_view name, zrv_string_view symbol) {
    if (linker == nullptr || name.length == 0 || symbol.length == 0 ||
        !zrv_buffer_holds<zrv_export_entry>(&linker->requested_exports))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A new request clears the resolved and laid_out flags so that later stages run again and
    // include it.
    linker->resolved = 0;
    linker->laid_out = 0;
    return add_entry(linker, &linker->requested_exports, name, symbol, 0, false);
}

// Rebuilds linker->exports from scratch on each call. It takes the caller's requests, then each
// object's .drectve directives, then .def exports, and add_entry merges repeats across these
// sources. Every symbol is checked before ordinals are assigned, and out_size stays 0 when nothing
// is exported.
zrv_status zrv_gather_exports(zrv_linker* linker, uint32_t* out_size) {
    zrv_buffer* entries = &linker->exports;
    zrv_export_entries_clear(entries);
    *out_size = 0;
    for (size_t i = 0; i < linker->requested_exports.count; ++i) {
        const zrv_export_entry* request = entry_at(&linker->requested_exports, i);
        ZRV_TRY(add_entry(linker, entries, zrv_sv(request->name), zrv_sv(request->symbol), 0, false));
    }
    for (size_t o = 0; o < linker->objects.count; ++o) {
        const zrv_object_file* object = zrv_buffer_at<zrv_link_object_ref>(&linker->objects, o)->object;
        for (size_t s = 0; s < object->sections.count; ++s) {
            const auto* section = zrv_buffer_at<zrv_object_section>(&object->sections, s);
            // The section name is compared exactly, case-sensitively.
            if (zrv_string_view_equals(section->name, zrv_sv(".drectve")))
                ZRV_TRY(gather_directives(linker, *section, entries));
        }
    }
    ZRV_TRY(gather_def_exports(linker, entries));
    for (size_t i = 0; i < entries->count; ++i) {
        const zrv_export_entry* entry = entry_at(entries, i);
        if (find_export_symbol(linker, zrv_sv(entry->symbol)) == nullptr)
            return report(linker, "export of an undefined symbol", zrv_sv(entry->symbol));
    }
    if (entries->count == 0)
        return ZRV_STATUS_OK;
    ZRV_TRY(assign_ordinals(linker, entries));
    *out_size = measure(linker).size;
    return ZRV_STATUS_OK;
}

zrv_status zrv_build_edata_section(zrv_linker* linker, zrv_output_section* section) {
    if (linker == nullptr || section == nullptr || linker->image == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Recomputes the same shape that zrv_gather_exports measured, so the exports must not change
    // between the two calls.
    const edata_shape shape = measure(linker);
    if (section->data.size < shape.size)
        return ZRV_STATUS_INTERNAL_ERROR;  // reserved with exactly this size
    uint8_t* out = section->data.data;
    // Zeroing first supplies the NUL after each name and the zero slots for unused ordinals. It
    // also leaves the directory's first 12 bytes at 0.
    std::memset(out, 0, shape.size);
    const uint32_t rva = section->rva;
    // The directory holds, in order: the DLL name RVA, the ordinal base, the number of address
    // slots, the number of names, and the RVAs of the three tables.
    zrv_put_u32_le(out + 12, rva + shape.dll_name);
    zrv_put_u32_le(out + 16, kOrdinalBase);
    zrv_put_u32_le(out + 20, shape.address_count);
    zrv_put_u32_le(out + 24, shape.named);
    zrv_put_u32_le(out + 28, rva + shape.address_table);
    zrv_put_u32_le(out + 32, rva + shape.name_pointers);
    zrv_put_u32_le(out + 36, rva + shape.ordinal_table);
    zrv_string_view dll = zrv_output_file_name(linker);
    if (dll.length != 0)
        std::memcpy(out + shape.dll_name, dll.data, dll.length);

    // The entries are in name order, so the name pointers come out sorted as the loader needs.
    uint32_t name_offset = shape.names, named = 0;
    for (size_t i = 0; i < linker->exports.count; ++i) {
        zrv_export_entry* entry = entry_at(&linker->exports, i);
        const zrv_linked_symbol* symbol = find_export_symbol(linker, zrv_sv(entry->symbol));
        if (symbol == nullptr)
            return ZRV_STATUS_INTERNAL_ERROR;  // checked when gathered
        entry->rva = symbol->rva;
        // The slot index is ordinal - kOrdinalBase, so ordinal 1 goes in slot 0.
        zrv_put_u32_le(out + shape.address_table + 4 * (entry->ordinal - kOrdinalBase), entry->rva);
        if (entry->no_name)
            continue;
        zrv_put_u32_le(out + shape.name_pointers + 4 * named, rva + name_offset);
        // The ordinal table holds the biased index that matches the address slot, not the ordinal
        // itself.
        zrv_put_u16_le(out + shape.ordinal_table + 2 * named, entry->ordinal - kOrdinalBase);
        std::memcpy(out + name_offset, entry->name.data, entry->name.length);
        name_offset += static_cast<uint32_t>(entry->name.length) + 1;
        ++named;
    }
    // Records the whole section as the export data directory.
    linker->image->data_directories[ZRV_PE_DIRECTORY_EXPORT] = {rva, shape.size};
    return ZRV_STATUS_OK;
}
