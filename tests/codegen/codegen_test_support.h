// Helpers for the code generator tests: IR modules built by hand, the code generator's stages,
// machine code rendered as text, and whole programs encoded, linked with the runtime object and
// run under Wine.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "asm/asm.h"
#include "asm/coff_writer.h"
#include "codegen/codegen.h"
#include "common/test_support.h"
#include "ir/ir_opcodes.h"
#include "ir/ir_test_support.h"
#include "support/options.h"

namespace zrv_cg_test {

inline zrv_ir_operand i32(uint32_t value) { return {value, ZRV_IR_TYPE_I32}; }
inline zrv_ir_operand ptr(uint32_t value) { return {value, ZRV_IR_TYPE_PTR}; }

// An IR module under construction plus build options for the code generator.
struct program : zrv_ir_test::module_fixture {
    zrv_build_options options{};
    zrv_machine_module machine{};
    zrv_codegen codegen{};

    program() {
        zrv_build_options_init_defaults(&options);
        options.entry_name = zrv_sv("ZRMAIN");
    }
    ~program() {
        zrv_codegen_release(&codegen);
        zrv_cg_clear_machine_module(&machine);
    }

    // Calls a runtime entry or procedure by name (call opcode 26).
    uint32_t call(const char* name, std::initializer_list<zrv_ir_operand> arguments, bool has_result = false) {
        return emit(ZRV_IR_OP_CALL, has_result ? ZRV_IR_TYPE_I32 : ZRV_IR_TYPE_VOID, has_result, arguments, name);
    }
    void print_number(uint32_t value) {
        call("__ziva32_print_i32", {i32(value)});
        call("__ziva32_print_crlf", {});
    }
    uint32_t binary(uint32_t opcode, uint32_t left, uint32_t right) {
        return emit(opcode, ZRV_IR_TYPE_I32, true, {i32(left), i32(right)});
    }
    uint32_t local(const char* name, int64_t size = 4) {
        return emit(ZRV_IR_OP_ALLOCA, ZRV_IR_TYPE_PTR, true, {}, name, size);
    }
    void store(uint32_t address, uint32_t value) {
        emit(ZRV_IR_OP_STORE, ZRV_IR_TYPE_VOID, false, {i32(value), ptr(address)});
    }
    uint32_t load(uint32_t address, uint32_t type = ZRV_IR_TYPE_I32) {
        return emit(ZRV_IR_OP_LOAD, type, true, {ptr(address)});
    }
    void cond_br(uint32_t condition, uint32_t when_true, uint32_t when_false) {
        emit(ZRV_IR_OP_COND_BR, ZRV_IR_TYPE_VOID, false, {i32(condition)}, "",
             static_cast<int64_t>(static_cast<uint64_t>(when_false) << 32 | when_true));
    }

    // A fresh code generator that checks inline assembly with the encoder, as the driver's does.
    zrv_status init() {
        zrv_status status = zrv_codegen_init(&codegen, &options, nullptr, &module, &machine);
        codegen.check_instruction = zrv_asm_check_instruction;
        return status;
    }
    // Runs the five stages; the first failure is returned.
    zrv_status generate() {
        zrv_status status = init();
        if (status == ZRV_STATUS_OK)
            status = zrv_codegen_select_instructions(&codegen);
        if (status == ZRV_STATUS_OK)
            status = zrv_codegen_allocate_registers(&codegen);
        if (status == ZRV_STATUS_OK)
            status = zrv_codegen_emit_frames(&codegen);
        if (status == ZRV_STATUS_OK)
            status = zrv_codegen_finalize_module(&codegen);
        return status;
    }
    std::string failure() const { return zrv_test::text(codegen.failure); }
};

// Numbered labels are written with the id of the function they belong to.
std::string render_operand(const zrv_machine_operand& operand, uint32_t function_id = 0);
std::string render_instr(const zrv_machine_instr& instr, uint32_t function_id = 0);
// The opcode render_instr writes as name; ZRV_MOP_NONE for a name it does not write.
uint32_t opcode_named(const std::string& name);
// Every instruction of the function, one per line; blocks start with "<label>:".
std::string render_function(const zrv_machine_function& function);
// Instructions of one block only, joined by "; ".
std::string render_block(const zrv_machine_block& block, uint32_t function_id = 0);
const zrv_machine_function* find_function(const zrv_machine_module& machine, const std::string& name);

struct run_result {
    std::string failure;  // empty when the program was built and run
    int exit_code = -1;
    std::string out;
};

// Encodes the generated module, writes it as an object, links it with the runtime object, runs
// the image under Wine and captures its output and exit code.
run_result build_and_run(program& p, const std::string& input = "");
// Writes the generated module's object and image; false with a message on failure.
bool build_image(program& p, const zrv_test::temp_dir& dir, std::string* failure);

}  // namespace zrv_cg_test
