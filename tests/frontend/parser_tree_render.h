// Compact renderings of declarations and statements for the parser tests, built on the
// expression renderer of parser_test_support.h, plus whole-module parsing helpers and the case
// tables the declaration and statement tests share.
#pragma once
#include <cstddef>
#include <string>

#include "frontend/ast_walk.h"
#include "parser_test_support.h"

namespace zrv_parser_test {

// Declared ahead because the helpers below call it and it calls them in turn.
inline std::string render_tree(const zrv_ast_module* module, zrv_node_id id);

// Joins each(i) for each index with ", ". A null list, or one whose element size differs from
// element_size, yields an empty string, so a buffer of another type is never indexed as this one.
template <typename F>
std::string join_each(const zrv_buffer* list, size_t element_size, F&& each) {
    std::string out;
    for (size_t i = 0; list != nullptr && list->element_size == element_size && i < list->count; ++i) {
        if (i != 0)
            out += ", ";
        out += each(i);
    }
    return out;
}

// Statement lists use "; " by default, which is what makes a block render as {a = 1; b = 2}.
inline std::string render_ids(const zrv_ast_module* module, const zrv_buffer* ids, const char* separator = "; ") {
    std::string out;
    for (size_t i = 0; zrv_buffer_holds<zrv_node_id>(ids) && i < ids->count; ++i) {
        if (i != 0)
            out += separator;
        out += render_tree(module, *zrv_buffer_at<zrv_node_id>(ids, i));
    }
    return out;
}

// A dash stands for an absent optional child, as in "try {x = 1} catch -" or a REDIM without a
// type.
inline std::string render_optional(const zrv_ast_module* module, zrv_node_id id) {
    return id == ZRV_NODE_NONE ? "-" : render_tree(module, id);
}

// Tokens are joined by single spaces whatever the source spacing, so "a, b AS STRING" renders as
// "a , b AS STRING".
inline std::string render_tokens(const zrv_buffer* tokens) {
    std::string out;
    for (size_t i = 0; zrv_buffer_holds<zrv_token>(tokens) && i < tokens->count; ++i) {
        if (i != 0)
            out += " ";
        out += text(zrv_buffer_at<zrv_token>(tokens, i)->text);
    }
    return out;
}

inline std::string render_param(const zrv_ast_module* module, const zrv_ast_parameter& p) {
    // passing indexes this table; a value of 3 or more falls back to index 0 and renders no
    // prefix.
    static const char* const kPassing[] = {"", "BYVAL ", "BYREF "};
    std::string out = kPassing[p.passing < 3 ? p.passing : 0];
    out += text(p.name);
    if (p.is_array)
        out += "()";
    out += " " + render_optional(module, p.type);
    if (p.default_value != ZRV_NODE_NONE)
        out += " = " + render_tree(module, p.default_value);
    if (p.is_optional)
        out += " opt";
    return out;
}

inline std::string render_proc(const zrv_ast_module* module, const zrv_ast_proc_decl& d) {
    // proc_kind prints as its number; a plain SUB t renders "proc1 t() -> builtin(0) {...}", the
    // prefix parse_body_text strips.
    std::string out = "proc" + std::to_string(d.proc_kind) + " " + text(d.name);
    out += d.callconv == ZRV_AST_CALLCONV_CDECL ? " cdecl" : (d.callconv == ZRV_AST_CALLCONV_STDCALL ? "" : " conv?");
    out += "(" + join_each(&d.params, sizeof(zrv_ast_parameter), [&](size_t i) {
        return render_param(module, *zrv_buffer_at<zrv_ast_parameter>(&d.params, i));
    }) + ")";
    out += " -> " + render_optional(module, d.return_type);
    if (d.exported)
        out += " export";
    if (d.library.length != 0)
        out += " lib " + text(d.library);
    if (d.alias.length != 0)
        out += " alias " + text(d.alias);
    // A declare-only procedure shows no body; otherwise the body's statements appear in braces,
    // even when there are none.
    if (d.declare_only)
        out += " declare";
    else
        out += " {" + render_ids(module, &d.body) + "}";
    return out;
}

// Returns an empty string for any kind that is not a declaration, which tells render_tree to try
// the statement renderer next.
inline std::string render_decl(const zrv_ast_module* module, const zrv_ast_node* node) {
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_DIRECTIVE_DECL:
        return "directive" + std::to_string(p.directive_decl->directive_kind) + "[" +
               render_tokens(&p.directive_decl->tokens) + "]";
    case ZRV_AST_CONST_DECL:
        return "const " + text(p.const_decl->name) + " " + render_optional(module, p.const_decl->type) + " = " +
               render_tree(module, p.const_decl->value);
    case ZRV_AST_VAR_DECL: {
        const zrv_buffer* list = &p.var_decl->declarators;
        // storage_class prints as its number, followed by export when set.
        std::string out = "var" + std::to_string(p.var_decl->storage_class) + (p.var_decl->exported ? " export" : "");
        out += " " + render_optional(module, p.var_decl->type) + " [";
        out += join_each(list, sizeof(zrv_ast_declarator), [&](size_t i) {
            const zrv_ast_declarator& d = *zrv_buffer_at<zrv_ast_declarator>(list, i);
            // Each declarator shows its name, () for an array, and = init when it has one.
            std::string item = text(d.name) + (d.is_array ? "()" : "");
            if (d.init != ZRV_NODE_NONE)
                item += " = " + render_tree(module, d.init);
            return item;
        });
        return out + "]";
    }
    case ZRV_AST_PROC_DECL:
        return render_proc(module, *p.proc_decl);
    case ZRV_AST_AGGREGATE_DECL: {
        const zrv_buffer* list = &p.aggregate_decl->fields;
        return std::string(p.aggregate_decl->is_union ? "union " : "type ") + text(p.aggregate_decl->name) + " [" +
               join_each(list, sizeof(zrv_ast_field), [&](size_t i) {
                   const zrv_ast_field& f = *zrv_buffer_at<zrv_ast_field>(list, i);
                   // Each field shows its name and type, with a dash for a missing type.
                   return text(f.name) + " " + render_optional(module, f.type);
               }) +
               "]";
    }
    case ZRV_AST_ENUM_DECL: {
        const zrv_buffer* list = &p.enum_decl->members;
        return "enum " + text(p.enum_decl->name) + " [" +
               join_each(list, sizeof(zrv_ast_enum_member), [&](size_t i) {
                   const zrv_ast_enum_member& m = *zrv_buffer_at<zrv_ast_enum_member>(list, i);
                   // An enum member shows = value only when a value was written.
                   return text(m.name) + (m.value != ZRV_NODE_NONE ? " = " + render_tree(module, m.value) : "");
               }) +
               "]";
    }
    case ZRV_AST_NAMESPACE_DECL:
        // Namespace children use the same "; " separator as statement lists.
        return "namespace " + text(p.namespace_decl->name) + " {" + render_ids(module, &p.namespace_decl->children) +
               "}";
    default:
        return "";
    }
}

