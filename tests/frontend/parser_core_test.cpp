// Parser core: the token cursor, error records, names and type references.
#include <gtest/gtest.h>

#include "parser_test_support.h"

using zrv_parser_test::fixture;
using zrv_parser_test::render;
using zrv_parser_test::text;

// Drives the parser's low-level helpers directly on small token lists built by the test fixture:
// the token cursor, block-line loops with their END pairs, error emission into a diagnostic
// engine, the expect helpers, token classification, 32-bit literal saturation, qualified names and
// type references. Each test builds a fixture from source text, calls the parser's C API and
// checks tokens, diagnostics or rendered AST nodes. Cursor checks depend on call order, because
// every consume or separator skip moves the one shared position that later peeks and checks read.
// Peeks never return comments, and they return line ends only when the skip flag is false.
TEST(ParserCursor, CommentsAreSkippedAndLineEndsCountUnlessAsked) {
    // The source holds a leading comment line, a trailing comment, an empty line, a colon
    // separator and a closing keyword, so each cursor rule has a token to act on.
    fixture f("' leading\na ' trailing\n\nb : c ELSE");
    zrv_parser* p = f.parser();
    // With line ends not skipped, the first visible token is the EOL that ends the leading comment
    // line, not the comment itself.
    EXPECT_EQ(zrv_parser_peek_token(p, 0, false)->kind, static_cast<uint32_t>(ZRV_TOK_EOL));
    // With line ends skipped, offset 0 lands on a and offset 1 on b, so the trailing comment and
    // the blank line are both stepped over.
    EXPECT_EQ(text(zrv_parser_text(p, zrv_parser_peek_token(p, 0, true))), "a");
    EXPECT_EQ(text(zrv_parser_text(p, zrv_parser_peek_token(p, 1, true))), "b");
    // The cursor still sits on a line end, so the statement counts as ended even with the flag
    // false.
    EXPECT_TRUE(zrv_parser_is_effective_eos(p, false));
    // Steps over that EOL so the cursor sits on a.
    zrv_parser_skip_statement_separators(p);
    // consume returns the token it steps off, here a.
    EXPECT_EQ(text(zrv_parser_text(p, zrv_parser_consume(p))), "a");
    // position has moved past the comment after a, so the previous token is that comment
    EXPECT_EQ(zrv_parser_previous_token(p)->kind, static_cast<uint32_t>(ZRV_TOK_COMMENT));
    // Unlike previous_token, last_consumed_token ignores comments and still reports a.
    EXPECT_EQ(text(zrv_parser_text(p, zrv_parser_last_consumed_token(p))), "a");
    // Skips the EOL after the trailing comment and the blank line's EOL, landing on b.
    zrv_parser_skip_statement_separators(p);
    // match consumes b because it is an identifier, while check on the colon only looks and leaves
    // the cursor in place.
    EXPECT_TRUE(zrv_parser_match(p, ZRV_TOK_IDENTIFIER));
    EXPECT_TRUE(zrv_parser_check(p, ZRV_TOK_COLON));
    // The colon is a statement separator too, so this skip leaves the cursor on c.
    zrv_parser_skip_statement_separators(p);
    zrv_parser_consume(p);  // c
    // ELSE is next: with the flag false it does not end the statement, and with the flag true it
    // does.
    EXPECT_FALSE(zrv_parser_is_effective_eos(p, false));
    EXPECT_TRUE(zrv_parser_is_effective_eos(p, true));
    // ELSE is still unconsumed, so the end of input has not been reached.
    EXPECT_FALSE(zrv_parser_at_eof(p));
    zrv_parser_consume(p);  // ELSE
    // Only the EOF token is left, and at_eof already counts that as the end.
    EXPECT_TRUE(zrv_parser_at_eof(p));
    // Consuming at the end hands out the EOF token once, a further consume returns null, and the
    // end-of-statement test stays true afterwards.
    EXPECT_EQ(zrv_parser_consume(p)->kind, static_cast<uint32_t>(ZRV_TOK_EOF));
    EXPECT_EQ(zrv_parser_consume(p), nullptr);
    EXPECT_TRUE(zrv_parser_is_effective_eos(p, false));
}

