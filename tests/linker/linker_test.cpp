// The linker core on in-memory objects: resolution, merging, layout, relocations, entry point.
#include <gtest/gtest.h>

#include "linker/linker_internal.h"
#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;

// Tests the linker core without files. memory_object builds objects through the object API, and
// link_fixture adds them and calls zrv_linker_layout_image, which resolves symbols, merges
// sections into output sections, assigns RVAs and file offsets, patches relocations, and builds
// the import thunks and base relocations. Each test then inspects the fixture's linker state, its
// output sections, its linked symbols and the image headers it filled. Failing cases are checked
// through the status, the one line printed on standard error and the diagnostic error count. A few
// tests call the steps directly: resolution alone, base-relocation section building, or a second
// layout of the same linker.
std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// Reads a patched field back as a little-endian 32-bit value at an offset into the merged output
// section.
uint32_t patched(const zrv_output_section* section, uint32_t offset) { return get32(section->data.data + offset); }

// A linker error: its status, its one message line, and the error count.
void expect_link_error(link_fixture& f, std::initializer_list<const memory_object*> objects, const char* message) {
    // The capture starts before the layout, so the message printed during it is caught.
    stderr_capture capture;
    EXPECT_EQ(f.layout(objects), ZRV_STATUS_LINK_ERROR) << message;
    EXPECT_EQ(capture.text(), std::string("[ZIVA32 linker error] ") + message + "\n");
    // Exactly one error must be counted: the linker reports the first problem and stops there.
    EXPECT_EQ(f.diagnostics.error_count, 1u);
}

