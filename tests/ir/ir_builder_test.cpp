// The builder's records: ids, blocks, the active block across list growth, the string pool,
// locals, globals and labels.
#include <cstring>
#include <string>
#include <vector>

#include "ir/ir_builder.h"
#include "ir_test_support.h"

namespace {

using zrv_ir_test::module_fixture;
using zrv_ir_test::view_text;

// A fresh module starts value, block and function ids at 1, which keeps 0 free to mean "none",
// while string ids start at 0, matching the first pool name "@.str.0".
TEST(IrModule, FreshModuleCountsFromOneAndReleasesToZero) {
    zrv_ir_module module{};
    ASSERT_EQ(zrv_ir_module_init(&module), ZRV_STATUS_OK);
    EXPECT_EQ(module.next_value_id, 1u);
    EXPECT_EQ(module.next_block_id, 1u);
    EXPECT_EQ(module.next_function_id, 1u);
    EXPECT_EQ(module.next_string_id, 0u);
    ASSERT_EQ(zrv_ir_module_add_fixed_types(&module), ZRV_STATUS_OK);
    // The fixed types can be added once only; a second call is refused with ALREADY_EXISTS instead
    // of adding duplicates.
    EXPECT_EQ(zrv_ir_module_add_fixed_types(&module), ZRV_STATUS_ALREADY_EXISTS);
    ASSERT_EQ(module.types.count, 10u);
    // Type ids are the list index plus one, so index 8 holds f80 with id 9, and the ten fixed
    // types get ids 1 to 10.
    const zrv_ir_type* f80 = zrv_buffer_at<zrv_ir_type>(&module.types, 8);
    EXPECT_EQ(f80->id, 9u);
    EXPECT_EQ(f80->kind, static_cast<uint32_t>(ZRV_IR_KIND_F80));
    EXPECT_EQ(f80->size, 10u);
    EXPECT_EQ(f80->align, 16u);
    zrv_ir_module_release(&module);
    // The first release clears the pointers and counters, so a second release finds nothing to
    // free.
    zrv_ir_module_release(&module);  // releasing twice is harmless
    EXPECT_EQ(module.types.data, nullptr);
    EXPECT_EQ(module.next_value_id, 0u);
    EXPECT_EQ(zrv_ir_module_init(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_ir_builder builder{};
    // The builder refuses null arguments with INVALID_ARGUMENT.
    EXPECT_EQ(zrv_ir_builder_init(&builder, nullptr, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

// Function ids, block ids and value ids come from module-wide counters, so a second function
// continues where the first left off.
TEST(IrBuilder, FunctionsTakeModuleWideIdsAndReserveParameterValues) {
    module_fixture f;
    zrv_ir_function* first = f.function("F", ZRV_IR_TYPE_I32, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1u);
    // Parameters take the first value ids of the function: F's two parameters are values 1 and 2.
    EXPECT_EQ(first->first_param_value, 1u);
    ASSERT_EQ(first->param_types.count, 2u);
    // Index 1 is the second parameter; 5 is the id of i32 among the fixed types.
    EXPECT_EQ(*zrv_buffer_at<uint32_t>(&first->param_types, 1), 5u);
    ASSERT_EQ(first->blocks.count, 1u);
    const zrv_ir_block* entry = zrv_buffer_at<zrv_ir_block>(&first->blocks, 0);
    EXPECT_EQ(view_text(entry->name), "entry");
    // Creating a function makes its entry block the active one.
    EXPECT_EQ(f.builder.block, entry);
    // With values 1 and 2 taken by the parameters, the first constant is value 3.
    EXPECT_EQ(f.constant(7), 3u);  // after the two parameters

    zrv_ir_function* second = f.function("G", ZRV_IR_TYPE_VOID);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, 2u);
    // A function without parameters reports 0 as its first parameter value, so 0 here means none.
    EXPECT_EQ(second->first_param_value, 0u);
    EXPECT_EQ(zrv_buffer_at<zrv_ir_block>(&second->blocks, 0)->id, 2u);  // block ids are module-wide
    EXPECT_EQ(f.builder.function_id, 2u);
    // F used values 1 to 3, so G's first constant is 4.
    EXPECT_EQ(f.constant(1), 4u);  // value ids too
}

// The active block lives in a list that moves when blocks are added: emission must still land in
// it, and adding a block must not make the new one active.
TEST(IrBuilder, ActiveBlockSurvivesGrowthOfTheBlockList) {
    // Forty added blocks force the block list to grow, which can move it in memory while the
    // builder still refers to the entry block.
    module_fixture f;
    f.function("F");
    uint32_t entry = f.builder.block_id;
    for (int i = 0; i < 40; ++i)
        f.block(("b." + std::to_string(i)).c_str());
    // Adding a block leaves the active block unchanged.
    EXPECT_EQ(f.builder.block_id, entry);
    uint32_t value = f.constant(5);
    const zrv_ir_block* entry_block = zrv_ir_lookup_block_by_id(&f.builder, entry);
    ASSERT_NE(entry_block, nullptr);
    ASSERT_EQ(entry_block->instructions.count, 1u);
    // The constant was emitted after all that growth, yet it sits in the entry block.
    EXPECT_EQ(zrv_buffer_at<zrv_ir_instruction>(&entry_block->instructions, 0)->result, value);

    // Activating by name must find the block even though the list holding it was moved.
    zrv_ir_set_active_block_by_name(&f.builder, zrv_sv("b.39"));
    f.ret(value);
    const zrv_ir_block* last = zrv_ir_lookup_block(&f.builder, zrv_sv("b.39"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->instructions.count, 1u);
    // No block is named "B.39", so this lookup fails and the active block stays "b.39".
    zrv_ir_set_active_block_by_name(&f.builder, zrv_sv("B.39"));  // names are compared exactly
    EXPECT_EQ(f.builder.block, last);
}

// Operands given at emission and operands added afterwards (a call's arguments one by one) end
// up in one list in order, however many instructions the function holds.
TEST(IrBuilder, OperandsAddedAfterEmissionJoinTheList) {
    module_fixture f;
    f.function("F");
    // a and b are the first two instructions in the entry block, at indices 0 and 1.
    uint32_t a = f.constant(1), b = f.constant(2);
    // Three thousand instructions make the operand storage grow before the call's extra operands
    // are added.
    for (int i = 0; i < 3000; ++i)
        f.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{a, ZRV_IR_TYPE_I32}, {b, ZRV_IR_TYPE_I32}});
    uint32_t call = f.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_I32, true, {{a, ZRV_IR_TYPE_I32}}, "G");
    zrv_ir_block* block = f.builder.block;
    zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, block->instructions.count - 1);
    ASSERT_EQ(instr->result, call);
    // Extra operands 10 to 14 are appended after the one operand given at emission.
    for (uint32_t extra = 10; extra < 15; ++extra)
        ASSERT_EQ(zrv_ir_instruction_add_operand(instr, extra, ZRV_IR_TYPE_I32), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ir_instruction_operand_count(instr), 6u);
    EXPECT_EQ(zrv_ir_instruction_operand(instr, 0)->value, a);
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(zrv_ir_instruction_operand(instr, i)->value, 9 + i);
    // Index 2 is the first ADD, right after the two constants, and its operands must not be
    // touched by the call's appended ones.
    const zrv_ir_instruction* first = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, 2);
    ASSERT_EQ(zrv_ir_instruction_operand_count(first), 2u);
    EXPECT_EQ(zrv_ir_instruction_operand(first, 1)->value, b);
}

TEST(IrBuilder, OperandListsOfManyInstructionsStayApart) {
    // Lists of one to five operands, enough of them to fill several arena blocks and grow the
    // instruction list many times: each keeps exactly what it was given.
    module_fixture f;
    f.function("F");
    // Four thousand instructions fill several blocks of operand storage and make the instruction
    // list grow many times.
    constexpr uint32_t kCount = 4000;
    for (uint32_t i = 0; i < kCount; ++i) {
        zrv_ir_operand operands[5];
        // n cycles through 1 to 5. Each value i * 8 + k + 1 is unique to instruction i and
        // position k, because k stays below 8: instruction 2 gets 17, 18 and 19.
        uint32_t n = 1 + i % 5;
        for (uint32_t k = 0; k < n; ++k)
            operands[k] = {i * 8 + k + 1, ZRV_IR_TYPE_I32};
        uint32_t result = 0;
        zrv_status status = ZRV_STATUS_OK;
        const zrv_ir_operand* o = operands;
        auto emit = [&](std::initializer_list<zrv_ir_operand> list) {
            // The braced pair after the operands gives the symbol "G" and the immediate i, so each
            // instruction can be matched to its loop turn later.
            return zrv_ir_emit(&f.builder, ZRV_IR_OP_CALL, ZRV_IR_TYPE_I32, true, list, {zrv_sv("G"), i}, &result);
        };
        // An initializer_list has a fixed length at compile time, so each operand count needs its
        // own call.
        switch (n) {
        case 1:
            status = emit({o[0]});
            break;
        case 2:
            status = emit({o[0], o[1]});
            break;
        case 3:
            status = emit({o[0], o[1], o[2]});
            break;
        case 4:
            status = emit({o[0], o[1], o[2], o[3]});
            break;
        default:
            status = emit({o[0], o[1], o[2], o[3], o[4]});
            break;
        }
        ASSERT_EQ(status, ZRV_STATUS_OK);
        ASSERT_NE(result, 0u);
    }
    // Every instruction went into the entry block, the only block of F.
    const zrv_buffer* instructions = &f.builder.block->instructions;
    ASSERT_EQ(instructions->count, kCount);
    uint32_t previous_result = 0;
    for (uint32_t i = 0; i < kCount; ++i) {
        const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(instructions, i);
        SCOPED_TRACE("instruction " + std::to_string(i));
        EXPECT_EQ(instr->immediate, static_cast<int64_t>(i));
        // Result ids must strictly increase in emission order.
        EXPECT_GT(instr->result, previous_result);
        previous_result = instr->result;
        ASSERT_EQ(zrv_ir_instruction_operand_count(instr), 1 + i % 5);
        for (uint32_t k = 0; k < 1 + i % 5; ++k)
            EXPECT_EQ(zrv_ir_instruction_operand(instr, k)->value, i * 8 + k + 1);
    }
}

// Blocks filled in turns, so that one outgrows its first room while its neighbours keep filling
// theirs; enough blocks for several chunks of rooms. Each block keeps exactly its own
// instructions, in order, wherever its list lives by the end.
TEST(IrBuilder, InstructionListsOfManyBlocksStayApart) {
    struct case_t {
        uint32_t blocks;
        // longest is both the number of rounds and the largest instruction count of any block.
        uint32_t longest;  // block k gets k % longest + 1 instructions
    };
    // The cases are one block with 40 instructions, 40 blocks with one each, and two mixes with
    // many blocks of lengths that differ.
    const case_t cases[] = {{1, 40}, {40, 1}, {70, 9}, {100, 23}};
    for (const case_t& c : cases) {
        SCOPED_TRACE("blocks " + std::to_string(c.blocks) + ", longest " + std::to_string(c.longest));
        module_fixture f;
        f.function("F");
        std::vector<uint32_t> ids;
        for (uint32_t k = 0; k < c.blocks; ++k)
            ids.push_back(f.block(("b." + std::to_string(k)).c_str()));
        auto wanted = [&](uint32_t k) { return k % c.longest + 1; };
        // Each round adds at most one instruction to each block, so a block's list grows while the
        // lists of its neighbours are still growing too.
        for (uint32_t round = 0; round < c.longest; ++round) {
            for (uint32_t k = 0; k < c.blocks; ++k) {
                // Block k is skipped once it holds its k % longest + 1 instructions.
                if (round >= wanted(k))
                    continue;
                f.activate(ids[k]);
                // The immediate k * 1000 + round names the block and the round; round stays below
                // 40, so no two values collide. Block 3 in round 2 gets 3002.
                f.emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, true, {}, "", int64_t{k} * 1000 + round);
            }
        }
        for (uint32_t k = 0; k < c.blocks; ++k) {
            SCOPED_TRACE("block " + std::to_string(k));
            const zrv_ir_block* block = zrv_ir_lookup_block_by_id(&f.builder, ids[k]);
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(block->instructions.count, wanted(k));
            for (uint32_t i = 0; i < wanted(k); ++i)
                EXPECT_EQ(zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i)->immediate,
                          int64_t{k} * 1000 + i);
        }
    }
}

