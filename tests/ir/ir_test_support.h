// A module with the fixed types and a builder on it, for the IR tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <deque>
#include <string>

#include "ir/ir.h"
#include "ir/ir_builder.h"
#include "ir/ir_dump.h"

namespace zrv_ir_test {

// Owns a module set up with the fixed types and a builder bound to that module. It cannot be
// copied, because its destructor releases both objects and a copy would release them twice. The
// builder is released before the module it was initialized on.
struct module_fixture {
    // A deque is used because emplace_back on a deque never moves the strings already stored, so
    // the views handed to earlier blocks stay valid.
    std::deque<std::string> names;
    zrv_ir_module module{};
    zrv_ir_builder builder{};

    module_fixture() {
        EXPECT_EQ(zrv_ir_module_init(&module), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_ir_module_add_fixed_types(&module), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_ir_builder_init(&builder, nullptr, &module), ZRV_STATUS_OK);
    }
    ~module_fixture() {
        zrv_ir_builder_release(&builder);
        zrv_ir_module_release(&module);
    }
    module_fixture(const module_fixture&) = delete;
    module_fixture& operator=(const module_fixture&) = delete;

    // The new function becomes the builder's current function, and later emits go into its active
    // block.
    zrv_ir_function* function(const char* name, uint32_t return_type = ZRV_IR_TYPE_I32, uint32_t params = 0) {
        zrv_ir_function* out = nullptr;
        EXPECT_EQ(zrv_ir_add_function(&builder, zrv_sv(name), return_type, params, &out), ZRV_STATUS_OK);
        return out;
    }
    // Block names are views that must outlive the module: the fixture keeps its own copies.
    uint32_t block(const char* name) {
        const std::string& kept = names.emplace_back(name);
        zrv_ir_block* added = zrv_ir_add_block(&builder, zrv_sv(kept.c_str()));
        EXPECT_NE(added, nullptr);
        return added != nullptr ? added->id : 0;
    }
    // Emits into the active block; returns the result id (0 when none).
    uint32_t emit(uint32_t opcode, uint32_t type, bool has_result, std::initializer_list<zrv_ir_operand> operands = {},
                  const char* symbol = "", int64_t immediate = 0) {
        uint32_t result = 0;
        // The symbol and the immediate are passed together as one brace-initialized pair. When the
        // status is not OK the test fails, and result stays 0.
        EXPECT_EQ(zrv_ir_emit(&builder, opcode, type, has_result, operands, {zrv_sv(symbol), immediate}, &result),
                  ZRV_STATUS_OK);
        return result;
    }
    uint32_t constant(int64_t value) { return emit(ZRV_IR_OP_CONST, ZRV_IR_TYPE_I32, true, {}, "", value); }
    // The branch target is carried in the immediate rather than in an operand.
    void br(uint32_t target) { emit(ZRV_IR_OP_BR, ZRV_IR_TYPE_NONE, false, {}, "", target); }
    void ret(uint32_t value) {
        // Value id 0 means "no value", so ret(0) emits a void return; any other id returns that
        // value as I32.
        if (value == 0)
            emit(ZRV_IR_OP_RET, ZRV_IR_TYPE_VOID, false);
        else
            emit(ZRV_IR_OP_RET, ZRV_IR_TYPE_I32, false, {{value, ZRV_IR_TYPE_I32}});
    }
    void activate(uint32_t block_id) { zrv_ir_set_active_block(&builder, block_id); }

    std::string dump() {
        zrv_owned_string text{};
        EXPECT_EQ(zrv_ir_dump_module(&module, &text), ZRV_STATUS_OK);
        // An empty dump may have null data, which is mapped to an empty string rather than
        // constructing from a null pointer.
        std::string result = text.data != nullptr ? std::string(text.data, text.length) : std::string();
        zrv_owned_string_release(&text);
        return result;
    }
};

// A view with null data gives an empty string, so fields that were never set can be compared
// safely.
inline std::string view_text(zrv_string_view view) {
    return view.data != nullptr ? std::string(view.data, view.length) : std::string();
}

}  // namespace zrv_ir_test