// a and b both define _f, but b's copy has the static storage class, so it does not clash with a's
// external one.
TEST(LinkerResolve, DuplicateDefinitionsButStaticsDoNotConflict) {
    memory_object a, b;
    a.text({0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    a.symbol("_f", 0, 1);
    b.text({0xC3});
    b.symbol("_f", 0, 1, ZRV_COFF_CLASS_STATIC);
    {
        link_fixture f;
        // Adding an all-zero object succeeds and contributes nothing.
        zrv_object_file untouched{};  // a zero-filled object is a valid empty one
        EXPECT_EQ(zrv_linker_add_object(&f.linker, &untouched), ZRV_STATUS_OK);
        EXPECT_EQ(f.layout({&a, &b}), ZRV_STATUS_OK);
    }
    memory_object c;
    // Section number -1 marks an absolute symbol. It still clashes with a's external _f.
    c.symbol("_f", 7, -1);  // an absolute definition of the same name
    link_fixture f;
    expect_link_error(f, {&a, &c}, "duplicate external symbol definition");
}

// Enough globals for the symbol index to grow several times: every reference finds its own
// definition, and a second definition of any of them is still caught.
TEST(LinkerResolve, ManyGlobalsEachFindTheirDefinition) {
    // 700 names force the symbol index to grow several times while it is filled.
    constexpr uint32_t kCount = 700;
    std::vector<std::string> names(kCount);  // objects refer to their symbols' names
    for (uint32_t i = 0; i < kCount; ++i)
        names[i] = "_f" + std::to_string(i);
    memory_object a, b, c;
    a.text(zeros(kCount * 4));
    a.symbol("_ZRMAIN", 0, 1);
    for (uint32_t i = 0; i < kCount; ++i)
        a.symbol(names[i].c_str(), i * 4, 1);
    // b's .text refers to every _fN through an undefined symbol (section 0) and a DIR32 at 4 * N.
    uint32_t text = b.text(zeros(kCount * 4));
    for (uint32_t i = 0; i < kCount; ++i)
        b.reloc(text, i * 4, b.symbol(names[i].c_str(), 0, 0), ZRV_COFF_REL_DIR32);
    {
        link_fixture f;
        ASSERT_EQ(f.layout({&a, &b}), ZRV_STATUS_OK);
        const zrv_output_section* out = f.output(".text");
        ASSERT_NE(out, nullptr);
        for (uint32_t i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            // a's 2800 bytes of .text sit at RVA 0x1000. 2800 is a multiple of 16, so b's
            // contribution starts right after, at offset 2800, and slot N holds 0x400000 + 0x1000
            // + 4 * N. For N = 3 that is 0x40100C.
            EXPECT_EQ(patched(out, kCount * 4 + i * 4), 0x401000u + i * 4);
        }
    }
    c.text({0xC3});
    // A third object defining one name from the middle of the set must still be caught after the
    // index has grown.
    c.symbol("_f650", 0, 1);
    link_fixture f;
    expect_link_error(f, {&a, &b, &c}, "duplicate external symbol definition");
}

TEST(LinkerResolve, UnresolvedSymbolIsNamed) {
    memory_object a;
    // E8 is a call whose REL32 field at offset 1 points to a name no object defines, and the
    // message must carry that name.
    uint32_t text = a.text({0xE8, 0, 0, 0, 0, 0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    a.reloc(text, 1, a.symbol("_nowhere_to_be_found", 0, 0), ZRV_COFF_REL_REL32);
    link_fixture f;
    expect_link_error(f, {&a}, "unresolved external symbol: _nowhere_to_be_found");
}

TEST(LinkerResolve, GroupedSectionsMergeAndContributionsAlign) {
    memory_object a, b;
    // .text$mn carries a group suffix, so it merges into .text, and no output section keeps its
    // full name.
    a.section(".text$mn", 0, 0x60000020, 4, {0x90, 0x90});
    a.section(".data", 2, 0xC0000040, 1, zeros(5));
    a.section(".rdata$r", 1, 0x40000040, 1, {1});
    a.symbol("_ZRMAIN", 0, 1);
    b.section(".data", 2, 0xC0000040, 16, zeros(8));
    b.section(".rdata", 1, 0x40000040, 1, {2});
    link_fixture f;
    ASSERT_EQ(f.layout({&a, &b}), ZRV_STATUS_OK);
    EXPECT_EQ(f.output(".text$mn"), nullptr);
    ASSERT_NE(f.output(".text"), nullptr);
    const zrv_output_section* data = f.output(".data");
    // a's 5 bytes of .data sit at offset 0. b's contribution needs 16-byte alignment, so it starts
    // at 16 and the section's size is 16 + 8 = 24. The output alignment is the largest of the two,
    // 16.
    ASSERT_EQ(data->contributions.count, 2u);
    EXPECT_EQ(zrv_buffer_at<zrv_contribution>(&f.linker.contributions,
                                              *zrv_buffer_at<uint32_t>(&data->contributions, 1))
                  ->offset,
              16u);
    EXPECT_EQ(data->size, 24u);
    EXPECT_EQ(data->alignment, 16u);
    // .rdata$r and .rdata merge into one 2-byte section, and b's byte lands second.
    EXPECT_EQ(f.output(".rdata")->size, 2u);
    EXPECT_EQ(f.output(".rdata")->data.data[1], 2);
}

TEST(LinkerLayout, SectionOrderHeadersAndAddresses) {
    memory_object a;
    a.text({0xC3});
    uint32_t data = a.section(".data", 2, 0xC0000040, 4, zeros(4));
    a.section(".rdata", 1, 0x40000040, 4, zeros(0x1234));
    // .debug$S becomes .debug. The __imp_ reference below brings in .idata, and its DIR32 brings
    // in .reloc.
    a.section(".debug$S", 4, 0x42000040, 4, {4, 0, 0, 0});
    a.symbol("_ZRMAIN", 0, 1);
    a.reloc(data, 0, a.symbol("__imp__ExitProcess@4", 0, 0), ZRV_COFF_REL_DIR32);
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    EXPECT_EQ(f.section_table(),
              (std::vector<std::string>{".text", ".rdata", ".data", ".debug", ".idata", ".reloc"}));
    // 376 + 6 * 40 = 616 bytes of headers: 1024 in the file, the first section at 0x1000.
    EXPECT_EQ(f.image.size_of_headers, 1024u);
    EXPECT_EQ(f.output(".text")->rva, 0x1000u);
    EXPECT_EQ(f.output(".rdata")->rva, 0x2000u);
    EXPECT_EQ(f.output(".data")->rva, 0x4000u);  // .rdata took two pages
    // File offsets round up to 0x200. .text holds 1 byte, so .rdata starts at 0x600. .rdata's
    // 0x1234 bytes round up to 0x1400, so .data starts at 0x600 + 0x1400 = 0x1A00.
    EXPECT_EQ(f.output(".text")->file_offset, 0x400u);
    EXPECT_EQ(f.output(".rdata")->file_offset, 0x600u);
    EXPECT_EQ(f.output(".data")->file_offset, 0x1A00u);
    const zrv_output_section* reloc = f.output(".reloc");
    // The image ends one page after .reloc, the last and smallest section.
    EXPECT_EQ(f.image.size_of_image, reloc->rva + 0x1000);
    // Directory 5 is the base-relocation directory. Its 12 bytes are an 8-byte block header plus
    // one 2-byte entry and 2 bytes of padding.
    EXPECT_EQ(f.image.data_directories[5].rva, reloc->rva);
    EXPECT_EQ(f.image.data_directories[5].size, 12u);
    EXPECT_EQ(f.image.image_base, 0x400000u);
    EXPECT_EQ(f.image.subsystem, 3);
    // The DIR32 field holds the VA of the address-table slot.
    EXPECT_EQ(patched(f.output(".data"), 0), 0x400000 + f.global("__imp__ExitProcess@4")->rva);
}

TEST(LinkerLayout, EmptySectionStillTakesAPage) {
    memory_object a;
    a.text({0xC3});
    // An empty .data still takes a page: .text at 0x1000, .rdata at 0x2000, .data at 0x3000. It
    // has no file bytes, so its file offset stays 0.
    a.section(".data", 2, 0xC0000040, 4, {});
    a.section(".rdata", 1, 0x40000040, 4, {1});
    a.symbol("_ZRMAIN", 0, 1);
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    EXPECT_EQ(f.output(".data")->rva, 0x3000u);
    EXPECT_EQ(f.output(".data")->file_offset, 0u);
    EXPECT_EQ(f.image.size_of_image, 0x4000u);
    // No relocation was applied, so no .reloc section is built and directory 5 stays empty.
    EXPECT_EQ(f.output(".reloc"), nullptr);
    EXPECT_EQ(f.image.data_directories[5].size, 0u);
}

TEST(LinkerRelocations, Rel32Dir32Dir32nbAndAbsoluteTargets) {
    memory_object a;
    std::vector<uint8_t> code = zeros(0x210);
    code[0x14] = 0x10;  // an addend for the DIR32 below
    uint32_t text = a.text(code);
    a.symbol("_ZRMAIN", 0, 1);
    // _g is at offset 0x200 in .text, which is RVA 0x1200 and VA 0x401200.
    uint32_t g = a.symbol("_g", 0x200, 1);
    uint32_t abs = a.symbol("_abs", 0x1234, -1);
    a.reloc(text, 0x10, g, ZRV_COFF_REL_REL32);
    a.reloc(text, 0x14, g, ZRV_COFF_REL_DIR32);
    a.reloc(text, 0x18, g, ZRV_COFF_REL_DIR32NB);
    a.reloc(text, 0x1C, abs, ZRV_COFF_REL_DIR32);
    a.reloc(text, 0x1E, 9999, ZRV_COFF_REL_ABSOLUTE);  // skipped entirely, even its odd target
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    const zrv_output_section* out = f.output(".text");
    // REL32: the target minus the end of the field, 0x1200 - (0x1000 + 0x10 + 4) = 0x1EC. DIR32
    // adds the 0x10 already stored there: 0x401200 + 0x10 = 0x401210. DIR32NB is the bare RVA,
    // 0x1200. The absolute symbol is written unchanged as 0x1234.
    EXPECT_EQ(patched(out, 0x10), 0x1ECu);
    EXPECT_EQ(patched(out, 0x14), 0x401210u);
    EXPECT_EQ(patched(out, 0x18), 0x1200u);
    EXPECT_EQ(patched(out, 0x1C), 0x1234u);
    // Only the DIR32 against a section symbol needs a base relocation.
    ASSERT_EQ(f.linker.base_relocs.count, 1u);
    // The base relocation is at 0x1000 + 0x14. The absolute target and the image-relative DIR32NB
    // need none.
    EXPECT_EQ(zrv_buffer_at<zrv_base_reloc>(&f.linker.base_relocs, 0)->rva, 0x1014u);
}

TEST(LinkerRelocations, Errors) {
    struct error_case {
        const char* message;
        uint32_t offset;
        int symbol;  // -1: a good target; -2: the aux placeholder; else this index
        uint16_t type;
    };
    // Relocation type 11 is refused. A DIR32 at offset 6 of an 8-byte section needs bytes 6 to 9.
    // Symbol 1000 does not exist. The nameless symbol with section number -2 cannot be resolved
    // either.
    const error_case cases[] = {
        {"unsupported COFF relocation type", 0, -1, 11},
        {"relocation patch offset out of range", 6, -1, ZRV_COFF_REL_DIR32},  // crosses into the next contribution
        {"failed to resolve relocation target", 0, 1000, ZRV_COFF_REL_DIR32},
        {"failed to resolve relocation target", 0, -2, ZRV_COFF_REL_DIR32},
    };
    for (const error_case& c : cases) {
        memory_object a, b;
        uint32_t text = a.text(zeros(8));
        uint32_t good = a.symbol("_ZRMAIN", 0, 1);
        uint32_t placeholder = 0;
        ASSERT_EQ(zrv_add_symbol(&a.file, zrv_string_view{}, 0, -2, 0, 0, 0, &placeholder), ZRV_STATUS_OK);
        // b's 16 bytes follow a's in the merged .text, so the range check must use a's own
        // contribution and not the whole section.
        b.text(zeros(16));
        uint32_t symbol = c.symbol == -1 ? good : (c.symbol == -2 ? placeholder : static_cast<uint32_t>(c.symbol));
        a.reloc(text, c.offset, symbol, c.type);
        link_fixture f;
        expect_link_error(f, {&a, &b}, c.message);
    }
}

// One relocation in a section of its own beside the code.
TEST(LinkerRelocations, RefusedWhereverTheSectionIs) {
    struct section_case {
        const char* name;
        uint32_t kind;
        uint32_t characteristics;
        uint32_t alignment;
        uint16_t type;
        const char* message;
    };
    const section_case cases[] = {
        // Even in a debug section nothing refers to.
        {".debug$S", 4, 0x42100040, 1, 11, "unsupported COFF relocation type"},
        // Zero-fill sections have no bytes to patch.
        {".bss", 3, 0xC0000080, 4, ZRV_COFF_REL_DIR32, "relocations inside BSS output sections are not supported"},
    };
    for (const section_case& c : cases) {
        memory_object a;
        a.text({0xC3});
        a.symbol("_ZRMAIN", 0, 1);
        uint32_t section = a.section(c.name, c.kind, c.characteristics, c.alignment, zeros(8));
        // Symbol 0 is _ZRMAIN, a valid target, so the failure comes only from the section or the
        // relocation type.
        a.reloc(section, 0, 0, c.type);
        link_fixture f;
        expect_link_error(f, {&a}, c.message);
    }
}

TEST(LinkerRelocations, BaseRelocationBlocks) {
    link_fixture f;
    // The RVAs go in unsorted. The builder sorts them and groups them by 4 KiB page.
    for (uint32_t rva : {0x2008u, 0x1010u, 0x1004u})
        ASSERT_EQ(zrv_add_base_reloc(&f.linker, rva, ZRV_BASE_RELOC_HIGHLOW), ZRV_STATUS_OK);
    zrv_output_section section{};
    section.rva = 0x7000;
    ASSERT_EQ(zrv_build_reloc_section(&f.linker, &section), ZRV_STATUS_OK);
    // Each block is a page RVA and a block size of 12, followed by 16-bit entries with type 3 in
    // the top 4 bits over the page offset: 0x3004 and 0x3010 for page 0x1000, then 0x3008 and a
    // zero pad entry that keeps page 0x2000's block 4-byte aligned.
    const std::vector<uint8_t> expected = {0x00, 0x10, 0, 0, 12, 0, 0, 0, 0x04, 0x30, 0x10, 0x30,
                                           0x00, 0x20, 0, 0, 12, 0, 0, 0, 0x08, 0x30, 0x00, 0x00};
    ASSERT_EQ(section.size, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(section.data.data, section.data.data + section.size), expected);
    EXPECT_EQ(f.image.data_directories[5].rva, 0x7000u);
    EXPECT_EQ(f.image.data_directories[5].size, 24u);
    // The section was built outside the linker's section list, so the test frees its data itself.
    zrv_blob_release(&section.data);
}

TEST(LinkerImports, ThunkAndSlotShareOneBinding) {
    memory_object a;
    // A direct call through REL32 to _Sleep@4 and an indirect FF 15 call through the __imp_ slot,
    // both bound to one import.
    uint32_t text = a.text({0xE8, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0, 0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    a.reloc(text, 1, a.symbol("_Sleep@4", 0, 0), ZRV_COFF_REL_REL32);
    a.reloc(text, 7, a.symbol("__imp__Sleep@4", 0, 0), ZRV_COFF_REL_DIR32);
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    ASSERT_EQ(f.linker.bindings.count, 1u);
    const auto* binding = zrv_buffer_at<zrv_import_binding>(&f.linker.bindings, 0);
    // The thunk starts at the code size rounded up to 4: 12.
    EXPECT_EQ(binding->thunk_offset, 12u);
    // The undefined _Sleep@4 resolves to the thunk, RVA 0x1000 + 12, and __imp__Sleep@4 resolves
    // to the address-table slot.
    EXPECT_EQ(f.global("_Sleep@4")->rva, 0x100Cu);
    EXPECT_EQ(f.global("__imp__Sleep@4")->rva, binding->address_slot_rva);
    // A second layout starts again and reaches the same place.
    ASSERT_EQ(zrv_linker_layout_image(&f.linker), ZRV_STATUS_OK);
    ASSERT_EQ(f.linker.bindings.count, 1u);
    binding = zrv_buffer_at<zrv_import_binding>(&f.linker.bindings, 0);
    const zrv_output_section* out = f.output(".text");
    // The thunk is FF 25, a jump through the slot, 6 bytes long, so .text grows to 12 + 6 = 18.
    // The call at offset 1 gets 0x100C - 0x1005.
    EXPECT_EQ(out->size, 18u);
    EXPECT_EQ(patched(out, 1), 0x100Cu - 0x1005);
    EXPECT_EQ(out->data.data[12], 0xFF);
    EXPECT_EQ(out->data.data[13], 0x25);
    EXPECT_EQ(patched(out, 14), 0x400000 + binding->address_slot_rva);
    EXPECT_EQ(patched(out, 7), 0x400000 + binding->address_slot_rva);
    // Both absolute references to the slot, the one at offset 7 and the one inside the thunk at
    // 14, need base relocations.
    EXPECT_EQ(f.linker.base_relocs.count, 2u);
}

TEST(LinkerImports, ThunksNeedAnInitialisedText) {
    memory_object a;
    // The only .text here is zero-fill, and a thunk for the undefined _Sleep@4 needs real bytes in
    // it.
    a.section(".text", ZRV_SECTION_BSS, 0xC0000080, 4, zeros(4));
    a.symbol("_ZRMAIN", 0, 1);
    a.symbol("_Sleep@4", 0, 0);
    link_fixture f;
    expect_link_error(f, {&a}, ".text section cannot be BSS");
}

TEST(LinkerEntry, LookupRules) {
    struct entry_case {
        const char* defined;
        const char* entry_name;  // null: the options' default
        bool dll;
        zrv_status status;
    };
    const entry_case cases[] = {
        {"_ZRMAIN", nullptr, false, ZRV_STATUS_OK},
        {"ZRMAIN", nullptr, false, ZRV_STATUS_OK},
        {"_zrmain", nullptr, false, ZRV_STATUS_OK},  // BASIC names ignore case
        {"_start", "start", false, ZRV_STATUS_OK},
        {"_other", nullptr, false, ZRV_STATUS_LINK_ERROR},
        {"_other", nullptr, true, ZRV_STATUS_OK},  // a DLL may have no entry point
    };
    for (const entry_case& c : cases) {
        memory_object a;
        // _first sits at offset 0 and the candidate at offset 4, so an entry RVA of 0x1004 shows
        // that the entry came from the named symbol and not from the first one.
        a.text({0x90, 0x90, 0x90, 0x90, 0xC3});
        a.symbol("_first", 0, 1);
        a.symbol(c.defined, 4, 1);
        link_fixture f;
        if (c.entry_name != nullptr)
            f.options.entry_name = zrv_sv(c.entry_name);
        if (c.dll)
            f.options.emit_mode = ZRV_EMIT_DLL;
        stderr_capture capture;
        EXPECT_EQ(f.layout({&a}), c.status) << c.defined;
        std::string printed = capture.text();
        if (c.status == ZRV_STATUS_OK) {
            // A DLL with no matching symbol is linked with entry RVA 0.
            EXPECT_EQ(f.image.entry_point_rva, c.dll ? 0u : 0x1004u) << c.defined;
        } else {
            EXPECT_EQ(printed, "[ZIVA32 linker error] entry point not found\n");
        }
    }
}

TEST(LinkerResolve, SymbolInANonexistentSectionAndRepeatedResolution) {
    memory_object a;
    a.text({0xC3});
    a.symbol("_ZRMAIN", 0, 1);
    // Section number 5 names no section of a. This fails with NOT_FOUND, not as a link error.
    a.symbol("_ghost", 0, 5);
    link_fixture f;
    EXPECT_EQ(f.layout({&a}), ZRV_STATUS_NOT_FOUND);

    memory_object b;
    b.text({0xC3});
    b.symbol("_ZRMAIN", 0, 1);
    // The only relocation has type ABSOLUTE, yet resolution still binds _GetTickCount@0 as an
    // import.
    b.reloc(0, 0, b.symbol("_GetTickCount@0", 0, 0), ZRV_COFF_REL_ABSOLUTE);
    link_fixture g;
    ASSERT_EQ(zrv_linker_add_object(&g.linker, &b.file), ZRV_STATUS_OK);
    // Resolving twice adds nothing: two linked symbols for b's two, one binding and one section
    // remain.
    ASSERT_EQ(zrv_linker_resolve_symbols(&g.linker), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_linker_resolve_symbols(&g.linker), ZRV_STATUS_OK);
    EXPECT_EQ(g.linker.symbols.count, 2u);
    EXPECT_EQ(g.linker.bindings.count, 1u);
    EXPECT_EQ(g.linker.sections.count, 1u);
}

}  // namespace