// The fixture has no function yet, so no block is active.
TEST(IrBuilder, EmittingWithoutAnActiveBlockFails) {
    module_fixture f;
    EXPECT_EQ(zrv_ir_emit_instr(&f.builder, ZRV_IR_OP_NOP, 0, false), nullptr);
    uint32_t result = 99;
    // On failure the result is set to 0, not left at its earlier value of 99.
    EXPECT_EQ(zrv_ir_emit(&f.builder, ZRV_IR_OP_CONST, 5, true, {}, {}, &result), ZRV_STATUS_INVALID_STATE);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(zrv_ir_add_block(&f.builder, zrv_sv("x")), nullptr);  // no current function
    // Failed emissions spend no value id, so the counter still stands at 1.
    EXPECT_EQ(f.module.next_value_id, 1u);                         // no id was spent
    // A null builder gives value id 0, the id that means none.
    EXPECT_EQ(zrv_ir_alloc_value_id(nullptr), 0u);
}

TEST(IrBuilder, StringLiteralsGoIntoThePoolWithStableNames) {
    module_fixture f;
    f.function("F");
    uint32_t first = 0;
    ASSERT_EQ(zrv_ir_emit_string_const(&f.builder, zrv_sv("hi"), &first), ZRV_STATUS_OK);
    // The pool holds the symbol name with its NUL, then the text with its NUL: 8 bytes for
    // "@.str.0\0", then "hi\0", 11 bytes in all.
    const char expected_pool[] = "@.str.0\0hi";  // plus the final NUL
    ASSERT_EQ(f.module.string_pool.size, sizeof expected_pool);
    EXPECT_EQ(std::memcmp(f.module.string_pool.data, expected_pool, sizeof expected_pool), 0);
    EXPECT_EQ(f.module.next_string_id, 1u);

    // Many more literals make the pool move; the first const's symbol must still read right.
    std::string long_text(300, 'x');
    for (int i = 0; i < 50; ++i) {
        uint32_t ignored = 0;
        ASSERT_EQ(zrv_ir_emit_string_const(&f.builder, zrv_sv(long_text.c_str()), &ignored), ZRV_STATUS_OK);
    }
    // The first literal must still name its symbol after the pool has moved.
    const zrv_ir_instruction* literal = zrv_buffer_at<zrv_ir_instruction>(&f.builder.block->instructions, 0);
    EXPECT_EQ(literal->result, first);
    EXPECT_EQ(literal->opcode, static_cast<uint32_t>(ZRV_IR_OP_CONST));
    EXPECT_EQ(literal->type, static_cast<uint32_t>(ZRV_IR_TYPE_PTR));
    EXPECT_EQ(view_text(literal->symbol), "@.str.0");
    // The immediate packs the text's offset in the pool into the high 32 bits and its length into
    // the low 32: offset 8, just past "@.str.0\0", and length 2.
    EXPECT_EQ(literal->immediate, (int64_t{8} << 32) | 2);
    zrv_string_view bytes{};
    ASSERT_EQ(zrv_ir_module_string_bytes(&f.module, literal->immediate, &bytes), ZRV_STATUS_OK);
    EXPECT_EQ(view_text(bytes), "hi");
    // Index 50 is the last of the 50 long literals, since the first literal is at index 0.
    const zrv_ir_instruction* last = zrv_buffer_at<zrv_ir_instruction>(&f.builder.block->instructions, 50);
    EXPECT_EQ(view_text(last->symbol), "@.str.50");
    ASSERT_EQ(zrv_ir_module_string_bytes(&f.module, last->immediate, &bytes), ZRV_STATUS_OK);
    EXPECT_EQ(view_text(bytes), long_text);
    // An offset equal to the pool size lies past the end, so reading 1 byte there gives NOT_FOUND.
    int64_t past_end = (static_cast<int64_t>(f.module.string_pool.size) << 32) | 1;
    EXPECT_EQ(zrv_ir_module_string_bytes(&f.module, past_end, &bytes), ZRV_STATUS_NOT_FOUND);

    // The empty literal still gets a name and its NUL.
    zrv_ir_string_literal empty{};
    // Added straight to the module, the empty literal still uses the next id, 51.
    ASSERT_EQ(zrv_ir_module_add_string(&f.module, zrv_sv(""), &empty), ZRV_STATUS_OK);
    EXPECT_EQ(view_text(empty.name), "@.str.51");
    EXPECT_EQ(empty.length, 0u);
    // The empty literal still has its terminating NUL at its offset.
    EXPECT_EQ(f.module.string_pool.data[empty.offset], 0);
}

