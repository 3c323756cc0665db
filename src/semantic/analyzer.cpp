// The analyser's record, the built-in names, and the declarations and bodies passes.
#include "semantic/analyzer.h"

#include <string>

#include "semantic/analyzer_internal.h"

namespace {

// Used as the declaring node id of every built-in procedure, in place of the id of a real AST
// node.
constexpr uint32_t kBuiltinDecl = 0xFFFFFFFFu;
// Width of an ordinary field, and also the smallest size given to a nested aggregate or to a TYPE
// or UNION with no fields.
constexpr uint32_t kMemberSize = 4;

// Pairs a built-in procedure's name with its result type.
struct builtin_name {
    const char* name;
    zrv_type_id type;
};

// Entered into the global scope by zrv_analyzer_register_builtins, which tolerates finding one of
// them already there.
constexpr builtin_name kBuiltinNames[] = {
    {"MSGBOX", ZRV_TYPE_ID_LONG},
    {"PRINT", ZRV_TYPE_ID_VOID},
    {"LEN", ZRV_TYPE_ID_LONG},
};

// Checks only the node array and the two tables; options and diag may be absent, as the header
// allows.
bool analyzer_usable(const zrv_analyzer* analyzer) {
    return analyzer != nullptr && analyzer->nodes != nullptr && analyzer->types != nullptr &&
           analyzer->symbols != nullptr;
}

// "Outer.Member", the name under which a named enumeration's members are also entered.
void join_qualified(zrv_string_view outer, zrv_string_view member, std::string* out) {
    // assign replaces any earlier content, so one string can be reused across calls; outer "Color"
    // and member "Red" give "Color.Red".
    out->assign(outer.data, outer.length);
    *out += '.';
    out->append(member.data, member.length);
}

// Types of expressions that no statement walks (initialisers, constant values, defaults) are
// still computed for the lowering; a malformed sub-tree simply keeps no type.
void note_expression_type(zrv_analyzer* analyzer, zrv_node_id expr) {
    (void)zrv_analyze_optional_expression(analyzer, expr);
}

// The declared type is resolved once, defaulting to LONG, and every declarator's symbol gets it; a
// declarator's own written type is only checked for unknown names and does not change that type.
zrv_status analyze_var_decl(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    const zrv_ast_var_decl& decl = *node->as.var_decl;
    ZRV_TRY(zrv_analyzer_check_type_names(analyzer, decl.type, nullptr));
    zrv_type_id type = zrv_analyzer_resolve_type(analyzer, decl.type, ZRV_TYPE_ID_LONG);
    for (const zrv_ast_declarator& declarator : zrv_list_of<zrv_ast_declarator>(decl.declarators)) {
        if (!zrv_analyzer_same_written_type(analyzer, declarator.type, decl.type))
            ZRV_TRY(zrv_analyzer_check_type_names(analyzer, declarator.type, nullptr));
        zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_VARIABLE, declarator.name, type, node->id);
        ZRV_TRY(zrv_analyzer_declare_at(analyzer, &request, &declarator.span));
        // Runs after the declaration, so the new name is already in scope when its initialiser is
        // typed.
        note_expression_type(analyzer, declarator.init);
    }
    return ZRV_STATUS_OK;
}

// Unlike variables, the fallback is NONE and UNKNOWN is folded into NONE, so a constant without a
// usable written type carries no type.
zrv_status analyze_const_decl(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    const zrv_ast_const_decl& decl = *node->as.const_decl;
    ZRV_TRY(zrv_analyzer_check_type_names(analyzer, decl.type, nullptr));
    zrv_type_id type = zrv_analyzer_resolve_type(analyzer, decl.type, ZRV_TYPE_ID_NONE);
    if (type == ZRV_TYPE_ID_UNKNOWN)
        type = ZRV_TYPE_ID_NONE;
    zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_CONSTANT, decl.name, type, node->id);
    // The value is computed into request.value before the declaration, so the symbol is entered
    // together with its value; on failure the value stays zeroed.
    if (decl.value != ZRV_NODE_NONE) {
        // A value that cannot be computed leaves the constant without one; that is not an error,
        // unless it divides by zero.
        if (zrv_const_eval_expression(analyzer, decl.value, &request.value) != ZRV_STATUS_OK)
            ZRV_TRY(zrv_analyzer_check_constant_division(analyzer, decl.value));
        note_expression_type(analyzer, decl.value);
    }
    // The constant is declared even when its value could not be computed.
    return zrv_analyzer_declare(analyzer, &request);
}

