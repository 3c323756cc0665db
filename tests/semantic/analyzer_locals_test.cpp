// Declarations inside procedure bodies, read by the analyser from the declarations the parser
// built on the side.
#include <gtest/gtest.h>

#include <string>

#include "analysed_program.h"
#include "common/test_support.h"

namespace {

using zrv_test::analysed_program;
using zrv_test::text;

// Scope 1 is the first scope opened after global scope 0. Each program in this file has one
// procedure, SUB t.
constexpr uint32_t kProcScope = 1;

// Traced from the rows: c, f and g have no type of their own and end up LONG, while d takes the
// WORD written after e. The $ and % suffixes give STRING and INTEGER, and j gets Point, the first
// user type. The arrays take their element types, QUAD and STRING * 8 as STRING. z keeps the AS
// BYTE written after its initialiser.
TEST(analyzer_locals, EachDeclaratorHasItsWrittenTypeElseTheStatementsElseLong) {
    analysed_program program(
        "TYPE Point\n  x AS LONG\nEND TYPE\n"
        "SUB t\n"
        "  DIM a AS LONG, b AS STRING, c\n"
        "  LOCAL d, e AS WORD\n"
        "  STATIC f, g\n"
        "  DIM h$, i%, j AS Point\n"
        "  DIM arr(1 TO 3) AS QUAD, lst() AS STRING * 8\n"
        "  DIM z = 5 AS BYTE\n"
        "  DIM y AS SINGLE\n"
        "END SUB\n");
    ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
    ASSERT_EQ(program.status, ZRV_STATUS_OK);
    struct row {
        const char* name;
        zrv_type_id type;
    };
    const row rows[] = {
        {"a", ZRV_TYPE_ID_LONG},     {"b", ZRV_TYPE_ID_STRING},  {"c", ZRV_TYPE_ID_LONG},
        {"d", ZRV_TYPE_ID_WORD},     {"e", ZRV_TYPE_ID_WORD},    {"f", ZRV_TYPE_ID_LONG},
        {"g", ZRV_TYPE_ID_LONG},     {"h$", ZRV_TYPE_ID_STRING}, {"i%", ZRV_TYPE_ID_INTEGER},
        {"j", ZRV_TYPE_ID_FIRST_USER}, {"arr", ZRV_TYPE_ID_QUAD}, {"lst", ZRV_TYPE_ID_STRING},
        {"z", ZRV_TYPE_ID_BYTE},     {"y", ZRV_TYPE_ID_SINGLE},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each name must resolve in the procedure's scope and be a variable of that scope, not a
        // global.
        const zrv_symbol* symbol = program.symbol(r.name, kProcScope);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->scope_id, kProcScope);
        EXPECT_EQ(symbol->symbol_kind, ZRV_SYMBOL_VARIABLE);
        EXPECT_EQ(symbol->type_id, r.type);
    }
    // The declaring node is the declaration in the side pool, where the storage class is.
    const zrv_ast_node* decl = program.node(program.symbol("f", kProcScope)->decl_node);
    ASSERT_NE(decl, nullptr);
    EXPECT_TRUE(zrv_ast_is_side_id(decl->id));
    ASSERT_EQ(decl->kind, (uint32_t)ZRV_AST_VAR_DECL);
    // f comes from STATIC f, g, so its side-pool declaration carries the STATIC storage class.
    EXPECT_EQ(decl->as.var_decl->storage_class, (uint32_t)ZRV_AST_STORAGE_STATIC);
}

// The CONST is the body's first statement and the DIM its second. The DIM appears in the body as a
// directive whose side_root leads to the variable declaration holding both declarators.
TEST(analyzer_locals, BoundsAndInitialisersGetTheirTypes) {
    analysed_program program(
        "SUB t\n"
        "  CONST n = 4\n"
        "  DIM s AS STRING = \"x\" & n, v(1 TO n) AS LONG\n"
        "END SUB\n");
    ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
    ASSERT_EQ(program.status, ZRV_STATUS_OK);
    const zrv_ast_node* directive = program.statement(1);
    ASSERT_EQ(directive->kind, (uint32_t)ZRV_AST_DIRECTIVE_DECL);
    const zrv_ast_node* decl = program.node(directive->as.directive_decl->side_root);
    ASSERT_NE(decl, nullptr);
    const zrv_buffer& declarators = decl->as.var_decl->declarators;
    ASSERT_EQ(declarators.count, 2u);
    const zrv_ast_declarator& s = *zrv_buffer_at<zrv_ast_declarator>(&declarators, 0);
    const zrv_ast_declarator& v = *zrv_buffer_at<zrv_ast_declarator>(&declarators, 1);
    // "x" & n joins a string with an integer constant and is typed STRING; both bounds of v, the
    // literal 1 and the constant n, are typed LONG.
    EXPECT_EQ(program.node(s.init)->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.node(v.lower)->type_id, ZRV_TYPE_ID_LONG);
    EXPECT_EQ(program.node(v.upper)->type_id, ZRV_TYPE_ID_LONG);
    // n is stored as a constant of the procedure scope, with the value 4 it was given.
    EXPECT_EQ(program.symbol("n", kProcScope)->value.payload.integer, 4);
}

TEST(analyzer_locals, UnknownTypeNameIsReportedAtTheWrittenName) {
    analysed_program program(
        "TYPE Point\n  x AS LONG\nEND TYPE\n"
        "SUB t\n"
        "  DIM p AS Point, q AS Nowhere, r\n"
        "  LOCAL v AS Missing, w\n"
        "  DIM asciz_written AS ASCIZ\n"
        "END SUB\n");
    ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
    // The parse succeeded, but the unknown names leave the analysis status at SEMANTIC_ERROR.
    EXPECT_EQ(program.status, ZRV_STATUS_SEMANTIC_ERROR);
    struct expected {
        const char* message;
        uint32_t line;
        uint32_t column;
    };
    // Missing is reported once although w takes it too. ASCIZ labels a type-table record but is
    // not a type name a program writes.
    const expected errors[] = {
        {"unknown type name 'Nowhere'", 5, 24},
        {"unknown type name 'Missing'", 6, 14},
        {"unknown type name 'ASCIZ'", 7, 24},
    };
    const zrv_buffer& records = program.context.diag.records;
    ASSERT_EQ(records.count, std::size(errors));
    for (size_t i = 0; i < records.count; ++i) {
        SCOPED_TRACE(errors[i].message);
        const zrv_diagnostic* d = zrv_buffer_at<zrv_diagnostic>(&records, i);
        EXPECT_EQ(d->category, (uint32_t)ZRV_DIAG_SEMANTIC);
        EXPECT_EQ(d->code, ZRV_SEM_ERR_UNKNOWN_TYPE);
        EXPECT_EQ(text(d->message), errors[i].message);
        EXPECT_EQ(d->span.start_line, errors[i].line);
        EXPECT_EQ(d->span.start_column, errors[i].column);
    }
    // The analysis went on: the names are declared, the known ones with their types.
    EXPECT_EQ(program.symbol("p", kProcScope)->type_id, ZRV_TYPE_ID_FIRST_USER);
    // r has no type of its own and takes Point, written earlier in its statement, while q, whose
    // type is unknown, falls back to LONG.
    EXPECT_EQ(program.symbol("r", kProcScope)->type_id, ZRV_TYPE_ID_FIRST_USER);
    EXPECT_EQ(program.symbol("q", kProcScope)->type_id, ZRV_TYPE_ID_LONG);
    // w follows v's unknown type and is still declared; its type is not checked.
    EXPECT_NE(program.symbol("w", kProcScope), nullptr);
}

}  // namespace
