// Declarations: the module and namespace lists, the declaration dispatcher, directive lines,
// constants, variables, parameters, procedures, TYPE/UNION and ENUM.
//
// Node order matters: --emit-ast prints node ids, so every node is created at the point the
// grammar fixes (a var_decl and a proc_decl before anything below them, a const_decl after its
// value) and no helper node is ever made on the side.
#include "frontend/parser.h"

namespace {

// Taking a reference lets callers pass a temporary span straight in.
void extend(zrv_source_span* span, const zrv_source_span& last) { zrv_parser_span_extend(span, &last); }

// Returns an empty span when nothing has been consumed yet.
zrv_source_span last_consumed_span(const zrv_parser* parser) {
    const zrv_token_entry* token = zrv_parser_last_consumed_token(parser);
    return token != nullptr ? zrv_parser_span(parser, token) : zrv_source_span{};
}

// The type written after AS, else the suffix type of the name; neither leaves out at none and is
// not an error.
zrv_status parse_declared_type(zrv_parser* parser, const zrv_token_entry* name, zrv_node_id* out) {
    // A type written after AS takes precedence over the name's suffix. For example, "x% AS DOUBLE"
    // yields DOUBLE, not INTEGER.
    if (zrv_parser_match(parser, ZRV_TOK_KW_AS))
        return zrv_parser_parse_type_ref(parser, out);
    *out = ZRV_NODE_NONE;
    zrv_status status = zrv_parser_infer_type_from_name(parser, zrv_parser_text(parser, name), zrv_parser_span(parser, name), out);
    // Mapping FALSE to OK lets a plain name with no suffix pass with out left at none. Callers
    // pick the default: SINGLE for fields and DIM, a LONG or VOID return for procedures, and none
    // for CONST and parameters.
    return status == ZRV_STATUS_FALSE ? ZRV_STATUS_OK : status;
}

zrv_status make_builtin_type(zrv_parser* parser, uint32_t builtin, zrv_source_span span, zrv_node_id* out) {
    return zrv_ast_make_builtin_type_node(zrv_parser_pool(parser), builtin, span, out);
}

// END <closing> ends a TYPE, UNION, ENUM or NAMESPACE and its span; out receives its id.
zrv_status finish_block_decl(zrv_parser* parser, zrv_node_id id, uint32_t closing, const char* end_message,
                             const char* closing_message, zrv_source_span span, zrv_node_id* out) {
    // expect_end_pair extends the local span to cover END and the closing keyword. The node made
    // earlier only spans the keyword and the name.
    ZRV_TRY(zrv_parser_expect_end_pair(parser, closing, end_message, closing_message, &span));
    // The node is looked up again by id rather than through a pointer kept across the body, the
    // same way the other parsers here re-fetch nodes after parsing that may create more of them.
    zrv_parser_node(parser, id)->span = span;
    *out = id;
    return ZRV_STATUS_OK;
}

// Only module and namespace nodes own a children list. Any other kind, or null, gives null, which
// the declaration list reports as INVALID_STATE.
zrv_buffer* children_of(zrv_ast_node* owner) {
    if (owner == nullptr)
        return nullptr;
    if (owner->kind == ZRV_AST_MODULE)
        return &owner->as.module->children;
    if (owner->kind == ZRV_AST_NAMESPACE_DECL)
        return &owner->as.namespace_decl->children;
    return nullptr;
}

// ---- variables --------------------------------------------------------------------

// What the declarators of one DIM/LOCAL/... statement share: the first type written or inferred,
// and the bounds of the first dimension, kept across declarators (the last written wins).
struct var_decl_state {
    // This is the type of the first declarator that wrote AS or a suffix. It stays none while the
    // declarators so far have neither.
    zrv_node_id type = ZRV_NODE_NONE;
    // Bounds are only ever overwritten, never cleared. For "DIM a(1 TO 5), b(10)", lower stays 1
    // from a and upper becomes 10 from b.
    zrv_node_id lower = ZRV_NODE_NONE;
    zrv_node_id upper = ZRV_NODE_NONE;
    // Set when any declarator has parentheses, even "()". It makes var_decl wrap the shared type
    // in an array type.
    bool any_array = false;
    // Set when some declarator wrote "()" with no bounds. It becomes the array type's flag.
    bool empty_parens = false;
};

// Runs after the '(' has been consumed. "(10)" sets only upper, "(1 TO 10)" sets both, and "()"
// sets only empty_parens. The declarator receives the same bounds it writes into the shared state.
zrv_status parse_array_part(zrv_parser* parser, var_decl_state* state, zrv_ast_declarator* declarator,
                            zrv_source_span* end) {
    state->any_array = true;
    if (zrv_parser_match(parser, ZRV_TOK_RPAREN)) {
        state->empty_parens = true;
        *end = last_consumed_span(parser);
        return ZRV_STATUS_OK;
    }
    zrv_node_id first = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &first));
    if (zrv_parser_match(parser, ZRV_TOK_KW_TO)) {
        zrv_node_id second = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &second));
        state->lower = first;
        state->upper = second;
        declarator->lower = first;
        declarator->upper = second;
    } else {
        state->upper = first;
        declarator->upper = first;
    }
    // Further dimensions are read so that the statement parses; only the first is kept.
    while (zrv_parser_match(parser, ZRV_TOK_COMMA)) {
        zrv_node_id ignored = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_expression(parser, &ignored));
        if (zrv_parser_match(parser, ZRV_TOK_KW_TO))
            ZRV_TRY(zrv_parser_parse_expression(parser, &ignored));
    }
    // Whether or not bounds were written, a closing ')' is required.
    const zrv_token_entry* close =
        zrv_parser_expect_token(parser, ZRV_TOK_RPAREN, ZRV_PARSE_ERR_STRUCTURE, "expected ')' after array bounds");
    if (close == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    *end = zrv_parser_span(parser, close);
    return ZRV_STATUS_OK;
}

