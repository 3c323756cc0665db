// The COFF loader: fields, names, kinds, auxiliary records, and every malformed-input path.
#include "linker/object_loader.h"

#include <gtest/gtest.h>

#include <random>

#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;

// Owns one zrv_object_file for a test and releases it on scope exit, so a failing ASSERT leaks
// nothing. load reuses the same object, which lets a test load a good file and then a bad one into
// it.
struct loaded {
    zrv_object_file object{};
    ~loaded() { zrv_object_file_release(&object); }
    zrv_status load(const std::vector<uint8_t>& bytes) {
        return zrv_object_file_load_from_memory(&object, bytes.data(), bytes.size());
    }
    // section and symbol do no bounds check of their own, so callers assert the count first.
    const zrv_object_section& section(uint32_t i) const {
        return *zrv_buffer_at<zrv_object_section>(&object.sections, i);
    }
    const zrv_object_symbol& symbol(uint32_t i) const { return *zrv_buffer_at<zrv_object_symbol>(&object.symbols, i); }
};

// An empty name may arrive with null data and length 0; the fallback keeps std::string from
// reading through a null pointer.
std::string name_of(zrv_string_view view) { return std::string(view.data ? view.data : "", view.length); }

// Three sections and three symbol entries. The .text section symbol declares one auxiliary record,
// so the loaded table has four slots and the relocation's symbol index 2 lands on _main.
coff_builder sample_object() {
    coff_builder b;
    b.sections.push_back({".text", 0x60500020, {0xE8, 0, 0, 0, 0, 0xC3}, {{1, 2, 20}}});
    b.sections.push_back({".rdata$zzz_long_name", 0x40300040, {'h', 'i', 0}, {}});
    // The fifth field is the zero-fill size: no file bytes, but 0x40 bytes in memory.
    b.sections.push_back({".bss", 0xC0300080, {}, {}, 0x40});
    b.symbols.push_back({".text", 0, 1, 0, 3, 1});
    b.symbols.push_back({"_main", 0, 1, 0x20, 2});
    b.symbols.push_back({"_a_rather_long_function_name", 0, 0, 0x20, 2});
    return b;
}

TEST(ObjectLoader, ReadsSectionsRelocationsSymbolsAndNames) {
    loaded l;
    ASSERT_EQ(l.load(sample_object().build()), ZRV_STATUS_OK);
    ASSERT_EQ(l.object.sections.count, 3u);
    const zrv_object_section& text = l.section(0);
    EXPECT_EQ(name_of(text.name), ".text");
    EXPECT_EQ(text.kind, ZRV_SECTION_TEXT);
    EXPECT_EQ(text.characteristics, 0x60500020u);
    // Alignment comes from the characteristics, not the data: 0x60500020 carries 5 in bits 20 to
    // 23, giving 2^(5-1) = 16.
    EXPECT_EQ(text.alignment, 16u);
    ASSERT_EQ(text.data.size, 6u);
    EXPECT_EQ(text.data.data[5], 0xC3);
    ASSERT_EQ(text.relocations.count, 1u);
    const auto* reloc = zrv_buffer_at<zrv_object_reloc>(&text.relocations, 0);
    EXPECT_EQ(reloc->offset, 1u);
    EXPECT_EQ(reloc->symbol_index, 2u);
    EXPECT_EQ(reloc->type, 20);

    EXPECT_EQ(name_of(l.section(1).name), ".rdata$zzz_long_name");
    EXPECT_EQ(l.section(1).kind, ZRV_SECTION_DATA);  // grouped names are not ".rdata"
    // 0x40300040 carries 3 in the alignment bits, giving 2^2 = 4.
    EXPECT_EQ(l.section(1).alignment, 4u);
    EXPECT_EQ(l.section(2).kind, ZRV_SECTION_BSS);
    ASSERT_EQ(l.section(2).data.size, 64u);
    // The 64 bytes exist in memory and read as zero even though the file holds none.
    EXPECT_EQ(l.section(2).data.data[63], 0);

    // The section symbol's auxiliary record keeps its slot as a placeholder.
    ASSERT_EQ(l.object.symbols.count, 4u);
    EXPECT_EQ(l.symbol(0).aux_count, 1);
    // Slot 1 is the placeholder: section number -2, an empty name and storage class 0.
    EXPECT_EQ(l.symbol(1).section_number, -2);
    EXPECT_EQ(l.symbol(1).name.length, 0u);
    EXPECT_EQ(l.symbol(1).storage_class, 0);
    EXPECT_EQ(name_of(l.symbol(2).name), "_main");
    EXPECT_EQ(l.symbol(2).type, 0x20);
    EXPECT_EQ(l.symbol(2).storage_class, 2);
    EXPECT_EQ(name_of(l.symbol(3).name), "_a_rather_long_function_name");
    EXPECT_EQ(l.symbol(3).section_number, 0);
    // Names are NUL-terminated copies; the input bytes may go away.
    EXPECT_EQ(l.symbol(3).name.data[l.symbol(3).name.length], '\0');
}

