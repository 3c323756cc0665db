// The COFF object writer: header, section headers, each section's data and relocations, the
// symbol table and the string table, in that order.
#include "asm/coff_writer.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/fs.h"

namespace {

// NumberOfRelocations is 16 bits. A section with more sets the overflow flag, writes 0xFFFF
// there, and puts the real count plus one into the first relocation entry.
constexpr size_t kMaxRelocations = 65535;
constexpr uint32_t kRelocationOverflow = 0x01000000;
// Caps file->sections.count; zrv_asm_write_coff_object checks it before any layout is planned.
constexpr size_t kMaxSections = 65535;

// Where one section's bytes and relocations land in the file. plan_layout computes it and both the
// header writer and the body writer read it. raw_pointer and relocation_pointer stay 0 when there
// is nothing to point at.
struct section_layout {
    uint32_t raw_size;
    uint32_t raw_pointer;
    uint32_t relocation_pointer;
    // 0xFFFF when relocation_overflow is set, else the exact count.
    uint16_t relocation_count;
    bool relocation_overflow;
};

// String-table offsets of names longer than 8 bytes (0 for names stored inline).
struct string_table {
    zrv_blob bytes;              // starts with its own 4-byte total size
    zrv_buffer section_offsets;  // uint32_t per section
    zrv_buffer symbol_offsets;   // uint32_t per symbol
};

// The whole object is put together in memory first (the layout gives its exact size) and then
// written with one call: thousands of small writes through the C library cost far more.
zrv_status write_bytes(zrv_blob* stream, const void* data, size_t size) {
    // The capacity is reserved up front from the layout, so a write past it means the writers and
    // plan_layout disagree; that is reported instead of growing the blob.
    if (size > stream->capacity - stream->size)
        return ZRV_STATUS_INTERNAL_ERROR;  // beyond the planned size
    // Skipping memcpy for empty writes keeps a null data pointer, such as that of an empty
    // section, out of the call.
    if (size != 0)
        std::memcpy(stream->data + stream->size, data, size);
    stream->size += size;
    return ZRV_STATUS_OK;
}

// Appends a long name and its NUL to the table; out receives its offset.
zrv_status add_long_name(zrv_blob* table, zrv_string_view name, uint32_t* out) {
    // Names of up to 8 bytes fit the header field itself and take no table space; offset 0 marks
    // that case.
    if (name.length <= 8) {
        *out = 0;
        return ZRV_STATUS_OK;
    }
    // Offsets are 32-bit, so the current size plus the name and its NUL must stay within
    // UINT32_MAX. Example: a 9-byte name as the first entry gets offset 4, right after the size
    // field, and the table grows to 14.
    if (table->size > UINT32_MAX || name.length + 1 > UINT32_MAX - table->size)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    *out = static_cast<uint32_t>(table->size);
    const char nul = '\0';
    ZRV_TRY(zrv_blob_append(table, name.data, name.length));
    return zrv_blob_append(table, &nul, 1);
}

zrv_status write_u16(zrv_blob* stream, uint16_t value) {
    // Little-endian whatever the host order: low byte first.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return write_bytes(stream, bytes, sizeof bytes);
}

zrv_status write_u32(zrv_blob* stream, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return write_bytes(stream, bytes, sizeof bytes);
}

zrv_status write_section_name_field(zrv_blob* stream, zrv_string_view name, uint32_t offset) {
    char field[8] = {};
    if (name.length <= 8) {
        if (name.length != 0)
            std::memcpy(field, name.data, name.length);
    } else {
        // "/" and the decimal offset must fit the field: at most 7 digits.
        char text[16];
        // Example: offset 1234 gives "/1234", five bytes, NUL-padded to eight; an offset of
        // 10000000 or more needs nine bytes and fails.
        int written = std::snprintf(text, sizeof text, "/%u", offset);
        if (written < 0 || written > 8)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        std::memcpy(field, text, static_cast<size_t>(written));
    }
    return write_bytes(stream, field, sizeof field);
}

zrv_status write_symbol_name_field(zrv_blob* stream, zrv_string_view name, uint32_t offset) {
    // Long symbol names use the other form: four zero bytes, then the 32-bit string-table offset,
    // filling the same 8 bytes.
    if (name.length > 8) {
        ZRV_TRY(write_u32(stream, 0));
        return write_u32(stream, offset);
    }
    // Short names are NUL-padded; a name of exactly 8 bytes has no terminator.
    char field[8] = {};
    if (name.length != 0)
        std::memcpy(field, name.data, name.length);
    return write_bytes(stream, field, sizeof field);
}

// Accepts null so that scope guards can call it on a table that is only partly built.
void release_string_table(string_table* table) {
    if (table == nullptr)
        return;
    zrv_blob_release(&table->bytes);
    zrv_buffer_release(&table->section_offsets);
    zrv_buffer_release(&table->symbol_offsets);
}

// Names are added in the same order the headers and symbols are later written, so
// section_offsets[i] and symbol_offsets[i] belong to section i and symbol i.
zrv_status build_string_table(const zrv_object_file* file, string_table* out) {
    *out = string_table{};
    // Any failure below frees what was built; dismiss at the end hands ownership to the caller.
    auto cleanup = zrv_scope_guard([&] { release_string_table(out); });
    // Placeholder for the total size, patched once all names are in, so the first long name lands
    // at offset 4.
    const uint8_t size_field[4] = {};
    ZRV_TRY(zrv_blob_append(&out->bytes, size_field, sizeof size_field));
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&out->section_offsets, file->sections.count));
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&out->symbol_offsets, file->symbols.count));
    for (size_t i = 0; i < file->sections.count; ++i) {
        uint32_t offset = 0;
        const auto* section = zrv_buffer_at<zrv_object_section>(&file->sections, i);
        ZRV_TRY(add_long_name(&out->bytes, section->name, &offset));
        ZRV_TRY(zrv_buffer_push(&out->section_offsets, offset));
    }
    for (size_t i = 0; i < file->symbols.count; ++i) {
        const auto* symbol = zrv_buffer_at<zrv_object_symbol>(&file->symbols, i);
        // Aux records are not kept as data, so they could not be written back faithfully.
        if (symbol->aux_count != 0)
            return ZRV_STATUS_INVALID_STATE;
        uint32_t offset = 0;
        ZRV_TRY(add_long_name(&out->bytes, symbol->name, &offset));
        ZRV_TRY(zrv_buffer_push(&out->symbol_offsets, offset));
    }
    if (out->bytes.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The size field counts itself: a table with no long names is just these four bytes holding 4.
    uint32_t total = static_cast<uint32_t>(out->bytes.size);
    for (int i = 0; i < 4; ++i)
        out->bytes.data[i] = static_cast<uint8_t>(total >> (8 * i));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

zrv_status plan_layout(const zrv_object_file* file, zrv_buffer* layouts, uint32_t* symbol_table) {
    ZRV_TRY(zrv_buffer_init_for<section_layout>(layouts, file->sections.count));
    uint64_t offset =
        ZRV_COFF_FILE_HEADER_SIZE + ZRV_COFF_SECTION_HEADER_SIZE * file->sections.count;
    for (size_t i = 0; i < file->sections.count; ++i) {
        const auto* section = zrv_buffer_at<zrv_object_section>(&file->sections, i);
        const zrv_buffer& relocations = section->relocations;
        // A zero-filled buffer with no element size counts as an empty relocation list; any other
        // buffer must hold zrv_object_reloc records.
        bool empty_relocations = relocations.element_size == 0 && relocations.count == 0;
        if (section->data.size > UINT32_MAX || relocations.count >= UINT32_MAX ||
            (!empty_relocations && !zrv_buffer_holds<zrv_object_reloc>(&relocations)))
            return ZRV_STATUS_LIMIT_EXCEEDED;
        section_layout layout{};
        layout.raw_size = static_cast<uint32_t>(section->data.size);
        // Zero-fill sections occupy no file space; their size alone tells the loader.
        if (section->kind != ZRV_SECTION_BSS && layout.raw_size != 0) {
            layout.raw_pointer = static_cast<uint32_t>(offset);
            offset += layout.raw_size;
        }
        // Sections without relocations keep relocation_pointer at 0.
        if (relocations.count != 0) {
            layout.relocation_pointer = static_cast<uint32_t>(offset);
            // Example: 70000 relocations exceed 65535, so the header count is 0xFFFF and 70001
            // entries of 10 bytes are reserved, the first holding the real count.
            layout.relocation_overflow = relocations.count > kMaxRelocations;
            layout.relocation_count =
                layout.relocation_overflow ? 0xFFFF : static_cast<uint16_t>(relocations.count);
            offset += ZRV_COFF_RELOCATION_SIZE * (relocations.count + (layout.relocation_overflow ? 1 : 0));
        }
        // offset is 64-bit, so the running sum is checked here before any position is narrowed to
        // 32 bits.
        if (offset > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        ZRV_TRY(zrv_buffer_push(layouts, layout));
    }
    *symbol_table = static_cast<uint32_t>(offset);
    return ZRV_STATUS_OK;
}

// Fields in COFF file-header order: machine, section count, timestamp, symbol-table pointer,
// symbol count, then optional-header size and flags, both 0. The timestamp is the current time, so
// two runs on the same input give different bytes.
zrv_status write_file_header(zrv_blob* stream, const zrv_object_file* file, uint32_t symbol_table) {
    ZRV_TRY(write_u16(stream, ZRV_COFF_MACHINE_I386));
    ZRV_TRY(write_u16(stream, static_cast<uint16_t>(file->sections.count)));
    ZRV_TRY(write_u32(stream, static_cast<uint32_t>(std::time(nullptr))));
    ZRV_TRY(write_u32(stream, symbol_table));
    ZRV_TRY(write_u32(stream, static_cast<uint32_t>(file->symbols.count)));
    ZRV_TRY(write_u16(stream, 0));
    return write_u16(stream, 0);
}

zrv_status write_section_header(zrv_blob* stream, const zrv_object_section* section,
                                const section_layout& layout, uint32_t name_offset) {
    // Alignment 0 is written as 1. zrv_alignment_characteristics gives no flag for a value that is
    // not a power of two or is above 8192.
    uint32_t alignment = section->alignment == 0 ? 1 : section->alignment;
    ZRV_TRY(write_section_name_field(stream, section->name, name_offset));
    ZRV_TRY(write_u32(stream, 0));  // VirtualSize
    ZRV_TRY(write_u32(stream, 0));  // VirtualAddress
    ZRV_TRY(write_u32(stream, layout.raw_size));
    ZRV_TRY(write_u32(stream, layout.raw_pointer));
    ZRV_TRY(write_u32(stream, layout.relocation_pointer));
    ZRV_TRY(write_u32(stream, 0));  // PointerToLinenumbers
    ZRV_TRY(write_u16(stream, layout.relocation_count));
    ZRV_TRY(write_u16(stream, 0));  // NumberOfLinenumbers
    // Encoded sections keep their characteristics without alignment bits, so the writer adds them
    // here together with the overflow flag.
    return write_u32(stream, section->characteristics | zrv_alignment_characteristics(alignment) |
                                 (layout.relocation_overflow ? kRelocationOverflow : 0));
}

// Writes in the order plan_layout assumed: the data (skipped for BSS), the overflow entry if there
// is one, then the relocations.
zrv_status write_section_body(zrv_blob* stream, const zrv_object_section* section, const section_layout& layout) {
    if (section->kind != ZRV_SECTION_BSS)
        ZRV_TRY(write_bytes(stream, section->data.data, section->data.size));
    if (layout.relocation_overflow) {
        // The overflow entry holds count + 1, a count that includes the entry itself, in its
        // address field, with a zero symbol index and type.
        ZRV_TRY(write_u32(stream, static_cast<uint32_t>(section->relocations.count + 1)));
        ZRV_TRY(write_u32(stream, 0));
        ZRV_TRY(write_u16(stream, 0));
    }
    // Each relocation is 10 bytes: offset, symbol index, type.
    for (size_t i = 0; i < section->relocations.count; ++i) {
        const auto* reloc = zrv_buffer_at<zrv_object_reloc>(&section->relocations, i);
        ZRV_TRY(write_u32(stream, reloc->offset));
        ZRV_TRY(write_u32(stream, reloc->symbol_index));
        ZRV_TRY(write_u16(stream, reloc->type));
    }
    return ZRV_STATUS_OK;
}

zrv_status write_symbol(zrv_blob* stream, const zrv_object_symbol* symbol, uint32_t name_offset) {
    ZRV_TRY(write_symbol_name_field(stream, symbol->name, name_offset));
    ZRV_TRY(write_u32(stream, symbol->value));
    ZRV_TRY(write_u16(stream, static_cast<uint16_t>(symbol->section_number)));
    ZRV_TRY(write_u16(stream, symbol->type));
    // Storage class and aux count are one byte each, which completes the 18-byte record.
    const uint8_t tail[2] = {symbol->storage_class, symbol->aux_count};
    return write_bytes(stream, tail, sizeof tail);
}

// Emits the parts in file order, so each position reached matches the offsets plan_layout put into
// the headers.
zrv_status write_object(zrv_blob* stream, const zrv_object_file* file,
                        const string_table& table, const zrv_buffer& layouts,
                        uint32_t symbol_table) {
    ZRV_TRY(write_file_header(stream, file, symbol_table));
    for (size_t i = 0; i < file->sections.count; ++i)
        ZRV_TRY(write_section_header(stream, zrv_buffer_at<zrv_object_section>(&file->sections, i),
                                     *zrv_buffer_at<section_layout>(&layouts, i),
                                     *zrv_buffer_at<uint32_t>(&table.section_offsets, i)));
    for (size_t i = 0; i < file->sections.count; ++i)
        ZRV_TRY(write_section_body(stream, zrv_buffer_at<zrv_object_section>(&file->sections, i),
                                   *zrv_buffer_at<section_layout>(&layouts, i)));
    for (size_t i = 0; i < file->symbols.count; ++i)
        ZRV_TRY(write_symbol(stream, zrv_buffer_at<zrv_object_symbol>(&file->symbols, i),
                             *zrv_buffer_at<uint32_t>(&table.symbol_offsets, i)));
    // The string table follows the last symbol directly; build_string_table has already patched
    // its size field.
    return write_bytes(stream, table.bytes.data, table.bytes.size);
}

}  // namespace

zrv_status zrv_asm_write_coff_object(const zrv_object_file* file, zrv_string_view path) {
    if (file == nullptr || path.length == 0 || path.data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A zero-filled list with no element size counts as empty; any other list must hold the
    // expected record type.
    bool no_sections = file->sections.element_size == 0 && file->sections.count == 0;
    bool no_symbols = file->symbols.element_size == 0 && file->symbols.count == 0;
    if ((!no_sections && !zrv_buffer_holds<zrv_object_section>(&file->sections)) ||
        (!no_symbols && !zrv_buffer_holds<zrv_object_symbol>(&file->symbols)))
        return ZRV_STATUS_INVALID_STATE;
    // NumberOfSections is a 16-bit field.
    if (file->sections.count > kMaxSections || file->symbols.count > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;

    // The string table is built first, so a symbol with aux records fails with INVALID_STATE
    // before anything is laid out or opened.
    string_table table{};
    ZRV_TRY(build_string_table(file, &table));
    zrv_scope_guard release_table([&table] { release_string_table(&table); });
    zrv_buffer layouts{};
    zrv_scope_guard release_layouts([&layouts] { zrv_buffer_release(&layouts); });
    uint32_t symbol_table = 0;
    ZRV_TRY(plan_layout(file, &layouts, &symbol_table));
    // Computed in 64 bits: symbol_table fits 32 bits, but the symbol table plus the string table
    // may not.
    const uint64_t symbols_end = symbol_table + ZRV_COFF_SYMBOL_SIZE * file->symbols.count;
    if (symbols_end + table.bytes.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;

    zrv_blob bytes{};
    zrv_scope_guard release_bytes([&bytes] { zrv_blob_release(&bytes); });
    // The exact final size is reserved, so write_bytes never has to grow the blob.
    ZRV_TRY(zrv_blob_reserve(&bytes, static_cast<size_t>(symbols_end + table.bytes.size)));
    ZRV_TRY(write_object(&bytes, file, table, layouts, symbol_table));
    // A size that differs from the plan means the writers and the layout disagree; then nothing
    // goes to disk.
    if (bytes.size != symbols_end + table.bytes.size)
        return ZRV_STATUS_INTERNAL_ERROR;

    // The path is opened only after the whole image is built, so an earlier failure leaves it
    // untouched.
    std::FILE* file_stream = zrv_file_open(path, "wb");
    if (file_stream == nullptr)
        return ZRV_STATUS_IO_ERROR;
    zrv_status status = ZRV_STATUS_OK;
    // An empty image is not passed to fwrite; a short write is IO_ERROR.
    if (bytes.size != 0 && std::fwrite(bytes.data, 1, bytes.size, file_stream) != bytes.size)
        status = ZRV_STATUS_IO_ERROR;
    // fclose can fail while flushing, so its result counts too, but it never replaces an earlier
    // write error.
    if (std::fclose(file_stream) != 0 && status == ZRV_STATUS_OK)
        status = ZRV_STATUS_IO_ERROR;
    return status;
}
