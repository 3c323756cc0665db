// Helpers for the linker tests: COFF bytes built by hand, in-memory objects, and running tools.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "asm/object_file.h"
#include "linker/linker.h"
#include "common/test_support.h"

namespace zrv_link_test {

// Test helpers for the linker. put16, put32 and get32 write and read little-endian fields.
// coff_builder turns lists of section and symbol records into the bytes of an i386 COFF object,
// appending data, relocations, symbols and strings after headers it patches in place.
// memory_object builds a zrv_object_file through the object API instead. link_fixture owns the
// options, diagnostics, image and linker, initialised in that order because the linker is given
// pointers to the other three, and released linker first. The readobj helpers run llvm-readobj on
// an image and pull fields or section blocks out of its text.
inline void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The caller must have sized bytes to hold at + 4. The lowest byte is stored first.
inline void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// Written as a 10-byte record: offset, symbol index, type.
struct coff_reloc {
    uint32_t offset;
    uint32_t symbol;
    uint16_t type;
};

struct coff_section {
    std::string name;  // long names go to the string table
    uint32_t characteristics;
    std::vector<uint8_t> data;
    std::vector<coff_reloc> relocs;
    uint32_t zero_fill_size = 0;  // raw size with no file bytes (.bss)
};

// Written as an 18-byte record. section is signed, so 0 (undefined), -1 (absolute) and -2 can all
// be written.
struct coff_symbol {
    std::string name;
    uint32_t value;
    int16_t section;
    uint16_t type;
    uint8_t storage_class;
    uint8_t aux_count = 0;  // that many zeroed auxiliary records follow
};

// A well-formed i386 COFF object. Layout: header, section headers, each section's data then its
// relocations, the symbol table, the string table.
struct coff_builder {
    std::vector<coff_section> sections;
    std::vector<coff_symbol> symbols;
    // A nonzero size leaves that many zero bytes after the 20-byte file header, before the section
    // headers.
    uint16_t optional_header_size = 0;