// Reads a name, an optional array part, an optional type and an optional "= init", then pushes the
// declarator by value into the var_decl. The node is fetched only after all sub-parsing, because
// expressions create nodes. The end span moves to the furthest part read: the name, then ')', then
// the type, then the initialiser.
zrv_status parse_declarator(zrv_parser* parser, zrv_node_id decl_id, var_decl_state* state) {
    const zrv_token_entry* name = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected variable name");
    if (name == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_ast_declarator declarator{};
    declarator.name = zrv_parser_text(parser, name);
    declarator.init = ZRV_NODE_NONE;
    declarator.span = zrv_parser_span(parser, name);
    declarator.type = ZRV_NODE_NONE;
    declarator.lower = ZRV_NODE_NONE;
    declarator.upper = ZRV_NODE_NONE;
    zrv_source_span end = zrv_parser_span(parser, name);

    if (zrv_parser_match(parser, ZRV_TOK_LPAREN)) {
        declarator.is_array = 1;
        ZRV_TRY(parse_array_part(parser, state, &declarator, &end));
    }
    // A written type ends the declarator's span; a suffix is part of the name already.
    bool written = zrv_parser_check(parser, ZRV_TOK_KW_AS);
    ZRV_TRY(parse_declared_type(parser, name, &declarator.type));
    // written is sampled before parse_declared_type, because that call consumes AS.
    if (written)
        end = zrv_parser_node_span(parser, declarator.type);
    // Only the first typed declarator sets the shared type. For example, "DIM a, b AS LONG" gives
    // LONG from b, and "DIM a%, b#" gives INTEGER from a.
    if (state->type == ZRV_NODE_NONE)
        state->type = declarator.type;
    if (zrv_parser_match(parser, ZRV_TOK_ASSIGN)) {
        ZRV_TRY(zrv_parser_parse_expression(parser, &declarator.init));
        end = zrv_parser_node_span(parser, declarator.init);
    }

    zrv_ast_node* decl = zrv_parser_node(parser, decl_id);
    if (decl == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    ZRV_TRY(zrv_buffer_push(&decl->as.var_decl->declarators, declarator));
    // Each declarator stretches the var_decl's span, so after the last one it covers the whole
    // statement.
    extend(&decl->span, end);
    return ZRV_STATUS_OK;
}

// ---- parameters -------------------------------------------------------------------

zrv_status parse_parameter(zrv_parser* parser, zrv_ast_parameter* param) {
    *param = zrv_ast_parameter{};
    // BYVAL or BYREF is optional. Without either, passing keeps its zero-initialised value.
    param->type = ZRV_NODE_NONE;
    param->default_value = ZRV_NODE_NONE;
    if (zrv_parser_match(parser, ZRV_TOK_KW_BYVAL))
        param->passing = ZRV_AST_PASS_BYVAL;
    else if (zrv_parser_match(parser, ZRV_TOK_KW_BYREF))
        param->passing = ZRV_AST_PASS_BYREF;
    // OPTIONAL is accepted before the name and again after the type, and a default value also sets
    // it.
    if (zrv_parser_match(parser, ZRV_TOK_KW_OPTIONAL))
        param->is_optional = 1;

    const zrv_token_entry* name = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected parameter name");
    if (name == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    param->name = zrv_parser_text(parser, name);
    param->span = zrv_parser_span(parser, name);

    // A parameter array takes only "()", with no bounds.
    if (zrv_parser_match(parser, ZRV_TOK_LPAREN)) {
        ZRV_TRY(zrv_parser_expect(parser, ZRV_TOK_RPAREN, ZRV_PARSE_ERR_STRUCTURE,
                                  "expected ')' in parameter array suffix"));
        param->is_array = 1;
    }
    ZRV_TRY(parse_declared_type(parser, name, &param->type));
    // The array wrapper needs an element type from AS or a suffix. Its bounds are none and its
    // flag is 1, and it takes the element type's span. "a()" with no type keeps type none with
    // is_array set.
    if (param->is_array && param->type != ZRV_NODE_NONE) {
        zrv_source_span span = zrv_parser_node_span(parser, param->type);
        ZRV_TRY(zrv_ast_make_array_type_node(zrv_parser_pool(parser), param->type, ZRV_NODE_NONE, ZRV_NODE_NONE,
                                             1, span, &param->type));
    }
    if (zrv_parser_match(parser, ZRV_TOK_ASSIGN)) {
        ZRV_TRY(zrv_parser_parse_expression(parser, &param->default_value));
        param->is_optional = 1;
    }
    if (zrv_parser_match(parser, ZRV_TOK_KW_OPTIONAL))
        param->is_optional = 1;
    return ZRV_STATUS_OK;
}

// ---- procedures -------------------------------------------------------------------

struct proc_keyword {
    uint32_t kind;        // zrv_ast_proc_kind before the entry-name rule
    uint32_t terminator;  // keyword after END
};

// PROPERTY defaults to GET. A following word GET or SET, compared case-insensitively, is consumed.
// Any other word is left to be the name, so "PROPERTY SET Width" is SET and "PROPERTY Width" is
// GET. CALLBACK changes only the FUNCTION and SUB kinds.
zrv_status parse_proc_keyword(zrv_parser* parser, bool callback, proc_keyword* out) {
    if (zrv_parser_match(parser, ZRV_TOK_KW_PROPERTY)) {
        *out = {ZRV_AST_PROC_PROPERTY_GET, ZRV_TOK_KW_PROPERTY};
        const zrv_token_entry* word = zrv_parser_current(parser);
        if (word != nullptr && zrv_parser_is_name_kind(word->kind)) {
            if (zrv_parser_sv_ieq_cstr(zrv_parser_text(parser, word), "GET")) {
                zrv_parser_consume(parser);
            } else if (zrv_parser_sv_ieq_cstr(zrv_parser_text(parser, word), "SET")) {
                zrv_parser_consume(parser);
                out->kind = ZRV_AST_PROC_PROPERTY_SET;
            }
        }
        return ZRV_STATUS_OK;
    }
    if (zrv_parser_match(parser, ZRV_TOK_KW_FUNCTION)) {
        *out = {callback ? ZRV_AST_PROC_CALLBACK_FUNCTION : ZRV_AST_PROC_FUNCTION, ZRV_TOK_KW_FUNCTION};
        return ZRV_STATUS_OK;
    }
    if (zrv_parser_match(parser, ZRV_TOK_KW_SUB)) {
        *out = {callback ? ZRV_AST_PROC_CALLBACK_SUB : ZRV_AST_PROC_SUB, ZRV_TOK_KW_SUB};
        return ZRV_STATUS_OK;
    }
    return zrv_parser_emit_error(parser, zrv_parser_current(parser), ZRV_PARSE_ERR_DECLARATION,
                                 "expected FUNCTION, SUB, or PROPERTY");
}

// Header items in any order until the end of the statement; anything else ends the header.
zrv_status parse_proc_header(zrv_parser* parser, zrv_node_id proc_id, zrv_source_span* span) {
    // Header items may come in any order. Only the first '(' is read as the parameter list, and a
    // second '(' ends the header. A repeated STDCALL/CDECL, LIB, ALIAS or AS overwrites the
    // earlier one. Parameters collect in a local buffer, which the guard releases unless they are
    // moved into the node.
    zrv_buffer params{};
    zrv_scope_guard release_params([&] { zrv_buffer_release(&params); });
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_parameter>(&params, 0));
    bool have_params = false;
    // This default comes from the parser options. STDCALL or CDECL below overrides it.
    uint32_t callconv = zrv_parser_default_callconv(parser->options);
    bool exported = false;
    zrv_string_view alias{};
    zrv_string_view library{};
    zrv_node_id return_type = ZRV_NODE_NONE;

    while (!zrv_parser_is_effective_eos(parser, false)) {
        zrv_source_span ignored{};
        if (!have_params && zrv_parser_check(parser, ZRV_TOK_LPAREN)) {
            ZRV_TRY(zrv_parser_parse_parameter_list(parser, &params));
            have_params = true;
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_STDCALL)) {
            callconv = ZRV_AST_CALLCONV_STDCALL;
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_CDECL)) {
            callconv = ZRV_AST_CALLCONV_CDECL;
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_EXPORT)) {
            exported = true;
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_LIB)) {
            ZRV_TRY(zrv_parser_parse_string_or_name(parser, &library, &ignored));
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_ALIAS)) {
            ZRV_TRY(zrv_parser_parse_string_or_name(parser, &alias, &ignored));
        } else if (zrv_parser_match(parser, ZRV_TOK_KW_AS)) {
            ZRV_TRY(zrv_parser_parse_type_ref(parser, &return_type));
        } else {
            // An unknown token stops the header without an error and is left for the body or the
            // caller.
            break;
        }
        extend(span, last_consumed_span(parser));
    }

    // The node is re-fetched by id because type and parameter parsing create nodes.
    zrv_ast_node* proc = zrv_parser_node(parser, proc_id);
    if (proc == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    zrv_ast_proc_decl& decl = *proc->as.proc_decl;
    zrv_parser_move_list(&decl.params, &params);
    decl.callconv = callconv;
    if (exported)
        decl.exported = 1;
    // A zero-length alias or library leaves the value that parse_proc_decl set.
    if (alias.length != 0)
        decl.alias = alias;
    if (library.length != 0)
        decl.library = library;
    // Without AS this stores none, and parse_proc_decl then fills in the default.
    decl.return_type = return_type;
    return ZRV_STATUS_OK;
}

