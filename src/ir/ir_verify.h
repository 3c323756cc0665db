// Structural check of an IR module, run by tests and available to any stage that wants to
// catch a malformed module before the code generator reads it.
#pragma once
#include <cstdint>

#include "ir/ir.h"

// What was wrong with the first faulty record.
enum zrv_ir_fault : uint32_t {
    ZRV_IR_FAULT_NONE = 0,
    ZRV_IR_FAULT_BAD_LIST = 1,             // a list holds records of another size
    ZRV_IR_FAULT_UNKNOWN_OPCODE = 2,       // outside 0 to 243
    ZRV_IR_FAULT_NO_BLOCKS = 3,            // a function with a body has no entry block
    ZRV_IR_FAULT_BAD_BLOCK_ID = 4,         // 0, not below the module's next block id, or taken twice
    ZRV_IR_FAULT_MISSING_TERMINATOR = 5,   // a block is empty or its last instruction falls through
    ZRV_IR_FAULT_EARLY_TERMINATOR = 6,     // an instruction follows a terminator in its block
    ZRV_IR_FAULT_UNKNOWN_TARGET = 7,       // a branch names no block of the same function
    ZRV_IR_FAULT_MISSING_RESULT = 8,       // the opcode defines a value, the instruction has none
    ZRV_IR_FAULT_UNEXPECTED_RESULT = 9,    // the opcode defines no value, the instruction has one
    ZRV_IR_FAULT_BAD_VALUE_ID = 10,        // a result not below the next value id, or defined twice
    ZRV_IR_FAULT_OPERAND_COUNT = 11,       // more or fewer operands than the opcode takes
    ZRV_IR_FAULT_UNDEFINED_VALUE = 12,     // an operand names no value defined before it
    ZRV_IR_FAULT_MISSING_SYMBOL = 13,      // the opcode (or its form) needs a symbol
    ZRV_IR_FAULT_RETURN_MISMATCH = 14,     // ret with a value in a procedure, or without one in a function
};

// Where the fault is; ids 0 and index UINT32_MAX where they do not apply.
struct zrv_ir_verify_report {
    uint32_t fault;  // zrv_ir_fault
    uint32_t function_id;
    uint32_t block_id;
    uint32_t instruction_index;
    uint32_t value_id;  // the value concerned, when one is
};

// IR_ERROR at the first fault (described in report, which may be null), INVALID_ARGUMENT for a
// null module, OUT_OF_MEMORY when the check's own tables cannot be made.
zrv_status zrv_ir_verify_module(const zrv_ir_module* module, zrv_ir_verify_report* report = nullptr);
// The same check for one function of the module, with tables the size of the function: values
// and blocks of other functions count as unknown, as they do for the module.
zrv_status zrv_ir_verify_function(const zrv_ir_module* module, const zrv_ir_function* function,
                                  zrv_ir_verify_report* report = nullptr);
const char* zrv_ir_fault_name(uint32_t fault);
