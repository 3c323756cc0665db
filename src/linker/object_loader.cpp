// COFF object loader. Every offset and count in the file is untrusted: ranges are checked in
// 64-bit arithmetic against the buffer before anything is read or allocated for them.
#include "linker/object_loader.h"

#include <cstring>

namespace {

// A section's relocation count did not fit 16 bits; the first entry holds the real count.
constexpr uint32_t kRelocOverflow = 0x01000000;
// Sections without file bytes are materialised in memory; more than this in one object is not a
// real object but a request for memory.
constexpr uint64_t kMaxZeroFill = 0x10000000;

bool within(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

struct section_header {
    const uint8_t* name_field;
    uint32_t raw_size;
    uint32_t raw_pointer;
    uint32_t reloc_pointer;
    uint32_t characteristics;
    uint64_t reloc_count;   // after resolving the overflow form
    uint64_t reloc_first;   // file offset of the first real relocation entry
};

section_header read_section_header(const uint8_t* at) {
    section_header header{};
    header.name_field = at;
    header.raw_size = zrv_obj_read_u32_le(at + 16);
    header.raw_pointer = zrv_obj_read_u32_le(at + 20);
    header.reloc_pointer = zrv_obj_read_u32_le(at + 24);
    header.reloc_count = zrv_obj_read_u16_le(at + 32);
    header.characteristics = zrv_obj_read_u32_le(at + 36);
    header.reloc_first = header.reloc_pointer;
    return header;
}

// Checks the relocation table of one section (and reads the overflow count when present).
zrv_status check_relocations(const uint8_t* bytes, uint64_t size, section_header* header) {
    if (header->reloc_count == 0)
        return ZRV_STATUS_OK;
    if (header->reloc_pointer == 0 || !within(header->reloc_pointer, ZRV_COFF_RELOCATION_SIZE, size))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if ((header->characteristics & kRelocOverflow) && header->reloc_count == 0xFFFF) {
        uint64_t total = zrv_obj_read_u32_le(bytes + header->reloc_pointer);
        if (total == 0)
            return ZRV_STATUS_INVALID_ARGUMENT;
        header->reloc_count = total - 1;
        header->reloc_first = header->reloc_pointer + ZRV_COFF_RELOCATION_SIZE;
    }
    if (!within(header->reloc_first, header->reloc_count * ZRV_COFF_RELOCATION_SIZE, size))
        return ZRV_STATUS_INVALID_ARGUMENT;
    return ZRV_STATUS_OK;
}

bool is_zero_fill(const section_header& header, zrv_section_kind kind) {
    return (header.characteristics & ZRV_COFF_SCN_UNINITIALIZED_DATA) != 0 ||
           (kind == ZRV_SECTION_BSS && header.raw_pointer == 0);
}

// Raw data must lie inside the file; a section without file bytes (zero-fill, or no raw data at
// all) still gets memory of its raw size, so the sum of those sizes is bounded.
zrv_status check_section_data(const section_header& header, uint64_t size, uint64_t* unbacked) {
    if (header.raw_size == 0)
        return ZRV_STATUS_OK;
    if ((header.characteristics & ZRV_COFF_SCN_UNINITIALIZED_DATA) || header.raw_pointer == 0) {
        *unbacked += header.raw_size;
        return *unbacked > kMaxZeroFill ? ZRV_STATUS_LIMIT_EXCEEDED : ZRV_STATUS_OK;
    }
    if (!within(header.raw_pointer, header.raw_size, size))
        return ZRV_STATUS_INVALID_ARGUMENT;
    return ZRV_STATUS_OK;
}

// The string table as kept by the object: its bytes copied once into the object's name store,
// followed by a NUL, so names taken from it are views into that copy.
struct string_table {
    const char* data;  // null when the file has no usable string table
    uint64_t size;     // bytes of the table, not counting the added NUL
};

zrv_status copy_short_name(const uint8_t* name_field, zrv_object_file* store, zrv_string_view* out) {
    const char* text = reinterpret_cast<const char*>(name_field);
    return zrv_object_file_store_name(store, text, strnlen(text, 8), out);
}

zrv_string_view copy_string_table_name(const string_table& table, uint64_t offset) {
    if (table.data == nullptr || offset >= table.size)
        return zrv_string_view{};
    // The stored copy ends with a NUL, so the view is NUL-terminated like every stored name.
    return zrv_sv(table.data + offset, strnlen(table.data + offset, table.size - offset));
}

zrv_status copy_section_name(const uint8_t* name_field, const string_table& table, zrv_object_file* store,
                             zrv_string_view* out) {
    if (name_field[0] != '/')
        return copy_short_name(name_field, store, out);
    uint64_t offset = 0;
    for (int i = 1; i < 8 && name_field[i] >= '0' && name_field[i] <= '9'; ++i)
        offset = offset * 10 + (name_field[i] - '0');
    *out = copy_string_table_name(table, offset);
    return ZRV_STATUS_OK;
}

zrv_status copy_symbol_name(const uint8_t* entry, const string_table& table, zrv_object_file* store,
                            zrv_string_view* out) {
    if (zrv_obj_read_u32_le(entry) != 0)
        return copy_short_name(entry, store, out);
    *out = copy_string_table_name(table, zrv_obj_read_u32_le(entry + 4));
    return ZRV_STATUS_OK;
}

string_table locate_string_table(zrv_object_file* object, const uint8_t* bytes, uint64_t size,
                                 uint32_t symbol_pointer, uint32_t symbol_count, zrv_status* status) {
    *status = ZRV_STATUS_OK;
    if (symbol_pointer == 0 || symbol_count == 0)
        return {};
    const uint64_t offset = symbol_pointer + uint64_t{symbol_count} * ZRV_COFF_SYMBOL_SIZE;
    if (!within(offset, 4, size))
        return {};
    const uint64_t table_size = zrv_obj_read_u32_le(bytes + offset);
    if (table_size < 4 || !within(offset, table_size, size))
        return {};
    zrv_string_view copy{};
    *status = zrv_object_file_store_name(object, bytes + offset, table_size, &copy);
    return string_table{copy.data, table_size};
}

zrv_status load_section(zrv_object_file* object, const uint8_t* bytes, const section_header& header,
                        const string_table& table, uint32_t index) {
    zrv_string_view name{};
    ZRV_TRY(copy_section_name(header.name_field, table, object, &name));
    zrv_section_kind kind = zrv_obj_section_kind_from_name(name);
    const bool zero_fill = is_zero_fill(header, kind);
    // The linker drops the bytes of zero-fill sections, so the kind follows the contents: the
    // flag makes any section zero-fill, and a ".bss" that carries file bytes keeps them as data.
    if (header.characteristics & ZRV_COFF_SCN_UNINITIALIZED_DATA)
        kind = ZRV_SECTION_BSS;
    else if (kind == ZRV_SECTION_BSS && !zero_fill && header.raw_size != 0)
        kind = ZRV_SECTION_DATA;

    zrv_object_section section{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_blob_release(&section.data);
        zrv_buffer_release(&section.relocations);
    });
    section.index = index;
    section.kind = kind;
    section.name = name;
    section.characteristics = header.characteristics;
    section.alignment = zrv_obj_characteristics_alignment(header.characteristics);
    ZRV_TRY(zrv_blob_init(&section.data, header.raw_size != 0 ? header.raw_size : 1));
    if (header.raw_size != 0 && zero_fill) {
        section.data.size = header.raw_size;  // zrv_blob_init hands out zeroed bytes
    } else if (header.raw_size != 0 && header.raw_pointer != 0) {
        ZRV_TRY(zrv_blob_append(&section.data, bytes + header.raw_pointer, header.raw_size));
    }
    ZRV_TRY(zrv_buffer_init_for<zrv_object_reloc>(&section.relocations, header.reloc_count));
    for (uint64_t r = 0; r < header.reloc_count; ++r) {
        const uint8_t* entry = bytes + header.reloc_first + r * ZRV_COFF_RELOCATION_SIZE;
        zrv_object_reloc reloc{zrv_obj_read_u32_le(entry), zrv_obj_read_u32_le(entry + 4),
                               zrv_obj_read_u16_le(entry + 8)};
        ZRV_TRY(zrv_buffer_push(&section.relocations, reloc));
    }
    ZRV_TRY(zrv_buffer_push(&object->sections, section));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

zrv_status load_symbols(zrv_object_file* object, const uint8_t* bytes, uint32_t symbol_pointer,
                        uint32_t symbol_count, const string_table& table) {
    ZRV_TRY(zrv_buffer_reserve(&object->symbols, symbol_count));
    for (uint64_t j = 0; j < symbol_count;) {
        const uint8_t* entry = bytes + symbol_pointer + j * ZRV_COFF_SYMBOL_SIZE;
        zrv_object_symbol symbol{};
        ZRV_TRY(copy_symbol_name(entry, table, object, &symbol.name));
        symbol.value = zrv_obj_read_u32_le(entry + 8);
        symbol.section_number = static_cast<int16_t>(zrv_obj_read_u16_le(entry + 12));
        symbol.type = zrv_obj_read_u16_le(entry + 14);
        symbol.storage_class = entry[16];
        symbol.aux_count = entry[17];
        ZRV_TRY(zrv_buffer_push(&object->symbols, symbol));
        // Auxiliary records keep their slots so relocation symbol indices stay file indices.
        zrv_object_symbol placeholder{};
        placeholder.section_number = ZRV_COFF_SECTION_DEBUG;
        for (uint32_t a = 0; a < symbol.aux_count; ++a)
            ZRV_TRY(zrv_buffer_push(&object->symbols, placeholder));
        j += 1 + uint64_t{symbol.aux_count};
    }
    return ZRV_STATUS_OK;
}

zrv_status load(zrv_object_file* object, const uint8_t* bytes, uint64_t size) {
    if (zrv_obj_read_u16_le(bytes) != ZRV_COFF_MACHINE_I386)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const uint32_t section_count = zrv_obj_read_u16_le(bytes + 2);
    const uint32_t symbol_pointer = zrv_obj_read_u32_le(bytes + 8);
    const uint32_t symbol_count = zrv_obj_read_u32_le(bytes + 12);
    const uint64_t headers = ZRV_COFF_FILE_HEADER_SIZE + zrv_obj_read_u16_le(bytes + 16);
    if (!within(headers, section_count * ZRV_COFF_SECTION_HEADER_SIZE, size))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (symbol_count != 0 &&
        (symbol_pointer == 0 || !within(symbol_pointer, uint64_t{symbol_count} * ZRV_COFF_SYMBOL_SIZE, size)))
        return ZRV_STATUS_INVALID_ARGUMENT;

    // Every section is checked before anything is allocated for any of them.
    uint64_t unbacked = 0;
    for (uint32_t i = 0; i < section_count; ++i) {
        section_header header = read_section_header(bytes + headers + i * ZRV_COFF_SECTION_HEADER_SIZE);
        ZRV_TRY(check_relocations(bytes, size, &header));
        ZRV_TRY(check_section_data(header, size, &unbacked));
    }

    zrv_status status = ZRV_STATUS_OK;
    const string_table table =
        locate_string_table(object, bytes, size, symbol_pointer, symbol_count, &status);
    ZRV_TRY(status);
    ZRV_TRY(zrv_buffer_reserve(&object->sections, section_count));
    for (uint32_t i = 0; i < section_count; ++i) {
        section_header header = read_section_header(bytes + headers + i * ZRV_COFF_SECTION_HEADER_SIZE);
        ZRV_TRY(check_relocations(bytes, size, &header));
        ZRV_TRY(load_section(object, bytes, header, table, i));
    }
    if (symbol_count == 0)
        return ZRV_STATUS_OK;
    return load_symbols(object, bytes, symbol_pointer, symbol_count, table);
}

}  // namespace

uint16_t zrv_obj_read_u16_le(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t zrv_obj_read_u32_le(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

zrv_section_kind zrv_obj_section_kind_from_name(zrv_string_view name) {
    auto is = [&](const char* text) { return zrv_string_view_equals(name, zrv_sv(text)); };
    if (is(".text") || is("CODE"))
        return ZRV_SECTION_TEXT;
    if (is(".rdata") || is(".edata"))
        return ZRV_SECTION_RDATA;
    if (is(".data") || is(".idata"))
        return ZRV_SECTION_DATA;
    if (is(".bss"))
        return ZRV_SECTION_BSS;
    if (name.length >= 6 && std::memcmp(name.data, ".debug", 6) == 0)
        return ZRV_SECTION_DEBUG;
    return ZRV_SECTION_DATA;
}

uint32_t zrv_obj_characteristics_alignment(uint32_t characteristics) {
    uint32_t nibble = (characteristics >> 20) & 0xF;
    return nibble == 0 ? 16 : 1u << (nibble - 1);
}

zrv_status zrv_object_file_load_from_memory(zrv_object_file* object, const uint8_t* bytes, uint64_t size) {
    if (object == nullptr || bytes == nullptr || size < ZRV_COFF_FILE_HEADER_SIZE)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_object_file_release(object);
    ZRV_TRY(zrv_object_file_init(object));
    zrv_status status = load(object, bytes, size);
    if (status != ZRV_STATUS_OK)
        zrv_object_file_release(object);
    return status;
}
