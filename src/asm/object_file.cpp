/*
 * Builds and queries the in-memory object: sections and symbols are records in type-checked
 * buffers, and their names are views that may point anywhere until zrv_finalize_name_storage
 * copies them into one blob owned by the file. Sections are found or created by exact name, and
 * symbols are found through zrv_find_symbol_index, which tries the file's name index and falls
 * back to a scan. An undefined symbol from zrv_get_or_add_symbol is later completed in place by
 * zrv_define_symbol, so relocations already naming its position stay correct. Releasing frees what
 * each section owns before the lists themselves.
 */
#include "asm/object_file.h"

#include <cstring>

namespace {

// A zero-filled list is valid and empty; it gets its element size on first use.
template <typename T>
zrv_status ready_list(zrv_buffer* list) {
    // Only a fully zero list (no element size, no count, no storage) is adopted. A list holding
    // another record type is INVALID_STATE rather than reinterpreted.
    if (list->element_size == 0 && list->count == 0 && list->data == nullptr)
        return zrv_buffer_init_for<T>(list, 0);
    return zrv_buffer_holds<T>(list) ? ZRV_STATUS_OK : ZRV_STATUS_INVALID_STATE;
}

// The record at index, or null when the list holds other records or is shorter.
template <typename T>
T* checked_at(const zrv_buffer* list, uint32_t index) {
    // The record type is checked before indexing, so a mismatched buffer gives null instead of a
    // misread record.
    return zrv_buffer_holds<T>(list) && index < list->count ? zrv_buffer_at<T>(list, index) : nullptr;
}

// Used both when releasing the file and when undoing a half-built section in zrv_create_section;
// the record is zeroed after its data and relocations are freed.
void release_section(zrv_object_section* section) {
    zrv_blob_release(&section->data);
    zrv_buffer_release(&section->relocations);
    *section = zrv_object_section{};
}

}  // namespace

