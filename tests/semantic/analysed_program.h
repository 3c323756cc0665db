// Lexes, parses and analyses a source text the way the driver does, keeping every table for
// the test to inspect.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analyzer.h"
#include "support/diagnostics.h"
#include "support/options.h"

namespace zrv_test {

// One recorded diagnostic, as a test compares it.
struct reported {
    uint32_t code;
    uint32_t line;
    uint32_t column;
    std::string message;
};

// What the driver's context holds for the front end and the analysis.
struct analysis_tables {
    zrv_diag_engine diag{};
    zrv_token_list tokens{};
    zrv_ast_module ast{};
    zrv_type_table types{};
    zrv_symbol_table symbols{};

    ~analysis_tables() {
        zrv_ast_module_release(&ast);
        zrv_token_list_release(&tokens);
        zrv_type_table_release(&types);
        zrv_symbol_table_release(&symbols);
        zrv_diag_engine_release(&diag);
    }
};

struct analysed_program {
    zrv_build_options options{};
    analysis_tables context{};
    zrv_source_file file{};
    zrv_analyzer analyzer{};
    zrv_node_id root = ZRV_NODE_NONE;
    zrv_status parse_status = ZRV_STATUS_INTERNAL_ERROR;
    zrv_status status = ZRV_STATUS_INTERNAL_ERROR;  // of the analysis

    explicit analysed_program(const std::string& source) {
        zrv_build_options_init_defaults(&options);
        if (zrv_diag_engine_init(&context.diag) != ZRV_STATUS_OK)
            return;
        file.id = 1;
        file.is_main = 1;
        if (zrv_blob_append(&file.text, source.data(), source.size()) != ZRV_STATUS_OK)
            return;
        parse_status = parse();
        if (parse_status != ZRV_STATUS_OK)
            return;
        status = analyse();
    }

    ~analysed_program() {
        zrv_blob_release(&file.text);
        zrv_build_options_release(&options);
    }

    zrv_status parse() {
        zrv_lexer lexer{};
        ZRV_TRY(zrv_lexer_init(&lexer, &options, &file, &context.diag));
        ZRV_TRY(zrv_lexer_lex_all(&lexer, &context.tokens));
        zrv_parser parser{};
        ZRV_TRY(zrv_parser_init(&parser, &options, &context.diag, &context.tokens, &context.ast));
        zrv_status status = zrv_parser_parse_module(&parser, &root);
        zrv_parser_release(&parser);
        return status;
    }

    // The driver's sequence: tables, built-in types, analyser, built-in names, analysis. The
    // analyser stays initialised so that tests can evaluate more expressions afterwards.
    zrv_status analyse() {
        ZRV_TRY(zrv_type_table_init(&context.types));
        ZRV_TRY(zrv_type_table_register_builtin_types(&context.types));
        ZRV_TRY(zrv_symbol_table_init(&context.symbols));
        ZRV_TRY(zrv_analyzer_init(&analyzer, &options, &context.diag, &context.ast.nodes, &context.types,
                                  &context.symbols));
        analyzer.side_nodes = &context.ast.side_nodes;
        ZRV_TRY(zrv_analyzer_register_builtins(&analyzer));
        return zrv_analyze_module(&analyzer, root);
    }

    const zrv_symbol* symbol(const char* name, uint32_t scope = 0) const {
        uint32_t id = zrv_symbol_table_lookup(&context.symbols, scope, zrv_sv(name), true);
        return zrv_symbol_table_get(&context.symbols, id);
    }

    // Every diagnostic recorded while parsing and analysing, in order.
    std::vector<reported> diagnostics() const {
        std::vector<reported> out;
        const zrv_buffer& records = context.diag.records;
        for (size_t i = 0; i < records.count; ++i) {
            const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&records, i);
            std::string message;
            if (record->message.data != nullptr)
                message.assign(record->message.data, record->message.length);
            out.push_back({record->code, record->span.start_line, record->span.start_column, message});
        }
        return out;
    }

    const zrv_ast_node* node(zrv_node_id id) const { return zrv_ast_node_at(&context.ast, id); }

    // The n-th top-level item (namespaces not entered).
    const zrv_ast_node* item(size_t n) const {
        const zrv_buffer& children = node(root)->as.module->children;
        return n < children.count ? node(*zrv_buffer_at<zrv_node_id>(&children, n)) : nullptr;
    }

    // The n-th statement of the first procedure's body.
    const zrv_ast_node* statement(size_t n) const {
        for (size_t i = 0; item(i) != nullptr; ++i) {
            const zrv_ast_node* proc = item(i);
            if (proc->kind != ZRV_AST_PROC_DECL)
                continue;
            const zrv_buffer& body = proc->as.proc_decl->body;
            return n < body.count ? node(*zrv_buffer_at<zrv_node_id>(&body, n)) : nullptr;
        }
        return nullptr;
    }
};

}  // namespace zrv_test
