// The bytes of the PE file: DOS header and stub text, PE headers, section table, section data.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "linker/linker_internal.h"
#include "support/fs.h"

namespace {

// The PE signature sits at 0x80, after the DOS header and the 42-byte stub text, which spans 0x40
// to 0x6A.
constexpr uint32_t kPeOffset = 0x80;
// 0x178 is 0x80 plus 4 signature bytes, the 20-byte file header and the 224-byte optional header
// whose size is written at pe + 0x14: 0x80 + 0xF8.
constexpr uint32_t kSectionTableOffset = 0x178;
constexpr char kDosStubText[] = "This program cannot be run in DOS mode.\r\n$";

// File bytes are the data size rounded up to the file alignment. With an alignment of 0x200,
// 0x1234 bytes take 0x1400, and a section with no data takes 0.
uint32_t raw_size(const zrv_pe_section& section) {
    return static_cast<uint32_t>(zrv_align_up(section.data.size, ZRV_PE_FILE_ALIGNMENT));
}

struct size_fields {
    uint32_t code;
    uint32_t initialized;
    uint32_t uninitialized;
    uint64_t file_length;
};

// Code sections add their raw size and uninitialized ones their virtual size; all others add their
// raw size. file_length starts at the header size and grows to the furthest end of raw data, so a
// section at 0x400 with 0x1400 raw bytes makes it 0x1800.
size_fields measure(const zrv_image* image) {
    size_fields sizes{0, 0, 0, image->size_of_headers};
    for (size_t i = 0; i < image->sections.count; ++i) {
        const zrv_pe_section& section = *zrv_buffer_at<zrv_pe_section>(&image->sections, i);
        const uint32_t raw = raw_size(section);
        if (section.characteristics & ZRV_COFF_SCN_CODE)
            sizes.code += raw;
        else if (section.characteristics & ZRV_COFF_SCN_UNINITIALIZED_DATA)
            sizes.uninitialized += section.virtual_size;
        else
            sizes.initialized += raw;
        if (raw != 0 && static_cast<uint64_t>(section.file_offset) + raw > sizes.file_length)
            sizes.file_length = static_cast<uint64_t>(section.file_offset) + raw;
    }
    return sizes;
}

// Reads the field through a member pointer so stack and heap follow one rule: with no options, or
// a field of 0, the result is 0x100000.
uint32_t reserve_or_default(const zrv_build_options* options, uint32_t zrv_build_options::*field) {
    if (options == nullptr || options->*field == 0)
        return 0x100000;
    return options->*field;
}

// RVA of the first section with every required flag and none of the excluded ones, 0 when none.
uint32_t first_section_rva_by_flags(const zrv_image* image, uint32_t required, uint32_t excluded) {
    for (size_t i = 0; i < image->sections.count; ++i) {
        const zrv_pe_section& section = *zrv_buffer_at<zrv_pe_section>(&image->sections, i);
        if ((section.characteristics & required) == required && (section.characteristics & excluded) == 0)
            return section.rva;
    }
    return 0;
}

// Writes into the zeroed buffer that zrv_build_pe_file_blob sized to the whole file, so every
// header field not set here stays zero.
void write_headers(const zrv_linker* linker, const size_fields& sizes, uint8_t* file) {
    const zrv_image* image = linker->image;
    const zrv_build_options* options = linker->options;
    file[0] = 'M';
    file[1] = 'Z';
    zrv_put_u32_le(file + 0x3C, kPeOffset);
    std::memcpy(file + 0x40, kDosStubText, sizeof kDosStubText - 1);

    uint8_t* pe = file + kPeOffset;
    pe[0] = 'P';
    pe[1] = 'E';
    // The DLL form is used only when options exist and ask for ZRV_EMIT_DLL; otherwise the
    // executable form is used.
    uint16_t characteristics =
        (options != nullptr && options->emit_mode == ZRV_EMIT_DLL) ? 0x230E : 0x030E;
    if (image->data_directories[ZRV_PE_DIRECTORY_BASERELOC].size == 0)
        characteristics |= 0x0001;  // relocations stripped: the image can only load at its base
    zrv_put_u16_le(pe + 0x04, ZRV_COFF_MACHINE_I386);
    zrv_put_u16_le(pe + 0x06, static_cast<uint32_t>(image->sections.count));
    // The timestamp is the current time, so two links of the same input differ in these four
    // bytes.
    zrv_put_u32_le(pe + 0x08, static_cast<uint32_t>(std::time(nullptr)));
    zrv_put_u16_le(pe + 0x14, 224);
    zrv_put_u16_le(pe + 0x16, characteristics);

    uint8_t* optional = pe + 0x18;
    zrv_put_u16_le(optional + 0x00, 0x010B);
    optional[0x02] = 1;  // linker version 1.0
    zrv_put_u32_le(optional + 0x04, sizes.code);
    zrv_put_u32_le(optional + 0x08, sizes.initialized);
    zrv_put_u32_le(optional + 0x0C, sizes.uninitialized);
    zrv_put_u32_le(optional + 0x10, image->entry_point_rva);
    // Requiring the code flag yields the first code section's RVA; the next line requires nothing
    // but excludes code, yielding the first non-code section's RVA.
    zrv_put_u32_le(optional + 0x14, first_section_rva_by_flags(image, ZRV_COFF_SCN_CODE, 0));
    zrv_put_u32_le(optional + 0x18, first_section_rva_by_flags(image, 0, ZRV_COFF_SCN_CODE));
    zrv_put_u32_le(optional + 0x1C, image->image_base);
    zrv_put_u32_le(optional + 0x20, ZRV_PE_SECTION_ALIGNMENT);
    zrv_put_u32_le(optional + 0x24, ZRV_PE_FILE_ALIGNMENT);
    zrv_put_u16_le(optional + 0x28, 4);  // operating system 4.0
    zrv_put_u16_le(optional + 0x30, 4);  // subsystem 4.0
    zrv_put_u32_le(optional + 0x38, image->size_of_image);
    zrv_put_u32_le(optional + 0x3C, image->size_of_headers);
    zrv_put_u16_le(optional + 0x44, image->subsystem);
    zrv_put_u32_le(optional + 0x48, reserve_or_default(options, &zrv_build_options::stack_reserve));
    zrv_put_u32_le(optional + 0x4C, 4096);
    zrv_put_u32_le(optional + 0x50, reserve_or_default(options, &zrv_build_options::heap_reserve));
    zrv_put_u32_le(optional + 0x54, 4096);
    zrv_put_u32_le(optional + 0x5C, ZRV_PE_DIRECTORY_COUNT);
    // Every directory is written, empty ones included, as an RVA and size pair 8 bytes apart.
    for (uint32_t i = 0; i < ZRV_PE_DIRECTORY_COUNT; ++i) {
        zrv_put_u32_le(optional + 0x60 + 8 * i, image->data_directories[i].rva);
        zrv_put_u32_le(optional + 0x64 + 8 * i, image->data_directories[i].size);
    }
}

void write_section_table_and_data(const zrv_image* image, uint8_t* file) {
    for (size_t i = 0; i < image->sections.count; ++i) {
        const zrv_pe_section& section = *zrv_buffer_at<zrv_pe_section>(&image->sections, i);
        uint8_t* header = file + kSectionTableOffset + ZRV_PE_SECTION_HEADER_SIZE * i;
        // Names are copied up to 8 bytes; a name of exactly 8 bytes has no terminating NUL in the
        // table.
        std::memcpy(header, section.name.data, section.name.length > 8 ? 8 : section.name.length);
        // An empty section still owns its page; a size of 1 keeps the loader's view contiguous.
        zrv_put_u32_le(header + 8, section.virtual_size != 0 ? section.virtual_size : 1);
        zrv_put_u32_le(header + 12, section.rva);
        zrv_put_u32_le(header + 16, raw_size(section));
        zrv_put_u32_le(header + 20, section.file_offset);
        zrv_put_u32_le(header + 36, section.characteristics);
        // Zero-fill sections carry no data after zrv_publish_image_sections, so they get a header
        // but no file bytes.
        if (section.data.size != 0)
            std::memcpy(file + section.file_offset, section.data.data, section.data.size);
    }
}

}  // namespace

