// The compiler context of one run and the stage pipeline.
#pragma once
#include "asm/object_file.h"
#include "codegen/machine.h"
#include "support/diagnostics.h"
#include "support/fs.h"
#include "support/options.h"
#include "support/source_manager.h"
#include "frontend/ast.h"
#include "frontend/token_list.h"
#include "ir/ir.h"
#include "ir/rtlib.h"
#include "linker/image.h"
#include "semantic/symbols.h"
#include "semantic/typesys.h"

struct zrv_lowering_sink;
struct zrv_ir_verify_report;

struct zrv_compiler {
    zrv_build_options options;  // plain copy; the command line owns the lists
    zrv_diag_engine diag;
    zrv_source_manager sources;
    zrv_runtime runtime;
    zrv_token_list tokens;
    zrv_ast_module ast;
    zrv_type_table types;
    zrv_symbol_table symbols;
    zrv_ir_module ir;
    zrv_machine_module machine;
    zrv_object_file object;
    zrv_image image;
    zrv_buffer messages;  // zrv_owned_string texts of the driver's own diagnostics
};

zrv_status zrv_compiler_init(zrv_compiler* context, const zrv_build_options* options);
zrv_status zrv_compiler_run(zrv_compiler* context);
// The front end alone: lexes, preprocesses, parses and analyses the main file and writes nothing
// (what the front-end benchmark times; diagnostics are recorded as in a run).
zrv_status zrv_compiler_run_front_end(zrv_compiler* context);

// Lowers the analysed program into the context's IR (the sink, which may be null, takes each
// function as soon as it is final) and then releases the tree's nodes. Whoever takes a function
// checks it (zrv_ir_verify_function) before reading it.
zrv_status zrv_compiler_lower(zrv_compiler* context, const zrv_lowering_sink* sink);
// "the lowered program failed the IR check (...)".
void zrv_compiler_report_ir_fault(zrv_compiler* context, const zrv_ir_verify_report* report);
void zrv_compiler_release(zrv_compiler* context);

zrv_status zrv_write_owned_string(zrv_string_view path, const zrv_owned_string* text);

// Reads the runtime object from the first readable candidate path; object_path receives it.
// searched (may be null) receives every path tried, separated by ", ".
zrv_status zrv_compiler_read_runtime_object(zrv_file_data* out, zrv_owned_string* object_path,
                                            zrv_string_builder* searched);

void zrv_stub_hit(const char* component, const char* function);