// Compound assignments render as one word, so the statement tests can expect "y MOD= 2".
inline const char* assignment_text(uint32_t op) {
    switch (op) {
    case ZRV_TOK_ASSIGN: return "=";
    case ZRV_TOK_PLUS_ASSIGN: return "+=";
    case ZRV_TOK_MINUS_ASSIGN: return "-=";
    case ZRV_TOK_STAR_ASSIGN: return "*=";
    case ZRV_TOK_SLASH_ASSIGN: return "/=";
    case ZRV_TOK_BACKSLASH_ASSIGN: return "\\=";
    case ZRV_TOK_AND_ASSIGN: return "AND=";
    case ZRV_TOK_OR_ASSIGN: return "OR=";
    case ZRV_TOK_XOR_ASSIGN: return "XOR=";
    case ZRV_TOK_MOD_ASSIGN: return "MOD=";
    default: return "?=";
    }
}

// The children of a node in walk order, "(a, b)", or nothing when it has none.
inline std::string render_children(const zrv_ast_module* module, zrv_node_id id) {
    std::string out;
    // The callback returns ZRV_STATUS_OK for each child, and each child goes through render_tree,
    // so built-ins nest like other statements.
    zrv_ast_for_each_child(&module->nodes, id, [&](zrv_node_id child, zrv_ast_child_role) {
        out += (out.empty() ? "(" : ", ") + render_tree(module, child);
        return ZRV_STATUS_OK;
    });
    // A node with no children gives an empty string, not "()", which is why a bare PRINT renders
    // with no parentheses.
    return out.empty() ? out : out + ")";
}