// The return type when the header names none: nothing for SUB-like kinds, LONG for the entry
// procedures, otherwise the name's suffix or LONG.
zrv_status default_return_type(zrv_parser* parser, uint32_t kind, zrv_string_view name, zrv_source_span name_span,
                               zrv_node_id* out) {
    // Entry kinds are checked before the name's suffix. "FUNCTION ZRMain#" returns LONG, "FUNCTION
    // Name$" returns STRING, "FUNCTION Count" returns LONG and "SUB Run" returns VOID. Errors
    // other than FALSE are passed back unchanged.
    switch (kind) {
    case ZRV_AST_PROC_SUB:
    case ZRV_AST_PROC_CALLBACK_SUB:
    case ZRV_AST_PROC_PROPERTY_SET:
        return make_builtin_type(parser, ZRV_AST_BUILTIN_VOID, name_span, out);
    case ZRV_AST_PROC_ZRMAIN:
    case ZRV_AST_PROC_WINMAIN:
        return make_builtin_type(parser, ZRV_AST_BUILTIN_LONG, name_span, out);
    default:
        break;
    }
    zrv_status status = zrv_parser_infer_type_from_name(parser, name, name_span, out);
    if (status == ZRV_STATUS_FALSE)
        return make_builtin_type(parser, ZRV_AST_BUILTIN_LONG, name_span, out);
    return status;
}