// Each pair names a first and a second keyword, and matches_any_terminator is true when any listed
// pair fits the current token and the one after it. ZRV_TERMINATOR_ANY accepts any second token.
TEST(ParserCursor, TerminatorPairs) {
    fixture f("END IF\n");
    const zrv_terminator_pair end_select[] = {{ZRV_TOK_KW_END, ZRV_TOK_KW_SELECT}};
    const zrv_terminator_pair end_if[] = {{ZRV_TOK_KW_END, ZRV_TOK_KW_SELECT}, {ZRV_TOK_KW_END, ZRV_TOK_KW_IF}};
    const zrv_terminator_pair any_end[] = {{ZRV_TOK_KW_END, ZRV_TERMINATOR_ANY}};
    // END IF does not fit END SELECT, so the one-pair list fails, while the two-pair list succeeds
    // on its second entry.
    EXPECT_FALSE(zrv_parser_matches_any_terminator(f.parser(), end_select, 1));
    EXPECT_TRUE(zrv_parser_matches_any_terminator(f.parser(), end_if, 2));
    EXPECT_TRUE(zrv_parser_matches_any_terminator(f.parser(), any_end, 1));
    // A null parser is accepted: peek returns null and check returns false.
    EXPECT_EQ(zrv_parser_peek_token(nullptr, 0, false), nullptr);
    EXPECT_FALSE(zrv_parser_check(nullptr, ZRV_TOK_EOF));
}

// The loops over the lines of TYPE, ENUM, SELECT and ASM blocks, and their END <keyword>.
TEST(ParserCursor, BlockLinesEndAtTheirOwnEndPair) {
    // The leading colon and the blank line are separators that next_block_line skips, and END
    // SELECT sits inside what is read as an ASM block.
    fixture f(": a\n\nEND SELECT\nEND ASM");
    zrv_parser* p = f.parser();
    // next_block_line skips separators and returns true while the cursor is not on the END pair of
    // the given keyword, leaving the line's first token current.
    EXPECT_TRUE(zrv_parser_next_block_line(p, ZRV_TOK_KW_ASM));
    EXPECT_EQ(text(zrv_parser_text(p, zrv_parser_consume(p))), "a");
    EXPECT_TRUE(zrv_parser_next_block_line(p, ZRV_TOK_KW_ASM));  // END SELECT is a line of ASM
    // Asked for SELECT, the same END SELECT closes the block, so the loop stops with END still
    // current.
    EXPECT_FALSE(zrv_parser_next_block_line(p, ZRV_TOK_KW_SELECT));
    zrv_source_span span = zrv_parser_span(p, zrv_parser_current(p));
    EXPECT_EQ(zrv_parser_expect_end_pair(p, ZRV_TOK_KW_SELECT, "end", "select", &span), ZRV_STATUS_OK);
    EXPECT_EQ(span.start_line, 3u);
    EXPECT_EQ(span.end_column, 11u);  // extended to the closing keyword
    zrv_parser_skip_statement_separators(p);
    // Facing END ASM when IF is expected, the call records one error and returns PARSE_ERROR, and
    // a null span pointer is allowed.
    EXPECT_EQ(zrv_parser_expect_end_pair(p, ZRV_TOK_KW_IF, "end", "if", nullptr), ZRV_STATUS_PARSE_ERROR);
    ASSERT_EQ(f.diagnostic_count(), 1u);
    EXPECT_EQ(f.diagnostic(0)->code, 1001u);
    // The message is the keyword text that was passed in, and the error sits at column 5, where
    // ASM starts.
    EXPECT_EQ(text(f.diagnostic(0)->message), "if");
    EXPECT_EQ(f.diagnostic(0)->span.start_column, 5u);
    EXPECT_TRUE(zrv_parser_check(p, ZRV_TOK_KW_ASM));  // END is taken, the wrong keyword is not
    zrv_parser_consume(p);
    // next_block_line returns false at the end of input as well as at the END pair.
    EXPECT_FALSE(zrv_parser_next_block_line(p, ZRV_TOK_KW_ASM));  // only the end of input is left
}

