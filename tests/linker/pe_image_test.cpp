// Images written to disk and read back by llvm-readobj; the map file.
#include <gtest/gtest.h>

#include "linker/linker_internal.h"
#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;
using zrv_test::read_file;
using zrv_test::temp_dir;

// Code that calls Sleep through a thunk, a .bss of 0x123 bytes, a 0x201-byte .rdata and a section
// whose name is longer than eight characters.
void fill_sample(memory_object& a) {
    // The REL32 relocation at offset 3 covers the four zero bytes after the byte at offset 2. Its
    // target, _Sleep@4, is undefined (section 0) and is expected to come out as the import Sleep
    // from kernel32.dll.
    uint32_t text = a.text({0x6A, 0x01, 0xE8, 0, 0, 0, 0, 0xC3});
    a.section(".rdata", 1, 0x40000040, 4, std::vector<uint8_t>(0x201, 0xAB));
    a.section(".bss", 3, 0xC0000080, 4, std::vector<uint8_t>(0x123, 0));
    // Section names longer than eight characters are cut to eight in the image, so this one reads
    // back as ".longsec".
    a.section(".longsection", 2, 0xC0000040, 4, {1, 2, 3, 4});
    a.section(".data", 2, 0xC0000040, 4, {});
    a.symbol("_ZRMAIN", 0, 1);
    a.symbol("_alias", 0, 1);
    a.reloc(text, 3, a.symbol("_Sleep@4", 0, 0), ZRV_COFF_REL_REL32);
}

TEST(PeImage, ConsoleExecutableReadBack) {
    memory_object a;
    fill_sample(a);
    temp_dir dir;
    const std::string exe = dir.file("sample.exe");
    link_fixture f;
    // This reads back as 2097152. The heap reserve keeps its default, which reads back as 1048576.
    f.options.stack_reserve = 0x200000;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_linker_write_image(&f.linker, zrv_sv(exe.c_str())), ZRV_STATUS_OK);
    const std::string text = readobj(exe);

    // DLLs add 0x2000 to this value and images without base relocations add 0x1, as the next test
    // checks.
    EXPECT_NE(text.find("Characteristics [ (0x30E)"), std::string::npos);
    // Worked sizes: .text holds 8 code bytes plus a 6-byte thunk, 0xE, which rounds up to one
    // 512-byte file block. The 0x201 bytes of .rdata need two blocks, 1024. The uninitialized size
    // is .bss's 0x123, which is 291.
    expect_readobj_fields(text, {
        {"OptionalHeaderSize", "224"},
        {"Subsystem", "IMAGE_SUBSYSTEM_WINDOWS_CUI (0x3)"},
        {"AddressOfEntryPoint", "0x1000"},
        {"BaseOfCode", "0x1000"},
        {"BaseOfData", "0x2000"},
        {"ImageBase", "0x400000"},
        {"SizeOfStackReserve", "2097152"},
        {"SizeOfHeapReserve", "1048576"},
        {"SizeOfCode", "512"},
        {"SizeOfUninitializedData", "291"},
        // .rdata 1024 + .longsec 512 + .idata 512 + .reloc 512 (.data has no file bytes).
        {"SizeOfInitializedData", "2560"},
        {"SizeOfHeaders", "1024"},
        {"MajorSubsystemVersion", "4"},
    });

    expect_readobj_fields(readobj_section(text, ".rdata"), {{"VirtualSize", "0x201"}, {"RawDataSize", "1024"}});
    expect_readobj_fields(readobj_section(text, ".bss"),
                          {{"VirtualSize", "0x123"}, {"RawDataSize", "0"}, {"PointerToRawData", "0x0"}});
    // An empty section still spans its page.
    expect_readobj_fields(readobj_section(text, ".data"), {{"VirtualSize", "0x1"}, {"RawDataSize", "0"}});
    EXPECT_NE(readobj_section(text, ".longsec"), "");

    EXPECT_NE(text.find("Name: kernel32.dll"), std::string::npos);
    EXPECT_NE(text.find("Symbol: Sleep (0)"), std::string::npos);
    // One base relocation, for the thunk's slot address at .text + 8 + 2.
    EXPECT_NE(text.find("Type: HIGHLOW\n    Address: 0x100A"), std::string::npos);

    // The file ends with the last section's raw data, and the thunk jumps through the slot.
    const std::string bytes = read_file(exe);
    const std::string reloc = readobj_section(text, ".reloc");
    // .reloc is the last section and fills exactly one 512-byte block, so the file ends there.
    EXPECT_EQ(bytes.size(), std::stoul(readobj_field(reloc, "PointerToRawData"), nullptr, 16) + 512);
    EXPECT_EQ(bytes.substr(0, 2), "MZ");
    EXPECT_EQ(bytes.substr(0x40, 42), "This program cannot be run in DOS mode.\r\n$");
    // SizeOfHeaders is 0x400, so .text's raw data starts at that offset, and the thunk follows the
    // 8 code bytes.
    EXPECT_EQ(bytes.substr(0x400 + 8, 2), "\xFF\x25");
}