zrv_status parse_proc_body(zrv_parser* parser, zrv_node_id proc_id, uint32_t terminator, zrv_source_span* span) {
    zrv_parser_skip_statement_separators(parser);
    // END followed directly by the terminator means an empty body. Both tokens are consumed, no
    // block is made and the span is not extended.
    if (zrv_parser_check_sequence(parser, ZRV_TOK_KW_END, terminator)) {
        zrv_parser_consume(parser);
        zrv_parser_consume(parser);
        return ZRV_STATUS_OK;
    }
    const zrv_terminator_pair terminators[] = {{ZRV_TOK_KW_END, terminator}};
    zrv_node_id block_id = ZRV_NODE_NONE;
    // The statement block stops at END followed by this procedure's terminator, for example END
    // FUNCTION.
    ZRV_TRY(zrv_parser_parse_statement_block(parser, terminators, 1, &block_id));

    // The procedure keeps its own copy of the statement list; the block node stays behind.
    zrv_ast_node* block = zrv_parser_node(parser, block_id);
    zrv_ast_node* proc = zrv_parser_node(parser, proc_id);
    if (block == nullptr || proc == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    const zrv_buffer& statements = block->as.block_stmt.statements;
    // Only the node ids are appended, and only when the block has any.
    if (statements.count != 0)
        ZRV_TRY(zrv_buffer_append(&proc->as.proc_decl->body, statements.data, statements.count));
    extend(span, block->span);
    // The span ends with the body; END and its keyword are not part of it.
    return zrv_parser_expect_end_pair(parser, terminator, "expected END to close procedure",
                                      "expected procedure terminator", nullptr);
}

// ---- TYPE / UNION and ENUM ----------------------------------------------------------

// One line of a TYPE: a name with its type, then more names of the same type after commas.
zrv_status parse_field_line(zrv_parser* parser, zrv_buffer* fields) {
    // With neither AS nor a suffix, the field defaults to SINGLE. Names after commas reuse the
    // first name's type node id and their own suffixes are not consulted, so "x AS LONG, y#, z"
    // gives three LONG fields.
    const zrv_token_entry* name = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected field name");
    if (name == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_node_id type = ZRV_NODE_NONE;
    ZRV_TRY(parse_declared_type(parser, name, &type));
    if (type == ZRV_NODE_NONE)
        ZRV_TRY(make_builtin_type(parser, ZRV_AST_BUILTIN_SINGLE, zrv_parser_span(parser, name), &type));
    ZRV_TRY(zrv_buffer_push(fields, zrv_ast_field{zrv_parser_text(parser, name), type, zrv_parser_span(parser, name)}));

    while (zrv_parser_match(parser, ZRV_TOK_COMMA)) {
        const zrv_token_entry* next =
            zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected field name after comma");
        if (next == nullptr)
            return ZRV_STATUS_PARSE_ERROR;
        ZRV_TRY(zrv_buffer_push(fields, zrv_ast_field{zrv_parser_text(parser, next), type, zrv_parser_span(parser, next)}));
    }
    return ZRV_STATUS_OK;
}

zrv_status parse_enum_member(zrv_parser* parser, zrv_buffer* members) {
    const zrv_token_entry* name = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected enum member name");
    if (name == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    // The value stays none when no "=" follows the member name.
    zrv_ast_enum_member member{zrv_parser_text(parser, name), ZRV_NODE_NONE, zrv_parser_span(parser, name)};
    if (zrv_parser_match(parser, ZRV_TOK_ASSIGN))
        ZRV_TRY(zrv_parser_parse_expression(parser, &member.value));
    ZRV_TRY(zrv_buffer_push(members, member));
    // A comma after a member is optional and is consumed if present.
    zrv_parser_match(parser, ZRV_TOK_COMMA);
    return ZRV_STATUS_OK;
}

}  // namespace

// ---- module and declaration lists ------------------------------------------------------

zrv_status zrv_parser_parse_module(zrv_parser* parser, zrv_node_id* out_root) {
    if (parser == nullptr || parser->ast == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_ast_node* module = nullptr;
    zrv_node_id module_id = ZRV_NODE_NONE;
    // The module node is created before any declaration, so it gets the lowest id in the tree.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_MODULE, zrv_source_span{}, &module, &module_id));
    module->as.module->name = zrv_sv("module");
    // Some statements (PRINT, WRITE, the command families) record an argument error and still
    // return their node; the module is only well formed when no error was recorded.
    const uint32_t errors_before = parser->diag != nullptr ? parser->diag->error_count : 0;
    // No terminators are given, so the list runs to the end of input.
    ZRV_TRY(zrv_parser_parse_module_declaration_list(parser, module_id, nullptr, 0));
    // The root and out_root are set before the error-count check, so a caller still receives the
    // tree when PARSE_ERROR is returned.
    parser->ast->root = module_id;
    if (out_root != nullptr)
        *out_root = module_id;
    if (parser->diag != nullptr && parser->diag->error_count != errors_before)
        return ZRV_STATUS_PARSE_ERROR;
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_module_declaration_list(zrv_parser* parser, zrv_node_id owner,
                                                    const zrv_terminator_pair* terminators, size_t count) {
    if (parser == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    while (!zrv_parser_at_eof(parser)) {
        zrv_parser_skip_statement_separators(parser);
        // Separators may be colons, which the end-of-file test does not skip.
        if (zrv_parser_at_eof(parser))
            break;
        // Terminators are only tested when some were given. A matched terminator is left
        // unconsumed for the caller, for example END NAMESPACE for finish_block_decl.
        if (count != 0 && zrv_parser_matches_any_terminator(parser, terminators, count))
            break;
        zrv_node_id decl = ZRV_NODE_NONE;
        ZRV_TRY(zrv_parser_parse_declaration(parser, &decl));
        // The owner is looked up again after each declaration because parsing it creates nodes.
        zrv_buffer* children = children_of(zrv_parser_node(parser, owner));
        if (children == nullptr)
            return ZRV_STATUS_INVALID_STATE;
        ZRV_TRY(zrv_buffer_push(children, decl));
        zrv_parser_skip_statement_separators(parser);
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_parser_parse_declaration(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_parser_skip_statement_separators(parser);
    const zrv_token_entry* token = zrv_parser_current(parser);
    if (token == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    // Directives are checked before EXPORT is matched, so "EXPORT" followed by a directive reaches
    // the default error instead.
    if (zrv_parser_is_directive_kind(token->kind))
        return zrv_parser_parse_directive_decl(parser, out);

    // EXPORT is passed on only to procedures and variable declarations. Before CONST, ENUM,
    // TYPE/UNION or NAMESPACE it is consumed and not recorded.
    uint8_t exported = zrv_parser_match(parser, ZRV_TOK_KW_EXPORT) ? 1 : 0;
    token = zrv_parser_current(parser);
    // A null token maps to UNKNOWN, so running out of tokens after EXPORT falls through to the
    // error below.
    switch (token != nullptr ? uint32_t{token->kind} : uint32_t{ZRV_TOK_UNKNOWN}) {
    case ZRV_TOK_KW_CALLBACK:
    case ZRV_TOK_KW_DECLARE:
    case ZRV_TOK_KW_FUNCTION:
    case ZRV_TOK_KW_IMPORT:
    case ZRV_TOK_KW_PROPERTY:
    case ZRV_TOK_KW_SUB:
        return zrv_parser_parse_proc_decl(parser, exported, out);
    case ZRV_TOK_KW_CONST:
        return zrv_parser_parse_const_decl(parser, out);
    case ZRV_TOK_KW_DIM:
    case ZRV_TOK_KW_GLOBAL:
    case ZRV_TOK_KW_LOCAL:
    case ZRV_TOK_KW_SHARED:
    case ZRV_TOK_KW_STATIC:
        return zrv_parser_parse_var_decl(parser, zrv_parser_storage_class_from_token(token->kind), exported, out);
    case ZRV_TOK_KW_ENUM:
        return zrv_parser_parse_enum_decl(parser, out);
    case ZRV_TOK_KW_NAMESPACE:
        return zrv_parser_parse_namespace_decl(parser, out);
    case ZRV_TOK_KW_TYPE:
    case ZRV_TOK_KW_UNION:
        return zrv_parser_parse_aggregate_decl(parser, out);
    default:
        return zrv_parser_emit_error(parser, token, ZRV_PARSE_ERR_DECLARATION, "unexpected top-level declaration");
    }
}

// ---- directive lines ------------------------------------------------------------------

zrv_status zrv_parser_parse_directive_decl(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* directive = nullptr;
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    // On success this yields the directive token and its new node. The directive kind is stored
    // from that token.
    ZRV_TRY(zrv_parser_begin_keyword_node(parser, ZRV_AST_DIRECTIVE_DECL, &directive, &node, &id));
    node->as.directive_decl->directive_kind = directive->kind;
    node->as.directive_decl->side_root = ZRV_NODE_NONE;
    // The arguments are kept as written; no node is made while they are copied, so the node
    // pointer stays valid.
    while (!zrv_parser_is_effective_eos(parser, false)) {
        const zrv_token_entry* token = zrv_parser_consume(parser);
        ZRV_TRY(zrv_parser_keep_token(parser, &node->as.directive_decl->tokens, token));
        extend(&node->span, zrv_parser_span(parser, token));
    }
    *out = id;
    return ZRV_STATUS_OK;
}

// ---- CONST --------------------------------------------------------------------------

zrv_status zrv_parser_parse_const_decl(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The token must be CONST even though the dispatcher has already checked it, because callers
    // may come here directly.
    const zrv_token_entry* keyword =
        zrv_parser_expect_token(parser, ZRV_TOK_KW_CONST, ZRV_PARSE_ERR_DECLARATION, "expected CONST");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    const zrv_token_entry* name = zrv_parser_expect_name_token(parser, ZRV_PARSE_ERR_NAME, "expected constant name");
    if (name == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_node_id type = ZRV_NODE_NONE;
    // The type may end up none, when there is no AS and no suffix. The "=" and a value are always
    // required.
    ZRV_TRY(parse_declared_type(parser, name, &type));
    ZRV_TRY(zrv_parser_expect(parser, ZRV_TOK_ASSIGN, ZRV_PARSE_ERR_STRUCTURE, "expected '=' in CONST declaration"));
    zrv_node_id value = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_parse_expression(parser, &value));

    zrv_source_span span = zrv_parser_span(parser, keyword);
    extend(&span, zrv_parser_node_span(parser, value));
    zrv_ast_node* node = nullptr;
    // The const_decl node is made after the value, so the value's nodes get lower ids. Its span
    // runs from CONST to the end of the value.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_CONST_DECL, span, &node, out));
    node->as.const_decl->name = zrv_parser_text(parser, name);
    node->as.const_decl->type = type;
    node->as.const_decl->value = value;
    return ZRV_STATUS_OK;
}

// ---- DIM, LOCAL, STATIC, GLOBAL, SHARED ----------------------------------------------------

zrv_status zrv_parser_parse_var_decl(zrv_parser* parser, uint32_t storage_class, uint8_t exported, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = nullptr;
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    // The var_decl node is made before any declarator, so it precedes its bounds, types and
    // initialisers in id order.
    ZRV_TRY(zrv_parser_begin_keyword_node(parser, ZRV_AST_VAR_DECL, &keyword, &node, &id));
    node->as.var_decl->storage_class = storage_class;
    node->as.var_decl->exported = exported;
    node->as.var_decl->type = ZRV_NODE_NONE;

    var_decl_state state;
    // Declarators are separated by commas, and at least one is required.
    do {
        ZRV_TRY(parse_declarator(parser, id, &state));
    } while (zrv_parser_match(parser, ZRV_TOK_COMMA));

    // An AS right after a name belongs to that declarator, so a type written after an
    // initialiser (DIM a = 5 AS LONG) is only read here.
    if (state.type == ZRV_NODE_NONE && zrv_parser_match(parser, ZRV_TOK_KW_AS))
        ZRV_TRY(zrv_parser_parse_type_ref(parser, &state.type));
    // By this point each declarator has extended the node's span, so it covers the whole
    // statement.
    zrv_source_span span = zrv_parser_node_span(parser, id);
    // With no type anywhere, the statement gets SINGLE at the keyword's span and type_defaulted
    // records that the default was applied.
    const bool defaulted = state.type == ZRV_NODE_NONE;
    if (defaulted)
        ZRV_TRY(make_builtin_type(parser, ZRV_AST_BUILTIN_SINGLE, zrv_parser_span(parser, keyword), &state.type));
    // A single array type wraps the shared type, using the kept first-dimension bounds. "DIM a(1
    // TO 10) AS LONG" becomes array(LONG, 1, 10, 0), and any "()" sets the flag to 1.
    if (state.any_array)
        ZRV_TRY(zrv_ast_make_array_type_node(zrv_parser_pool(parser), state.type, state.lower, state.upper,
                                             state.empty_parens ? 1 : 0, span, &state.type));
    // The node is fetched again because the type and array nodes above were just created.
    node = zrv_parser_node(parser, id);
    if (node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    node->as.var_decl->type = state.type;
    node->as.var_decl->type_defaulted = defaulted ? 1 : 0;
    *out = id;
    return ZRV_STATUS_OK;
}

// ---- parameters ---------------------------------------------------------------------

zrv_status zrv_parser_parse_parameter_list(zrv_parser* parser, zrv_buffer* params) {
    if (parser == nullptr || params == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The buffer must already be set up for parameters. Otherwise this returns INVALID_STATE
    // before any token is read.
    if (!zrv_buffer_holds<zrv_ast_parameter>(params))
        return ZRV_STATUS_INVALID_STATE;
    // No '(' and "()" both succeed and leave the list empty.
    if (!zrv_parser_match(parser, ZRV_TOK_LPAREN))
        return ZRV_STATUS_OK;
    if (zrv_parser_match(parser, ZRV_TOK_RPAREN))
        return ZRV_STATUS_OK;
    do {
        zrv_ast_parameter param{};
        ZRV_TRY(parse_parameter(parser, &param));
        ZRV_TRY(zrv_buffer_push(params, param));
    } while (zrv_parser_match(parser, ZRV_TOK_COMMA));
    // Parameters are separated by commas and the list must end with ')'.
    return zrv_parser_expect(parser, ZRV_TOK_RPAREN, ZRV_PARSE_ERR_STRUCTURE, "expected ')' after parameter list");
}

// ---- SUB, FUNCTION, PROPERTY, DECLARE, IMPORT -----------------------------------------------

zrv_status zrv_parser_parse_proc_decl(zrv_parser* parser, uint8_t exported, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* first = zrv_parser_current(parser);
    if (first == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_source_span span = zrv_parser_span(parser, first);
    // DECLARE and IMPORT mark a header-only procedure with no body, and CALLBACK may follow either
    // of them.
    bool declare_only = zrv_parser_match(parser, ZRV_TOK_KW_DECLARE) || zrv_parser_match(parser, ZRV_TOK_KW_IMPORT);
    bool callback = zrv_parser_match(parser, ZRV_TOK_KW_CALLBACK);
    proc_keyword keyword{};
    ZRV_TRY(parse_proc_keyword(parser, callback, &keyword));

    zrv_string_view name{};
    zrv_source_span name_span{};
    ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &name_span));
    uint32_t kind = keyword.kind;
    // The entry-name rule compares the whole qualified name case-insensitively and overrides the
    // keyword's kind. "sub zrmain" becomes ZRMAIN with a LONG return, while "App.ZRMain" keeps its
    // keyword kind.
    if (zrv_parser_sv_ieq_cstr(name, "ZRMAIN"))
        kind = ZRV_AST_PROC_ZRMAIN;
    else if (zrv_parser_sv_ieq_cstr(name, "WINMAIN"))
        kind = ZRV_AST_PROC_WINMAIN;
    extend(&span, name_span);

    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    // The node is made once the name is read and before the header, so it precedes the parameter
    // and type nodes, as the grammar's node order requires.
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_PROC_DECL, span, &node, &id));
    zrv_ast_proc_decl& decl = *node->as.proc_decl;
    decl.proc_kind = kind;
    decl.name = name;
    // These defaults hold until parse_proc_header overwrites them with what the header writes.
    decl.callconv = zrv_parser_default_callconv(parser->options);
    decl.return_type = ZRV_NODE_NONE;
    decl.exported = exported;
    decl.declare_only = declare_only ? 1 : 0;
    decl.alias = zrv_sv("");
    decl.library = zrv_sv("");

    ZRV_TRY(parse_proc_header(parser, id, &span));
    node = zrv_parser_node(parser, id);
    if (node == nullptr)
        return ZRV_STATUS_INTERNAL_ERROR;
    // Only a header with no AS gets the default return type.
    if (node->as.proc_decl->return_type == ZRV_NODE_NONE) {
        zrv_node_id return_type = ZRV_NODE_NONE;
        ZRV_TRY(default_return_type(parser, kind, name, name_span, &return_type));
        node = zrv_parser_node(parser, id);
        node->as.proc_decl->return_type = return_type;
    }
    // This span covers the keyword prefix through the last header item. For DECLARE/IMPORT it is
    // final.
    node->span = span;

    if (!declare_only) {
        ZRV_TRY(parse_proc_body(parser, id, keyword.terminator, &span));
        // The body extends the span to its last statement.
        zrv_parser_node(parser, id)->span = span;
    }
    *out = id;
    return ZRV_STATUS_OK;
}

// ---- TYPE and UNION -------------------------------------------------------------------

zrv_status zrv_parser_parse_aggregate_decl(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword = zrv_parser_current(parser);
    if (keyword == nullptr || (keyword->kind != ZRV_TOK_KW_TYPE && keyword->kind != ZRV_TOK_KW_UNION))
        return zrv_parser_emit_error(parser, keyword, ZRV_PARSE_ERR_DECLARATION, "unexpected top-level declaration");
    // The token pointer is still read after consuming, to choose the closing keyword and the union
    // flag.
    zrv_parser_consume(parser);
    // The block must close with the same keyword it opened with: END TYPE or END UNION.
    uint32_t closing = keyword->kind;

    zrv_string_view name{};
    zrv_source_span span = zrv_parser_span(parser, keyword);
    zrv_source_span name_span{};
    ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &name_span));
    extend(&span, name_span);
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_AGGREGATE_DECL, span, &node, &id));
    node->as.aggregate_decl->name = name;
    node->as.aggregate_decl->is_union = closing == ZRV_TOK_KW_UNION ? 1 : 0;

    zrv_buffer fields{};
    zrv_scope_guard release_fields([&] { zrv_buffer_release(&fields); });
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_field>(&fields, 0));
    // Each block line until END followed by the closing keyword is one field line.
    while (zrv_parser_next_block_line(parser, closing))
        ZRV_TRY(parse_field_line(parser, &fields));
    node = zrv_parser_node(parser, id);
    // The fields are moved into the node, which was re-fetched above, and the guard then releases
    // the emptied local buffer.
    zrv_parser_move_list(&node->as.aggregate_decl->fields, &fields);

    return finish_block_decl(parser, id, closing, "expected END to close TYPE/UNION", "expected TYPE/UNION terminator",
                             span, out);
}

// ---- ENUM ---------------------------------------------------------------------------

zrv_status zrv_parser_parse_enum_decl(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword =
        zrv_parser_expect_token(parser, ZRV_TOK_KW_ENUM, ZRV_PARSE_ERR_DECLARATION, "expected ENUM");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    // The name is optional. An unnamed ENUM keeps the empty name set here, and its span is just
    // the keyword.
    zrv_string_view name = zrv_sv("");
    zrv_source_span span = zrv_parser_span(parser, keyword);
    const zrv_token_entry* next = zrv_parser_current(parser);
    if (next != nullptr && zrv_parser_is_name_kind(next->kind)) {
        zrv_source_span name_span{};
        ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &name_span));
        extend(&span, name_span);
    }
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_ENUM_DECL, span, &node, &id));
    node->as.enum_decl->name = name;

    zrv_buffer members{};
    zrv_scope_guard release_members([&] { zrv_buffer_release(&members); });
    ZRV_TRY(zrv_buffer_init_for<zrv_ast_enum_member>(&members, 0));
    // Each block line until END ENUM is read as one member.
    while (zrv_parser_next_block_line(parser, ZRV_TOK_KW_ENUM))
        ZRV_TRY(parse_enum_member(parser, &members));
    node = zrv_parser_node(parser, id);
    zrv_parser_move_list(&node->as.enum_decl->members, &members);

    return finish_block_decl(parser, id, ZRV_TOK_KW_ENUM, "expected END to close ENUM", "expected ENUM terminator",
                             span, out);
}