// Without a written return type the procedure is VOID; otherwise the type is interned first, and
// only a NOT_FOUND result falls back to a named-type lookup with LONG as default, while other
// failures are returned.
zrv_status analyze_proc_decl(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    const zrv_ast_proc_decl& decl = *node->as.proc_decl;
    zrv_type_id type = ZRV_TYPE_ID_VOID;
    if (decl.return_type != ZRV_NODE_NONE) {
        // A type declared later ends the analysis: the lowering cannot return a type it does not
        // know yet. An unknown type is reported and the analysis goes on.
        bool declared_later = false;
        ZRV_TRY(zrv_analyzer_check_type_names(analyzer, decl.return_type, &declared_later));
        if (declared_later)
            return ZRV_STATUS_NOT_FOUND;
        zrv_status status = zrv_type_table_intern_ast_type(analyzer->types, analyzer->nodes, decl.return_type, &type);
        if (status == ZRV_STATUS_NOT_FOUND)
            type = zrv_analyzer_resolve_type(analyzer, decl.return_type, ZRV_TYPE_ID_LONG);
        else
            ZRV_TRY(status);
    }
    zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_PROCEDURE, decl.name, type, node->id);
    // The procedure node is handed over along with the request.
    return zrv_analyzer_declare_procedure(analyzer, node, &request);
}

// Size a field occupies: 4 bytes, except a floating member (its width) and a nested TYPE or
// UNION, which keeps its whole size (rounded to 4) so that its members do not overlap the
// fields that follow.
uint32_t member_size(const zrv_type_table* types, zrv_type_id type) {
    // A missing record falls through to the plain 4-byte width. A nested aggregate of size 6
    // rounds to (6+3)&~3 = 8, and one of size 0 rounds to 0 and is raised to 4; the sum is formed
    // in 64 bits so the addition does not wrap.
    const zrv_type_record* record = zrv_type_table_get(types, type);
    if (record != nullptr && (record->type_kind == ZRV_TYPE_KIND_SINGLE || record->type_kind == ZRV_TYPE_KIND_DOUBLE ||
                              record->type_kind == ZRV_TYPE_KIND_EXTENDED))
        return record->size;  // floating members keep their width: 4, 8 or 10 bytes
    if (record == nullptr || (record->type_kind != ZRV_TYPE_KIND_TYPE && record->type_kind != ZRV_TYPE_KIND_UNION))
        return kMemberSize;
    uint64_t rounded = (static_cast<uint64_t>(record->size) + 3) & ~uint64_t{3};
    return rounded < kMemberSize ? kMemberSize : static_cast<uint32_t>(rounded);
}

// The record's alignment is always 4. The members buffer is sized to the field count, and the
// guard releases it on every early return until it is dismissed once the type table holds the
// record.
zrv_status analyze_aggregate_decl(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    const zrv_ast_aggregate_decl& decl = *node->as.aggregate_decl;
    zrv_type_record record{};
    record.type_kind = decl.is_union ? ZRV_TYPE_KIND_UNION : ZRV_TYPE_KIND_TYPE;
    record.name = decl.name;
    record.align = 4;
    auto fields = zrv_list_of<zrv_ast_field>(decl.fields);
    ZRV_TRY(zrv_buffer_init_for<zrv_type_member>(&record.members, fields.count));
    auto cleanup = zrv_scope_guard([&] { zrv_buffer_release(&record.members); });
    // TYPE fields follow each other; UNION fields share the storage at offset 0, so writing one
    // and reading another reinterprets the same bytes.
    uint64_t offset = 0;
    uint64_t size = 0;
    for (const zrv_ast_field& field : fields) {
        zrv_type_member member{};
        member.name = field.name;
        ZRV_TRY(zrv_analyzer_check_type_names(analyzer, field.type, nullptr));
        member.type_id = zrv_analyzer_resolve_type(analyzer, field.type, ZRV_TYPE_ID_LONG);
        member.size = member_size(analyzer->types, member.type_id);
        // The offset is kept in 64 bits so this sum cannot wrap; a field that would end past
        // UINT32_MAX fails the whole declaration.
        if (offset + member.size > UINT32_MAX)
            return ZRV_STATUS_LIMIT_EXCEEDED;
        member.offset = static_cast<uint32_t>(offset);
        // A UNION's offset stays 0 for every field. A TYPE of LONG then DOUBLE places them at
        // offsets 0 and 4, with size 12; a UNION of the same two has both at 0, with size 8.
        if (!decl.is_union)
            offset += member.size;
        // size follows the furthest field end; for a TYPE it ends up equal to the final offset,
        // for a UNION it is the largest member.
        if (member.offset + uint64_t{member.size} > size)
            size = member.offset + uint64_t{member.size};
        ZRV_TRY(zrv_buffer_push(&record.members, member));
    }
    // An aggregate without fields still gets 4 bytes, so no type has size 0.
    record.size = size == 0 ? kMemberSize : static_cast<uint32_t>(size);
    ZRV_TRY(zrv_type_table_add(analyzer->types, &record, nullptr));
    cleanup.dismiss();  // the table owns the members now
    return ZRV_STATUS_OK;
}

