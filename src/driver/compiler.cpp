#include "driver/compiler.h"

#include <cstdio>
#include <initializer_list>

#include "driver/backend_step.h"
#include "driver/messages.h"
#include "support/fs_platform.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "semantic/analyzer.h"
#include "ir/ir_builder.h"
#include "ir/ir_verify.h"
#include "ir/lower.h"

zrv_status zrv_compiler_init(zrv_compiler* context, const zrv_build_options* options) {
    if (context == nullptr || options == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *context = zrv_compiler{};
    context->options = *options;
    return zrv_diag_engine_init(&context->diag);
}

void zrv_compiler_release(zrv_compiler* context) {
    if (context == nullptr)
        return;
    zrv_object_file_release(&context->object);
    zrv_cg_clear_machine_module(&context->machine);
    zrv_ast_module_release(&context->ast);
    zrv_ir_module_release(&context->ir);
    zrv_token_list_release(&context->tokens);
    zrv_type_table_release(&context->types);
    zrv_symbol_table_release(&context->symbols);
    zrv_source_manager_release(&context->sources);
    zrv_diag_engine_release(&context->diag);
    if (zrv_buffer_holds<zrv_owned_string>(&context->messages)) {
        for (size_t i = 0; i < context->messages.count; ++i)
            zrv_owned_string_release(zrv_buffer_at<zrv_owned_string>(&context->messages, i));
    }
    zrv_buffer_release(&context->messages);
    *context = zrv_compiler{};
}

zrv_status zrv_write_owned_string(zrv_string_view path, const zrv_owned_string* text) {
    if (text == nullptr || text->data == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return zrv_file_write_all(path, text->data, text->length);
}

void zrv_stub_hit(const char* component, const char* function) {
    std::fprintf(stderr, "[ZRV32 stub] %s::%s is not implemented yet.\n", component ? component : "unknown",
                 function ? function : "unknown");
}

// ---- runtime object search ----------------------------------------------------

namespace {

constexpr const char* kRuntimeObjectPaths[] = {
    "src/runtime/ziva32rt.o",
    "../src/runtime/ziva32rt.o",
    "../../src/runtime/ziva32rt.o",
    "ZIVA32/src/runtime/ziva32rt.o",
};

// Directory of the running compiler, with a trailing '/', or empty when unknown.
zrv_status executable_directory(zrv_owned_string* out) {
    char path[4096];
    if (!zrv_platform_executable_path(path, sizeof path))
        return zrv_owned_string_assign(out, zrv_sv(""));
    zrv_owned_string normalized{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&normalized); });
    ZRV_TRY(zrv_path_normalize(zrv_sv(path), &normalized));
    return zrv_owned_string_assign(out, zrv_path_directory(zrv_sv(normalized)));
}

// Notes the path in the list of places searched (when one is kept).
zrv_status note_searched(zrv_string_builder* searched, zrv_string_view path) {
    if (searched == nullptr)
        return ZRV_STATUS_OK;
    if (searched->length != 0)
        ZRV_TRY(zrv_string_builder_append_cstr(searched, ", "));
    return zrv_string_builder_append(searched, path);
}

zrv_status try_read(zrv_string_view path, zrv_file_data* out, zrv_owned_string* object_path,
                    zrv_string_builder* searched) {
    ZRV_TRY(note_searched(searched, path));
    zrv_status status = zrv_file_read_all(path, out);
    if (status != ZRV_STATUS_OK)
        return status;
    status = zrv_owned_string_assign(object_path, path);
    if (status != ZRV_STATUS_OK)
        zrv_file_data_release(out);
    return status;
}

// Beside the compiler itself, so it works from any directory.
zrv_status try_read_beside_executable(zrv_file_data* out, zrv_owned_string* object_path,
                                      zrv_string_builder* searched) {
    zrv_owned_string directory{};
    zrv_string_builder candidate{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_owned_string_release(&directory);
        zrv_string_builder_release(&candidate);
    });
    ZRV_TRY(executable_directory(&directory));
    if (directory.length == 0)
        return ZRV_STATUS_NOT_FOUND;
    zrv_status status = ZRV_STATUS_NOT_FOUND;
    for (const char* suffix : {"ziva32rt.o", "../src/runtime/ziva32rt.o"}) {
        candidate.length = 0;
        ZRV_TRY(zrv_string_builder_append(&candidate, zrv_sv(directory)));
        ZRV_TRY(zrv_string_builder_append_cstr(&candidate, suffix));
        status = try_read(zrv_sv(candidate), out, object_path, searched);
        if (status == ZRV_STATUS_OK)
            return status;
    }
    return status;
}

}  // namespace

