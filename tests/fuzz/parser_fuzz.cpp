// Fuzz target: lexes, parses and analyses arbitrary bytes as one source file. Every stage must end
// with a status, never a crash, a leak or an out-of-bounds read; and a stage that fails on the
// program must have told the user why (at least one error diagnostic).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/options.h"
#include "frontend/ast.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analyzer.h"
#include "semantic/symbols.h"
#include "semantic/typesys.h"

namespace {

// Type suffixes on, as by default.
const zrv_build_options* fuzz_options() {
    static zrv_build_options options = [] {
        zrv_build_options o{};
        zrv_build_options_init_defaults(&o);
        return o;
    }();
    return &options;
}

// A successful parse must give a tree that the dump can walk.
void check_dump(const zrv_ast_module* ast) {
    zrv_owned_string dump{};
    if (zrv_compiler_dump_ast(ast, &dump) != ZRV_STATUS_OK)
        __builtin_trap();
    zrv_owned_string_release(&dump);
}

// The analysis as the driver runs it: built-in types, the symbol table, the built-in names, the module.
void check_analysis(zrv_diag_engine* diag, zrv_ast_module* ast, zrv_node_id root) {
    zrv_type_table types{};
    zrv_symbol_table symbols{};
    zrv_analyzer analyzer{};
    if (zrv_type_table_init(&types) == ZRV_STATUS_OK && zrv_type_table_register_builtin_types(&types) == ZRV_STATUS_OK &&
        zrv_symbol_table_init(&symbols) == ZRV_STATUS_OK &&
        zrv_analyzer_init(&analyzer, fuzz_options(), diag, &ast->nodes, &types, &symbols) == ZRV_STATUS_OK) {
        zrv_status status = zrv_analyzer_register_builtins(&analyzer);
        if (status == ZRV_STATUS_OK)
            status = zrv_analyze_module(&analyzer, root);
        // A program refused as semantically wrong says why.
        if (status == ZRV_STATUS_SEMANTIC_ERROR && !zrv_diag_has_errors(diag))
            __builtin_trap();
    }
    zrv_analyzer_release(&analyzer);
    zrv_symbol_table_release(&symbols);
    zrv_type_table_release(&types);
}

void check_parse(zrv_diag_engine* diag, zrv_token_list* tokens, zrv_ast_module* ast) {
    zrv_parser parser{};
    zrv_node_id root = ZRV_NODE_NONE;
    zrv_status status = zrv_parser_init(&parser, fuzz_options(), diag, tokens, ast);
    if (status == ZRV_STATUS_OK) {
        status = zrv_parser_parse_module(&parser, &root);
        // Every failed parse leaves an error diagnostic.
        if (status != ZRV_STATUS_OK && !zrv_diag_has_errors(diag))
            __builtin_trap();
    }
    zrv_parser_release(&parser);
    if (status != ZRV_STATUS_OK)
        return;
    ast->root = root;
    check_dump(ast);
    check_analysis(diag, ast, root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrv_source_file file{};
    file.id = 1;
    if (zrv_blob_init(&file.text, size + 1) != ZRV_STATUS_OK)
        return 0;
    if (size != 0)
        std::memcpy(file.text.data, data, size);
    file.text.data[size] = 0;  // the source manager keeps a NUL after the text
    file.text.size = size;
    zrv_source_build_line_offsets(&file);

    zrv_diag_engine diag{};
    zrv_diag_engine_init(&diag);
    zrv_token_list tokens{};
    zrv_ast_module ast{};
    zrv_lexer lexer{};
    if (zrv_lexer_init(&lexer, fuzz_options(), &file, &diag) == ZRV_STATUS_OK &&
        zrv_lexer_lex_all(&lexer, &tokens) == ZRV_STATUS_OK && zrv_ast_module_init(&ast) == ZRV_STATUS_OK)
        check_parse(&diag, &tokens, &ast);
    zrv_lexer_release(&lexer);
    zrv_ast_module_release(&ast);
    zrv_token_list_release(&tokens);
    zrv_diag_engine_release(&diag);
    zrv_buffer_release(&file.line_offsets);
    zrv_blob_release(&file.text);
    return 0;
}