// When two blocks hold an alloca of the same name, the lookup returns the one in the block created
// later.
TEST(IrBuilder, LocalVariablesAreFoundInTheLaterCreatedBlockFirst) {
    module_fixture f;
    f.function("F");
    uint32_t in_entry = f.emit(ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, "x");
    uint32_t other = f.block("other");
    f.activate(other);
    uint32_t in_other = f.emit(ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, "x");
    // The entry block is made active again, so the lookup result cannot come from whichever block
    // happens to be active.
    f.activate(zrv_buffer_at<zrv_ir_block>(&f.builder.function->blocks, 0)->id);
    f.emit(ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, "y");
    EXPECT_NE(in_entry, in_other);
    EXPECT_EQ(zrv_ir_find_local_var(&f.builder, zrv_sv("x")), in_other);
    // Local names are compared exactly, and an empty name matches nothing; 0 means not found.
    EXPECT_EQ(zrv_ir_find_local_var(&f.builder, zrv_sv("X")), 0u);
    EXPECT_EQ(zrv_ir_find_local_var(&f.builder, zrv_sv("")), 0u);
    EXPECT_NE(zrv_ir_find_local_var(&f.builder, zrv_sv("y")), 0u);
    // Starting a new function leaves the previous function's locals out of reach.
    f.function("G");  // locals belong to their function
    EXPECT_EQ(zrv_ir_find_local_var(&f.builder, zrv_sv("x")), 0u);
}

