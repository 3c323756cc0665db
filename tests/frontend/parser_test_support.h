// Parses in-memory source text with the real lexer, and renders trees compactly for comparison.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ast.h"
#include "frontend/parser.h"
#include "lexer_test_support.h"

namespace zrv_parser_test {

// Lexes the text and sets up a parser on its tokens, with its own diagnostics engine and module.
class fixture {
public:
    // source_ is the first member, so it is built from the text before the body lexes it. If the
    // lexer cannot be set up, tokens_ stays empty and the parser still starts on it. The parser
    // receives pointers to diag_, tokens_ and ast_, so those members must outlive it.
    explicit fixture(const std::string& text) : source_(text) {
        zrv_lexer lexer{};
        if (zrv_lexer_init(&lexer, source_.options(), source_.file(), nullptr) == ZRV_STATUS_OK)
            zrv_lexer_lex_all(&lexer, &tokens_);
        zrv_diag_engine_init(&diag_);
        zrv_ast_module_init(&ast_);
        zrv_parser_init(&parser_, source_.options(), &diag_, &tokens_, &ast_);
    }
    // Releases in reverse of set-up, the parser first, since it was given the module, the
    // diagnostics and the tokens that are released after it.
    ~fixture() {
        zrv_parser_release(&parser_);
        zrv_ast_module_release(&ast_);
        zrv_diag_engine_release(&diag_);
        zrv_token_list_release(&tokens_);
    }
    // Copying is deleted since parser_ was initialized with pointers to this object's own members.
    fixture(const fixture&) = delete;
    fixture& operator=(const fixture&) = delete;