TEST(ObjectLoader, AuxiliaryRecordsKeepFileIndices) {
    coff_builder b;
    b.sections.push_back({".text", 0x60000020, {0x90}, {}});
    // Storage class 103 with two auxiliary records, so the loaded table holds the .file entry, two
    // placeholders and _after: four in all.
    b.symbols.push_back({".file", 0, -2, 0, 103, 2});
    b.symbols.push_back({"_after", 0, 1, 0, 2});
    loaded l;
    ASSERT_EQ(l.load(b.build()), ZRV_STATUS_OK);
    ASSERT_EQ(l.object.symbols.count, 4u);
    EXPECT_EQ(l.symbol(1).section_number, -2);
    EXPECT_EQ(l.symbol(2).section_number, -2);
    EXPECT_EQ(name_of(l.symbol(3).name), "_after");
}

TEST(ObjectLoader, TrailingAuxiliaryCountPastTheTableStillGetsPlaceholders) {
    coff_builder b;
    b.symbols.push_back({"_x", 0, -1, 0, 2});
    std::vector<uint8_t> bytes = b.build();
    // With no sections, the symbol table starts right after the 20-byte file header. Byte 17 of
    // the 18-byte entry is its auxiliary count, so one entry plus three placeholders makes four.
    bytes[20 + 17] = 3;  // the only entry claims three auxiliary records that are not there
    loaded l;
    ASSERT_EQ(l.load(bytes), ZRV_STATUS_OK);
    EXPECT_EQ(l.object.symbols.count, 4u);
}

TEST(ObjectLoader, OptionalHeaderIsSkipped) {
    coff_builder b = sample_object();
    // 28 bytes of optional header sit between the file header and the section headers; the loader
    // must step over them to find .text.
    b.optional_header_size = 28;
    loaded l;
    ASSERT_EQ(l.load(b.build()), ZRV_STATUS_OK);
    EXPECT_EQ(name_of(l.section(0).name), ".text");
}

TEST(ObjectLoader, SectionNameReferences) {
    coff_builder b;
    b.sections.push_back({".a_long_section_name", 0, {}, {}});  // gets "/4"
    b.sections.push_back({"x", 0, {}, {}});
    b.sections.push_back({"y", 0, {}, {}});
    b.symbols.push_back({"_s", 0, -1, 0, 2});
    std::vector<uint8_t> bytes = b.build();
    // Each section header is 40 bytes and they follow the 20-byte file header, so 20 + 40 is the
    // second header's name field.
    std::memcpy(&bytes[20 + 40], "/\0\0\0\0\0\0\0", 8);   // no digits: offset 0
    std::memcpy(&bytes[20 + 80], "/9999999", 8);           // past the table: empty
    loaded l;
    ASSERT_EQ(l.load(bytes), ZRV_STATUS_OK);
    EXPECT_EQ(name_of(l.section(0).name), ".a_long_section_name");
    // Offset 0 is the size field: 0x19 followed by zero bytes.
    EXPECT_EQ(name_of(l.section(1).name), "\x19");
    EXPECT_EQ(l.section(2).name.length, 0u);
    // A name with no kind of its own falls to DATA.
    EXPECT_EQ(l.section(2).kind, ZRV_SECTION_DATA);
}

TEST(ObjectLoader, NamesFromAMissingStringTableAreEmpty) {
    coff_builder b;
    b.symbols.push_back({"_a_long_symbol_name", 0, -1, 0, 2});
    std::vector<uint8_t> bytes = b.build();
    // The file keeps the header, one 18-byte entry and two bytes. The string table's four-byte
    // size is therefore incomplete, so the long name resolves to empty and the load still
    // succeeds.
    bytes.resize(20 + 18 + 2);  // the table is cut to two bytes
    loaded l;
    ASSERT_EQ(l.load(bytes), ZRV_STATUS_OK);
    EXPECT_EQ(l.symbol(0).name.length, 0u);
}