inline std::string render_select(const zrv_ast_module* module, const zrv_ast_select_stmt& s) {
    std::string out = "select " + render_tree(module, s.subject);
    for (size_t i = 0; zrv_buffer_holds<zrv_ast_case_arm>(&s.arms) && i < s.arms.count; ++i) {
        const zrv_ast_case_arm& arm = *zrv_buffer_at<zrv_ast_case_arm>(&s.arms, i);
        std::string values = render_list(module, &arm.values);
        // An arm with no values renders "else", so CASE ELSE and an arm whose value list is empty
        // look the same here.
        out += " case " + (values.empty() ? std::string("else") : values) + " " + render_tree(module, arm.body);
    }
    return out;
}

inline std::string render_stmt(const zrv_ast_module* module, const zrv_ast_node* node) {
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_BLOCK_STMT:
        return "{" + render_ids(module, &p.block_stmt.statements) + "}";
    case ZRV_AST_LABEL_STMT:
        return "label " + text(p.label_stmt.name);
    case ZRV_AST_ASSIGN_STMT:
        return render_tree(module, p.assign_stmt.target) + " " + assignment_text(p.assign_stmt.op) + " " +
               render_tree(module, p.assign_stmt.value);
    case ZRV_AST_CALL_STMT:
        return "callstmt(" + render_tree(module, p.call_stmt->callee) + ", [" + render_list(module, &p.call_stmt->args) +
               "])";
    case ZRV_AST_IF_STMT:
        // else is added only when there is an else branch; an ELSEIF chain shows as "else if ..."
        // because its if_stmt is that branch.
        return "if " + render_tree(module, p.if_stmt.condition) + " then " + render_tree(module, p.if_stmt.then_branch) +
               (p.if_stmt.else_branch == ZRV_NODE_NONE ? "" : " else " + render_tree(module, p.if_stmt.else_branch));
    case ZRV_AST_SELECT_STMT:
        return render_select(module, p.select_stmt);
    case ZRV_AST_FOR_STMT:
        // The loop variable is text, not a node, and step appears only when written.
        return "for " + text(p.for_stmt.variable) + " = " + render_tree(module, p.for_stmt.start) + " to " +
               render_tree(module, p.for_stmt.end) +
               (p.for_stmt.step == ZRV_NODE_NONE ? "" : " step " + render_tree(module, p.for_stmt.step)) + " " +
               render_tree(module, p.for_stmt.body);
    case ZRV_AST_DO_STMT: {
        // With no condition the loop renders forever whatever its flags; otherwise test_first
        // picks pre or post and is_until picks until or while.
        std::string test = p.do_stmt.condition == ZRV_NODE_NONE
                               ? "forever"
                               : std::string(p.do_stmt.test_first ? "pre " : "post ") +
                                     (p.do_stmt.is_until ? "until " : "while ") +
                                     render_tree(module, p.do_stmt.condition);
        return "do " + test + " " + render_tree(module, p.do_stmt.body);
    }
    case ZRV_AST_WHILE_STMT:
        return "while " + render_tree(module, p.while_stmt.condition) + " " + render_tree(module, p.while_stmt.body);
    case ZRV_AST_JUMP_STMT:
        // The label is added only when non-empty and the value only when present, so GOTO done
        // gives "jump1 done" and RETURN x + 1 gives "jump0 (x + 1)".
        return "jump" + std::to_string(p.jump_stmt.jump_kind) +
               (p.jump_stmt.label.length != 0 ? " " + text(p.jump_stmt.label) : "") +
               (p.jump_stmt.value != ZRV_NODE_NONE ? " " + render_tree(module, p.jump_stmt.value) : "");
    case ZRV_AST_TRY_STMT:
        return "try " + render_tree(module, p.try_stmt.try_block) + " catch " +
               render_optional(module, p.try_stmt.catch_block);
    case ZRV_AST_REDIM_STMT:
        // The bounds render as one comma list, so REDIM a(1 TO 5, 3) shows a(1, 5, 3).
        return std::string("redim ") + (p.redim_stmt->preserve ? "preserve " : "") + text(p.redim_stmt->name) + "(" +
               render_list(module, &p.redim_stmt->bounds) + ") " + render_optional(module, p.redim_stmt->type);
    case ZRV_AST_ASM_STMT: {
        const zrv_buffer* lines = &p.asm_stmt->lines;
        // Each ASM line is a string view rendered as stored, the lines joined by ", ".
        return "asm[" + join_each(lines, sizeof(zrv_string_view), [&](size_t i) {
                   return text(*zrv_buffer_at<zrv_string_view>(lines, i));
               }) + "]";
    }
    default:
        break;
    }
    // Kinds from PRINT through RESTORE count as built-in statements, which depends on those enum
    // values forming one range; they render as builtin plus the kind number and their children.
    if (node->kind >= ZRV_AST_PRINT_STMT && node->kind <= ZRV_AST_RESTORE_STMT)
        return "builtin" + std::to_string(node->kind) + render_children(module, node->id);
    return "";
}

