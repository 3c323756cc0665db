// Module encoding and the COFF writer, checked through our own records and read back with
// llvm-readobj and llvm-objdump.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "asm/codeview.h"
#include "asm/coff_writer.h"
#include "asm_test_util.h"
#include "support/options.h"
#include "linker/object_loader.h"
#include "common/test_support.h"

namespace {

using namespace asm_test;

// Short names for the register numbers used in the operands below.
constexpr uint32_t EAX = ZRV_REG_EAX, EBP = ZRV_REG_EBP, ESP = ZRV_REG_ESP;

// Each test gets empty build options, an object released in TearDown, a temporary directory for
// written files, and a module builder m that releases its module itself.
struct coff_fixture : ::testing::Test {
    zrv_build_options options{};
    zrv_object_file object{};
    zrv_test::temp_dir dir;
    module_builder m;

    void TearDown() override { zrv_object_file_release(&object); }

    // Encodes m's module, or the one given, into object.
    zrv_status encode(const zrv_machine_module* module = nullptr) {
        // Always encodes into the fixture's object with the fixture's options, which a test may
        // change before calling.
        return encode_module(&options, module != nullptr ? module : &m.module, &object);
    }
    std::string write(const char* name = "out.obj") {
        // The object is written under the temporary directory. A failed write is reported, and the
        // path is returned anyway.
        std::string path = dir.file(name);
        EXPECT_EQ(zrv_asm_write_coff_object(&object, zrv_sv(path.c_str())), ZRV_STATUS_OK);
        return path;
    }
    static std::string tool(const std::string& command) {
        // A non-zero exit is reported with the command and its error output; the standard output
        // is returned either way.
        auto result = zrv_test::run(command);
        EXPECT_EQ(result.exit_code, 0) << command << "\n" << result.err;
        return result.out;
    }
    // The readobj listing; the disassembler must accept the file as well.
    static std::string readobj(const std::string& path) {
        // The disassembly is discarded; running it only checks that llvm-objdump exits with 0.
        tool("llvm-objdump -d -r " + zrv_test::quote(path));
        return tool("llvm-readobj --sections --relocations --symbols " + zrv_test::quote(path));
    }
    const zrv_object_symbol* symbol(const char* name) const {
        // A negative index means there is no symbol of that name, and null is returned.
        int64_t index = zrv_find_symbol_index(&object, zrv_sv(name));
        return index < 0 ? nullptr : zrv_object_symbol_ptr(&object, static_cast<uint32_t>(index));
    }
    static uint32_t u32_at(const std::string& bytes, size_t offset) {
        // memcpy reads the four bytes at any offset without needing an aligned load.
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(coff_fixture, EmptyModuleIsAHeaderAndAnEmptyStringTable) {
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    EXPECT_EQ(object.sections.count, 0u);
    EXPECT_EQ(object.symbols.count, 0u);
    std::string path = write();
    std::string bytes = zrv_test::read_file(path);
    // 20 bytes of file header plus the 4-byte size of the string table.
    ASSERT_EQ(bytes.size(), 24u);
    // The machine field, low byte first; the readobj check below reports it as i386.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x4C);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0x01);
    // With no sections and no symbols, the symbol table starts right after the header, and the
    // string table follows it directly.
    EXPECT_EQ(u32_at(bytes, 8), 20u);  // PointerToSymbolTable
    // The size field counts itself, so 4 means there are no strings.
    EXPECT_EQ(u32_at(bytes, 20), 4u);  // the string table holds only its size
    std::string out = readobj(path);
    EXPECT_TRUE(contains(out, "Arch: i386")) << out;
    EXPECT_TRUE(contains(out, "Sections [\n]")) << out;
}

TEST_F(coff_fixture, FunctionsAreAlignedTo16AndNamedWithAnUnderscore) {
    zrv_machine_function* main_fn = m.function("ZRMAIN", 1);
    // mov eax, 42 then ret: six bytes.
    m.block(main_fn, "", {make(ZRV_MOP_MOV, {R(EAX), I(42)}), make(ZRV_MOP_RET, {})});
    zrv_machine_function* second = m.function("second", 2);
    m.block(second, "", {make(ZRV_MOP_CALL, {S("ZRMAIN")}), make(ZRV_MOP_RET, {})});
    // Added with no blocks and marked external, so it gets a symbol but no code.
    m.function("external_one", 3)->external = 1;
    ASSERT_EQ(encode(), ZRV_STATUS_OK);

    ASSERT_EQ(object.sections.count, 1u);
    const zrv_object_section* text = zrv_object_section_ptr(&object, 0);
    // The first function's six bytes are padded with 0x90 up to offset 16, where the second
    // function starts. Its call is E8 with a zero displacement, which the relocation fills in.
    EXPECT_EQ(hex(text->data.data, text->data.size),
              "B8 2A 00 00 00 C3 90 90 90 90 90 90 90 90 90 90 E8 00 00 00 00 C3");
    const zrv_object_symbol* main_symbol = symbol("_ZRMAIN");
    ASSERT_NE(main_symbol, nullptr);
    EXPECT_EQ(main_symbol->value, 0u);
    EXPECT_EQ(main_symbol->section_number, 1);
    // readobj prints these two values below as the Function type and the External storage class.
    EXPECT_EQ(main_symbol->type, 0x20);
    EXPECT_EQ(main_symbol->storage_class, 2);
    EXPECT_EQ(symbol("_second")->value, 16u);
    // Section number 0 means undefined.
    EXPECT_EQ(symbol("_external_one")->section_number, 0);

    std::string path = write();
    std::string out = readobj(path);
    EXPECT_TRUE(contains(out, "Name: .text")) << out;
    // Other tests create .text with 0x60000020; this value also carries the 16-byte alignment.
    EXPECT_TRUE(contains(out, "Characteristics [ (0x60500020)")) << out;
    // The call's displacement is at 0x11, one byte past the E8 opcode at 0x10.
    EXPECT_TRUE(contains(out, "0x11 IMAGE_REL_I386_REL32 _ZRMAIN (0)")) << out;
    EXPECT_TRUE(contains(out, "Name: _ZRMAIN\n    Value: 0\n    Section: .text (1)\n"
                              "    BaseType: Null (0x0)\n    ComplexType: Function (0x2)\n"
                              "    StorageClass: External (0x2)"))
        << out;
    EXPECT_TRUE(contains(out, "Name: _external_one\n    Value: 0\n    Section: IMAGE_SYM_UNDEFINED (0)"))
        << out;
    std::string disassembly = tool("llvm-objdump -d -r " + zrv_test::quote(path));
    EXPECT_TRUE(contains(disassembly, "00000010 <_second>:")) << disassembly;
    EXPECT_TRUE(contains(disassembly, "IMAGE_REL_I386_REL32\t_ZRMAIN")) << disassembly;
    EXPECT_TRUE(contains(disassembly, "nop")) << disassembly;
}

TEST_F(coff_fixture, BlockLabelsAreLocalAndUniquePerFunction) {
    zrv_machine_function* f = m.function("f", 7);
    m.block(f, "top", {make(ZRV_MOP_JMP, {L("top")})});
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    // A block label's symbol is "$L", then the function id as eight hex digits, then "$" and the
    // label text.
    const zrv_object_symbol* label = symbol("$L00000007$top");
    ASSERT_NE(label, nullptr);
    // Labels get their own storage class and are defined in section 1.
    EXPECT_EQ(label->storage_class, ZRV_COFF_CLASS_LABEL);
    EXPECT_EQ(label->section_number, 1);

    // A second block labelled "top" in the same function is refused, and the whole encoding fails.
    m.block(f, "top", {make(ZRV_MOP_RET, {})});
    EXPECT_EQ(encode(), ZRV_STATUS_ALREADY_EXISTS);
}

// Labels the code generator numbers must give exactly the symbols (order, names, values, types,
// classes) and relocations that labels named with the same text give: forward and backward
// references, an address taken before a jump completes the symbol's type, the same numbers in
// another function, a function whose id is not above the ones before, and a named label first.
struct label_use {
    // One instruction that uses a label. MOV takes the label as its source after EAX; any other
    // opcode takes it as its only operand.
    uint32_t opcode;
    uint32_t kind, number;  // the label operand; kind ZRV_LABEL_NAMED with number 0 is the text "x"
};
struct label_block {
    // The block's own label. code lists the instructions that come before the ret every block ends
    // with.
    uint32_t kind, number;  // the block's label, as above
    std::vector<label_use> code;
};
struct label_function {
    const char* name;
    uint32_t id;
    std::vector<label_block> blocks;
};

// In numbered mode the label stays a kind-and-number operand. Otherwise it becomes a named label
// with the text zrv_cg_label_text gives it in this function, so both modes should encode to the
// same object.
zrv_machine_operand label_operand(uint32_t function_id, uint32_t kind, uint32_t number, bool numbered) {
    if (kind == ZRV_LABEL_NAMED)
        return L("x");
    zrv_machine_operand label = zrv_cg_op_label(kind, number);
    if (numbered)
        return label;
    zrv_owned_string text{};
    EXPECT_EQ(zrv_cg_label_text(function_id, &label, &text), ZRV_STATUS_OK);
    zrv_machine_operand named = L(text.data);
    // L copies the text, so the temporary can be released at once.
    zrv_owned_string_release(&text);
    return named;
}

void build_label_module(module_builder* m, const std::vector<label_function>& functions, bool numbered) {
    for (const label_function& shape : functions) {
        zrv_machine_function* f = m->function(shape.name, shape.id);
        for (const label_block& block : shape.blocks) {
            std::vector<zrv_machine_instr> code;
            for (const label_use& use : block.code) {
                zrv_machine_operand target = label_operand(shape.id, use.kind, use.number, numbered);
                code.push_back(use.opcode == ZRV_MOP_MOV ? make(ZRV_MOP_MOV, {R(EAX), target})
                                                         : make(use.opcode, {target}));
            }
            code.push_back(make(ZRV_MOP_RET, {}));
            zrv_machine_block* b = m->block(f, "", code);
            // The block was created without a name, so its zeroed label is replaced here by the
            // one from the shape.
            b->label = label_operand(shape.id, block.kind, block.number, numbered);
        }
    }
}

// One line per symbol (name, value, section number, type, storage class), then the first section's
// bytes and its relocations as offset:symbol index:type, so two objects can be compared as one
// string.
std::string describe_object(const zrv_object_file& object) {
    std::string text;
    for (size_t i = 0; i < object.symbols.count; ++i) {
        const auto* symbol = zrv_buffer_at<zrv_object_symbol>(&object.symbols, i);
        text += std::string(symbol->name.data, symbol->name.length) + " " + std::to_string(symbol->value) + " " +
                std::to_string(symbol->section_number) + " " + std::to_string(symbol->type) + " " +
                std::to_string(symbol->storage_class) + "\n";
    }
    if (object.sections.count != 0) {
        const zrv_object_section* code = zrv_object_section_ptr(&object, 0);
        text += hex(code->data.data, code->data.size) + "\n";
        for (size_t i = 0; i < code->relocations.count; ++i) {
            const auto* reloc = zrv_buffer_at<zrv_object_reloc>(&code->relocations, i);
            text += std::to_string(reloc->offset) + ":" + std::to_string(reloc->symbol_index) + ":" +
                    std::to_string(reloc->type) + " ";
        }
    }
    return text;
}

TEST(coff_labels, NumberedLabelsGiveTheSymbolsOfTheirText) {
    constexpr uint32_t B = ZRV_LABEL_BLOCK, X = ZRV_LABEL_EXIT, C = ZRV_LABEL_CMP_DONE, N = ZRV_LABEL_NAMED;
    struct row {
        const char* name;
        std::vector<label_function> functions;
        zrv_status status;
    };
    // Row 1: block 1 of f takes the address of block 2 before jumping to it, block 2 jumps back, a
    // CMP_DONE label is defined by a LABEL instruction after its use, and g reuses the numbers.
    // Row 2 gives g an id below f's. Row 3 starts with a named label. Row 4 gives two functions id
    // 6.
    const row rows[] = {
        {"forward, backward, address then jump, temporaries",
         {{"f", 5,
           {{B, 1, {{ZRV_MOP_MOV, B, 2}, {ZRV_MOP_JMP, B, 2}, {ZRV_MOP_JNE, X, 0}}},
            {B, 2, {{ZRV_MOP_JMP, B, 1}, {ZRV_MOP_JE, C, 4}, {ZRV_MOP_LABEL, C, 4}}},
            {X, 0, {}}}},
          {"g", 9, {{B, 1, {{ZRV_MOP_JMP, B, 1}, {ZRV_MOP_JMP, X, 0}}}, {X, 0, {}}}}},
         ZRV_STATUS_OK},
        {"an id below an earlier one",
         {{"f", 9, {{B, 1, {{ZRV_MOP_JMP, B, 2}}}, {B, 2, {}}}}, {"g", 7, {{B, 1, {{ZRV_MOP_JMP, B, 2}}}, {B, 2, {}}}}},
         ZRV_STATUS_OK},
        {"a named label first", {{"f", 4, {{N, 0, {{ZRV_MOP_JMP, B, 3}}}, {B, 3, {{ZRV_MOP_JMP, N, 0}}}}}},
         ZRV_STATUS_OK},
        {"the same id twice defines its labels twice",
         {{"f", 6, {{B, 1, {{ZRV_MOP_JMP, B, 2}}}, {B, 2, {}}}}, {"g", 6, {{B, 2, {}}}}},
         ZRV_STATUS_ALREADY_EXISTS},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string described[2];
        // Each row is built and encoded twice: with text labels (slot 0), then with numbered ones
        // (slot 1).
        for (bool numbered : {false, true}) {
            module_builder m;
            build_label_module(&m, r.functions, numbered);
            zrv_build_options options{};
            zrv_object_file object{};
            // The row's expected status must hold in both modes.
            EXPECT_EQ(encode_module(&options, &m.module, &object), r.status);
            // A failed encoding leaves names that were never moved into the object.
            described[numbered] = r.status == ZRV_STATUS_OK ? describe_object(object) : "$L failed";
            zrv_object_file_release(&object);
        }
        // Failing rows store the same marker in both slots, and the marker contains "$L", so the
        // check below also holds for them.
        EXPECT_EQ(described[1], described[0]);
        // Makes sure that passing rows really produced label symbols and are not two matching
        // empty descriptions.
        EXPECT_NE(described[0].find("$L"), std::string::npos);
    }
}

TEST_F(coff_fixture, DataGoesToItsSectionWithSymbolsAndRelocations) {
    // std::string("hi", 3) keeps the NUL, so .rdata holds three bytes.
    m.data("@.str.0", ZRV_DATA_RDATA, std::string("hi", 3));
    // No bytes, four bytes of zero fill, and not public.
    m.data("counter", ZRV_DATA_BSS, "", 4, 0);
    // Eight zero bytes aligned to 8, with room for the two 4-byte relocations below.
    zrv_data_object* table = m.data("table", ZRV_DATA_DATA, std::string(8, '\0'), 0, 1, 8);
    module_builder::reloc(table, 0, ZRV_DRELOC_DIR32, "@.str.0");
    // "elsewhere" is defined nowhere in the module, so it becomes an undefined symbol.
    module_builder::reloc(table, 4, ZRV_DRELOC_DIR32, "elsewhere");
    ASSERT_EQ(encode(), ZRV_STATUS_OK);

    ASSERT_EQ(object.sections.count, 3u);
    const zrv_object_section* rdata = zrv_object_section_ptr(&object, 0);
    const zrv_object_section* bss = zrv_object_section_ptr(&object, 1);
    EXPECT_EQ(rdata->data.size, 3u);
    EXPECT_EQ(rdata->characteristics, 0x40000040u);
    EXPECT_EQ(bss->data.size, 4u);
    // The "@" name is found without an underscore prefix and is external (2). The non-public
    // "counter" is found as "_counter" with storage class 3, static.
    EXPECT_EQ(symbol("@.str.0")->storage_class, 2);
    EXPECT_EQ(symbol("_counter")->storage_class, 3);
    EXPECT_EQ(symbol("_elsewhere")->section_number, 0);

    std::string path = write();
    std::string bytes = zrv_test::read_file(path);
    // Header, three section headers, 3 bytes of .rdata, 8 of .data, 2 relocations; .bss takes none.
    uint32_t symbol_table = 20 + 3 * 40 + 3 + 8 + 2 * 10;
    EXPECT_EQ(u32_at(bytes, 8), symbol_table);
    // Offsets 16 and 20 inside the second section header, the .bss one: the size is recorded while
    // the raw-data pointer is 0, because no bytes are stored.
    EXPECT_EQ(u32_at(bytes, 20 + 40 + 16), 4u);  // .bss SizeOfRawData
    EXPECT_EQ(u32_at(bytes, 20 + 40 + 20), 0u);  // .bss PointerToRawData
    std::string out = readobj(path);
    EXPECT_TRUE(contains(out, "Name: .bss (2E 62 73 73 00 00 00 00)\n    VirtualSize: 0x0\n"
                              "    VirtualAddress: 0x0\n    RawDataSize: 4\n    PointerToRawData: 0x0"))
        << out;
    // readobj shows the alignment of 8 included in the .data characteristics.
    EXPECT_TRUE(contains(out, "Characteristics [ (0xC0400040)")) << out;  // .data aligned to 8
    EXPECT_TRUE(contains(out, "Name: @.str.0\n    Value: 0\n    Section: .rdata (1)")) << out;
    EXPECT_TRUE(contains(out, "Name: _counter\n    Value: 0\n    Section: .bss (2)\n"
                              "    BaseType: Null (0x0)\n    ComplexType: Null (0x0)\n"
                              "    StorageClass: Static (0x3)"))
        << out;
    EXPECT_TRUE(contains(out, "0x0 IMAGE_REL_I386_DIR32 @.str.0")) << out;
    EXPECT_TRUE(contains(out, "0x4 IMAGE_REL_I386_DIR32 _elsewhere")) << out;

    // Our own loader gives the zero-fill section its bytes back.
    zrv_object_file loaded{};
    // The written file is read back with the project's own loader.
    ASSERT_EQ(zrv_object_file_load_from_memory(&loaded, reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size()),
              ZRV_STATUS_OK);
    const zrv_object_section* loaded_bss = zrv_object_section_ptr(&loaded, 1);
    ASSERT_NE(loaded_bss, nullptr);
    EXPECT_EQ(hex(loaded_bss->data.data, loaded_bss->data.size), "00 00 00 00");
    // Every symbol comes back from the round trip.
    EXPECT_EQ(loaded.symbols.count, object.symbols.count);
    zrv_object_file_release(&loaded);
}

TEST_F(coff_fixture, BadDataObjectsAreRefused) {
    struct bad {
        const char* what;
        uint32_t section;
        const char* bytes;
        uint32_t reloc_offset;
        uint32_t reloc_kind;
    };
    // UINT32_MAX in reloc_offset marks a row without a relocation. Offset 1 in four bytes leaves
    // only three for a 4-byte DIR32 field.
    const bad cases[] = {
        {"section past .bss", 4, "", UINT32_MAX, 0},
        {"relocation past the end", ZRV_DATA_DATA, "abcd", 1, ZRV_DRELOC_DIR32},
        {"relocation kind 4", ZRV_DATA_DATA, "abcd", 0, 4},
        // .bss has no file data, so initial bytes would be lost.
        {"non-zero bytes in .bss", ZRV_DATA_BSS, "a", UINT32_MAX, 0},
    };
    for (const bad& row : cases) {
        // Each row gets a fresh module, encoded into the fixture's object, and each must be
        // refused.
        module_builder local;
        zrv_data_object* d = local.data("x", row.section, row.bytes);
        if (row.reloc_offset != UINT32_MAX)
            module_builder::reloc(d, row.reloc_offset, row.reloc_kind, "y");
        EXPECT_EQ(encode(&local.module), ZRV_STATUS_INVALID_ARGUMENT) << row.what;
    }
}

TEST_F(coff_fixture, NamesUpToEightBytesAreInlineLongerOnesInTheStringTable) {
    // With the underscore prefix, "abcdefg" fills the 8-byte inline name exactly, while "abcdefgh"
    // needs 9 bytes.
    m.data("abcdefg", ZRV_DATA_DATA, "1234");    // _abcdefg: exactly 8
    m.data("abcdefgh", ZRV_DATA_DATA, "1234");   // _abcdefgh: 9
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    zrv_object_section* extra = nullptr;
    // Added after encoding, so that a section name longer than 8 bytes also goes through the
    // writer.
    ASSERT_EQ(zrv_create_section(&object.sections, zrv_sv(".text$long_name"), ZRV_SECTION_TEXT,
                                 0x60000020, 1, nullptr, &extra),
              ZRV_STATUS_OK);
    std::string path = write();
    std::string bytes = zrv_test::read_file(path);
    uint32_t symbols = u32_at(bytes, 8);
    EXPECT_EQ(bytes.substr(symbols, 8), "_abcdefg");
    // The second 18-byte symbol record starts with four zero bytes where an inline name would be,
    // marking a name kept in the string table.
    EXPECT_EQ(u32_at(bytes, symbols + 18), 0u);
    // Two symbol records of 18 bytes each come before the string table.
    uint32_t string_table = symbols + 2 * 18;
    // The section's name field holds "/4": its name starts at offset 4 of the string table, just
    // after the table's size field.
    EXPECT_EQ(bytes.substr(20 + 40, 8), std::string("/4\0\0\0\0\0\0", 8));
    // Here the section name comes first; ".text$long_name\0" takes 16 bytes, so "_abcdefgh" starts
    // at 20.
    EXPECT_EQ(u32_at(bytes, symbols + 18 + 4), 4u + 16u);  // after ".text$long_name\0"
    // 4 bytes for the size field, 16 for the section name and 10 for "_abcdefgh\0"; the file ends
    // with the table.
    EXPECT_EQ(u32_at(bytes, string_table), 4u + 16u + 10u);
    EXPECT_EQ(bytes.size(), string_table + 30u);
    std::string out = readobj(path);
    EXPECT_TRUE(contains(out, "Name: .text$long_name")) << out;
    EXPECT_TRUE(contains(out, "Name: _abcdefgh\n")) << out;
    EXPECT_TRUE(contains(out, "Name: _abcdefg\n")) << out;
}

TEST_F(coff_fixture, DebugStubsOnlyWhenAskedForInObjectMode) {
    m.data("v", ZRV_DATA_DATA, "1234");
    // Debug info is requested, but the first encoding is in exe mode.
    options.emit_debug_info = 1;
    options.emit_mode = ZRV_EMIT_EXE;
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    // In exe mode no debug sections are added, so only .data is present.
    EXPECT_EQ(object.sections.count, 1u);
    options.emit_mode = ZRV_EMIT_OBJ;
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    // Three sections, not four, shows that the first encoding's section was not kept next to the
    // new ones.
    ASSERT_EQ(object.sections.count, 3u);
    std::string path = write();
    std::string bytes = zrv_test::read_file(path);
    // The debug sections follow .data, in the second and third section headers.
    EXPECT_EQ(bytes.substr(20 + 40, 8), ".debug$S");
    EXPECT_EQ(bytes.substr(20 + 80, 8), ".debug$T");
    std::string out = readobj(path);
    EXPECT_TRUE(contains(out, "Characteristics [ (0x42300040)")) << out;
    // Checks the first four bytes of .debug$T.
    EXPECT_EQ(hex(zrv_object_section_ptr(&object, 2)->data.data, 4), "04 00 00 00");
}

// A section with more relocations than the 16-bit count holds uses the overflow form; our loader
// and the system's reader both get every relocation back, in order.
TEST_F(coff_fixture, RelocationCountsPastSixteenBitsUseTheOverflowForm) {
    const struct {
        uint32_t count;
        bool overflow;
    } cases[] = {{65535, false}, {65536, true}, {70001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Each case starts from a fresh object, so no relocations remain from the previous count.
        zrv_object_file_release(&object);
        ASSERT_EQ(zrv_object_file_init(&object), ZRV_STATUS_OK);
        zrv_object_section* text = nullptr;
        ASSERT_EQ(zrv_create_section(&object.sections, zrv_sv(".text"), ZRV_SECTION_TEXT, 0x60000020, 4, nullptr,
                                     &text),
                  ZRV_STATUS_OK);
        ASSERT_EQ(zrv_blob_append(&text->data, "\0\0\0\0\0\0\0\0", 8), ZRV_STATUS_OK);
        uint32_t target = 0;
        ASSERT_EQ(zrv_get_or_add_symbol(&object, zrv_sv("_target"), 0x20, 2, &target), ZRV_STATUS_OK);
        // Relocations alternate between offsets 0 and 4 with type 6, and only the last has type
        // 20, so checking the first and last entries shows that their order was kept.
        for (uint32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(zrv_append_relocation(text, i % 2 == 0 ? 0 : 4, target, i + 1 == c.count ? 20 : 6),
                      ZRV_STATUS_OK);
        std::string path = write();
        std::string bytes = zrv_test::read_file(path);
        // The characteristics and the relocation count are at offsets 36 and 32 of the first
        // section header.
        uint32_t characteristics = u32_at(bytes, 20 + 36);
        EXPECT_EQ((characteristics & 0x01000000) != 0, c.overflow);
        // In the overflow form the 16-bit field holds 0xFFFF.
        EXPECT_EQ(u32_at(bytes, 20 + 32) & 0xFFFF, c.overflow ? 0xFFFFu : c.count);

        zrv_object_file loaded{};
        ASSERT_EQ(zrv_object_file_load_from_memory(&loaded, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size()),
                  ZRV_STATUS_OK);
        const zrv_object_section* section = zrv_object_section_ptr(&loaded, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_EQ(section->relocations.count, c.count);
        const auto* first = zrv_buffer_at<zrv_object_reloc>(&section->relocations, 0);
        const auto* last = zrv_buffer_at<zrv_object_reloc>(&section->relocations, c.count - 1);
        EXPECT_EQ(first->type, 6u);
        EXPECT_EQ(first->offset, 0u);
        EXPECT_EQ(last->type, 20u);
        EXPECT_EQ(last->symbol_index, target);
        zrv_object_file_release(&loaded);

        std::string listing = tool("llvm-readobj --sections " + zrv_test::quote(path));
        // readobj prints the header field, so it shows 65535 in the overflow form.
        EXPECT_TRUE(contains(listing, "RelocationCount: " + std::to_string(c.overflow ? 65535 : c.count))) << listing;
        std::string relocations = tool("llvm-objdump -r " + zrv_test::quote(path));
        size_t listed = 0;
        // Each "IMAGE_REL_I386_" in the objdump listing counts as one relocation.
        for (size_t at = relocations.find("IMAGE_REL_I386_"); at != std::string::npos;
             at = relocations.find("IMAGE_REL_I386_", at + 1))
            ++listed;
        EXPECT_EQ(listed, c.count);
    }
}

TEST_F(coff_fixture, WriterFailures) {
    ASSERT_EQ(encode(), ZRV_STATUS_OK);
    // The directory does not exist, so the file cannot be created.
    EXPECT_EQ(zrv_asm_write_coff_object(&object, zrv_sv(dir.file("missing/out.obj").c_str())),
              ZRV_STATUS_IO_ERROR);
    // An empty path is refused as an argument error.
    EXPECT_EQ(zrv_asm_write_coff_object(&object, zrv_sv("")), ZRV_STATUS_INVALID_ARGUMENT);
    // Once this symbol is added, writing the object fails with INVALID_STATE.
    ASSERT_EQ(zrv_add_symbol(&object, zrv_sv("_aux"), 0, 0, 0, 2, 1, nullptr), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_asm_write_coff_object(&object, zrv_sv(dir.file("aux.obj").c_str())),
              ZRV_STATUS_INVALID_STATE);
    zrv_asm assembler{};
    // init refuses null options.
    EXPECT_EQ(zrv_asm_init(&assembler, nullptr, &m.module, &object), ZRV_STATUS_INVALID_ARGUMENT);
}

}  // namespace