TEST(ObjectLoader, KindsFromNames) {
    const std::pair<const char*, zrv_section_kind> cases[] = {
        {".text", ZRV_SECTION_TEXT},    {"CODE", ZRV_SECTION_TEXT},         {".rdata", ZRV_SECTION_RDATA},
        {".edata", ZRV_SECTION_RDATA},  {".data", ZRV_SECTION_DATA},        {".idata", ZRV_SECTION_DATA},
        {".bss", ZRV_SECTION_BSS},      {".debug$", ZRV_SECTION_DEBUG},     {".debug$S", ZRV_SECTION_DEBUG},
        {".debugx", ZRV_SECTION_DEBUG}, {".text$mn", ZRV_SECTION_DATA},     {".TEXT", ZRV_SECTION_DATA},
        {"", ZRV_SECTION_DATA},         {".drectve", ZRV_SECTION_DATA},
    };
    // As the table shows, the match is exact and case-sensitive, except that any name starting
    // with ".debug" is DEBUG. Grouped names such as ".text$mn" and unknown names become DATA.
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(zrv_obj_section_kind_from_name(zrv_sv(name)), kind) << name;
}

TEST(ObjectLoader, AlignmentFromCharacteristics) {
    // Bits 20 to 23 hold n and give 2^(n-1): 0x3 gives 4, 0xE gives 8192 and 0xF gives 16384. With
    // those bits clear, as in 0x40000040, the result is 16.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x60500020, 16}, {0x00300000, 4}, {0x00100000, 1}, {0x00E00000, 8192}, {0x00F00000, 16384}, {0x40000040, 16},
    };
    for (const auto& [characteristics, alignment] : cases)
        EXPECT_EQ(zrv_obj_characteristics_alignment(characteristics), alignment) << std::hex << characteristics;
}

TEST(ObjectLoader, ZeroFillSections) {
    coff_builder b;
    b.sections.push_back({".bss", 0xC0300080, {}, {}, 0x40});
    // A zero-fill size of 0 yields an empty buffer rather than a failure.
    b.sections.push_back({".bss", 0xC0300080, {}, {}, 0});
    b.sections.push_back({".tls$zf", 0xC0300080, {}, {}, 8});  // the flag decides, not the name
    b.sections.push_back({".bss", 0xC0300040, {7, 7}, {}});     // file bytes are kept as data
    loaded l;
    ASSERT_EQ(l.load(b.build()), ZRV_STATUS_OK);
    EXPECT_EQ(l.section(0).data.size, 64u);
    EXPECT_EQ(l.section(1).data.size, 0u);
    EXPECT_EQ(l.section(2).kind, ZRV_SECTION_BSS);
    EXPECT_EQ(l.section(2).data.size, 8u);
    EXPECT_EQ(l.section(3).kind, ZRV_SECTION_DATA);
    ASSERT_EQ(l.section(3).data.size, 2u);
    EXPECT_EQ(l.section(3).data.data[1], 7);
}

TEST(ObjectLoader, RelocationCountOverflowForm) {
    coff_builder b;
    // The 0x01000000 bit, added here to the .text flags used elsewhere, is what makes the loader
    // take the count from the first relocation.
    b.sections.push_back({".text", 0x61500020, {0, 0, 0, 0, 0, 0, 0, 0}, {{3, 0, 0}, {0, 0, 6}, {4, 0, 6}}});
    b.symbols.push_back({"_x", 0, 1, 0, 2});
    std::vector<uint8_t> bytes = b.build();
    // 20 + 32 is the 16-bit relocation count of the first section header.
    put16(bytes, 20 + 32, 0xFFFF);  // the first entry's offset (3) counts every entry, itself included
    loaded l;
    ASSERT_EQ(l.load(bytes), ZRV_STATUS_OK);
    // Three entries minus the counting one leave two, and index 1 is the entry with offset 4.
    ASSERT_EQ(l.section(0).relocations.count, 2u);
    EXPECT_EQ(zrv_buffer_at<zrv_object_reloc>(&l.section(0).relocations, 1)->offset, 4u);
}