// Any node: declarations and statements here, expressions and types by render().
inline std::string render_tree(const zrv_ast_module* module, zrv_node_id id) {
    // Tries the declaration renderer, then the statement renderer, then render(); an empty string
    // from one means the kind is not its own.
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node == nullptr)
        return "<none>";
    std::string out = render_decl(module, node);
    if (out.empty())
        out = render_stmt(module, node);
    return out.empty() ? render(module, id) : out;
}

// The kinds of every node in creation order; this is what fixes the ids of the AST dump.
inline std::string node_order(const zrv_ast_module* module) {
    std::string out;
    for (size_t i = 0; i < module->nodes.count; ++i) {
        const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(&module->nodes, i);
        if (i != 0)
            out += " ";
        const char* name = zrv_ast_kind_name(node->kind);
        // Kinds that the name table reports as unknown show as k plus their number, so two such
        // kinds stay distinguishable.
        out += std::string(name) == "unknown" ? "k" + std::to_string(node->kind) : name;
    }
    return out;
}

// The result of parsing a whole module.
struct parsed_module {
    zrv_status status = ZRV_STATUS_OK;
    std::string children;  // the module's items rendered, joined by "; "
    std::string order;     // node_order()
    uint32_t code = 0;     // first diagnostic, if any
    std::string message;
    uint32_t line = 0;
    uint32_t column = 0;
    size_t diagnostics = 0;  // every diagnostic recorded
    bool at_end = false;     // nothing but line ends left after the parse
};

inline parsed_module parse_module_text(const std::string& source) {
    // The fixture lives only for this call, so everything is copied out as strings and numbers
    // before it is destroyed. Items are rendered only after a successful parse, while the node
    // order, diagnostic count and end check are taken either way, so a failed parse still reports
    // what it built.
    fixture f(source);
    parsed_module result;
    zrv_node_id root = ZRV_NODE_NONE;
    result.status = zrv_parser_parse_module(f.parser(), &root);
    if (result.status == ZRV_STATUS_OK) {
        const zrv_ast_node* module = f.node(root);
        result.children = render_ids(f.ast(), &module->as.module->children);
    }
    result.order = node_order(f.ast());
    result.diagnostics = f.diagnostic_count();
    result.at_end = zrv_parser_at_eof(f.parser());
    // Only the first diagnostic is copied; later ones count only in diagnostics.
    if (const zrv_diagnostic* d = f.diagnostic(0)) {
        result.code = d->code;
        result.message = text(d->message);
        result.line = d->span.start_line;
        result.column = d->span.start_column;
    }
    return result;
}