TEST(PeImage, CharacteristicsOfDllsAndImagesWithoutRelocations) {
    struct mode_case {
        bool dll;
        bool relocations;
        const char* characteristics;
    };
    const mode_case cases[] = {
        {false, true, "(0x30E)"}, {true, true, "(0x230E)"}, {false, false, "(0x30F)"}, {true, false, "(0x230F)"}};
    for (const mode_case& c : cases) {
        memory_object a;
        if (c.relocations) {
            fill_sample(a);
        } else {
            // A lone return has no relocation, so the image needs no base relocations and gets no
            // .reloc section.
            a.text({0xC3});
            a.symbol("_ZRMAIN", 0, 1);
        }
        temp_dir dir;
        const std::string path = dir.file(c.dll ? "x.dll" : "x.exe");
        link_fixture f;
        f.options.emit_mode = c.dll ? ZRV_EMIT_DLL : ZRV_EMIT_EXE;
        // Subsystem 1 reads back as the GUI subsystem in the DLL cases.
        f.options.windows_subsystem = c.dll ? 1 : 0;
        f.options.image_base = c.dll ? 0x10000000 : 0;
        ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_linker_write_image(&f.linker, zrv_sv(path.c_str())), ZRV_STATUS_OK);
        const std::string text = readobj(path);
        EXPECT_NE(text.find("Characteristics [ " + std::string(c.characteristics)), std::string::npos)
            << c.characteristics << "\n" << text.substr(0, 800);
        if (c.dll) {
            EXPECT_NE(text.find("IMAGE_FILE_DLL (0x2000)"), std::string::npos);
            expect_readobj_fields(text,
                                  {{"ImageBase", "0x10000000"}, {"Subsystem", "IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)"}});
        }
        if (!c.relocations) {
            // Both the .reloc section and the size of the base relocation directory must be
            // absent.
            EXPECT_EQ(readobj_section(text, ".reloc"), "");
            EXPECT_EQ(readobj_field(text, "BaseRelocationTableSize"), "0x0");
        }
    }
}