TEST(IrBuilder, GlobalsAlignToTheirSizeUpToFour) {
    struct row {
        const char* name;
        uint32_t size;
        uint32_t alignment;
    };
    // Alignment is the size capped at 4: 3 bytes align to 3, 8 bytes to 4, and a size of 0 gives
    // 0.
    const row rows[] = {{"one", 1, 1}, {"three", 3, 3}, {"four", 4, 4}, {"eight", 8, 4}, {"none", 0, 0}};
    module_fixture f;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        zrv_ir_global* global = nullptr;
        ASSERT_EQ(zrv_ir_register_global(&f.builder, zrv_sv(r.name), r.size, &global), ZRV_STATUS_OK);
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->alignment, r.alignment);
        EXPECT_EQ(global->bytes.size, r.size);
        for (uint32_t i = 0; i < r.size; ++i)
            EXPECT_EQ(global->bytes.data[i], 0);
        // By default a global goes to section 2, is public, is not zero-filled and starts with all
        // its bytes set to zero.
        EXPECT_EQ(global->section, 2u);
        EXPECT_EQ(global->is_public, 1);
        EXPECT_EQ(global->zero_fill, 0u);
        // The stored name is NUL-terminated.
        EXPECT_EQ(global->name.data[global->name.length], '\0');
        EXPECT_TRUE(zrv_ir_find_global_var(&f.builder, zrv_sv(r.name)));
    }
    EXPECT_FALSE(zrv_ir_find_global_var(&f.builder, zrv_sv("ONE")));
    EXPECT_FALSE(zrv_ir_find_global_var(&f.builder, zrv_sv("")));
    // An empty name is refused, and nothing is added to the list of globals.
    EXPECT_EQ(zrv_ir_register_global(&f.builder, zrv_sv(""), 4, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    // Only the five rows were added, since the empty name was refused.
    EXPECT_EQ(f.module.globals.count, 5u);
}

TEST(IrBuilder, LabelTargetsBelongToTheCurrentFunction) {
    module_fixture f;
    f.function("F");
    uint32_t target = f.block("L1");
    ASSERT_EQ(zrv_ir_add_label_target(&f.builder, zrv_sv("L1"), target), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_ir_find_label_target(&f.builder, zrv_sv("L1")), target);
    // Label names are case-sensitive.
    EXPECT_EQ(zrv_ir_find_label_target(&f.builder, zrv_sv("l1")), 0u);
    f.function("G");
    // Labels belong to their function: in G neither the label nor the block "L1" can be found.
    EXPECT_EQ(zrv_ir_find_label_target(&f.builder, zrv_sv("L1")), 0u);
    EXPECT_EQ(zrv_ir_lookup_block(&f.builder, zrv_sv("L1")), nullptr);
    // Ending the function clears both the current function and the active block.
    zrv_ir_end_function(&f.builder);
    EXPECT_EQ(f.builder.function, nullptr);
    EXPECT_EQ(f.builder.block, nullptr);
}

}  // namespace