// zrv_parser_init needs a context, a token list and an AST module, but its second argument may be
// null. On success it prepares the module's node buffer, leaves the root unset and reports the end
// of input for an empty token list.
TEST(ParserCursor, InitRejectsMissingPiecesAndInitialisesTheModule) {
    zrv_build_options options{};
    const zrv_build_options* context = &options;
    zrv_token_list tokens{};
    zrv_ast_module ast{};
    zrv_parser parser{};
    // Each of these calls leaves out one required piece and must fail with INVALID_ARGUMENT.
    EXPECT_EQ(zrv_parser_init(&parser, nullptr, nullptr, &tokens, &ast), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_parser_init(&parser, context, nullptr, nullptr, &ast), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_parser_init(&parser, context, nullptr, &tokens, nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(zrv_parser_init(&parser, context, nullptr, &tokens, &ast), ZRV_STATUS_OK);
    // The node buffer is set up for zrv_ast_node entries, and root stays NODE_NONE until a module
    // is parsed.
    EXPECT_TRUE(zrv_buffer_holds<zrv_ast_node>(&ast.nodes));
    EXPECT_EQ(ast.root, ZRV_NODE_NONE);
    // No token at all: the cursor reports the end; an error without an engine still fails the parse.
    EXPECT_TRUE(zrv_parser_at_eof(&parser));
    EXPECT_EQ(zrv_parser_emit_error(&parser, nullptr, 1001, nullptr), ZRV_STATUS_PARSE_ERROR);
    zrv_parser_release(&parser);
    zrv_ast_module_release(&ast);
    zrv_token_list_release(&tokens);
}

// Each emit_error call adds one record to the fixture's engine, with ids numbered from 0 in call
// order. A null token gives a span with file_id 0, and a null message becomes "parse error".
TEST(ParserErrors, EmitErrorRecordsOneParserError) {
    fixture f("x");
    const zrv_token_entry* x = zrv_parser_peek_token(f.parser(), 0, false);
    EXPECT_EQ(zrv_parser_emit_error(f.parser(), x, 1002, "expected identifier"), ZRV_STATUS_PARSE_ERROR);
    EXPECT_EQ(zrv_parser_emit_error(f.parser(), nullptr, 1007, nullptr), ZRV_STATUS_PARSE_ERROR);
    ASSERT_EQ(f.diagnostic_count(), 2u);
    const zrv_diagnostic* first = f.diagnostic(0);
    EXPECT_EQ(first->id, 0u);
    EXPECT_EQ(first->code, 1002u);
    EXPECT_EQ(first->span.file_id, 1u);
    EXPECT_EQ(first->span.start_line, 1u);
    EXPECT_EQ(text(first->message), "expected identifier");
    const zrv_diagnostic* second = f.diagnostic(1);
    EXPECT_EQ(second->id, 1u);
    EXPECT_EQ(second->span.file_id, 0u);
    EXPECT_EQ(text(second->message), "parse error");
    // Both records count as errors in the engine's tally.
    EXPECT_EQ(f.diag()->error_count, 2u);
    EXPECT_TRUE(zrv_diag_has_errors(f.diag()));
}

// When the engine's record buffer was never set up, emit_error sets it up and stores the record.
// When the buffer was set up for another element type, nothing is stored, but the call still
// returns PARSE_ERROR.
TEST(ParserErrors, EngineWithoutListGetsOneAndForeignListIsLeftAlone) {
    fixture f("x");
    zrv_diag_engine bare{};
    // The parser is pointed at a zero-initialised engine whose record buffer has no element type
    // yet.
    f.parser()->diag = &bare;
    zrv_parser_emit_error(f.parser(), nullptr, 1001, "m");
    EXPECT_EQ(bare.records.count, 1u);
    EXPECT_EQ(bare.error_count, 1u);
    zrv_diag_engine_release(&bare);

    zrv_diag_engine foreign{};
    // This buffer is set up for uint32_t, not diagnostics, so emit_error must leave it untouched.
    zrv_buffer_init_for<uint32_t>(&foreign.records, 0);
    f.parser()->diag = &foreign;
    EXPECT_EQ(zrv_parser_emit_error(f.parser(), nullptr, 1001, "m"), ZRV_STATUS_PARSE_ERROR);
    EXPECT_EQ(foreign.records.count, 0u);
    zrv_buffer_release(&foreign.records);
    // Restores the fixture's own engine so the parser no longer refers to the local engines
    // released above.
    f.parser()->diag = f.diag();
}

// expect_token and expect_name_token consume and return the token when it fits. Otherwise they
// report the given code and message at the current token, consume nothing and return null.
TEST(ParserErrors, ExpectHelpersConsumeOrReport) {
    fixture f("( x 1");
    EXPECT_NE(zrv_parser_expect_token(f.parser(), ZRV_TOK_LPAREN, 1001, "expected '('"), nullptr);
    EXPECT_NE(zrv_parser_expect_name_token(f.parser(), 1002, "expected name"), nullptr);
    // The literal 1 is not a name, so this call fails and the cursor stays on it, and the ')'
    // expectation then fails on the same literal, giving two diagnostics.
    EXPECT_EQ(zrv_parser_expect_name_token(f.parser(), 1002, "expected name"), nullptr);
    EXPECT_EQ(zrv_parser_expect_token(f.parser(), ZRV_TOK_RPAREN, 1001, "expected ')'"), nullptr);
    ASSERT_EQ(f.diagnostic_count(), 2u);
    EXPECT_EQ(f.diagnostic(0)->span.start_column, 5u);  // at the literal, which stays unconsumed
    EXPECT_TRUE(zrv_parser_check(f.parser(), ZRV_TOK_INTEGER_LITERAL));
}

// The classification helpers need no parser. Typed identifiers and keywords such as EXPLICIT count
// as names, and sv_ieq_cstr compares case-insensitively but requires equal length, as ZRMAIN2
// shows.
TEST(ParserClassify, KindsAndTables) {
    EXPECT_TRUE(zrv_parser_is_name_kind(ZRV_TOK_TYPED_IDENTIFIER));
    EXPECT_TRUE(zrv_parser_is_name_kind(ZRV_TOK_KW_EXPLICIT));
    EXPECT_FALSE(zrv_parser_is_name_kind(ZRV_TOK_HASH_PRAGMA));
    EXPECT_TRUE(zrv_parser_is_literal_kind(ZRV_TOK_DATE_LITERAL));
    EXPECT_FALSE(zrv_parser_is_literal_kind(ZRV_TOK_COMMA));
    EXPECT_TRUE(zrv_parser_is_assignment_kind(ZRV_TOK_MOD_ASSIGN));
    EXPECT_FALSE(zrv_parser_is_assignment_kind(ZRV_TOK_HASH_COMPILE));
    EXPECT_TRUE(zrv_parser_is_binary_operator_kind(ZRV_TOK_NE));
    // NOT is not in the binary operator set, matching its use as a prefix operator in the
    // expression tests.
    EXPECT_FALSE(zrv_parser_is_binary_operator_kind(ZRV_TOK_KW_NOT));
    // SHARED gives 5, the same number that var5 shows for SHARED declarations in the declaration
    // tests.
    EXPECT_EQ(zrv_parser_storage_class_from_token(ZRV_TOK_KW_SHARED), 5u);
    EXPECT_EQ(zrv_parser_storage_class_from_token(ZRV_TOK_KW_COMMON), 0u);
    EXPECT_TRUE(zrv_parser_sv_ieq_cstr(zrv_sv("zrMain"), "ZRMAIN"));
    EXPECT_FALSE(zrv_parser_sv_ieq_cstr(zrv_sv("ZRMAIN2"), "ZRMAIN"));
}

// File numbers and fixed string lengths that do not fit 32 bits stay out of range.
TEST(ParserClassify, LiteralValuesSaturateAt32Bits) {
    // The last literal is too wide even for 64 bits and still comes out as UINT32_MAX, and
    // UINT32_MAX itself is kept unchanged.
    fixture f("4294967295 4294967296 99999999999999999999999");
    const uint32_t expected[] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    // Each consume returns the next literal in order, so the three expectations line up with the
    // three tokens.
    for (uint32_t value : expected)
        EXPECT_EQ(zrv_parser_literal_u32(f.parser(), zrv_parser_consume(f.parser())), value);
    // A fresh fixture shows that small values pass through unchanged.
    fixture small("7");
    EXPECT_EQ(zrv_parser_literal_u32(small.parser(), zrv_parser_consume(small.parser())), 7u);
}

// parse_qualified_name reads dot-joined names and accepts keywords such as LINE as parts.
// parse_string_or_name also accepts a string literal, returning its text without quotes, but keeps
// a W-prefixed string as its whole token text. Failures record one diagnostic with code 1002.
TEST(ParserNames, QualifiedNamesAndStringOrName) {
    const struct {
        const char* source;
        bool string_or_name;
        const char* result;  // the name, or the error message
    } cases[] = {
        {"Foo.bar.Baz", false, "Foo.bar.Baz"},
        {"LINE.print", false, "LINE.print"},
        {"Foo.", false, "expected identifier after '.'"},
        {"1", false, "expected identifier"},
        {"\"user32.dll\"", true, "user32.dll"},
        {"W\"wide\"", true, "W\"wide\""},
        {"\"\"", true, ""},
        {"kernel32.Sleep", true, "kernel32.Sleep"},
        {"(", true, "expected string literal or identifier"},
    };
    for (const auto& c : cases) {
        fixture f(c.source);
        zrv_string_view name{};
        zrv_source_span span{};
        // The flag picks the entry point, and both calls write the name and its span through the
        // out pointers.
        zrv_status status = c.string_or_name ? zrv_parser_parse_string_or_name(f.parser(), &name, &span)
                                             : zrv_parser_parse_qualified_name(f.parser(), &name, &span);
        if (status == ZRV_STATUS_OK) {
            EXPECT_EQ(text(name), c.result) << c.source;
            EXPECT_EQ(span.start_column, 1u);
            // An end_offset equal to the source length shows that the span runs through the last
            // token, for example 11 for Foo.bar.Baz.
            EXPECT_EQ(span.end_offset, std::string(c.source).size()) << c.source;
        } else {
            EXPECT_EQ(status, ZRV_STATUS_PARSE_ERROR);
            ASSERT_EQ(f.diagnostic_count(), 1u) << c.source;
            EXPECT_EQ(f.diagnostic(0)->code, 1002u);
            EXPECT_EQ(text(f.diagnostic(0)->message), c.result) << c.source;
        }
    }
}

// parse_type_ref builds a small tree of type_ref nodes. Builtin names match case-insensitively. A
// '* n' after a type makes it fixed. POINTER TO and PTR before a type, and PTR or POINTER after
// one, each wrap it in ptr. A dotted name stays named even when its first part is a builtin
// keyword, as in LONG.X.
TEST(ParserTypes, TypeReferences) {
    const struct {
        const char* source;
        const char* tree;
    } cases[] = {
        {"LONG", "builtin(3)"},
        {"dword", "builtin(9)"},
        {"Boolean", "builtin(25)"},
        {"STRING * 10", "fixed(builtin(15), 10)"},
        {"MyType * 4", "fixed(named(MyType), 4)"},
        {"POINTER TO LONG", "ptr(builtin(3))"},
        {"PTR LONG", "ptr(builtin(3))"},
        {"LONG PTR", "ptr(builtin(3))"},
        {"LONG PTR POINTER", "ptr(ptr(builtin(3)))"},
        {"POINTER TO Foo PTR", "ptr(ptr(named(Foo)))"},
        {"Foo.Bar", "named(Foo.Bar)"},
        {"Widget", "named(Widget)"},
        {"LONG.X", "named(LONG.X)"},
    };
    for (const auto& c : cases) {
        fixture f(c.source);
        zrv_node_id type = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_parser_parse_type_ref(f.parser(), &type), ZRV_STATUS_OK) << c.source;
        EXPECT_EQ(render(f.ast(), type), c.tree) << c.source;
        // The whole source must be used up, including any suffix PTR, so the outer node's span
        // ends at the source length, for example 15 for POINTER TO LONG.
        EXPECT_TRUE(zrv_parser_at_eof(f.parser())) << c.source;
        const zrv_ast_node* node = f.node(type);
        EXPECT_EQ(node->span.start_column, 1u) << c.source;
        EXPECT_EQ(node->span.end_offset, std::string(c.source).size()) << c.source;
        // The outermost node's type_span reaches the same end offset as its node span.
        EXPECT_EQ(node->as.type_ref->type_span.end_offset, node->span.end_offset);
    }
}

// Each failure yields one diagnostic with code 1004. A missing or non-name type, including one
// missing after POINTER TO, gives "expected type name", and a '*' not followed by an integer gives
// "expected fixed string length".
TEST(ParserTypes, TypeErrors) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"", "expected type name"},
        {"1", "expected type name"},
        {"POINTER TO", "expected type name"},
        {"STRING * x", "expected fixed string length"},
        {"STRING *", "expected fixed string length"},
    };
    for (const auto& c : cases) {
        fixture f(c.source);
        zrv_node_id type = ZRV_NODE_NONE;
        EXPECT_EQ(zrv_parser_parse_type_ref(f.parser(), &type), ZRV_STATUS_PARSE_ERROR) << c.source;
        ASSERT_EQ(f.diagnostic_count(), 1u) << c.source;
        EXPECT_EQ(f.diagnostic(0)->code, 1004u);
        EXPECT_EQ(text(f.diagnostic(0)->message), c.message) << c.source;
    }
}

