// The verifier rejects each kind of malformed function the code generator could not translate
// soundly, and says where.
#include <functional>

#include "ir/ir_verify.h"
#include "ir_test_support.h"

namespace {

using zrv_ir_test::module_fixture;

// One malformed-module recipe: the fault the verifier must report and a builder that makes the
// module go wrong in exactly that way.
struct malformed_case {
    const char* name;
    uint32_t fault;
    std::function<void(module_fixture&)> build;
};

const malformed_case k_malformed[] = {
    {"empty block", ZRV_IR_FAULT_MISSING_TERMINATOR,
     [](module_fixture& f) {
         f.function("F");
         f.ret(f.constant(0));
         // The block added after the return gets no instructions, so it has no terminator even
         // though the entry block is complete.
         f.block("dangling");
     }},
    {"block falls off its end", ZRV_IR_FAULT_MISSING_TERMINATOR,
     [](module_fixture& f) {
         f.function("F");
         // The constant is the last instruction of the block, so control would run past the end.
         f.constant(1);
     }},
    {"instruction after a return", ZRV_IR_FAULT_EARLY_TERMINATOR,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         f.ret(0);
         f.ret(0);
     }},
    {"branch to no block", ZRV_IR_FAULT_UNKNOWN_TARGET,
     [](module_fixture& f) {
         f.function("F");
         f.br(99);
     }},
    {"branch into another function", ZRV_IR_FAULT_UNKNOWN_TARGET,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         // Records F's current block so that G can branch to a block id that exists in the module
         // but is not one of G's blocks.
         uint32_t foreign = f.builder.block_id;
         f.ret(0);
         f.function("G");
         f.br(foreign);
     }},
    {"conditional branch with an unknown false target", ZRV_IR_FAULT_UNKNOWN_TARGET,
     [](module_fixture& f) {
         f.function("F");
         uint32_t yes = f.block("yes");
         uint32_t condition = f.constant(1);
         // The immediate packs two block ids: the high 32 bits hold 77, which names no block, and
         // the low 32 bits hold the real block "yes". Only the false target is unknown.
         f.emit(ZRV_IR_OP_COND_BR, ZRV_IR_TYPE_VOID, false, {{condition, ZRV_IR_TYPE_I1}}, "",
                (int64_t{77} << 32) | yes);
         f.activate(yes);
         f.ret(condition);
     }},
    {"gosub to no block", ZRV_IR_FAULT_UNKNOWN_TARGET,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         f.emit(ZRV_IR_OP_GOSUB, ZRV_IR_TYPE_I32, false, {}, "", 42);
         f.ret(0);
     }},
    {"value used before its definition in a later block", ZRV_IR_FAULT_UNDEFINED_VALUE,
     [](module_fixture& f) {
         f.function("F");
         uint32_t later = f.block("later");
         // The return uses the id the module will hand out next. The constant emitted in "later"
         // then defines it, but in a block after the use.
         f.ret(f.builder.module->next_value_id);  // the const below will get this id
         f.activate(later);
         f.ret(f.constant(3));
     }},
    {"value of another function", ZRV_IR_FAULT_UNDEFINED_VALUE,
     [](module_fixture& f) {
         f.function("F");
         uint32_t foreign = f.constant(1);
         f.ret(foreign);
         f.function("G");
         // The id is defined in F and also used in G, so within G it counts as undefined.
         f.ret(foreign);
     }},
    {"placeholder operand where none is allowed", ZRV_IR_FAULT_UNDEFINED_VALUE,
     [](module_fixture& f) {
         f.function("F");
         uint32_t one = f.constant(1);
         // The second operand has value id 0, the placeholder, which ADD does not accept.
         f.ret(f.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{one, 5}, {0, 5}}));
     }},
    {"const without a result", ZRV_IR_FAULT_MISSING_RESULT,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         f.emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, false, {}, "", 1);
         f.ret(0);
     }},
    {"store with a result", ZRV_IR_FAULT_UNEXPECTED_RESULT,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         uint32_t one = f.constant(1);
         f.emit(ZRV_IR_OP_STORE, ZRV_IR_TYPE_I32, true, {{one, 5}}, "g");
         f.ret(0);
     }},
    {"add with one operand", ZRV_IR_FAULT_OPERAND_COUNT,
     [](module_fixture& f) {
         f.function("F");
         f.ret(f.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{f.constant(1), 5}}));
     }},
    {"call without a callee", ZRV_IR_FAULT_MISSING_SYMBOL,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         f.emit(ZRV_IR_OP_CALL, ZRV_IR_TYPE_VOID, false);
         f.ret(0);
     }},
    {"load of nothing", ZRV_IR_FAULT_MISSING_SYMBOL,
     [](module_fixture& f) {
         f.function("F");
         f.ret(f.emit(ZRV_IR_OP_LOAD, ZRV_IR_TYPE_I32, true));
     }},
    {"return of a value from a procedure", ZRV_IR_FAULT_RETURN_MISMATCH,
     [](module_fixture& f) {
         f.function("S", ZRV_IR_TYPE_VOID);
         f.ret(f.constant(1));
     }},
    {"return without a value from a function", ZRV_IR_FAULT_RETURN_MISMATCH,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_I32);
         f.ret(0);
     }},
    {"opcode outside the vocabulary", ZRV_IR_FAULT_UNKNOWN_OPCODE,
     [](module_fixture& f) {
         f.function("F", ZRV_IR_TYPE_VOID);
         f.emit(ZRV_IR_OPCODE_COUNT, ZRV_IR_TYPE_VOID, false);
         f.ret(0);
     }},
    {"value defined twice", ZRV_IR_FAULT_BAD_VALUE_ID,
     [](module_fixture& f) {
         f.function("F");
         uint32_t one = f.constant(1);
         // Emitted without a result and then given the existing constant's id by hand, so two
         // instructions define the same value.
         zrv_ir_instruction* again = zrv_ir_emit_instr(&f.builder, ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, false);
         again->result = one;
         f.ret(one);
     }},
    {"function with a body but no block", ZRV_IR_FAULT_NO_BLOCKS,
     [](module_fixture& f) {
         zrv_ir_function* function = f.function("F");
         // The builder always creates one block with a function. Freeing that block and zeroing
         // the count by hand leaves a non-external function with no blocks, and the builder is
         // then refreshed against the emptied list.
         zrv_ir_release_block(zrv_buffer_at<zrv_ir_block>(&function->blocks, 0));
         function->blocks.count = 0;
         zrv_ir_refresh_active_block(&f.builder);
     }},
};