TEST(PeImage, ImageWithoutCodeHasNoBaseOfCode) {
    memory_object a;
    // The characteristics lack the 0x20 code bit set on the other .text sections, so despite its
    // name this section counts as initialized data. BaseOfCode and SizeOfCode stay 0, and
    // BaseOfData is the section's RVA.
    a.section(".text", 1, 0x40000040, 4, {0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    temp_dir dir;
    const std::string path = dir.file("nocode.exe");
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_linker_write_image(&f.linker, zrv_sv(path.c_str())), ZRV_STATUS_OK);
    const std::string text = readobj(path);
    expect_readobj_fields(text, {{"BaseOfCode", "0x0"},
                                 {"BaseOfData", "0x1000"},
                                 {"SizeOfCode", "0"},
                                 {"SizeOfInitializedData", "512"}});
}

TEST(PeImage, WritingNeedsALayoutAndAWritablePath) {
    memory_object a;
    a.text({0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    temp_dir dir;
    const std::string path = dir.file("early.exe");
    link_fixture f;
    ASSERT_EQ(zrv_linker_add_object(&f.linker, &a.file), ZRV_STATUS_OK);
    // Writing before zrv_linker_layout_image fails and creates no file.
    EXPECT_EQ(zrv_linker_write_image(&f.linker, zrv_sv(path.c_str())), ZRV_STATUS_INVALID_STATE);
    EXPECT_FALSE(zrv_test::file_exists(path));
    ASSERT_EQ(zrv_linker_layout_image(&f.linker), ZRV_STATUS_OK);
    const std::string missing = dir.file("no/such/dir/x.exe");
    // A directory that does not exist turns the failed open into IO_ERROR.
    EXPECT_EQ(zrv_linker_write_image(&f.linker, zrv_sv(missing.c_str())), ZRV_STATUS_IO_ERROR);
    // With output_path cleared as well, no path is given at all, which is an argument error rather
    // than an I/O one.
    f.options.output_path = zrv_string_view{};
    EXPECT_EQ(zrv_linker_write_image(&f.linker, zrv_string_view{}), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(MapFile, LinkWritesImageAndMapWithItsDerivedPath) {
    memory_object a;
    fill_sample(a);
    temp_dir dir;
    const std::string exe = dir.file("prog.v1.exe");
    link_fixture f;
    f.options.output_path = zrv_sv(exe.c_str());
    f.options.emit_map = 1;
    // An empty map_path makes the linker derive the map name from output_path. Only the last
    // extension changes, so "prog.v1.exe" gives "prog.v1.map".
    f.options.map_path = zrv_sv("");
    ASSERT_EQ(zrv_linker_add_object(&f.linker, &a.file), ZRV_STATUS_OK);
    // One call produces both the image file and the map; the bytes on disk match
    // f.image.file_bytes.
    ASSERT_EQ(zrv_linker_link(&f.linker), ZRV_STATUS_OK);
    EXPECT_EQ(read_file(exe).size(), f.image.file_bytes.size);
    EXPECT_NE(readobj_section(readobj(exe), ".longsec"), "");
    const std::string map = read_file(dir.file("prog.v1.map"));
    // .text is 0xE bytes, the code plus the thunk. .data is listed as 0 here, although readobj
    // reports 0x1 for it.
    const std::string expected =
        "ZIVA32 Linker Map\n\n"
        "ImageBase 0x00400000\n"
        "EntryRVA  0x00001000\n\n"
        "Sections\n"
        "  00001000  0000000E  .text\n"
        "  00002000  00000201  .rdata\n"
        "  00003000  00000000  .data\n"
        "  00004000  00000123  .bss\n"
        "  00005000  00000004  .longsec\n";
    EXPECT_EQ(map.substr(0, expected.size()), expected);
    // Equal addresses are listed in byte order of their names; the thunk is a symbol too.
    const std::string symbols = map.substr(map.find("\nSymbols\n"));
    // The thunk's symbol sits at .text + 8, which is 0x1008.
    const std::string first = "\nSymbols\n  00001000  _ZRMAIN\n  00001000  _alias\n  00001008  _Sleep@4\n";
    EXPECT_EQ(symbols.substr(0, first.size()), first);
}

TEST(MapFile, DerivedPaths) {
    // Only a dot in the last path component starts the extension, and either slash separates
    // components. A name without an extension gets ".map" appended, so an empty one becomes just
    // ".map".
    const std::pair<const char*, const char*> cases[] = {
        {"a.exe", "a.map"},           {"dir.x/prog", "dir.x/prog.map"}, {"out/app.v2.dll", "out/app.v2.map"},
        {"c:\\b.c\\x.exe", "c:\\b.c\\x.map"}, {"", ".map"},
    };
    for (const auto& [in, out] : cases) {
        zrv_owned_string path{};
        ASSERT_EQ(zrv_derive_map_path(zrv_sv(in), &path), ZRV_STATUS_OK);
        EXPECT_EQ(std::string(path.data, path.length), out) << in;
        zrv_owned_string_release(&path);
    }
}

}  // namespace