    std::vector<uint8_t> build() const {
        std::string strings;
        // String-table offsets count from the start of the table, whose first 4 bytes hold its
        // size. The first long name therefore gets offset 4, and a following one gets 4 + the
        // first name's length + 1.
        auto string_offset = [&](const std::string& name) {
            uint32_t offset = static_cast<uint32_t>(4 + strings.size());
            strings += name;
            strings += '\0';
            return offset;
        };
        const size_t headers = 20 + optional_header_size;
        // Header space is reserved first, so each section header can be filled in while its data
        // is appended after the headers.
        std::vector<uint8_t> bytes(headers + 40 * sections.size());
        put16(bytes, 0, 0x014C);
        put16(bytes, 2, static_cast<uint32_t>(sections.size()));
        put16(bytes, 16, optional_header_size);
        for (size_t i = 0; i < sections.size(); ++i) {
            const coff_section& s = sections[i];
            const size_t h = headers + 40 * i;
            // Names of up to 8 bytes are stored in the header, with no terminator when the name is
            // exactly 8 bytes long. Longer ones become "/" plus a decimal string-table offset.
            if (s.name.size() <= 8) {
                std::memcpy(&bytes[h], s.name.data(), s.name.size());
            } else {
                std::string field = "/" + std::to_string(string_offset(s.name));
                std::memcpy(&bytes[h], field.data(), field.size());
            }
            // The zero-fill size, when set, replaces the data size as the raw size. The data
            // pointer stays 0 when there are no bytes, as zero-fill sections have none.
            put32(bytes, h + 16, s.zero_fill_size != 0 ? s.zero_fill_size : static_cast<uint32_t>(s.data.size()));
            if (!s.data.empty()) {
                put32(bytes, h + 20, static_cast<uint32_t>(bytes.size()));
                bytes.insert(bytes.end(), s.data.begin(), s.data.end());
            }
            if (!s.relocs.empty()) {
                // The relocation pointer sits at offset 24 and the 16-bit count at offset 32. Both
                // stay 0 for a section without relocations.
                put32(bytes, h + 24, static_cast<uint32_t>(bytes.size()));
                put16(bytes, h + 32, static_cast<uint32_t>(s.relocs.size()));
                for (const coff_reloc& r : s.relocs) {
                    size_t at = bytes.size();
                    bytes.resize(at + 10);
                    put32(bytes, at, r.offset);
                    put32(bytes, at + 4, r.symbol);
                    put16(bytes, at + 8, r.type);
                }
            }
            put32(bytes, h + 36, s.characteristics);
        }
        // The symbol count includes auxiliary records, since each takes an 18-byte slot.
        uint32_t count = 0;
        for (const coff_symbol& s : symbols)
            count += 1 + s.aux_count;
        // The symbol table pointer is left 0 when there are no symbols.
        put32(bytes, 8, count != 0 ? static_cast<uint32_t>(bytes.size()) : 0);
        put32(bytes, 12, count);
        for (const coff_symbol& s : symbols) {
            size_t at = bytes.size();
            bytes.resize(at + 18 * (1 + s.aux_count));
            // A long symbol name leaves the first 4 bytes zero and puts its string-table offset in
            // the next 4.
            if (s.name.size() <= 8)
                std::memcpy(&bytes[at], s.name.data(), s.name.size());
            else
                put32(bytes, at + 4, string_offset(s.name));
            put32(bytes, at + 8, s.value);
            put16(bytes, at + 12, static_cast<uint16_t>(s.section));
            put16(bytes, at + 14, s.type);
            bytes[at + 16] = s.storage_class;
            bytes[at + 17] = s.aux_count;
        }
        size_t at = bytes.size();
        bytes.resize(at + 4 + strings.size());
        // The table is always written. With no long names it is just its size field, 4.
        put32(bytes, at, static_cast<uint32_t>(4 + strings.size()));
        std::memcpy(&bytes[at + 4], strings.data(), strings.size());
        return bytes;
    }
};

// An in-memory object built through the object model, released with the test.
struct memory_object {
    // Zero-initialised before init, so release works on a state the object API set up itself.
    zrv_object_file file{};
    memory_object() { zrv_object_file_init(&file); }
    ~memory_object() { zrv_object_file_release(&file); }
    // Copies are deleted because two copies would release the same object twice.
    memory_object(const memory_object&) = delete;
    memory_object& operator=(const memory_object&) = delete;

    // Returns the new section's index, which reloc takes. Empty data leaves the section with no
    // bytes.
    uint32_t section(const char* name, uint32_t kind, uint32_t characteristics, uint32_t alignment,
                     const std::vector<uint8_t>& data) {
        uint32_t index = 0;
        zrv_object_section* s = nullptr;
        EXPECT_EQ(zrv_create_section(&file.sections, zrv_sv(name), kind, characteristics, alignment, &index, &s),
                  ZRV_STATUS_OK);
        if (!data.empty()) {
            EXPECT_EQ(zrv_blob_append(&s->data, data.data(), data.size()), ZRV_STATUS_OK);
        }
        return index;
    }
    // A .text section aligned to 16 with the given code.
    uint32_t text(const std::vector<uint8_t>& code) { return section(".text", 0, 0x60000020, 16, code); }
    // The section number follows COFF: 1-based for a real section, 0 for undefined, -1 for
    // absolute. The storage class defaults to 2, external.
    uint32_t symbol(const char* name, uint32_t value, int16_t section_number, uint8_t storage_class = 2) {
        uint32_t index = 0;
        EXPECT_EQ(zrv_add_symbol(&file, zrv_sv(name), value, section_number, 0, storage_class, 0, &index),
                  ZRV_STATUS_OK);
        return index;
    }
    // Adds a relocation to the section with that index, at an offset into that section's own data.
    void reloc(uint32_t section_index, uint32_t offset, uint32_t symbol_index, uint16_t type) {
        EXPECT_EQ(zrv_append_relocation(zrv_object_section_ptr(&file, section_index), offset, symbol_index, type),
                  ZRV_STATUS_OK);
    }
};

// A linker with default options (entry name and output path changeable), released with the test.
struct link_fixture {
    zrv_build_options options{};
    zrv_diag_engine diagnostics{};
    zrv_image image{};
    zrv_linker linker{};
    // Defaults are set before the linker is initialised, so tests change options after
    // construction and before layout.
    link_fixture() {
        zrv_build_options_init_defaults(&options);
        zrv_diag_engine_init(&diagnostics);
        zrv_linker_init(&linker, &options, &diagnostics, &image);
    }
    // Released in reverse order, the linker first, since it points at the other three members.
    ~link_fixture() {
        zrv_linker_release(&linker);
        zrv_image_release(&image);
        zrv_diag_engine_release(&diagnostics);
        zrv_build_options_release(&options);
    }
    link_fixture(const link_fixture&) = delete;
    link_fixture& operator=(const link_fixture&) = delete;