// Members are constants: the written value, or the previous member's value + 1 (from 0). Each
// is entered under its plain name and, for a named enumeration, as Enum.Member.
zrv_status declare_enum_members(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    // next is advanced through unsigned arithmetic, so a value of INT64_MAX wraps to INT64_MIN
    // without overflow. A, B = 10, C gives 0, 10, 11.
    const zrv_ast_enum_decl& decl = *node->as.enum_decl;
    int64_t next = 0;
    std::string qualified;
    for (const zrv_ast_enum_member& member : zrv_list_of<zrv_ast_enum_member>(decl.members)) {
        zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_CONSTANT, member.name, ZRV_TYPE_ID_LONG, node->id);
        // Starts from the implicit value, so a member without a written value is an integer
        // constant.
        request.value.value_kind = ZRV_TOK_INTEGER_LITERAL;
        request.value.payload.integer = next;
        if (member.value != ZRV_NODE_NONE) {
            zrv_const_value written{};
            zrv_status status = zrv_const_eval_expression(analyzer, member.value, &written);
            // A written value that evaluates to a non-integer kind, or fails, leaves the member
            // with no value at all (value_kind 0).
            if (status == ZRV_STATUS_OK && written.value_kind == ZRV_TOK_INTEGER_LITERAL)
                request.value.payload.integer = written.payload.integer;
            else
                request.value = zrv_const_value{};  // not an integer constant: no value
            // Only a failed evaluation is checked for constant division; a successful non-integer
            // result is silently valueless.
            if (status != ZRV_STATUS_OK)
                ZRV_TRY(zrv_analyzer_check_constant_division(analyzer, member.value));
            note_expression_type(analyzer, member.value);
        }
        // A member without a value still advances the count from the implicit value: A, B =
        // (non-integer), C gives A = 0, B none, and C = 2.
        if (request.value.value_kind != 0)
            next = static_cast<int64_t>(static_cast<uint64_t>(request.value.payload.integer) + 1);
        else
            next = static_cast<int64_t>(static_cast<uint64_t>(next) + 1);
        ZRV_TRY(zrv_analyzer_declare_at(analyzer, &request, &member.span));
        // An anonymous enumeration enters its members only under their plain names.
        if (decl.name.length == 0)
            continue;
        join_qualified(decl.name, member.name, &qualified);
        // qualified is rewritten on each iteration, so the name is copied into storage owned by
        // the symbol table before the request points at it; the second entry keeps the same value
        // and span.
        ZRV_TRY(zrv_symbol_table_own_name(analyzer->symbols, zrv_sv(qualified.data(), qualified.size()),
                                          &request.name));
        ZRV_TRY(zrv_analyzer_declare_at(analyzer, &request, &member.span));
    }
    return ZRV_STATUS_OK;
}

// The enumeration's type record is added before its members are declared as LONG constants; the
// record is always 4 bytes with LONG underneath.
zrv_status analyze_enum_decl(zrv_analyzer* analyzer, const zrv_ast_node* node) {
    zrv_type_record record{};
    record.type_kind = ZRV_TYPE_KIND_ENUM;
    record.name = node->as.enum_decl->name;
    record.size = 4;
    record.align = 4;
    record.underlying_type = ZRV_TYPE_ID_LONG;
    ZRV_TRY(zrv_type_table_add(analyzer->types, &record, nullptr));
    return declare_enum_members(analyzer, node);
}

// Any node that is not a module is read as a namespace; callers only pass a module (from
// module_root) or a node already checked to be a namespace.
zrv_list_view<zrv_node_id> children_of(const zrv_ast_node* node) {
    if (node->kind == ZRV_AST_MODULE)
        return zrv_list_of<zrv_node_id>(node->as.module->children);
    return zrv_list_of<zrv_node_id>(node->as.namespace_decl->children);
}