zrv_status zrv_object_file_init(zrv_object_file* file) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *file = zrv_object_file{};
    // Each step runs only if the previous one succeeded; on the first failure the whole record is
    // released and left zeroed.
    zrv_status status = zrv_buffer_init_for<zrv_object_section>(&file->sections, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_object_symbol>(&file->symbols, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_arena_init(&file->name_store, 64 * 1024);
    if (status != ZRV_STATUS_OK)
        zrv_object_file_release(file);
    return status;
}

void zrv_object_file_release(zrv_object_file* file) {
    if (file == nullptr)
        return;
    // Section contents are freed only when the list really holds sections; a list of another type
    // is released without being walked.
    if (zrv_buffer_holds<zrv_object_section>(&file->sections)) {
        for (size_t i = 0; i < file->sections.count; ++i)
            release_section(zrv_buffer_at<zrv_object_section>(&file->sections, i));
    }
    zrv_buffer_release(&file->sections);
    zrv_buffer_release(&file->symbols);
    zrv_blob_release(&file->names);
    zrv_arena_release(&file->name_store);
    zrv_buffer_release(&file->symbol_slots);
    *file = zrv_object_file{};
}

zrv_object_section* zrv_object_section_ptr(zrv_object_file* file, uint32_t index) {
    return file == nullptr ? nullptr : checked_at<zrv_object_section>(&file->sections, index);
}

const zrv_object_section* zrv_object_section_ptr(const zrv_object_file* file, uint32_t index) {
    // The const overloads reuse the mutable lookup and only hand back const pointers.
    return zrv_object_section_ptr(const_cast<zrv_object_file*>(file), index);
}

zrv_object_symbol* zrv_object_symbol_ptr(zrv_object_file* file, uint32_t index) {
    return file == nullptr ? nullptr : checked_at<zrv_object_symbol>(&file->symbols, index);
}

const zrv_object_symbol* zrv_object_symbol_ptr(const zrv_object_file* file, uint32_t index) {
    return zrv_object_symbol_ptr(const_cast<zrv_object_file*>(file), index);
}

zrv_status zrv_create_section(zrv_buffer* sections, zrv_string_view name, uint32_t kind,
                              uint32_t characteristics, uint32_t alignment, uint32_t* out_index,
                              zrv_object_section** out_section) {
    if (sections == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(ready_list<zrv_object_section>(sections));
    // The new index is returned as uint32_t, so the count must stay below UINT32_MAX.
    if (sections->count >= UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The record starts zeroed, then its data and relocations are set up. If either fails, the
    // record is released and popped, so the list never keeps a half-built section.
    auto* section = static_cast<zrv_object_section*>(zrv_buffer_push_zero(sections));
    if (section == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    section->index = static_cast<uint32_t>(sections->count - 1);
    section->kind = kind;
    // Only the view is stored: the caller keeps the name bytes alive until
    // zrv_finalize_name_storage copies them.
    section->name = name;
    section->characteristics = characteristics;
    section->alignment = alignment == 0 ? 1 : alignment;
    zrv_status status = zrv_blob_init(&section->data, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_object_reloc>(&section->relocations, 0);
    if (status != ZRV_STATUS_OK) {
        release_section(section);
        sections->count -= 1;
        return status;
    }
    if (out_index != nullptr)
        *out_index = section->index;
    if (out_section != nullptr)
        *out_section = section;
    return ZRV_STATUS_OK;
}

zrv_status zrv_get_or_create_section(zrv_object_file* file, zrv_string_view name, uint32_t kind,
                                     uint32_t characteristics, uint32_t alignment,
                                     uint32_t* out_index, zrv_object_section** out_section) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(ready_list<zrv_object_section>(&file->sections));
    for (size_t i = 0; i < file->sections.count; ++i) {
        zrv_object_section* section = zrv_buffer_at<zrv_object_section>(&file->sections, i);
        if (!zrv_string_view_equals(section->name, name))
            continue;
        // The first match wins and keeps its kind even if another kind was asked for. Example: an
        // existing .text with alignment 4, asked for again with alignment 16 and EXECUTE, gets
        // alignment 16 with EXECUTE OR-ed in; asked for with 1, it stays at 4.
        section->characteristics |= characteristics;
        if (alignment > section->alignment)
            section->alignment = alignment;
        if (out_index != nullptr)
            *out_index = section->index;
        if (out_section != nullptr)
            *out_section = section;
        return ZRV_STATUS_OK;
    }
    return zrv_create_section(&file->sections, name, kind, characteristics, alignment, out_index,
                              out_section);
}

int64_t zrv_find_symbol_index(const zrv_object_file* file, zrv_string_view name) {
    if (file == nullptr || !zrv_buffer_holds<zrv_object_symbol>(&file->symbols))
        return -1;
    // The index is a cache of the symbol list; without memory for it the list is scanned.
    int64_t found = -1;
    // A successful index lookup answers both found and not found (-1); only a failure falls
    // through to the linear scan, which gives the same first-match result.
    if (zrv_object_symbol_index_find(const_cast<zrv_object_file*>(file), name, &found) == ZRV_STATUS_OK)
        return found;
    for (size_t i = 0; i < file->symbols.count; ++i) {
        if (zrv_string_view_equals(zrv_buffer_at<zrv_object_symbol>(&file->symbols, i)->name, name))
            return static_cast<int64_t>(i);
    }
    return -1;
}

// There is no duplicate check: the symbol is appended even if its name exists. Callers that want
// one symbol per name use zrv_get_or_add_symbol or zrv_define_symbol.
zrv_status zrv_add_symbol(zrv_object_file* file, zrv_string_view name, uint32_t value,
                          int16_t section_number, uint16_t type, uint8_t storage_class,
                          uint8_t aux_count, uint32_t* out_index) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(ready_list<zrv_object_symbol>(&file->symbols));
    if (file->symbols.count >= UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // Fields in declaration order: name, value, section number, type, storage class, aux count.
    zrv_object_symbol symbol{name, value, section_number, type, storage_class, aux_count};
    ZRV_TRY(zrv_buffer_push(&file->symbols, symbol));
    if (out_index != nullptr)
        *out_index = static_cast<uint32_t>(file->symbols.count - 1);
    return ZRV_STATUS_OK;
}

zrv_status zrv_get_or_add_symbol(zrv_object_file* file, zrv_string_view name, uint16_t type,
                                 uint8_t storage_class, uint32_t* out_index) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    int64_t found = zrv_find_symbol_index(file, name);
    if (found < 0)
        return zrv_add_symbol(file, name, 0, ZRV_COFF_SECTION_UNDEFINED, type, storage_class, 0,
                              out_index);
    zrv_object_symbol* symbol = zrv_buffer_at<zrv_object_symbol>(&file->symbols, found);
    // Zero counts as unset, so the first nonzero type or class given wins and later calls never
    // overwrite it.
    if (symbol->type == 0)
        symbol->type = type;
    if (symbol->storage_class == 0)
        symbol->storage_class = storage_class;
    if (out_index != nullptr)
        *out_index = static_cast<uint32_t>(found);
    return ZRV_STATUS_OK;
}

zrv_status zrv_define_symbol(zrv_object_file* file, zrv_string_view name, uint32_t value,
                             int16_t section_number, uint16_t type, uint8_t storage_class,
                             uint32_t* out_index) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    int64_t found = zrv_find_symbol_index(file, name);
    if (found < 0)
        return zrv_add_symbol(file, name, value, section_number, type, storage_class, 0,
                              out_index);
    zrv_object_symbol* symbol = zrv_buffer_at<zrv_object_symbol>(&file->symbols, found);
    // Any nonzero section number (a section, absolute or debug) marks a definition; only an
    // undefined symbol is completed. Example: a call first referenced as undefined at position 5
    // is defined later at position 5, so relocations naming 5 stay valid.
    if (symbol->section_number != ZRV_COFF_SECTION_UNDEFINED)
        return ZRV_STATUS_ALREADY_EXISTS;
    symbol->value = value;
    symbol->section_number = section_number;
    // Unlike zrv_get_or_add_symbol, type and storage class are overwritten here, not only filled
    // where they are 0.
    symbol->type = type;
    symbol->storage_class = storage_class;
    if (out_index != nullptr)
        *out_index = static_cast<uint32_t>(found);
    return ZRV_STATUS_OK;
}

zrv_status zrv_coff_section_number(uint32_t index, int16_t* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Numbers are signed 16-bit and start at 1: index 0 becomes 1, and index 32767 is refused
    // because 32768 would not fit.
    if (index >= static_cast<uint32_t>(INT16_MAX))
        return ZRV_STATUS_LIMIT_EXCEEDED;
    *out = static_cast<int16_t>(index + 1);
    return ZRV_STATUS_OK;
}

zrv_status zrv_section_current_offset(const zrv_object_section* section, uint32_t* out) {
    if (section == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Offsets in COFF records are 32-bit; the data size is the offset where the next byte will go.
    if (section->data.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    *out = static_cast<uint32_t>(section->data.size);
    return ZRV_STATUS_OK;
}

zrv_status zrv_append_relocation(zrv_object_section* section, uint32_t offset,
                                 uint32_t symbol_index, uint16_t type) {
    if (section == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A zeroed section's relocation list is adopted on first use.
    ZRV_TRY(ready_list<zrv_object_reloc>(&section->relocations));
    return zrv_buffer_push(&section->relocations, zrv_object_reloc{offset, symbol_index, type});
}

zrv_status zrv_align_section_contents(zrv_object_section* section, uint32_t alignment,
                                      uint8_t fill) {
    if (section == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (alignment <= 1)
        return ZRV_STATUS_OK;
    // Pads one fill byte at a time. Example: 13 bytes aligned to 4 gain 3 fill bytes and end at
    // 16; an alignment that is not a power of two, such as 3, is padded the same way.
    while (section->data.size % alignment != 0)
        ZRV_TRY(zrv_blob_append(&section->data, &fill, 1));
    return ZRV_STATUS_OK;
}

uint32_t zrv_alignment_characteristics(uint32_t alignment) {
    // The flag grows by 0x00100000 per doubling: 1 byte gives 0x00100000, 2 gives 0x00200000, and
    // so on up to 8192 at 0x00E00000.
    uint32_t flag = 0x00100000;
    for (uint32_t bytes = 1; bytes <= 8192; bytes *= 2, flag += 0x00100000) {
        if (bytes == alignment)
            return flag;
    }
    return 0;
}

zrv_status zrv_finalize_name_storage(zrv_object_file* file) {
    if (file == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(ready_list<zrv_object_section>(&file->sections));
    ZRV_TRY(ready_list<zrv_object_symbol>(&file->symbols));
    auto* sections = zrv_buffer_items<zrv_object_section>(&file->sections);
    auto* symbols = zrv_buffer_items<zrv_object_symbol>(&file->symbols);

    // The first pass sizes the blob: each nonempty name takes its length plus a NUL. Empty names
    // are skipped and keep their empty view.
    size_t total = 0;
    auto count = [&total](zrv_string_view name) -> bool {
        if (name.length == 0)
            return true;
        // Refuses a total that would overflow size_t once the NUL is added.
        if (name.length >= SIZE_MAX - total)
            return false;
        total += name.length + 1;
        return true;
    };
    for (size_t i = 0; i < file->sections.count; ++i)
        if (!count(sections[i].name))
            return ZRV_STATUS_LIMIT_EXCEEDED;
    for (size_t i = 0; i < file->symbols.count; ++i)
        if (!count(symbols[i].name))
            return ZRV_STATUS_LIMIT_EXCEEDED;

    // A fresh blob of the full size: it never moves while filled, and names that already point
    // into the old storage (a second finalisation) stay readable until everything is copied.
    zrv_blob fresh{};
    // At least one byte is reserved, so an object with no names still gets storage.
    ZRV_TRY(zrv_blob_reserve(&fresh, total == 0 ? 1 : total));
    // Copies straight into the reserved space, which the counting pass sized to fit, and re-points
    // the view at the copy.
    auto store = [&fresh](zrv_string_view* name) {
        if (name->length == 0)
            return;
        char* copy = reinterpret_cast<char*>(fresh.data + fresh.size);
        std::memcpy(copy, name->data, name->length);
        copy[name->length] = '\0';
        fresh.size += name->length + 1;
        name->data = copy;
    };
    for (size_t i = 0; i < file->sections.count; ++i)
        store(&sections[i].name);
    for (size_t i = 0; i < file->symbols.count; ++i)
        store(&symbols[i].name);
    // The old blob is freed only after every view points into the new one.
    zrv_blob_release(&file->names);
    file->names = fresh;
    return ZRV_STATUS_OK;
}

zrv_status zrv_object_file_store_name(zrv_object_file* file, const void* bytes, uint64_t length,
                                      zrv_string_view* out) {
    if (file == nullptr || out == nullptr || (length != 0 && bytes == nullptr))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *out = zrv_string_view{nullptr, 0};
    if (length == 0)
        return ZRV_STATUS_OK;
    // length + 1 must not overflow size_t, since the NUL is stored too.
    if (length >= SIZE_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // A zero block size marks an arena that was never set up, as in a zeroed record not made by
    // zrv_object_file_init; it is set up here.
    if (file->name_store.block_size == 0)
        ZRV_TRY(zrv_arena_init(&file->name_store, 64 * 1024));
    // Alignment 1 because names are plain bytes; the added NUL lets the copy also serve as a C
    // string.
    auto* copy = static_cast<char*>(zrv_arena_alloc(&file->name_store, length + 1, 1));
    if (copy == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    *out = zrv_string_view{copy, length};
    return ZRV_STATUS_OK;
}
