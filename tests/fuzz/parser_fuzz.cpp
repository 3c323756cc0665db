// Fuzz target: lexes and parses arbitrary bytes as one source file. Parsing must end with a
// status (success or a parse error), never a crash, a leak or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/options.h"
#include "frontend/ast.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Type suffixes on, as by default.
    static zrv_build_options options = [] {
        zrv_build_options o{};
        zrv_build_options_init_defaults(&o);
        return o;
    }();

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
    zrv_arena tokens{};
    zrv_ast_module ast{};
    zrv_lexer lexer{};
    if (zrv_lexer_init(&lexer, &options, &file, &diag) == ZRV_STATUS_OK &&
        zrv_lexer_lex_all(&lexer, &tokens) == ZRV_STATUS_OK && zrv_ast_module_init(&ast) == ZRV_STATUS_OK) {
        zrv_parser parser{};
        if (zrv_parser_init(&parser, &options, &diag, &tokens.blocks, &ast) == ZRV_STATUS_OK) {
            zrv_node_id root = ZRV_NODE_NONE;
            zrv_status status = zrv_parser_parse_module(&parser, &root);
            // A successful parse must give a tree that the dump can walk.
            if (status == ZRV_STATUS_OK) {
                zrv_owned_string dump{};
                if (zrv_compiler_dump_ast(&ast, &dump) != ZRV_STATUS_OK)
                    __builtin_trap();
                zrv_owned_string_release(&dump);
            } else if (status == ZRV_STATUS_PARSE_ERROR && diag.records.count == 0) {
                // Every parse error leaves its diagnostic.
                __builtin_trap();
            }
        }
        zrv_parser_release(&parser);
    }
    zrv_lexer_release(&lexer);
    zrv_ast_module_release(&ast);
    zrv_buffer_release(&tokens.blocks);
    zrv_diag_engine_release(&diag);
    zrv_buffer_release(&file.line_offsets);
    zrv_blob_release(&file.text);
    return 0;
}
