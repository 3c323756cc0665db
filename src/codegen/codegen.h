// The code generator: turns the IR module into the machine module in stages, run in this
// order by the driver; the first failing stage stops the compilation.
#pragma once
#include <cstdint>

#include "codegen/machine.h"
#include "ir/ir.h"
#include "support/diagnostics.h"
#include "support/options.h"
#include "support/status.h"
#include "support/strings.h"

// What a call site needs to know about a procedure of the module.
struct zrv_cg_callee {
    const zrv_ir_function* function;
    zrv_owned_string machine_name;  // the symbol the procedure is emitted or imported under
    uint8_t callee_cleans;          // returns with ret 4n: the caller leaves the arguments alone
    uint8_t is_entry;               // the program's entry procedure
};

struct zrv_codegen {
    const zrv_build_options* options;  // stack alignment, entry name, emission mode
    zrv_diag_engine* diagnostics;      // kept; the code generator reports through `failure`
    const zrv_ir_module* ir;
    zrv_machine_module* machine;
    zrv_buffer callees;  // zrv_cg_callee, one per IR function, in IR order
    zrv_buffer callee_index;   // uint32_t: open-addressed hash of callees by folded name, +1
    zrv_buffer literals_made;  // uint8_t per "@.str.N": its data object exists
    // Asks the encoder whether it can encode an instruction of inline assembly (OK or
    // INVALID_ARGUMENT). Set by whoever runs the code generator, as the encoder sits above it;
    // without it inline assembly is refused.
    zrv_status (*check_instruction)(const zrv_machine_instr* instr);
    // Why the first failing stage failed and in which procedure, for the driver to print.
    zrv_owned_string failure;
    zrv_owned_string failed_function;
    // A failure the source can be blamed for (a line of inline assembly): its diagnostic code
    // and the span of the line; 0 and no file otherwise.
    uint32_t failure_code;
    zrv_source_span failure_span;
};

// options, IR module and machine module are required; the machine module is (re)initialised.
zrv_status zrv_codegen_init(zrv_codegen* codegen, const zrv_build_options* options,
                            zrv_diag_engine* diagnostics, const zrv_ir_module* ir,
                            zrv_machine_module* machine);
// Clears the machine module and zeroes the state.
void zrv_codegen_release(zrv_codegen* codegen);

// Every IR function into a machine function, one machine block per IR block.
zrv_status zrv_codegen_select_instructions(zrv_codegen* codegen);
// Registers are fixed by selection; this stage checks the records and every operand.
zrv_status zrv_codegen_allocate_registers(zrv_codegen* codegen);
// Shortens the selected code without changing what it does (see peephole.h). It always runs:
// selection stays one fixed shape per IR instruction, and this stage is where speed is won.
zrv_status zrv_codegen_improve_code(zrv_codegen* codegen);
// Checks that every function leaves the x87 stack empty at each call and block end (never deeper
// than its eight registers); CODEGEN_ERROR names the place. The stage checks in debug builds only.
zrv_status zrv_cg_check_x87_stack(zrv_codegen* codegen);
zrv_status zrv_codegen_check_float_stack(zrv_codegen* codegen);
// Prologues (with stack probes for large frames) and one exit block per function.
zrv_status zrv_codegen_emit_frames(zrv_codegen* codegen);
// The IR globals become data objects after the string literals selection created.
zrv_status zrv_codegen_finalize_module(zrv_codegen* codegen);
// A DLL's entry point, the stdcall function Windows calls on attach and detach (nothing for
// other images). Runs after the frames: it is complete as built.
zrv_status zrv_codegen_add_dll_entry(zrv_codegen* codegen);
// The name it is emitted under, which the link takes as the entry point.
inline constexpr char ZRV_DLL_ENTRY_SYMBOL[] = "__ziva32_dll_main";

// The same stages one function at a time, so that a large program never holds more than one
// function's machine code: begin (the callee table), then every IR function in order (its
// machine function lands at the same index of the machine module; once encoded, its code may be
// dropped with zrv_cg_release_function_code), then finish (the DLL entry and the data objects).
zrv_status zrv_codegen_begin(zrv_codegen* codegen);
zrv_status zrv_codegen_generate_function(zrv_codegen* codegen, size_t index);
zrv_status zrv_codegen_finish(zrv_codegen* codegen);

// Kind none and immediate are valid; registers need a number, memory a base or index, labels
// and symbols a name. INVALID_ARGUMENT otherwise.
zrv_status zrv_cg_validate_operand(const zrv_machine_operand* operand);