// infer_type_from_name reads a trailing type suffix off a name, and a&& maps to its own builtin
// rather than to that of &. A name without a known suffix, including doubled ones like ## or @@,
// gives FALSE and sets type to NODE_NONE.
TEST(ParserTypes, TypeFromSuffix) {
    const struct {
        const char* name;
        int32_t builtin;  // -1: no type
    } cases[] = {
        {"a&&", 4}, {"a!", 10}, {"a#", 11}, {"a$", 15}, {"a%", 2},   {"a&", 3},   {"a@", 12},
        {"a", -1},  {"", -1},   {"a?", -1}, {"a??", -1}, {"a???", -1}, {"a##", -1}, {"a@@", -1},
    };
    for (const auto& c : cases) {
        fixture f("");
        // The span fields are arbitrary distinct values, and the node built from it has
        // start_offset 4, the value passed in.
        zrv_source_span span{1, 2, 3, 4, 2, 5, 6};
        // type starts out non-empty so that the FALSE cases show the call clearing it.
        zrv_node_id type = 7;
        zrv_status status = zrv_parser_infer_type_from_name(f.parser(), zrv_sv(c.name), span, &type);
        if (c.builtin < 0) {
            EXPECT_EQ(status, ZRV_STATUS_FALSE) << c.name;
            EXPECT_EQ(type, ZRV_NODE_NONE) << c.name;
            // A name without a known suffix must not add any node.
            EXPECT_EQ(f.node_count(), 0u);
            continue;
        }
        ASSERT_EQ(status, ZRV_STATUS_OK) << c.name;
        EXPECT_EQ(f.node(type)->as.type_ref->builtin_id, static_cast<uint32_t>(c.builtin)) << c.name;
        EXPECT_EQ(f.node(type)->span.start_offset, 4u);
    }
    // builtin_from_text matches a builtin type name case-insensitively and returns -1 for text
    // that only begins with one, such as BOOLEANS.
    EXPECT_EQ(zrv_parser_builtin_from_text(zrv_sv("iautomation")), 23);
    EXPECT_EQ(zrv_parser_builtin_from_text(zrv_sv("BOOLEANS")), -1);
}