    // Adds every object in order, then runs the whole layout and returns its status.
    zrv_status layout(std::initializer_list<const memory_object*> objects) {
        for (const memory_object* object : objects)
            EXPECT_EQ(zrv_linker_add_object(&linker, &object->file), ZRV_STATUS_OK);
        return zrv_linker_layout_image(&linker);
    }
    // The first record of the list with this name, or null.
    template <typename T>
    static const T* named(const zrv_buffer& list, const char* name) {
        for (size_t i = 0; i < list.count; ++i) {
            const T* item = zrv_buffer_at<T>(&list, i);
            if (zrv_string_view_equals(zrv_sv(item->name), zrv_sv(name)))
                return item;
        }
        return nullptr;
    }
    const zrv_output_section* output(const char* name) const {
        return named<zrv_output_section>(linker.sections, name);
    }
    const zrv_linked_symbol* global(const char* name) const { return named<zrv_linked_symbol>(linker.symbols, name); }
    // Names come from the image's PE section headers, which can differ from the linker's merged
    // section list, for example .debug in place of .debug$S.
    std::vector<std::string> section_table() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < image.sections.count; ++i) {
            const auto* s = zrv_buffer_at<zrv_pe_section>(&image.sections, i);
            names.emplace_back(s->name.data, s->name.length);
        }
        return names;
    }
};

// Captures what the code under test prints to standard error.
struct stderr_capture {
    // Capture starts on construction, and text() ends it. text() can be called once, and an object
    // has to exist before the code under test prints.
    stderr_capture() { testing::internal::CaptureStderr(); }
    std::string text() { return testing::internal::GetCapturedStderr(); }
};

// llvm-readobj's view of an image: headers, sections, imports and base relocations.
inline std::string readobj(const std::string& path) {
    // A failing readobj is recorded, and its partial output is still returned.
    zrv_test::command_result result = zrv_test::run(
        "llvm-readobj --file-headers --sections --coff-imports --coff-basereloc " + zrv_test::quote(path));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// The value printed after "Key: " at its first occurrence at or after `from` ("" when absent).
inline std::string readobj_field(const std::string& text, const std::string& key, size_t from = 0) {
    // Matches "Key: " so that a key that is a prefix of a longer key does not match. With no
    // newline after the value, substr runs to the end of the text.
    size_t at = text.find(key + ": ", from);
    if (at == std::string::npos)
        return "";
    at += key.size() + 2;
    size_t end = text.find('\n', at);
    return text.substr(at, end - at);
}

// Every readobj field of the list has its expected value.
inline void expect_readobj_fields(const std::string& text,
                                  std::initializer_list<std::pair<const char*, const char*>> fields) {
    for (const auto& [key, value] : fields)
        EXPECT_EQ(readobj_field(text, key), value) << key;
}

// The block of one section in readobj output, from "Name: <name> " to the next "Section {".
inline std::string readobj_section(const std::string& text, const std::string& name) {
    // Starts at the section's "Name: <name> (" line and stops before the next "Section {", or runs
    // to the end of the text for the last section. Returns an empty string when the section is
    // absent.
    size_t at = text.find("Name: " + name + " (");
    if (at == std::string::npos)
        return "";
    size_t end = text.find("Section {", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace zrv_link_test