TEST(ObjectLoader, FailureTable) {
    const std::vector<uint8_t> good = sample_object().build();
    struct failure {
        const char* what;
        size_t offset;  // where to patch, with a 32-bit value
        uint32_t value;
        zrv_status status;
    };
    // Offsets into the sample: 8 and 12 are the symbol table pointer and count. 20 + 16, 20 + 20
    // and 20 + 24 are the first section header's raw size, raw pointer and relocation pointer. 20
    // + 80 + 16 is the raw size of the third section, .bss, whose zero-fill size then trips a
    // limit rather than a bounds check.
    const failure cases[] = {
        {"machine", 0, 0x8664, ZRV_STATUS_INVALID_ARGUMENT},
        {"section headers past the end", 2, 0xFFFF, ZRV_STATUS_INVALID_ARGUMENT},
        {"relocation pointer 0", 20 + 24, 0, ZRV_STATUS_INVALID_ARGUMENT},
        {"relocations past the end", 20 + 24, 0xFFFFFFF0, ZRV_STATUS_INVALID_ARGUMENT},
        {"symbol table pointer 0", 8, 0, ZRV_STATUS_INVALID_ARGUMENT},
        {"symbol table past the end", 12, 0x10000000, ZRV_STATUS_INVALID_ARGUMENT},
        {"raw data past the end", 20 + 20, 0xFFFFFFFF, ZRV_STATUS_INVALID_ARGUMENT},
        {"raw size past the end", 20 + 16, 0x7FFFFFFF, ZRV_STATUS_INVALID_ARGUMENT},
        {"huge zero-fill", 20 + 80 + 16, 0xFFFFFFFF, ZRV_STATUS_LIMIT_EXCEEDED},
    };
    for (const failure& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Offsets 0 and 2 are the machine and section-count fields, which are 16 bits wide.
        if (c.offset < 4)  // the 16-bit fields of the file header
            put16(bytes, c.offset, c.value);
        else
            put32(bytes, c.offset, c.value);
        loaded l;
        // Loading a good object first proves that a failed load releases what the object already
        // held.
        ASSERT_EQ(l.load(good), ZRV_STATUS_OK);
        EXPECT_EQ(l.load(bytes), c.status) << c.what;
        EXPECT_EQ(l.object.sections.count, 0u) << c.what << ": the object is released";
        EXPECT_EQ(l.object.symbols.count, 0u) << c.what;
    }
}

TEST(ObjectLoader, ShortOrNullInputLeavesTheObjectAlone) {
    loaded l;
    const std::vector<uint8_t> good = sample_object().build();
    ASSERT_EQ(l.load(good), ZRV_STATUS_OK);
    // 19 bytes is one short of the 20-byte file header.
    EXPECT_EQ(zrv_object_file_load_from_memory(&l.object, good.data(), 19), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_object_file_load_from_memory(&l.object, nullptr, 100), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_object_file_load_from_memory(nullptr, good.data(), good.size()), ZRV_STATUS_INVALID_ARGUMENT);
    // None of the three rejected calls touched the object loaded before them.
    EXPECT_EQ(l.object.sections.count, 3u);
}

// Every prefix and many corrupted copies of a real object: statuses from the failure table only.
TEST(ObjectLoader, TruncatedAndCorruptedObjectsNeverCrash) {
    const std::vector<uint8_t> good = sample_object().build();
    // Truncation cannot make a size field larger, so LIMIT_EXCEEDED is not among the statuses
    // allowed for prefixes.
    for (size_t length = 0; length <= good.size(); ++length) {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + length);
        loaded l;
        zrv_status status = zrv_object_file_load_from_memory(&l.object, prefix.data(), prefix.size());
        EXPECT_TRUE(status == ZRV_STATUS_OK || status == ZRV_STATUS_INVALID_ARGUMENT) << length;
    }
    // A fixed seed keeps the corrupted inputs the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = good;
        // Each round overwrites one to four random bytes.
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        loaded l;
        zrv_status status = l.load(bytes);
        EXPECT_TRUE(status == ZRV_STATUS_OK || status == ZRV_STATUS_INVALID_ARGUMENT ||
                    status == ZRV_STATUS_LIMIT_EXCEEDED)
            << round;
    }
}

}  // namespace