    zrv_parser* parser() { return &parser_; }
    zrv_ast_module* ast() { return &ast_; }
    zrv_diag_engine* diag() { return &diag_; }
    const zrv_ast_node* node(zrv_node_id id) const { return zrv_ast_node_at(&ast_, id); }
    size_t node_count() const { return ast_.nodes.count; }
    size_t diagnostic_count() const { return diag_.records.count; }
    // Returns nullptr past the last record rather than failing, which lets callers test for a
    // first diagnostic with one call.
    const zrv_diagnostic* diagnostic(size_t index) const {
        return index < diag_.records.count ? zrv_buffer_at<zrv_diagnostic>(&diag_.records, index) : nullptr;
    }

private:
    zrv_lexer_test::source source_;
    zrv_token_list tokens_{};
    zrv_diag_engine diag_{};
    zrv_ast_module ast_{};
    zrv_parser parser_{};
};

// A view with no data gives an empty string, so an absent name compares equal to an empty expected
// text.
inline std::string text(zrv_string_view view) {
    return view.data == nullptr ? std::string() : std::string(view.data, view.length);
}

// The fixture recorded exactly one parser error: its code, message and start column.
inline void expect_single_error(fixture& f, uint32_t code, const char* message, uint32_t column) {
    // ASSERT leaves the helper when the count is wrong, so d is read only when exactly one record
    // exists.
    ASSERT_EQ(f.diagnostic_count(), 1u);
    const zrv_diagnostic* d = f.diagnostic(0);
    EXPECT_EQ(d->code, code);
    EXPECT_EQ(text(d->message), message);
    EXPECT_EQ(d->severity, static_cast<uint32_t>(ZRV_DIAG_ERROR));
    EXPECT_EQ(d->category, static_cast<uint32_t>(ZRV_DIAG_PARSER));
    EXPECT_EQ(d->span.start_column, column);
    // error_count confirms that the engine counted the record as an error, beyond the severity
    // stored on it.
    EXPECT_EQ(f.diag()->error_count, 1u);
}

// A one-line source that the parse function rejects with one error at the column.
struct column_error_case {
    const char* source;
    uint32_t code;
    const char* message;
    uint32_t column;
};

// Each case gets a new fixture, so diagnostics from earlier cases cannot add to the count; the
// call must also return a parse error, not just record one.
template <size_t N>
void expect_single_errors(zrv_status (*parse)(zrv_parser*, zrv_node_id*), const column_error_case (&cases)[N]) {
    for (const column_error_case& c : cases) {
        SCOPED_TRACE(c.source);
        fixture f(c.source);
        zrv_node_id id = ZRV_NODE_NONE;
        EXPECT_EQ(parse(f.parser(), &id), ZRV_STATUS_PARSE_ERROR);
        expect_single_error(f, c.code, c.message, c.column);
    }
}

// Spellings used in renderings. NOT carries a trailing space so a unary renders (NOT a) while
// minus renders (-a), and unlisted kinds show as ?.
inline const char* operator_text(uint32_t kind) {
    switch (kind) {
    case ZRV_TOK_PLUS: return "+";
    case ZRV_TOK_MINUS: return "-";
    case ZRV_TOK_STAR: return "*";
    case ZRV_TOK_SLASH: return "/";
    case ZRV_TOK_BACKSLASH: return "\\";
    case ZRV_TOK_CARET: return "^";
    case ZRV_TOK_AMPERSAND: return "&";
    case ZRV_TOK_ASSIGN: return "=";
    case ZRV_TOK_LT: return "<";
    case ZRV_TOK_GT: return ">";
    case ZRV_TOK_LE: return "<=";
    case ZRV_TOK_GE: return ">=";
    case ZRV_TOK_NE: return "<>";
    case ZRV_TOK_KW_AND: return "AND";
    case ZRV_TOK_KW_OR: return "OR";
    case ZRV_TOK_KW_XOR: return "XOR";
    case ZRV_TOK_KW_MOD: return "MOD";
    case ZRV_TOK_KW_NOT: return "NOT ";
    default: return "?";
    }
}

// render and render_list call each other, so one must be declared first.
inline std::string render_list(const zrv_ast_module* module, const zrv_buffer* ids);

// Expressions: identifiers and literals as written, (a + b), (-a), (NOT a),
// call(callee, [args]), member(object, name).
inline std::string render(const zrv_ast_module* module, zrv_node_id id) {
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node == nullptr)
        return "<none>";
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_IDENTIFIER_EXPR:
        return text(p.identifier_expr.name);
    case ZRV_AST_LITERAL_EXPR:
        return text(p.literal_expr.token.text);
    case ZRV_AST_UNARY_EXPR:
        return std::string("(") + operator_text(p.unary_expr.op) + render(module, p.unary_expr.operand) + ")";
    // Every binary node gets its own parentheses, so the text shows how the parser grouped
    // operands, as in ((a = 1) AND b).
    case ZRV_AST_BINARY_EXPR:
        return "(" + render(module, p.binary_expr.left) + " " + operator_text(p.binary_expr.op) + " " +
               render(module, p.binary_expr.right) + ")";
    case ZRV_AST_CALL_EXPR:
        return "call(" + render(module, p.call_expr.callee) + ", [" + render_list(module, &p.call_expr.args) + "])";
    case ZRV_AST_MEMBER_EXPR:
        return "member(" + render(module, p.member_expr.object) + ", " + text(p.member_expr.member) + ")";
    case ZRV_AST_TYPE_REF:
        // Type references render by kind: builtin by id number, named by name, while the pointer,
        // fixed-string and array forms wrap their target type.
        switch (p.type_ref->type_kind) {
        case ZRV_AST_TYPE_BUILTIN:
            return "builtin(" + std::to_string(p.type_ref->builtin_id) + ")";
        case ZRV_AST_TYPE_NAMED:
            return "named(" + text(p.type_ref->name) + ")";
        case ZRV_AST_TYPE_POINTER:
            return "ptr(" + render(module, p.type_ref->target) + ")";
        case ZRV_AST_TYPE_FIXED_STRING:
            return "fixed(" + render(module, p.type_ref->target) + ", " + std::to_string(p.type_ref->fixed_length) + ")";
        case ZRV_AST_TYPE_ARRAY:
            return "array(" + render(module, p.type_ref->target) + ", " + render(module, p.type_ref->lower) + ", " +
                   render(module, p.type_ref->upper) + (p.type_ref->empty_parens ? ", ()" : "") + ")";
        default:
            return "type?";
        }
    // Any other kind, such as a statement, renders as its kind name in angle brackets; render_tree
    // handles those before falling back here.
    default:
        return std::string("<") + zrv_ast_kind_name(node->kind) + ">";
    }
}

inline std::string render_list(const zrv_ast_module* module, const zrv_buffer* ids) {
    std::string out;
    // The holds check makes a buffer of another element type render as an empty list rather than
    // be read as ids.
    for (size_t i = 0; zrv_buffer_holds<zrv_node_id>(ids) && i < ids->count; ++i) {
        if (i != 0)
            out += ", ";
        out += render(module, *zrv_buffer_at<zrv_node_id>(ids, i));
    }
    return out;
}

}  // namespace zrv_parser_test