// Rebuilds image->sections in the order of sorted_indices, which index the linker's output
// sections; any previous image sections are released first.
zrv_status zrv_publish_image_sections(zrv_linker* linker, const zrv_buffer* sorted_indices) {
    zrv_image* image = linker->image;
    zrv_image_release_sections(image);
    ZRV_TRY(zrv_buffer_init_for<zrv_pe_section>(&image->sections, sorted_indices->count));
    for (size_t i = 0; i < sorted_indices->count; ++i) {
        const zrv_output_section* output =
            zrv_output_section_at(linker, *zrv_buffer_at<uint32_t>(sorted_indices, i));
        zrv_pe_section section{};
        // The name is a view into output->image_name, so image sections borrow from the linker's
        // output sections and must not outlive them.
        section.name = zrv_sv(output->image_name);
        section.rva = output->rva;
        section.virtual_size = output->size;
        section.characteristics = output->characteristics;
        section.file_offset = output->file_offset;
        // Zero-fill sections get no data, which keeps their raw size at 0 in measure and
        // write_section_table_and_data.
        if (!output->zero_fill && output->data.size != 0)
            ZRV_TRY(zrv_blob_append(&section.data, output->data.data, output->data.size));
        zrv_status status = zrv_buffer_push(&image->sections, section);
        // The image does not own the section yet, so its copied data is released here when the
        // push fails.
        if (status != ZRV_STATUS_OK) {
            zrv_blob_release(&section.data);
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_build_pe_file_blob(zrv_linker* linker, zrv_blob* blob) {
    if (linker == nullptr || linker->image == nullptr || blob == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_image* image = linker->image;
    // The section table starts at 0x178, and its last header must still end within
    // size_of_headers, or the headers would overlap section data.
    if (kSectionTableOffset + uint64_t{ZRV_PE_SECTION_HEADER_SIZE} * image->sections.count > image->size_of_headers)
        return ZRV_STATUS_INVALID_STATE;
    const size_fields sizes = measure(image);
    if (sizes.file_length > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The blob is replaced, not appended to. Its size is set to the full length before writing
    // because the writers address bytes by file offset.
    zrv_blob_release(blob);
    ZRV_TRY(zrv_blob_init(blob, sizes.file_length));
    blob->size = sizes.file_length;
    write_headers(linker, sizes, blob->data);
    write_section_table_and_data(image, blob->data);
    return ZRV_STATUS_OK;
}

zrv_status zrv_linker_write_image(zrv_linker* linker, zrv_string_view path) {
    if (linker == nullptr || linker->image == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Requires layout to have run, since RVAs, file offsets and the header size come from it.
    if (!linker->laid_out)
        return ZRV_STATUS_INVALID_STATE;
    // An empty path falls back to the configured output path.
    if (path.length == 0 && linker->options != nullptr)
        path = linker->options->output_path;
    if (path.length == 0 || path.data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_blob bytes{};
    auto cleanup = zrv_scope_guard([&] { zrv_blob_release(&bytes); });
    ZRV_TRY(zrv_build_pe_file_blob(linker, &bytes));
    // On success the bytes move into image->file_bytes and the local is reset so the guard
    // releases nothing. The bytes stay in the image even if writing the file then fails.
    zrv_blob_release(&linker->image->file_bytes);
    linker->image->file_bytes = bytes;
    bytes = zrv_blob{};

    const zrv_blob& out = linker->image->file_bytes;
    return zrv_linker_write_file(path, out.data, out.size);
}

// Not zrv_file_write_all: that creates missing directories and reports the host's error kind,
// while an output the linker cannot open is an IO_ERROR and its directory must already exist.
zrv_status zrv_linker_write_file(zrv_string_view path, const void* data, uint64_t size) {
    std::FILE* stream = zrv_file_open(path, "wb");
    if (stream == nullptr)
        return ZRV_STATUS_IO_ERROR;
    // A size of 0 skips fwrite, so a null data pointer is never passed. fclose is still checked
    // because buffered write errors can first appear when the stream is flushed on close.
    bool written = size == 0 || std::fwrite(data, 1, size, stream) == size;
    if (std::fclose(stream) != 0)
        written = false;
    return written ? ZRV_STATUS_OK : ZRV_STATUS_IO_ERROR;
}