zrv_status zrv_compiler_read_runtime_object(zrv_file_data* out, zrv_owned_string* object_path,
                                            zrv_string_builder* searched) {
    if (out == nullptr || object_path == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_status last = ZRV_STATUS_NOT_FOUND;
    for (const char* path : kRuntimeObjectPaths) {
        last = try_read(zrv_sv(path), out, object_path, searched);
        if (last == ZRV_STATUS_OK)
            return last;
    }
    if (try_read_beside_executable(out, object_path, searched) == ZRV_STATUS_OK)
        return ZRV_STATUS_OK;
    // The status of the last of the fixed paths, as the search has always ended.
    return last;
}

// ---- pipeline -------------------------------------------------------------------

constexpr size_t kTokensForReservedTree = size_t{1} << 16;

// The AST module from the token list; its root is the module node.
static zrv_status parse_tokens(zrv_compiler* context) {
    ZRV_TRY(zrv_ast_module_init(&context->ast));
    // A tree has somewhat more nodes than its program has tokens. Room for them is reserved at
    // once (address space only: pages are mapped as nodes reach them), so that the node array is
    // never moved while it grows; moved memory loses its large pages, and a large tree then
    // costs the processor far more to walk.
    size_t tokens = context->tokens.entries.count;
    if (tokens > kTokensForReservedTree)
        ZRV_TRY(zrv_buffer_reserve(&context->ast.nodes, tokens + tokens / 2));
    zrv_parser parser{};
    zrv_node_id root = ZRV_NODE_NONE;
    zrv_status status = zrv_parser_init(&parser, &context->options, &context->diag, &context->tokens, &context->ast);
    if (status == ZRV_STATUS_OK)
        status = zrv_parser_parse_module(&parser, &root);
    zrv_parser_release(&parser);
    ZRV_TRY(status);
    context->ast.root = root;
    // Nothing after the parser reads the token list (nodes copy the tokens they keep, and texts
    // are views into the source), and on a large program it is as big as the tree itself.
    zrv_token_list_release(&context->tokens);
    return ZRV_STATUS_OK;
}

// A failed write of the run's output names the path.
static zrv_status write_output(zrv_compiler* context, zrv_status status) {
    if (status == ZRV_STATUS_OK)
        return status;
    return zrv_compiler_fail_on_file(context, ZRV_DRIVER_OUTPUT_UNWRITABLE, "cannot write output file",
                                     context->options.output_path, status);
}

// The fixed report of --emit-ir; it is written before any analysis runs.
static zrv_status write_ir_placeholder(zrv_compiler* context) {
    char report[512];
    int length = std::snprintf(report, sizeof report,
                               "ZIVA32 IR placeholder\nversion: %s\ninput_count: %zu\nroot_ast_node: %u\n"
                               "status: semantic/lowering pipeline not merged yet.\n",
                               "ZIVA32 frontend merge 0.2", context->options.inputs.count, context->ast.root);
    if (length < 0 || static_cast<size_t>(length) >= sizeof report)
        return ZRV_STATUS_INTERNAL_ERROR;
    return write_output(context,
                        zrv_file_write_all(context->options.output_path, report, static_cast<uint64_t>(length)));
}

static bool inputs_usable(const zrv_compiler* context) {
    const zrv_buffer* inputs = &context->options.inputs;
    return zrv_buffer_holds<zrv_string_view>(inputs) && inputs->count != 0;
}

// Source manager with the first input as main file, then the whole token list.
static zrv_status load_main_file_tokens(zrv_compiler* context) {
    ZRV_TRY(zrv_source_manager_init(&context->sources, &context->options));
    uint32_t main_id = 0;
    zrv_string_view main_path = *zrv_buffer_at<zrv_string_view>(&context->options.inputs, 0);
    zrv_status added = zrv_source_manager_add_file(&context->sources, main_path, 1, 0, &main_id);
    if (added != ZRV_STATUS_OK)
        return zrv_compiler_fail_on_file(context, ZRV_DRIVER_INPUT_UNREADABLE, "cannot read input file", main_path,
                                         added);
    const zrv_source_file* main_file = zrv_source_manager_get(&context->sources, main_id);
    if (main_file == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    zrv_lexer lexer{};
    zrv_status status = zrv_lexer_init(&lexer, &context->options, main_file, &context->diag);
    if (status == ZRV_STATUS_OK)
        status = zrv_lexer_lex_all(&lexer, &context->tokens);
    zrv_lexer_release(&lexer);
    return status;
}

// Includes, macros and conditional lines: afterwards the token list holds the program the parser
// reads. A list without any of them is left as it is.
static zrv_status preprocess_tokens(zrv_compiler* context) {
    if (!zrv_buffer_holds<zrv_source_file>(&context->sources.files) || context->sources.files.count == 0)
        return ZRV_STATUS_INVALID_STATE;
    uint32_t main_id = zrv_buffer_at<zrv_source_file>(&context->sources.files, 0)->id;
    zrv_preprocessor pp{};
    ZRV_TRY(zrv_pp_init(&pp, &context->options, &context->sources, &context->diag));
    pp.message_texts = &context->messages;  // the diagnostics are printed after the run
    zrv_status status = zrv_pp_define_builtin_macros(&pp);
    if (status == ZRV_STATUS_OK)
        status = zrv_pp_define_symbols(&pp, &context->options.defines);
    if (status == ZRV_STATUS_OK)
        status = zrv_pp_preprocess_list(&pp, main_id, &context->tokens);
    zrv_pp_release(&pp);
    return status;
}

namespace {

// Where the pieces of a dump go; remembers whether writing them failed (and not the dump).
struct dump_output {
    zrv_file_writer writer;
    bool write_failed;
};

zrv_status write_piece(void* context, zrv_string_view piece) {
    auto* output = static_cast<dump_output*>(context);
    zrv_status status = zrv_file_writer_write(&output->writer, piece.data, piece.length);
    output->write_failed = status != ZRV_STATUS_OK;
    return status;
}

}  // namespace

// The token and tree dumps of a large program are many times the size of its source, so they
// go to the file in pieces instead of being assembled whole first (one piece's memory, used
// again and again). An incomplete dump is not left behind.
template <typename Dump>
static zrv_status write_dump_in_pieces(zrv_compiler* context, Dump dump) {
    constexpr size_t kPieceSize = size_t{1} << 18;
    dump_output output{};
    ZRV_TRY(write_output(context, zrv_file_writer_open(&output.writer, context->options.output_path)));
    zrv_status status = dump(kPieceSize, write_piece, &output);
    zrv_status closed = zrv_file_writer_close(&output.writer, status == ZRV_STATUS_OK);
    if (status != ZRV_STATUS_OK)
        return output.write_failed ? write_output(context, status) : status;
    return write_output(context, closed);
}

static zrv_status write_token_dump(zrv_compiler* context) {
    return write_dump_in_pieces(context, [&](size_t piece_size, zrv_text_sink sink, void* output) {
        return zrv_compiler_dump_tokens_in_pieces(&context->tokens, piece_size, sink, output);
    });
}

static zrv_status write_ast_dump(zrv_compiler* context) {
    return write_dump_in_pieces(context, [&](size_t piece_size, zrv_text_sink sink, void* output) {
        return zrv_compiler_dump_ast_in_pieces(&context->ast, piece_size, sink, output);
    });
}

// The type table with its built-in types, the symbol table, and the analysis of the module.
static zrv_status analyse_module(zrv_compiler* context) {
    ZRV_TRY(zrv_type_table_init(&context->types));
    ZRV_TRY(zrv_type_table_register_builtin_types(&context->types));
    ZRV_TRY(zrv_symbol_table_init(&context->symbols));
    zrv_analyzer analyzer{};
    ZRV_TRY(zrv_analyzer_init(&analyzer, &context->options, &context->diag, &context->ast.nodes, &context->types,
                              &context->symbols));
    analyzer.side_nodes = &context->ast.side_nodes;
    zrv_status status = zrv_analyzer_register_builtins(&analyzer);
    if (status == ZRV_STATUS_OK)
        status = zrv_analyze_module(&analyzer, context->ast.root);
    zrv_analyzer_release(&analyzer);
    return status;
}

void zrv_compiler_report_ir_fault(zrv_compiler* context, const zrv_ir_verify_report* report) {
    char text[160];
    std::snprintf(text, sizeof text, "the lowered program failed the IR check (%s in function %u, block %u)",
                  zrv_ir_fault_name(report->fault), report->function_id, report->block_id);
    zrv_compiler_report(context, ZRV_DRIVER_IR_INVALID, zrv_sv(text));
}

zrv_status zrv_compiler_lower(zrv_compiler* context, const zrv_lowering_sink* sink) {
    ZRV_TRY(zrv_ir_module_init(&context->ir));
    zrv_ir_builder builder{};
    ZRV_TRY(zrv_ir_builder_init(&builder, &context->options, &context->ir));
    zrv_lowering lowering{};
    lowering.options = &context->options;
    lowering.diagnostics = &context->diag;
    lowering.ast = &context->ast;
    lowering.types = &context->types;
    lowering.symbols = &context->symbols;
    lowering.builder = &builder;
    lowering.sink = sink;
    zrv_status status = zrv_ir_lower_module(&lowering, context->ast.root);
    zrv_ir_builder_release(&builder);
    ZRV_TRY(status);
    // Nothing after lowering reads the tree, and on a large program it is the biggest thing in
    // memory besides the IR. Its interned strings stay: the IR and the symbols hold views of them.
    zrv_ast_module_release_nodes(&context->ast);
    return ZRV_STATUS_OK;
}

// --emit-ir makes no code: each function is checked as soon as it is final and its body dropped,
// so that the run holds no more of the IR than a build does.
struct ir_check_run {
    zrv_compiler* context;
    size_t next;
    zrv_ir_verify_report fault;
    bool failed;

    void check(size_t count) {
        for (; !failed && next < count; ++next) {
            zrv_ir_function* function = zrv_buffer_at<zrv_ir_function>(&context->ir.functions, next);
            failed = zrv_ir_verify_function(&context->ir, function, &fault) != ZRV_STATUS_OK;
            zrv_ir_release_function_blocks(function);
        }
    }

    static zrv_status ready(void* data, size_t count) {
        static_cast<ir_check_run*>(data)->check(count);
        return ZRV_STATUS_OK;
    }
};

static zrv_status lower_and_check(zrv_compiler* context) {
    ir_check_run run{context, 0, {}, false};
    zrv_lowering_sink sink{&run, ir_check_run::ready};
    ZRV_TRY(zrv_compiler_lower(context, &sink));
    run.check(context->ir.functions.count);
    if (!run.failed)
        return ZRV_STATUS_OK;
    zrv_compiler_report_ir_fault(context, &run.fault);
    return ZRV_STATUS_INTERNAL_ERROR;
}

zrv_status zrv_compiler_run_front_end(zrv_compiler* context) {
    if (context == nullptr || !inputs_usable(context))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(load_main_file_tokens(context));
    ZRV_TRY(preprocess_tokens(context));
    ZRV_TRY(parse_tokens(context));
    return analyse_module(context);
}

zrv_status zrv_compiler_run(zrv_compiler* context) {
    if (context == nullptr || !inputs_usable(context))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(load_main_file_tokens(context));
    if (context->options.emit_mode == ZRV_EMIT_TOKENS)
        return write_token_dump(context);

    ZRV_TRY(preprocess_tokens(context));
    ZRV_TRY(parse_tokens(context));
    if (context->options.emit_mode == ZRV_EMIT_AST)
        return write_ast_dump(context);
    ZRV_TRY(analyse_module(context));
    if (context->options.emit_mode != ZRV_EMIT_IR)
        return zrv_compiler_lower_and_build_outputs(context);
    ZRV_TRY(lower_and_check(context));
    return write_ir_placeholder(context);
}