// The check of one function at a time (as functions are compiled while lowering goes on) must
// find what the check of the whole module finds: the first faulty function's fault, in place.
zrv_status check_each_function(const zrv_ir_module* module, zrv_ir_verify_report* report) {
    for (size_t i = 0; i < module->functions.count; ++i) {
        zrv_status status =
            zrv_ir_verify_function(module, zrv_buffer_at<zrv_ir_function>(&module->functions, i), report);
        if (status != ZRV_STATUS_OK)
            return status;
    }
    return ZRV_STATUS_OK;
}

// All five location fields must match, not just the fault kind.
void expect_same_report(const zrv_ir_verify_report& a, const zrv_ir_verify_report& b) {
    EXPECT_EQ(a.fault, b.fault);
    EXPECT_EQ(a.function_id, b.function_id);
    EXPECT_EQ(a.block_id, b.block_id);
    EXPECT_EQ(a.instruction_index, b.instruction_index);
    EXPECT_EQ(a.value_id, b.value_id);
}

TEST(IrVerify, RejectsMalformedFunctions) {
    for (const malformed_case& c : k_malformed) {
        SCOPED_TRACE(c.name);
        module_fixture f;
        c.build(f);
        zrv_ir_verify_report report{};
        // The module check must fail with an IR error, and the fault name is printed if the kind
        // differs.
        EXPECT_EQ(zrv_ir_verify_module(&f.module, &report), ZRV_STATUS_IR_ERROR);
        EXPECT_EQ(report.fault, c.fault) << zrv_ir_fault_name(report.fault);
        zrv_ir_verify_report one_by_one{};
        EXPECT_EQ(check_each_function(&f.module, &one_by_one), ZRV_STATUS_IR_ERROR);
        expect_same_report(one_by_one, report);
    }
}

