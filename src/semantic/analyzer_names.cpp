// Declaring names: a name declared twice in one scope is an error, reported where the second
// declaration stands; the first declaration keeps the name so that the analysis can go on.
#include <cstdio>

#include "semantic/analyzer_internal.h"

namespace {

constexpr uint32_t kBuiltinDecl = 0xFFFFFFFFu;

int length_of(zrv_string_view name) { return static_cast<int>(name.length); }

const char* kind_word(uint32_t kind) {
    switch (kind) {
    case ZRV_SYMBOL_CONSTANT: return "constant";
    case ZRV_SYMBOL_PROCEDURE: return "procedure";
    case ZRV_SYMBOL_PARAMETER: return "parameter";
    default: return "variable";
    }
}

// Line of the symbol's declaration, 0 when it has none in the source (built-ins, parameters).
uint32_t declared_line(const zrv_analyzer* analyzer, const zrv_symbol* symbol) {
    if (symbol->decl_node == 0 || symbol->decl_node == kBuiltinDecl)
        return 0;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, symbol->decl_node);
    return node != nullptr ? node->span.start_line : 0;
}

// Members of a named enumeration are reached as Enum.Member; their plain names are a convenience
// that two enumerations may both offer (the first keeps it).
bool plain_name_of_enum_member(const zrv_analyzer* analyzer, const zrv_symbol* request) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, request->decl_node);
    if (node == nullptr || node->kind != ZRV_AST_ENUM_DECL || node->as.enum_decl->name.length == 0)
        return false;
    for (uint64_t i = 0; i < request->name.length; ++i) {
        if (request->name.data[i] == '.')
            return false;
    }
    return true;
}

zrv_status report_duplicate(zrv_analyzer* analyzer, const zrv_symbol* request, const zrv_symbol* first,
                            const zrv_source_span* span) {
    zrv_source_span at{};
    if (span != nullptr) {
        at = *span;
    } else if (const zrv_ast_node* node = zrv_analyzer_node(analyzer, request->decl_node)) {
        at = node->span;
    }
    const char* word = kind_word(request->symbol_kind);
    uint32_t line = declared_line(analyzer, first);
    char where[48] = "";
    if (line != 0)
        std::snprintf(where, sizeof where, " (first declared on line %u)", line);
    bool same_kind = first->symbol_kind == request->symbol_kind;
    uint32_t code = request->symbol_kind == ZRV_SYMBOL_PROCEDURE && same_kind ? ZRV_SEM_ERR_DUPLICATE_PROCEDURE
                                                                             : ZRV_SEM_ERR_DUPLICATE_NAME;
    if (same_kind)
        return zrv_analyzer_error_at(analyzer, &at, code, "duplicate %s '%.*s'%s", word, length_of(request->name),
                                     request->name.data, where);
    return zrv_analyzer_error_at(analyzer, &at, code, "'%.*s' is already declared as a %s%s",
                                 length_of(request->name), request->name.data, kind_word(first->symbol_kind), where);
}

const zrv_ast_proc_decl* procedure_of(const zrv_analyzer* analyzer, const zrv_symbol* symbol) {
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, symbol->decl_node);
    if (symbol->symbol_kind != ZRV_SYMBOL_PROCEDURE || node == nullptr || node->kind != ZRV_AST_PROC_DECL)
        return nullptr;
    return node->as.proc_decl;
}

bool is_property_pair(const zrv_ast_proc_decl& a, const zrv_ast_proc_decl& b) {
    return (a.proc_kind == ZRV_AST_PROC_PROPERTY_GET && b.proc_kind == ZRV_AST_PROC_PROPERTY_SET) ||
           (a.proc_kind == ZRV_AST_PROC_PROPERTY_SET && b.proc_kind == ZRV_AST_PROC_PROPERTY_GET);
}

// A forward DECLARE (one without LIB) announces the definition that follows; the symbol then
// stands for the definition, so that a second definition is still seen as a duplicate.
void take_definition(zrv_symbol* symbol, const zrv_symbol* request) {
    symbol->decl_node = request->decl_node;
    symbol->type_id = request->type_id;
}

}  // namespace

zrv_status zrv_analyzer_declare_at(zrv_analyzer* analyzer, const zrv_symbol* request, const zrv_source_span* span) {
    zrv_status status = zrv_symbol_table_insert(analyzer->symbols, analyzer->current_scope, request, nullptr);
    if (status != ZRV_STATUS_ALREADY_EXISTS)
        return status;
    if (plain_name_of_enum_member(analyzer, request))
        return ZRV_STATUS_OK;
    uint32_t id = zrv_symbol_table_lookup_local(analyzer->symbols, analyzer->current_scope, request->name, true);
    const zrv_symbol* first = zrv_symbol_table_get(analyzer->symbols, id);
    if (first == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    return report_duplicate(analyzer, request, first, span);
}

zrv_status zrv_analyzer_declare_procedure(zrv_analyzer* analyzer, const zrv_ast_node* node,
                                          const zrv_symbol* request) {
    uint32_t id = zrv_symbol_table_lookup_local(analyzer->symbols, analyzer->current_scope, request->name, true);
    zrv_symbol* first = zrv_symbol_table_get_symbol_mutable(analyzer->symbols, id);
    // The program's own procedure takes the name from a built-in, as it does for every built-in
    // function: the calls of the program reach the procedure it wrote.
    if (first != nullptr && first->decl_node == kBuiltinDecl && first->symbol_kind == ZRV_SYMBOL_PROCEDURE) {
        first->name = request->name;
        first->type_id = request->type_id;
        first->decl_node = request->decl_node;
        return ZRV_STATUS_OK;
    }
    const zrv_ast_proc_decl* earlier = first != nullptr ? procedure_of(analyzer, first) : nullptr;
    if (earlier != nullptr) {
        const zrv_ast_proc_decl& later = *node->as.proc_decl;
        // Repeating a DECLARE, or announcing a procedure already defined, changes nothing.
        if (later.declare_only != 0 && (earlier->declare_only != 0 || later.library.length == 0))
            return ZRV_STATUS_OK;
        if (earlier->declare_only != 0 && earlier->library.length == 0) {
            take_definition(first, request);
            return ZRV_STATUS_OK;
        }
        if (is_property_pair(*earlier, later))
            return ZRV_STATUS_OK;
    }
    return zrv_analyzer_declare_at(analyzer, request, nullptr);
}