// Runs the pass step on every item of a module or namespace; namespaces are entered, so their
// declarations count like module-level ones.
template <typename Step>
zrv_status for_each_item(zrv_analyzer* analyzer, const zrv_ast_node* owner, Step step) {
    // Nested namespaces recurse with a copy of the step, so the step runs on items at any depth.
    for (zrv_node_id child : children_of(owner)) {
        const zrv_ast_node* node = zrv_analyzer_node(analyzer, child);
        // A child id that names no node ends the whole pass with INVALID_ARGUMENT.
        if (node == nullptr)
            return ZRV_STATUS_INVALID_ARGUMENT;
        if (node->kind == ZRV_AST_NAMESPACE_DECL)
            ZRV_TRY(for_each_item(analyzer, node, step));
        else
            ZRV_TRY(step(node));
    }
    return ZRV_STATUS_OK;
}

// Returns null both for an unusable analyser and for a root that is not a module; the passes turn
// either case into INVALID_ARGUMENT.
const zrv_ast_node* module_root(const zrv_analyzer* analyzer, uint32_t root) {
    if (!analyzer_usable(analyzer))
        return nullptr;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, root);
    return node != nullptr && node->kind == ZRV_AST_MODULE ? node : nullptr;
}

}  // namespace

// Declares without a span of its own.
zrv_status zrv_analyzer_declare(zrv_analyzer* analyzer, const zrv_symbol* request) {
    return zrv_analyzer_declare_at(analyzer, request, nullptr);
}

// Interning is tried first, against the node pool the id belongs to; any failure there falls back
// to the case-insensitive name search, and then to the caller's fallback.
zrv_type_id zrv_analyzer_resolve_type(zrv_analyzer* analyzer, zrv_node_id type_node, zrv_type_id fallback) {
    zrv_type_id id = ZRV_TYPE_ID_UNKNOWN;
    if (zrv_type_table_intern_ast_type(analyzer->types, zrv_analyzer_pool_of(analyzer, type_node), type_node, &id) ==
        ZRV_STATUS_OK)
        return id;
    // Type names compare without regard to case, like every other name of the program.
    id = zrv_analyzer_find_named_type(analyzer, type_node);
    return id != ZRV_TYPE_ID_UNKNOWN ? id : fallback;
}

const zrv_symbol* zrv_analyzer_find_symbol(const zrv_analyzer* analyzer, zrv_string_view name) {
    // The lookup starts from the scope currently being walked.
    uint32_t id = zrv_symbol_table_lookup(analyzer->symbols, analyzer->current_scope, name, true);
    return zrv_symbol_table_get(analyzer->symbols, id);
}

// Finds the "Enum.Member" names entered by declare_enum_members.
const zrv_symbol* zrv_analyzer_find_qualified(const zrv_analyzer* analyzer, zrv_string_view outer,
                                              zrv_string_view member) {
    std::string qualified;
    join_qualified(outer, member, &qualified);
    return zrv_analyzer_find_symbol(analyzer, zrv_sv(qualified.data(), qualified.size()));
}