// F is well formed and G is faulty, so the report must point at G (function id 2), at its "body"
// block, and at instruction index 1: the constant is index 0 and the ADD is index 1.
TEST(IrVerify, ReportsWhereTheFaultIs) {
    module_fixture f;
    f.function("F", ZRV_IR_TYPE_VOID);
    f.ret(0);
    f.function("G");
    uint32_t body = f.block("body");
    f.br(body);
    f.activate(body);
    uint32_t one = f.constant(1);
    // Five past the next id to be issued, so no instruction in the module defines it.
    uint32_t undefined = f.builder.module->next_value_id + 5;
    f.ret(f.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{one, 5}, {undefined, 5}}));
    zrv_ir_verify_report report{};
    ASSERT_EQ(zrv_ir_verify_module(&f.module, &report), ZRV_STATUS_IR_ERROR);
    EXPECT_EQ(report.fault, static_cast<uint32_t>(ZRV_IR_FAULT_UNDEFINED_VALUE));
    EXPECT_EQ(report.function_id, 2u);
    EXPECT_EQ(report.block_id, body);
    EXPECT_EQ(report.instruction_index, 1u);
    EXPECT_EQ(report.value_id, undefined);
    zrv_ir_verify_report one_by_one{};
    EXPECT_EQ(check_each_function(&f.module, &one_by_one), ZRV_STATUS_IR_ERROR);
    expect_same_report(one_by_one, report);
}

TEST(IrVerify, AcceptsWellFormedModules) {
    module_fixture f;
    // An empty module passes; the report argument can be omitted.
    EXPECT_EQ(zrv_ir_verify_module(&f.module), ZRV_STATUS_OK);  // nothing in it yet

    // Parameters are values from the start; a value flows into a later block.
    f.function("F", ZRV_IR_TYPE_I32, 2);
    // Two parameters take consecutive value ids starting at first_param_value, so p0 + 1 is the
    // second one and both are defined before any instruction.
    uint32_t p0 = f.builder.function->first_param_value;
    uint32_t sum = f.emit(ZRV_IR_OP_ADD, ZRV_IR_TYPE_I32, true, {{p0, 5}, {p0 + 1, 5}});
    uint32_t then = f.block("if.then.0");
    uint32_t merge = f.block("if.merge.1");
    // The true target "then" goes in the low 32 bits and the false target "merge" in the high 32
    // bits. sum is defined in the entry block and used in both later blocks.
    f.emit(ZRV_IR_OP_COND_BR, ZRV_IR_TYPE_VOID, false, {{sum, ZRV_IR_TYPE_I1}}, "",
           (int64_t{merge} << 32) | then);
    f.activate(then);
    f.emit(ZRV_IR_OP_PRINT, ZRV_IR_TYPE_VOID, false, {{sum, 5}});  // built-ins are accepted
    f.br(merge);
    f.activate(merge);
    f.ret(sum);

    // The placeholder operands of OPEN, and a declaration without a body.
    f.function("S", ZRV_IR_TYPE_VOID);
    uint32_t name = 0;
    ASSERT_EQ(zrv_ir_emit_string_const(&f.builder, zrv_sv("out.txt"), &name), ZRV_STATUS_OK);
    // OPEN may take a placeholder operand (value id 0), which the ADD case above is not allowed to
    // have.
    f.emit(ZRV_IR_OP_FILE_OPEN, ZRV_IR_TYPE_VOID, false, {{name, 10}, {0, 5}}, "", 1);
    f.ret(0);
    zrv_ir_function* declared = f.function("Beep", ZRV_IR_TYPE_VOID);
    // With external set, a function with no blocks is accepted as a declaration, unlike the
    // NO_BLOCKS case where the flag is not set.
    declared->external = 1;
    zrv_ir_release_block(zrv_buffer_at<zrv_ir_block>(&declared->blocks, 0));
    declared->blocks.count = 0;

    zrv_ir_verify_report report{};
    EXPECT_EQ(zrv_ir_verify_module(&f.module, &report), ZRV_STATUS_OK) << zrv_ir_fault_name(report.fault);
    EXPECT_EQ(check_each_function(&f.module, &report), ZRV_STATUS_OK) << zrv_ir_fault_name(report.fault);
    EXPECT_EQ(zrv_ir_verify_module(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

}  // namespace
