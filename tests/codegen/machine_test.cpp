// Machine module model: names, stack slots, type fallbacks, locations and the IR global copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codegen/machine.h"
#include "codegen/machine_context.h"
#include "codegen/machine_types.h"
#include "ir/ir.h"

namespace {

// An owned string with null data reads as empty, so an unset name compares equal to "".
std::string text(const zrv_owned_string& s) { return s.data == nullptr ? "" : std::string(s.data, s.length); }

// A function with an empty source name gets a name generated from its id, while a named one keeps
// its name. zrv_cg_format_label returns a nonzero length on success, and even the largest 32-bit
// function id fits in ZRV_LABEL_TEXT_MAX.
TEST(machine_names, GeneratedNamesFollowTheirPatterns) {
    zrv_owned_string name{};
    ASSERT_EQ(zrv_cg_make_function_name(zrv_sv(""), 7, &name), ZRV_STATUS_OK);
    EXPECT_EQ(text(name), "__ziva32_fn_7_0");
    ASSERT_EQ(zrv_cg_make_function_name(zrv_sv("ZRMAIN"), 7, &name), ZRV_STATUS_OK);
    EXPECT_EQ(text(name), "ZRMAIN");
    char label[ZRV_LABEL_TEXT_MAX + 1];
    ASSERT_NE(zrv_cg_format_label(3, ZRV_LABEL_BLOCK, 12, label), 0u);
    EXPECT_EQ(std::string(label), "__ziva32_b_3_12");
    ASSERT_NE(zrv_cg_format_label(4294967295u, ZRV_LABEL_EXIT, 0, label), 0u);
    EXPECT_EQ(std::string(label), "__ziva32_exit_4294967295");

    // 95 characters fit the 96-byte buffer, 96 do not.
    std::string prefix(95 - 3, 'p');
    // A 92-character prefix plus what the two numbers 1 and 2 add comes to 95, the longest name
    // that fits.
    ASSERT_EQ(zrv_cg_make_name2(prefix.c_str(), 1, 2, &name), ZRV_STATUS_OK);
    EXPECT_EQ(name.length, 95u);
    // One more prefix character makes 96, which fails with INTERNAL_ERROR instead of giving a
    // shortened name.
    prefix += 'p';
    EXPECT_EQ(zrv_cg_make_name2(prefix.c_str(), 1, 2, &name), ZRV_STATUS_INTERNAL_ERROR);
    std::string long_prefix(128 - 5, 'q');
    // zrv_cg_make_name3 refuses a 123-character prefix as well.
    EXPECT_EQ(zrv_cg_make_name3(long_prefix.c_str(), 1, 2, 3, &name), ZRV_STATUS_INTERNAL_ERROR);
    // The same name is reused by every call above and released once here.
    zrv_owned_string_release(&name);
}

// The text of a numbered label is the name its symbol gets in the object.
TEST(machine_names, NumberedLabelsSpellTheirNames) {
    struct row {
        uint32_t kind, number;
        const char* text;
    };
    // With function id 3, block labels are the function id then the number. The exit label drops
    // its number and uses the function id only. The other kinds add the number and a trailing _0.
    const row rows[] = {
        {ZRV_LABEL_BLOCK, 12, "__ziva32_b_3_12"},
        {ZRV_LABEL_BLOCK, 4294967295u, "__ziva32_b_3_4294967295"},
        {ZRV_LABEL_EXIT, 0, "__ziva32_exit_3"},
        {ZRV_LABEL_CMP_DONE, 7, "__ziva32_cmp_done_3_7_0"},
        {ZRV_LABEL_FCMP_DONE, 0, "__ziva32_fcmp_done_3_0_0"},
        {ZRV_LABEL_GOSUB_RET, 1, "__ziva32_gosub_ret_3_1_0"},
        {ZRV_LABEL_GOSUB_NONE, 2, "__ziva32_gosub_none_3_2_0"},
        {ZRV_LABEL_RESUME_NONE, 4294967295u, "__ziva32_resume_none_3_4294967295_0"},
        {ZRV_LABEL_PROBE, 0, "__ziva32_probe_3_0_0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // zrv_cg_op_label only builds the operand; the text is made by zrv_cg_label_text, with the
        // function id given there.
        zrv_machine_operand label = zrv_cg_op_label(r.kind, r.number);
        zrv_owned_string name{};
        ASSERT_EQ(zrv_cg_label_text(3, &label, &name), ZRV_STATUS_OK);
        EXPECT_EQ(text(name), r.text);
        zrv_owned_string_release(&name);
    }
    char buffer[ZRV_LABEL_TEXT_MAX + 1];
    // The longest numbered text has both numbers at 4294967295 and the longest kind name. It is 44
    // characters, still fits the buffer, and the return value is that length.
    EXPECT_EQ(zrv_cg_format_label(4294967295u, ZRV_LABEL_RESUME_NONE, 4294967295u, buffer),
              std::string("__ziva32_resume_none_4294967295_4294967295_0").size());
    // A named label has no numbered text, and ZRV_LABEL_KIND_COUNT lies past the last kind, so
    // both return 0.
    EXPECT_EQ(zrv_cg_format_label(3, ZRV_LABEL_NAMED, 0, buffer), 0u);
    EXPECT_EQ(zrv_cg_format_label(3, ZRV_LABEL_KIND_COUNT, 0, buffer), 0u);
}

// Labels are the same by kind and number, or by text when named; never a numbered one and a
// named one, nor a label and a symbol.
TEST(machine_names, SameLabelComparesKindNumberAndText) {
    zrv_machine_operand named_a{}, named_a2{}, named_b{}, symbol{};
    ASSERT_EQ(zrv_cg_op_label_copy(zrv_sv("a"), &named_a), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_op_label_copy(zrv_sv("a"), &named_a2), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_op_label_copy(zrv_sv("b"), &named_b), ZRV_STATUS_OK);
    // A symbol with the same text as named_a, to show that a label never matches a symbol.
    ASSERT_EQ(zrv_cg_op_symbol_copy(zrv_sv("a"), 32, &symbol), ZRV_STATUS_OK);
    const zrv_machine_operand block5 = zrv_cg_op_label(ZRV_LABEL_BLOCK, 5);
    struct row {
        const char* name;
        const zrv_machine_operand* a;
        const zrv_machine_operand* b;
        bool same;
    };
    const zrv_machine_operand block5_again = zrv_cg_op_label(ZRV_LABEL_BLOCK, 5);
    const zrv_machine_operand block6 = zrv_cg_op_label(ZRV_LABEL_BLOCK, 6);
    const zrv_machine_operand cmp5 = zrv_cg_op_label(ZRV_LABEL_CMP_DONE, 5);
    const row rows[] = {
        {"same block", &block5, &block5_again, true},
        {"other block", &block5, &block6, false},
        {"other kind, same number", &block5, &cmp5, false},
        {"same text", &named_a, &named_a2, true},
        {"other text", &named_a, &named_b, false},
        {"label and symbol", &named_a, &symbol, false},
        {"numbered and named", &block5, &named_a, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each pair is checked both ways, so the comparison must be symmetric.
        EXPECT_EQ(zrv_cg_same_label(r.a, r.b), r.same);
        EXPECT_EQ(zrv_cg_same_label(r.b, r.a), r.same);
    }
    // The operands made by the _copy functions are released here.
    for (zrv_machine_operand* operand : {&named_a, &named_a2, &named_b, &symbol})
        zrv_cg_release_operand(operand);
}

// A bare function context over a machine function with id 3, so generated labels read _3_. All
// other inputs are null or zero.
struct context_fixture : ::testing::Test {
    zrv_machine_function function{};
    zrv_cg_function_ctx ctx{};
    void SetUp() override {
        function.id = 3;
        ASSERT_EQ(zrv_cg_init_function_ctx(&ctx, nullptr, nullptr, &function, nullptr, 0),
                  ZRV_STATUS_OK);
    }
    void TearDown() override {
        // The context is released before the function it was built over.
        zrv_cg_release_function_ctx(&ctx);
        zrv_cg_release_function(&function);
    }
};

// One counter numbers both temporary labels and temporary names in a function: cmp_done takes 0,
// the asm name 1 and gosub_ret 2. Block labels are not temporaries and are refused with
// INVALID_ARGUMENT.
TEST_F(context_fixture, TemporaryLabelsCountPerFunction) {
    zrv_machine_operand label{};
    zrv_owned_string name{};
    ASSERT_EQ(zrv_cg_make_temp_label(&ctx, ZRV_LABEL_CMP_DONE, &label), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_label_text(function.id, &label, &name), ZRV_STATUS_OK);
    EXPECT_EQ(text(name), "__ziva32_cmp_done_3_0_0");
    ASSERT_EQ(zrv_cg_make_temp_name(&ctx, "__ziva32_asm_", &name), ZRV_STATUS_OK);
    EXPECT_EQ(text(name), "__ziva32_asm_3_1_0");
    ASSERT_EQ(zrv_cg_make_temp_label(&ctx, ZRV_LABEL_GOSUB_RET, &label), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_label_text(function.id, &label, &name), ZRV_STATUS_OK);
    EXPECT_EQ(text(name), "__ziva32_gosub_ret_3_2_0");
    EXPECT_EQ(zrv_cg_make_temp_label(&ctx, ZRV_LABEL_BLOCK, &label), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_owned_string_release(&name);
}

// Each allocation rounds the area size up to the alignment, capped at 16, adds the size and
// returns the new total as the offset. Traced: 0+1 = 1; 1 rounded to 8 is 8, +8 = 16; 16+4 = 20;
// alignment 64 acts as 16, so 20 rounds to 32, +4 = 36. A size and alignment of 0 still move the
// total from 36 to 40.
TEST_F(context_fixture, LocalsAreAlignedAndCappedAt16) {
    EXPECT_EQ(ctx.locations.count, 16u);  // next value id 0 still gives 16 entries
    const uint32_t cases[][3] = {{1, 1, 1}, {8, 8, 16}, {4, 4, 20}, {4, 64, 36}, {0, 0, 40}};
    for (auto [size, alignment, expected] : cases) {
        uint32_t offset = 0;
        ASSERT_EQ(zrv_cg_allocate_local(&ctx, size, alignment, &offset), ZRV_STATUS_OK);
        EXPECT_EQ(offset, expected) << size << "/" << alignment;
    }
    EXPECT_EQ(ctx.locals_size, 40u);
    uint32_t offset = 0;
    // An allocation that would overflow fails with LIMIT_EXCEEDED and leaves the area as it was,
    // at 40.
    EXPECT_EQ(zrv_cg_allocate_local(&ctx, 0x7FFFFFFF, 4, &offset), ZRV_STATUS_LIMIT_EXCEEDED);
    EXPECT_EQ(ctx.locals_size, 40u);
}

// A one-entry type table holding id 20. The fixed ids in the rows are answered without it, as id
// 12 shows: it has kind 12 like entry 20, but size 4, not 24. Id 13 is in neither and falls back
// to kind 4, 4 bytes and 32 bits. Id 20 takes its size and alignment from its entry.
TEST(machine_types, FallbacksFollowTheFixedIds) {
    zrv_ir_type table_types[] = {{20, 12, 24, 8, {}}};
    zrv_buffer table{table_types, 1, 1, sizeof(zrv_ir_type)};
    struct row {
        uint32_t id, kind, size, align, width;
        bool is_float;
    };
    const row rows[] = {
        {1, 0, 4, 1, 0, false},    // void: size 0 reads as 4
        {3, 2, 1, 1, 32, false},   // i8 held as 32 bits
        {6, 5, 8, 4, 64, false},   // i64
        {8, 7, 8, 4, 64, true},    // f64
        {9, 8, 10, 4, 80, true},   // f80
        {10, 9, 4, 4, 32, false},  // ptr
        {12, 12, 4, 4, 32, false},
        {13, 4, 4, 4, 32, false},  // unknown id
        {20, 12, 24, 8, 32, false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(zrv_cg_type_kind(&table, r.id), r.kind) << r.id;
        EXPECT_EQ(zrv_cg_type_size(&table, r.id), r.size) << r.id;
        EXPECT_EQ(zrv_cg_type_align(&table, r.id), r.align) << r.id;
        EXPECT_EQ(zrv_cg_effective_width_bits(&table, r.id), r.width) << r.id;
        EXPECT_EQ(zrv_cg_type_is_float(&table, r.id), r.is_float) << r.id;
    }
}

// Type 100 is an f64 of 8 bytes at alignment 8, known only through the table set on the context.
TEST_F(context_fixture, ResultSlotsWidenNarrowValuesAndKeepWideOnes) {
    zrv_ir_type f64{100, 7, 8, 8, {}};
    zrv_buffer table{&f64, 1, 1, sizeof(zrv_ir_type)};
    ctx.types = &table;
    zrv_value_location* slot = nullptr;
    // Value 1 of type 3 (i8) gets a 4-byte, 32-bit stack slot at offset 4, the first 4 bytes of
    // the local area.
    ASSERT_EQ(zrv_cg_alloc_result_slot(&ctx, 1, 3, &slot), ZRV_STATUS_OK);  // i8
    EXPECT_EQ(slot->kind, ZRV_LOC_STACK);
    EXPECT_EQ(slot->size, 4u);
    EXPECT_EQ(slot->width, 32u);
    EXPECT_EQ(slot->offset, 4);
    // Value 40 lies past the 16 initial location entries. The area at 4 rounds up to 8 for the
    // f64's alignment, and adding 8 bytes gives offset 16.
    ASSERT_EQ(zrv_cg_alloc_result_slot(&ctx, 40, 100, &slot), ZRV_STATUS_OK);  // grows the table
    EXPECT_EQ(slot->size, 8u);
    EXPECT_EQ(slot->width, 64u);
    EXPECT_EQ(slot->offset, 16);  // the type's own 8-byte alignment
    // Asking again for value 40 returns the same slot, so the area stays at 16 bytes.
    ASSERT_EQ(zrv_cg_alloc_result_slot(&ctx, 40, 100, &slot), ZRV_STATUS_OK);
    EXPECT_EQ(slot->offset, 16);  // an existing slot is reused
    EXPECT_EQ(ctx.locals_size, 16u);
}

TEST_F(context_fixture, LocationsReadAsTheirTableSays) {
    zrv_machine_block block{};
    // Value 1 is the immediate 42, value 2 a symbol plus 3, and value 3 an alias of value 2's
    // location.
    ASSERT_EQ(zrv_cg_set_imm_loc(&ctx, 1, 5, 42), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_set_symbol_loc(&ctx, 2, 10, zrv_sv("@.str.0"), 3), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_alias_loc(&ctx, 3, zrv_cg_loc(&ctx, 2), 5), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_cg_set_imm_loc(&ctx, 2, 5, 7), ZRV_STATUS_OK);  // frees the old symbol
    // Value 3 still reads "@.str.0" after value 2's symbol is replaced, so an alias holds its own
    // copy of the name.
    EXPECT_EQ(text(zrv_cg_loc(&ctx, 3)->symbol), "@.str.0");
    // Built by hand: param reads from [ebp+8]. Area is a stack address 12 below ebp plus 4, so its
    // read is a lea with displacement 4 - 12 = -8.
    zrv_value_location param{ZRV_LOC_PARAM, 5, 32, 4, 0, 8, 0, {}};
    zrv_value_location area{ZRV_LOC_STACK_ADDR, 10, 32, 4, 0, 12, 4, {}};

    EXPECT_EQ(zrv_cg_emit_location_read(&block, zrv_cg_loc(&ctx, 1), ZRV_REG_EAX, 0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_cg_emit_location_read(&block, zrv_cg_loc(&ctx, 3), ZRV_REG_ECX, 0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_cg_emit_location_read(&block, &param, ZRV_REG_EDX, 0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_cg_emit_location_read(&block, &area, ZRV_REG_EAX, 0), ZRV_STATUS_OK);
    // Value 9 was never given a location and value 900 lies outside the table; both fail with
    // CODEGEN_ERROR.
    EXPECT_EQ(zrv_cg_emit_location_read(&block, zrv_cg_loc(&ctx, 9), ZRV_REG_EAX, 0),
              ZRV_STATUS_CODEGEN_ERROR);
    EXPECT_EQ(zrv_cg_emit_location_read(&block, zrv_cg_loc(&ctx, 900), ZRV_REG_EAX, 0),
              ZRV_STATUS_CODEGEN_ERROR);

    // Four successful reads give five instructions, because the symbol read is a mov followed by
    // an add of the extra 3. The failed reads added nothing.
    ASSERT_EQ(block.instructions.count, 5u);
    auto* instrs = zrv_buffer_items<zrv_machine_instr>(&block.instructions);
    EXPECT_EQ(instrs[0].opcode, ZRV_MOP_MOV);
    EXPECT_EQ(instrs[0].operands[1].imm, 42);
    EXPECT_EQ(instrs[1].operands[1].kind, ZRV_OPND_SYMBOL);
    EXPECT_EQ(text(instrs[1].operands[1].name), "@.str.0");
    EXPECT_EQ(instrs[2].opcode, ZRV_MOP_ADD);  // extra 3 is added
    EXPECT_EQ(instrs[2].operands[1].imm, 3);
    EXPECT_EQ(instrs[3].operands[1].base, ZRV_REG_EBP);
    EXPECT_EQ(instrs[3].operands[1].displacement, 8);
    EXPECT_EQ(instrs[4].opcode, ZRV_MOP_LEA);
    EXPECT_EQ(instrs[4].operands[1].displacement, 4 - 12);
    zrv_cg_release_block(&block);
}

// Copies an IR global into a data object, then frees the global's name, bytes and relocation
// symbol. The object still reads them afterwards, which shows the copy owns its own storage.
TEST(machine_module, IrGlobalIsCopiedDeeply) {
    zrv_ir_global global{};
    ASSERT_EQ(zrv_owned_string_assign(&global.name, zrv_sv("table")), ZRV_STATUS_OK);
    global.section = 2;
    global.alignment = 8;
    global.zero_fill = 4;
    global.is_public = 1;
    ASSERT_EQ(zrv_blob_append(&global.bytes, "\1\2\3\4", 4), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_buffer_init_for<zrv_ir_reloc>(&global.relocations, 0), ZRV_STATUS_OK);
    zrv_ir_reloc reloc{0, 1, {}};
    ASSERT_EQ(zrv_owned_string_assign(&reloc.symbol, zrv_sv("target")), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_buffer_push(&global.relocations, reloc), ZRV_STATUS_OK);

    zrv_machine_module module{};
    ASSERT_EQ(zrv_cg_init_machine_module(&module), ZRV_STATUS_OK);
    // Function ids start at 1, which is why single-function tests see labels numbered with 1.
    EXPECT_EQ(module.next_function_id, 1u);
    auto* object = static_cast<zrv_data_object*>(zrv_buffer_push_zero(&module.data_objects));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(zrv_cg_copy_data_object(&global, object), ZRV_STATUS_OK);

    zrv_owned_string_release(&reloc.symbol);
    zrv_owned_string_release(&global.name);
    zrv_blob_release(&global.bytes);
    EXPECT_EQ(text(object->name), "table");
    EXPECT_EQ(object->bytes.size, 4u);
    EXPECT_EQ(object->alignment, 8u);
    EXPECT_EQ(object->zero_fill, 4u);
    EXPECT_EQ(object->is_public, 1);
    ASSERT_EQ(object->relocations.count, 1u);
    EXPECT_EQ(text(zrv_buffer_at<zrv_data_reloc>(&object->relocations, 0)->target), "target");

    zrv_buffer_release(&global.relocations);
    // A relocation buffer set up differently from the zrv_ir_reloc one, with its count forced to
    // 1, is refused with INVALID_STATE, and the object's name is left null.
    ASSERT_EQ(zrv_buffer_init(&global.relocations, 3, 1), ZRV_STATUS_OK);
    global.relocations.count = 1;
    zrv_data_object wrong{};
    EXPECT_EQ(zrv_cg_copy_data_object(&global, &wrong), ZRV_STATUS_INVALID_STATE);
    EXPECT_EQ(wrong.name.data, nullptr);
    zrv_buffer_release(&global.relocations);
    zrv_cg_clear_machine_module(&module);
}

}  // namespace
