// The module encoder: turns a machine module into an in-memory COFF object.
#pragma once
#include <cstdint>

#include "asm/object_file.h"
#include "codegen/machine.h"
#include "support/memory.h"
#include "support/status.h"

struct zrv_build_options;

struct zrv_asm;

// Symbol of a numbered label of the function being encoded. A slot of an earlier function (another
// generation) counts as empty, so the table is never cleared.
struct zrv_asm_label_symbol {
    uint64_t key;  // label kind << 32 | number
    uint32_t symbol;
    uint32_t generation;
};

// What instruction encoding works in: the object being filled, an arena for decorated and label
// names (moved into the object's name storage at the end), the function being encoded (its id
// qualifies label names) and the section receiving code. The symbols of numbered labels are kept
// by kind and number, so that each label's name is made and looked up once.
struct zrv_asm_context {
    zrv_asm* assembler;
    zrv_object_file* object;
    zrv_arena names;
    const zrv_machine_function* function;
    uint32_t code_section;
    zrv_buffer label_symbols;  // zrv_asm_label_symbol; open addressing, a power of two slots
    uint32_t label_generation;
    size_t label_count;  // of this generation
    uint32_t last_function_id;
    uint8_t label_ids_rising;   // this function's id is above every earlier one
    uint8_t named_labels_seen;  // in this function so far
};

// Encoder state of one run. It owns only the names of an object being encoded piece by piece.
struct zrv_asm {
    const zrv_build_options* options;  // emission mode and debug information
    const zrv_machine_module* module;
    zrv_object_file* object;
    zrv_asm_context context;  // between zrv_asm_begin_object and zrv_asm_finish_object
    uint8_t has_code_section;
};

// All four required. The object must be zero-filled or initialised; it is emptied and initialised.
zrv_status zrv_asm_init(zrv_asm* assembler, const zrv_build_options* options,
                        const zrv_machine_module* module, zrv_object_file* object);
void zrv_asm_release(zrv_asm* assembler);

// Code first (.text padded to 16 with 0x90 before each function), then data, then the optional
// CodeView stubs; finally every name is moved into the object.
zrv_status zrv_asm_encode_module(zrv_asm* assembler);
// The same in pieces, for a module whose functions are encoded as soon as each is generated (and
// may then be dropped): begin, each function in module order, finish (the module's data objects,
// the CodeView stubs, the names).
zrv_status zrv_asm_begin_object(zrv_asm* assembler);
zrv_status zrv_asm_encode_function(zrv_asm* assembler, const zrv_machine_function* function);
zrv_status zrv_asm_finish_object(zrv_asm* assembler);

// OK when the encoder has an encoding for the instruction (labels and symbols need not exist);
// INVALID_ARGUMENT for shapes it refuses. Nothing is kept.
zrv_status zrv_asm_check_instruction(const zrv_machine_instr* instr);

zrv_status zrv_asm_context_init(zrv_asm_context* context, zrv_asm* assembler,
                                zrv_object_file* object);
void zrv_asm_context_release(zrv_asm_context* context);

