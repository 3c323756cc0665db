// Lowers a source text the way the driver does and gives the tests ways to look at the IR:
// the instructions of a function by opcode or callee, and the diagnostics of a refused program.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/ir_builder.h"
#include "ir/ir_dump.h"
#include "ir/ir_verify.h"
#include "ir/lower.h"
#include "semantic/analysed_program.h"

namespace zrv_lower_test {

struct lowered_program {
    zrv_test::analysed_program program;
    zrv_ir_module module{};
    zrv_status status = ZRV_STATUS_INTERNAL_ERROR;

    // A sink gets each function as lowering hands it out; it finds the module through *sink_module.
    explicit lowered_program(const std::string& source, const zrv_lowering_sink* sink = nullptr,
                             const zrv_ir_module** sink_module = nullptr)
        : program(source) {
        EXPECT_EQ(program.status, ZRV_STATUS_OK) << source;
        if (program.status != ZRV_STATUS_OK || zrv_ir_module_init(&module) != ZRV_STATUS_OK)
            return;
        if (sink_module != nullptr)
            *sink_module = &module;
        zrv_ir_builder builder{};
        if (zrv_ir_builder_init(&builder, &program.options, &module) != ZRV_STATUS_OK)
            return;
        zrv_lowering lowering{};
        lowering.options = &program.options;
        lowering.diagnostics = &program.context.diag;
        lowering.ast = &program.context.ast;
        lowering.types = &program.context.types;
        lowering.symbols = &program.context.symbols;
        lowering.builder = &builder;
        lowering.sink = sink;
        status = zrv_ir_lower_module(&lowering, program.root);
        zrv_ir_builder_release(&builder);
    }
    ~lowered_program() { zrv_ir_module_release(&module); }
    lowered_program(const lowered_program&) = delete;
    lowered_program& operator=(const lowered_program&) = delete;

    const zrv_ir_function* function(const std::string& name) const {
        for (size_t i = 0; i < module.functions.count; ++i) {
            const zrv_ir_function* f = zrv_buffer_at<zrv_ir_function>(&module.functions, i);
            if (std::string(f->name.data, f->name.length) == name)
                return f;
        }
        return nullptr;
    }

    // Every instruction of the function, blocks in order.
    std::vector<const zrv_ir_instruction*> instructions(const std::string& name) const {
        std::vector<const zrv_ir_instruction*> out;
        const zrv_ir_function* f = function(name);
        if (f == nullptr)
            return out;
        for (size_t b = 0; b < f->blocks.count; ++b) {
            const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&f->blocks, b);
            for (size_t i = 0; i < block->instructions.count; ++i)
                out.push_back(zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i));
        }
        return out;
    }

    size_t count(const std::string& function_name, uint32_t opcode, const std::string& symbol = "") const {
        size_t n = 0;
        for (const zrv_ir_instruction* instruction : instructions(function_name))
            if (instruction->opcode == opcode &&
                (symbol.empty() || std::string(instruction->symbol.data, instruction->symbol.length) == symbol))
                ++n;
        return n;
    }

    // The n-th instruction with the opcode (and symbol), or null.
    const zrv_ir_instruction* find(const std::string& function_name, uint32_t opcode, const std::string& symbol = "",
                                   size_t n = 0) const {
        for (const zrv_ir_instruction* instruction : instructions(function_name))
            if (instruction->opcode == opcode &&
                (symbol.empty() || std::string(instruction->symbol.data, instruction->symbol.length) == symbol) &&
                n-- == 0)
                return instruction;
        return nullptr;
    }

    // The instruction that defines a value of the function.
    const zrv_ir_instruction* definition(const std::string& function_name, uint32_t value) const {
        for (const zrv_ir_instruction* instruction : instructions(function_name))
            if (instruction->result == value)
                return instruction;
        return nullptr;
    }

    std::string dump() {
        zrv_owned_string text{};
        EXPECT_EQ(zrv_ir_dump_module(&module, &text), ZRV_STATUS_OK);
        std::string result = text.data != nullptr ? std::string(text.data, text.length) : std::string();
        zrv_owned_string_release(&text);
        return result;
    }

    zrv_status verify() const { return zrv_ir_verify_module(&module); }

    // Codes of the diagnostics recorded after the analysis.
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const zrv_test::reported& r : program.diagnostics())
            out.push_back(r.code);
        return out;
    }
};

}  // namespace zrv_lower_test