zrv_status zrv_analyzer_init(zrv_analyzer* analyzer, const zrv_build_options* options, zrv_diag_engine* diag,
                             zrv_buffer* ast_nodes, zrv_type_table* types, zrv_symbol_table* symbols) {
    // options and diag may be null; the node array and both tables are required.
    if (analyzer == nullptr || ast_nodes == nullptr || types == nullptr || symbols == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *analyzer = zrv_analyzer{};
    analyzer->options = options;
    analyzer->diag = diag;
    analyzer->nodes = ast_nodes;
    analyzer->types = types;
    analyzer->symbols = symbols;
    // Names are entered in the global scope until a procedure body is walked.
    analyzer->current_scope = symbols->global_scope;
    return ZRV_STATUS_OK;
}

// Only clears the record; the buffers and tables it pointed to are left as they are.
void zrv_analyzer_release(zrv_analyzer* analyzer) {
    if (analyzer != nullptr)
        *analyzer = zrv_analyzer{};
}

// Built-ins go straight into the global scope, whatever the current scope is, and ALREADY_EXISTS
// is accepted, so a second call changes nothing.
zrv_status zrv_analyzer_register_builtins(zrv_analyzer* analyzer) {
    if (analyzer == nullptr || analyzer->symbols == nullptr || analyzer->types == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    for (const builtin_name& builtin : kBuiltinNames) {
        zrv_symbol request =
            zrv_analyzer_symbol_request(ZRV_SYMBOL_PROCEDURE, zrv_sv(builtin.name), builtin.type, kBuiltinDecl);
        zrv_status status =
            zrv_symbol_table_insert(analyzer->symbols, analyzer->symbols->global_scope, &request, nullptr);
        if (status != ZRV_STATUS_OK && status != ZRV_STATUS_ALREADY_EXISTS)
            return status;
    }
    return ZRV_STATUS_OK;
}

// All declarations are entered before any body is walked, so bodies can name items declared later
// in the source. Semantic errors do not stop either pass; only the final count turns them into
// SEMANTIC_ERROR, while other failing statuses end the analysis at once.
zrv_status zrv_analyze_module(zrv_analyzer* analyzer, uint32_t root) {
    ZRV_TRY(zrv_analyze_declarations_pass(analyzer, root));
    ZRV_TRY(zrv_analyze_bodies_pass(analyzer, root));
    return analyzer->error_count != 0 ? ZRV_STATUS_SEMANTIC_ERROR : ZRV_STATUS_OK;
}

zrv_status zrv_analyze_declarations_pass(zrv_analyzer* analyzer, uint32_t root) {
    const zrv_ast_node* module = module_root(analyzer, root);
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return for_each_item(analyzer, module,
                         [&](const zrv_ast_node* node) { return zrv_analyze_declaration(analyzer, node->id); });
}

// Only procedures have bodies to walk; every other item is skipped.
zrv_status zrv_analyze_bodies_pass(zrv_analyzer* analyzer, uint32_t root) {
    const zrv_ast_node* module = module_root(analyzer, root);
    if (module == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return for_each_item(analyzer, module, [&](const zrv_ast_node* node) {
        return node->kind == ZRV_AST_PROC_DECL ? zrv_analyze_procedure(analyzer, node->id) : ZRV_STATUS_OK;
    });
}

zrv_status zrv_analyze_declaration(zrv_analyzer* analyzer, uint32_t id) {
    if (!analyzer_usable(analyzer))
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Each declaration kind has its own handler; any other kind declares nothing.
    switch (node->kind) {
    case ZRV_AST_VAR_DECL:
        return analyze_var_decl(analyzer, node);
    case ZRV_AST_CONST_DECL:
        return analyze_const_decl(analyzer, node);
    case ZRV_AST_PROC_DECL:
        return analyze_proc_decl(analyzer, node);
    case ZRV_AST_AGGREGATE_DECL:
        return analyze_aggregate_decl(analyzer, node);
    case ZRV_AST_ENUM_DECL:
        return analyze_enum_decl(analyzer, node);
    default:
        return ZRV_STATUS_OK;  // directives carry nothing to declare
    }
}

// Each call opens a new scope whose parent is the global scope, not the current one. The guard
// resets the scope to global and the result type to NONE on every exit, including failures.
zrv_status zrv_analyze_procedure(zrv_analyzer* analyzer, uint32_t id) {
    if (!analyzer_usable(analyzer))
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_node* node = zrv_analyzer_node(analyzer, id);
    if (node == nullptr || node->kind != ZRV_AST_PROC_DECL)
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint32_t global = analyzer->symbols->global_scope;
    uint32_t scope = 0;
    ZRV_TRY(zrv_symbol_table_open_scope(analyzer->symbols, global, ZRV_SCOPE_NONE, &scope));
    const zrv_ast_proc_decl& decl = *node->as.proc_decl;
    analyzer->current_scope = scope;
    // Set before the parameters and the body are walked, so return statements in the body see it.
    analyzer->current_result_type = decl.return_type == ZRV_NODE_NONE
                                        ? ZRV_TYPE_ID_VOID
                                        : zrv_analyzer_resolve_type(analyzer, decl.return_type, ZRV_TYPE_ID_LONG);
    auto restore = zrv_scope_guard([&] {
        analyzer->current_scope = global;
        analyzer->current_result_type = ZRV_TYPE_ID_NONE;
    });

    for (const zrv_ast_parameter& param : zrv_list_of<zrv_ast_parameter>(decl.params)) {
        ZRV_TRY(zrv_analyzer_check_type_names(analyzer, param.type, nullptr));
        zrv_type_id type = zrv_analyzer_resolve_type(analyzer, param.type, ZRV_TYPE_ID_LONG);
        // Parameters carry 0 as their declaring node.
        zrv_symbol request = zrv_analyzer_symbol_request(ZRV_SYMBOL_PARAMETER, param.name, type, 0);
        ZRV_TRY(zrv_analyzer_declare_at(analyzer, &request, &param.span));
        // A default value is typed in the procedure's scope, after its own parameter has been
        // declared.
        note_expression_type(analyzer, param.default_value);
    }
    for (zrv_node_id statement : zrv_list_of<zrv_node_id>(decl.body))
        ZRV_TRY(zrv_analyze_statement(analyzer, statement));
    // Runs before the guard restores the global scope, so the jump check still sees the
    // procedure's scope.
    return zrv_analyzer_check_jumps(analyzer, id);
}