// Parses the lines as the body of a SUB and renders the body's statements.
inline parsed_module parse_body_text(const std::string& body) {
    // The wrapper's rendering is stripped when it starts with the prefix and ends in a brace: x =
    // 5 gives "proc1 t() -> builtin(0) {x = 5}" and then "x = 5". A failed parse or another prefix
    // leaves children whole.
    parsed_module result = parse_module_text("SUB t\n" + body + "\nEND SUB\n");
    const std::string prefix = "proc1 t() -> builtin(0) {";
    if (result.status == ZRV_STATUS_OK && result.children.rfind(prefix, 0) == 0 && result.children.back() == '}')
        result.children = result.children.substr(prefix.size(), result.children.size() - prefix.size() - 1);
    return result;
}

// ---- case tables ----------------------------------------------------------------------

// A source that parses, and what it must give: its items rendered (shape) or the kinds of its
// nodes in creation order (order).
struct source_case {
    const char* source;
    const char* expected;
};
using shape_case = source_case;
using order_case = source_case;
using text_parser = parsed_module (*)(const std::string&);

template <size_t N>
void expect_parsed(text_parser parse, std::string parsed_module::*result, const source_case (&cases)[N]) {
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.source);
        parsed_module parsed = parse(c.source);
        ASSERT_EQ(parsed.status, ZRV_STATUS_OK) << parsed.message;
        EXPECT_EQ(parsed.*result, c.expected);
    }
}

// Items rendered, from parse_module_text or parse_body_text.
template <size_t N>
void expect_shapes(text_parser parse, const shape_case (&cases)[N]) {
    expect_parsed(parse, &parsed_module::children, cases);
}

// Node kinds in creation order, of whole modules.
template <size_t N>
void expect_node_orders(const order_case (&cases)[N]) {
    expect_parsed(parse_module_text, &parsed_module::order, cases);
}

// A module that fails with its first diagnostic here.
struct error_case {
    const char* source;
    uint32_t code;
    const char* message;
    uint32_t line;
    uint32_t column;
};

template <size_t N>
void expect_module_errors(const error_case (&cases)[N]) {
    // Each source is parsed as a whole module and must fail with a parse error; only its first
    // diagnostic is compared.
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.source);
        parsed_module parsed = parse_module_text(c.source);
        EXPECT_EQ(parsed.status, ZRV_STATUS_PARSE_ERROR);
        EXPECT_EQ(parsed.code, c.code);
        EXPECT_EQ(parsed.message, c.message);
        EXPECT_EQ(parsed.line, c.line);
        EXPECT_EQ(parsed.column, c.column);
    }
}

// A declaration or statement function called at a token it does not start with.
struct opening_case {
    // The function under test, called directly with a parser and an output id.
    zrv_status (*parse)(zrv_parser*, zrv_node_id*);
    uint32_t code;
    const char* message;
};

// Each function checks its own opening keyword: one error, and no node made.
template <size_t N>
void expect_wrong_opening_keyword(const opening_case (&cases)[N]) {
    for (const opening_case& c : cases) {
        SCOPED_TRACE(c.message);
        // x = 1 starts with a name, so no statement function finds its keyword; a node count of
        // zero shows the check comes before any node is made.
        fixture f("x = 1\n");
        zrv_node_id id = ZRV_NODE_NONE;
        EXPECT_EQ(c.parse(f.parser(), &id), ZRV_STATUS_PARSE_ERROR);
        ASSERT_EQ(f.diagnostic_count(), 1u);
        EXPECT_EQ(f.diagnostic(0)->code, c.code);
        EXPECT_EQ(text(f.diagnostic(0)->message), c.message);
        EXPECT_EQ(f.node_count(), 0u);
    }
}

}  // namespace zrv_parser_test