// ---- NAMESPACE ------------------------------------------------------------------------

zrv_status zrv_parser_parse_namespace_decl(zrv_parser* parser, zrv_node_id* out) {
    if (parser == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_token_entry* keyword =
        zrv_parser_expect_token(parser, ZRV_TOK_KW_NAMESPACE, ZRV_PARSE_ERR_DECLARATION, "expected NAMESPACE");
    if (keyword == nullptr)
        return ZRV_STATUS_PARSE_ERROR;
    zrv_string_view name{};
    zrv_source_span name_span{};
    // Unlike ENUM, a namespace must have a name.
    ZRV_TRY(zrv_parser_parse_qualified_name(parser, &name, &name_span));
    zrv_source_span span = zrv_parser_span(parser, keyword);
    extend(&span, name_span);
    zrv_ast_node* node = nullptr;
    zrv_node_id id = ZRV_NODE_NONE;
    ZRV_TRY(zrv_parser_make_node(parser, ZRV_AST_NAMESPACE_DECL, span, &node, &id));
    node->as.namespace_decl->name = name;

    // Namespaces nest; bound the recursion like every other nesting construct.
    const zrv_terminator_pair terminators[] = {{ZRV_TOK_KW_END, ZRV_TOK_KW_NAMESPACE}};
    ZRV_TRY(zrv_parser_enter_nesting(parser, ZRV_PARSE_ERR_DECLARATION));
    // The status is saved so that leave_nesting runs even when the nested list fails, before the
    // error is returned.
    zrv_status status = zrv_parser_parse_module_declaration_list(parser, id, terminators, 1);
    zrv_parser_leave_nesting(parser);
    ZRV_TRY(status);
    return finish_block_decl(parser, id, ZRV_TOK_KW_NAMESPACE, "expected END to close NAMESPACE",
                             "expected NAMESPACE terminator", span, out);
}
