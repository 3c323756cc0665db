/*
 * Runs whole source programs through parsing and semantic analysis with the analysed_program
 * helper, then checks what the analyser leaves behind: type records and their member layouts,
 * symbols with their scopes, kinds, types and constant values, the type stored in each expression
 * node, and the diagnostics. expect_errors compares the reported errors in order by code, line,
 * column and message fragment. expect_integer_constant checks one integer-valued constant. Tests
 * that expect success use ASSERT_ANALYSED first, so later lookups never run on a failed parse or
 * analysis.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysed_program.h"
#include "common/test_support.h"

namespace {

using zrv_test::analysed_program;

// All-ones marker the tests compare against: the declaring node of built-in symbols, the owner of
// a scope without one, and a type_id no expression node may be left holding.
constexpr uint32_t kNone = 0xFFFFFFFFu;

using zrv_test::text;

// Two ASSERTs instead of one, so a failure shows whether parsing or analysis failed. Being a
// macro, it returns from the test itself, which an ASSERT inside a helper function would not do.
#define ASSERT_ANALYSED(program)                           \
    ASSERT_EQ((program).parse_status, ZRV_STATUS_OK);      \
    ASSERT_EQ((program).status, ZRV_STATUS_OK)

// The analysis reported exactly these errors (code, line, column) and ended with the status.
void expect_errors(const analysed_program& program, zrv_status status,
                   std::initializer_list<zrv_test::reported> expected) {
    // A failed parse ends the check at once; only the analysis status may differ from OK.
    ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
    EXPECT_EQ(program.status, status);
    std::vector<zrv_test::reported> errors = program.diagnostics();
    // This is an ASSERT so the indexed loop below never reads past the reported list.
    ASSERT_EQ(errors.size(), expected.size());
    size_t i = 0;
    for (const zrv_test::reported& want : expected) {
        SCOPED_TRACE(errors[i].message);
        EXPECT_EQ(errors[i].code, want.code);
        EXPECT_EQ(errors[i].line, want.line);
        EXPECT_EQ(errors[i].column, want.column);
        // Only a fragment has to appear, so an expectation may quote just the name, such as
        // 'Unknown'.
        EXPECT_NE(errors[i].message.find(want.message), std::string::npos);
        ++i;
    }
}

// A constant of that name whose value is the integer given.
void expect_integer_constant(const zrv_symbol* symbol, const char* name, int64_t value) {
    ASSERT_NE(symbol, nullptr) << name;
    EXPECT_EQ(symbol->symbol_kind, ZRV_SYMBOL_CONSTANT) << name;
    // A folded value is marked by the token kind of the literal it amounts to, not by a type id.
    EXPECT_EQ(symbol->value.value_kind, (uint32_t)ZRV_TOK_INTEGER_LITERAL) << name;
    EXPECT_EQ(symbol->value.payload.integer, value) << name;
}

// A four-line program: one global, one constant, one two-field TYPE and an entry function.
TEST(analyzer, SmallProgramFillsTheTypeAndSymbolTables) {
    analysed_program program(
        "GLOBAL g AS LONG\n"
        "CONST k = 3\n"
        "TYPE P\n  x AS LONG\n  y AS LONG\nEND TYPE\n"
        "FUNCTION ZRMAIN() AS LONG\n  g = k\nEND FUNCTION\n");
    ASSERT_ANALYSED(program);

    // P is fetched by id 22, and the table then counts 22 records, so P is the last record added
    // after the built-ins.
    const zrv_type_record* p = zrv_type_table_get(&program.context.types, 22);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(program.context.types.types.count, 22u);
    EXPECT_EQ(text(p->name), "P");
    EXPECT_EQ(p->type_kind, ZRV_TYPE_KIND_TYPE);
    // Two LONG fields at offsets 0 and 4 give a size of 8 with 4-byte alignment.
    EXPECT_EQ(p->size, 8u);
    EXPECT_EQ(p->align, 4u);
    ASSERT_EQ(p->members.count, 2u);
    const zrv_type_member* members = zrv_buffer_items<zrv_type_member>(&p->members);
    EXPECT_EQ(text(members[0].name), "x");
    EXPECT_EQ(members[0].offset, 0u);
    EXPECT_EQ(members[0].type_id, 7u);
    EXPECT_EQ(text(members[1].name), "y");
    EXPECT_EQ(members[1].offset, 4u);
    EXPECT_EQ(members[1].type_id, 7u);

    struct expected_symbol {
        const char* name;
        uint32_t kind, type;
        bool builtin;
    };
    // Symbols are numbered from 1 in creation order: the three built-in procedures first, then g,
    // k and ZRMAIN in source order. TYPE P adds no symbol. k has no written type, so its type is
    // 0.
    const expected_symbol expected[] = {
        {"MSGBOX", ZRV_SYMBOL_PROCEDURE, 7, true}, {"PRINT", ZRV_SYMBOL_PROCEDURE, 1, true},
        {"LEN", ZRV_SYMBOL_PROCEDURE, 7, true},    {"g", ZRV_SYMBOL_VARIABLE, 7, false},
        {"k", ZRV_SYMBOL_CONSTANT, 0, false},      {"ZRMAIN", ZRV_SYMBOL_PROCEDURE, 7, false},
    };
    ASSERT_EQ(program.context.symbols.symbols.count, 6u);
    for (uint32_t id = 1; id <= 6; ++id) {
        const zrv_symbol* symbol = zrv_symbol_table_get(&program.context.symbols, id);
        const expected_symbol& want = expected[id - 1];
        EXPECT_EQ(symbol->id, id);
        EXPECT_EQ(text(symbol->name), want.name);
        EXPECT_EQ(symbol->symbol_kind, want.kind) << want.name;
        EXPECT_EQ(symbol->type_id, want.type) << want.name;
        EXPECT_EQ(symbol->scope_id, 0u) << want.name;
        if (want.builtin) {
            // Built-ins were not declared by any node, so their decl_node holds the all-ones
            // marker.
            EXPECT_EQ(symbol->decl_node, kNone);
        }
    }
    // A global's declaring node is its top-level item, here item 0.
    EXPECT_EQ(program.symbol("g")->decl_node, program.item(0)->id);
    EXPECT_EQ(program.symbol("k")->value.value_kind, (uint32_t)ZRV_TOK_INTEGER_LITERAL);
    EXPECT_EQ(program.symbol("k")->value.payload.integer, 3);
    // A variable carries no constant value; value_kind 0 marks that.
    EXPECT_EQ(program.symbol("g")->value.value_kind, 0u);

    // Only one scope beyond the global one was made: its parent is 0, it has no owner and it holds
    // no symbols. After the run the analyzer is back in scope 0.
    const zrv_scope* scope = zrv_symbol_table_get_scope(&program.context.symbols, 1);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->parent, 0u);
    EXPECT_EQ(scope->owner, kNone);
    EXPECT_EQ(scope->symbol_ids.count, 0u);
    EXPECT_EQ(program.context.symbols.next_scope_id, 2u);
    EXPECT_EQ(program.analyzer.current_scope, 0u);
}

// Folding is checked with 64-bit two's-complement arithmetic, including the overflow cases at the
// end.
TEST(analyzer, IntegerConstantsAreEvaluated) {
    analysed_program program(
        "CONST a = 5\n"
        "CONST b = -a\n"
        "CONST e = 1 + 2\n"
        "CONST p = e * 2 + 1\n"
        "CONST h = &HFF\n"
        "CONST o = &17\n"
        "CONST t = 1_000\n"
        "CONST q = 7 \\ 2\n"
        "CONST sl = -8 / 2\n"
        "CONST m = -7 MOD 3\n"
        "CONST an = 6 AND 3\n"
        "CONST orr = 6 OR 3\n"
        "CONST x = 6 XOR 3\n"
        "CONST lt = 1 < 2\n"
        "CONST eq = 2 = 3\n"
        "CONST ge = 3 >= 3\n"
        "CONST ne = 3 <> 3\n"
        "CONST n = NOT 0\n"
        "CONST wrap = &H7FFFFFFFFFFFFFFF + 1\n"
        "CONST mn = &H8000000000000000 \\ -1\n"
        "CONST mm = &H8000000000000000 MOD -1\n"
        "CONST pl = +a\n");
    ASSERT_ANALYSED(program);
    struct row {
        const char* name;
        int64_t value;
    };
    const row rows[] = {
        {"a", 5},   {"b", -5},  {"e", 3},     {"p", 7},  {"h", 255}, {"o", 15},  {"t", 1000},
        {"q", 3},   {"sl", -4}, {"m", -1},    {"an", 2}, {"orr", 7}, {"x", 5},   {"lt", 1},
        {"eq", 0},  {"ge", 1}, {"ne", 0},    {"n", -1}, {"wrap", INT64_MIN},    {"mn", INT64_MIN},
        {"mm", 0},  {"pl", 5},
    };
    for (const row& r : rows)
        expect_integer_constant(program.symbol(r.name), r.name, r.value);
}

TEST(analyzer, ConstantsThatCannotBeComputedHaveNoValue) {
    analysed_program program(
        "GLOBAL v AS LONG\n"
        "CONST z = 1 \\ 0\n"
        "CONST zm = 1 MOD 0\n"
        "CONST u = missing + 1\n"
        "CONST w = v\n"
        "CONST f = z + 1\n"
        "CONST sn = -\"x\"\n"
        "CONST mix = \"a\" & 1\n"
        "CONST pw = 2 ^ 3\n"
        "CONST c = LEN(\"abc\")\n"
        "CONST half = 7 / 2\n");
    // Only the divisions by zero are errors; the other values are simply not computed (a
    // fractional quotient of '/' is a floating value the compiled code computes).
    expect_errors(program, ZRV_STATUS_SEMANTIC_ERROR,
                  {{ZRV_SEM_ERR_CONST_DIVISION, 2, 15, "division by zero"},
                   {ZRV_SEM_ERR_CONST_DIVISION, 3, 18, "division by zero"}});
    // f refers to z, which got no value, so f gets none either. Every uncomputed constant keeps
    // kind 0 with a zero payload.
    for (const char* name : {"z", "zm", "u", "w", "f", "sn", "mix", "pw", "c", "half"}) {
        const zrv_symbol* symbol = program.symbol(name);
        ASSERT_NE(symbol, nullptr) << name;
        EXPECT_EQ(symbol->symbol_kind, ZRV_SYMBOL_CONSTANT) << name;
        EXPECT_EQ(symbol->value.value_kind, 0u) << name;
        EXPECT_EQ(symbol->value.payload.integer, 0) << name;
    }
}

// Reals are stored as zrv_extended, a mantissa plus sign_exponent. Negation sets only bit 0x8000
// of sign_exponent and leaves the mantissa unchanged. 1D3 gives exactly the extended form of 1000.
TEST(analyzer, RealAndStringConstants) {
    analysed_program program(
        "CONST d = 1.5\n"
        "CONST nd = -1.5\n"
        "CONST r = 1D3\n"
        "CONST s = \"say \"\"hi\"\"\"\n"
        "CONST j = \"ab\" & \"cd\" & s\n"
        "CONST typed AS STRING = \"x\"\n"
        "CONST n& = 4\n");
    ASSERT_ANALYSED(program);
    const zrv_symbol* d = program.symbol("d");
    EXPECT_EQ(d->value.value_kind, (uint32_t)ZRV_TOK_REAL_LITERAL);
    EXPECT_EQ(d->value.payload.real.sign_exponent & 0x8000, 0);
    const zrv_symbol* nd = program.symbol("nd");
    EXPECT_EQ(nd->value.value_kind, (uint32_t)ZRV_TOK_REAL_LITERAL);
    EXPECT_EQ(nd->value.payload.real.mantissa, d->value.payload.real.mantissa);
    EXPECT_EQ(nd->value.payload.real.sign_exponent, d->value.payload.real.sign_exponent | 0x8000);
    const zrv_symbol* r = program.symbol("r");
    zrv_extended thousand = zrv_extended_from_u64(1000);
    EXPECT_EQ(r->value.value_kind, (uint32_t)ZRV_TOK_REAL_LITERAL);
    EXPECT_EQ(r->value.payload.real.mantissa, thousand.mantissa);
    EXPECT_EQ(r->value.payload.real.sign_exponent, thousand.sign_exponent);

    // String values are the literal's content, undecoded: a doubled quote stays doubled.
    const zrv_symbol* s = program.symbol("s");
    EXPECT_EQ(s->value.value_kind, (uint32_t)ZRV_TOK_STRING_LITERAL);
    EXPECT_EQ(text(s->value.payload.string), "say \"\"hi\"\"");
    // A string constant with no written type keeps type 0; a written AS STRING or a & suffix gives
    // it a type.
    EXPECT_EQ(s->type_id, 0u);
    const zrv_symbol* j = program.symbol("j");
    EXPECT_EQ(j->value.value_kind, (uint32_t)ZRV_TOK_STRING_LITERAL);
    // The chain folds left to right and appends s's stored text as it stands, doubled quotes
    // included.
    EXPECT_EQ(text(j->value.payload.string), "abcdsay \"\"hi\"\"");
    EXPECT_EQ(program.symbol("typed")->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.symbol("n&")->type_id, ZRV_TYPE_ID_LONG);
}

// The return type is resolved when the function's declaration is reached. A TYPE declared later
// therefore gives NOT_FOUND, reported at the written name: column 17 of "FUNCTION f() AS Point".
TEST(analyzer, ReturnTypesMustBeDeclaredBeforeTheirFunction) {
    const char* later = "FUNCTION f() AS Point\nEND FUNCTION\nTYPE Point\n  a AS LONG\nEND TYPE\n";
    analysed_program failing(later);
    expect_errors(failing, ZRV_STATUS_NOT_FOUND,
                  {{ZRV_SEM_ERR_TYPE_NOT_DECLARED_YET, 1, 17, "type 'Point' is used before its declaration"}});

    // Type names, like every name, compare without regard to case.
    analysed_program other_case("TYPE Point\n  a AS LONG\nEND TYPE\nFUNCTION f() AS point\nEND FUNCTION\n");
    ASSERT_ANALYSED(other_case);
    // point resolves to Point, which as the first declared type has id 22.
    EXPECT_EQ(other_case.symbol("f")->type_id, 22u);

    analysed_program program(
        "TYPE Point\n  a AS LONG\nEND TYPE\n"
        "FUNCTION f() AS Point\nEND FUNCTION\n"
        "FUNCTION p() AS LONG PTR\nEND FUNCTION\n"
        "FUNCTION fs() AS STRING * 20\nEND FUNCTION\n"
        "FUNCTION t$\nEND FUNCTION\n"
        "SUB s\nEND SUB\n");
    // A PTR return type is LONG, STRING * 20 is STRING, the $ suffix gives STRING, and a SUB has
    // VOID.
    ASSERT_ANALYSED(program);
    EXPECT_EQ(program.symbol("f")->type_id, 22u);
    EXPECT_EQ(program.symbol("p")->type_id, ZRV_TYPE_ID_LONG);
    EXPECT_EQ(program.symbol("fs")->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.symbol("t$")->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.symbol("s")->type_id, ZRV_TYPE_ID_VOID);
}

// Traced from the rows: integer members take 4 bytes each, so the BYTE at 0 is followed by the
// DOUBLE at 4 and T is 12. U's largest member is the 12-byte T, so U is 12. An empty TYPE still
// has size 4. Outer puts T at 0 and the unknown field, as LONG, at 12, for 16. Every aggregate
// here aligns to 4.
TEST(analyzer, AggregateLayout) {
    analysed_program program(
        "TYPE T\n  a AS BYTE\n  b AS DOUBLE\nEND TYPE\n"
        "UNION U\n  a AS LONG\n  b AS WORD\n  t AS T\nEND UNION\n"
        "TYPE Empty\nEND TYPE\n"
        "TYPE Outer\n  t AS T\n  z AS Unknown\nEND TYPE\n");
    // The unknown field type is reported; the field still takes its place as a LONG.
    expect_errors(program, ZRV_STATUS_SEMANTIC_ERROR, {{ZRV_SEM_ERR_UNKNOWN_TYPE, 14, 8, "'Unknown'"}});
    struct row {
        const char* type;
        uint32_t kind, size;
        std::vector<uint32_t> offsets, sizes, types;
    };
    const row rows[] = {
        // Integers take a word each; a floating member keeps its width.
        {"T", ZRV_TYPE_KIND_TYPE, 12, {0, 4}, {4, 8}, {4, 12}},
        // UNION fields overlap; the union is as large as its largest field.
        {"U", ZRV_TYPE_KIND_UNION, 12, {0, 0, 0}, {4, 4, 12}, {7, 5, 22}},
        {"Empty", ZRV_TYPE_KIND_TYPE, 4, {}, {}, {}},
        // A nested TYPE keeps its whole size, so its fields never overlap the next one.
        {"Outer", ZRV_TYPE_KIND_TYPE, 16, {0, 12}, {12, 4}, {22, 7}},
    };
    for (const row& r : rows) {
        zrv_type_id id = zrv_type_table_find(&program.context.types, zrv_sv(r.type), false);
        const zrv_type_record* record = zrv_type_table_get(&program.context.types, id);
        ASSERT_NE(record, nullptr) << r.type;
        EXPECT_EQ(record->type_kind, r.kind) << r.type;
        EXPECT_EQ(record->size, r.size) << r.type;
        EXPECT_EQ(record->align, 4u) << r.type;
        ASSERT_EQ(record->members.count, r.offsets.size()) << r.type;
        for (size_t i = 0; i < r.offsets.size(); ++i) {
            const zrv_type_member* member = zrv_buffer_at<zrv_type_member>(&record->members, i);
            EXPECT_EQ(member->offset, r.offsets[i]) << r.type << i;
            EXPECT_EQ(member->size, r.sizes[i]) << r.type << i;
            EXPECT_EQ(member->type_id, r.types[i]) << r.type << i;
        }
    }
    // Types make no symbols.
    EXPECT_EQ(program.context.symbols.symbols.count, 3u);
}

// Enum members count on from the last explicit value (Red 0, Green 5, Blue 6) and may use earlier
// members (Big = Blue * 2 = 12). They are found both bare and qualified by the enum's name,
// case-insensitively. The unnamed enum adds Alpha and Beta but no qualified form.
TEST(analyzer, EnumerationMembersAreConstants) {
    analysed_program program(
        "ENUM Color\n  Red\n  Green = 5\n  Blue\n  Big = Blue * 2\nEND ENUM\n"
        "ENUM\n  Alpha, Beta\nEND ENUM\n"
        "CONST c = Color.Green + 1\n");
    ASSERT_ANALYSED(program);
    const zrv_type_record* color = zrv_type_table_get(&program.context.types, 22);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type_kind, ZRV_TYPE_KIND_ENUM);
    EXPECT_EQ(text(color->name), "Color");
    EXPECT_EQ(color->size, 4u);
    EXPECT_EQ(color->underlying_type, ZRV_TYPE_ID_LONG);
    // The unnamed enum still gets a record of its own, the next id after Color.
    EXPECT_EQ(zrv_type_table_get(&program.context.types, 23)->type_kind, ZRV_TYPE_KIND_ENUM);

    struct row {
        const char* name;
        int64_t value;
    };
    const row rows[] = {{"Red", 0},        {"Green", 5},       {"Blue", 6},  {"Big", 12},
                        {"color.red", 0},  {"Color.Blue", 6},  {"Alpha", 0}, {"Beta", 1},
                        {"c", 6}};
    for (const row& r : rows)
        expect_integer_constant(program.symbol(r.name), r.name, r.value);
    EXPECT_EQ(program.symbol("Red")->type_id, ZRV_TYPE_ID_LONG);
    EXPECT_EQ(program.symbol(".Alpha"), nullptr);
}

TEST(analyzer, ParametersAndLocalsShadowGlobals) {
    analysed_program program(
        "GLOBAL x AS LONG\n"
        "GLOBAL y AS LONG\n"
        "SUB s(x AS STRING, BYVAL n)\n  x = \"a\"\n  y = 1\nEND SUB\n"
        "SUB t\n  DIM y AS DOUBLE, w\n  LOCAL names() AS STRING\n  y = 2\nEND SUB\n");
    ASSERT_ANALYSED(program);
    const zrv_symbol* global = program.symbol("x");
    // The parameter lives in scope 1, opened for s; t's locals below are in scope 2.
    const zrv_symbol* param = program.symbol("x", 1);
    ASSERT_NE(param, nullptr);
    EXPECT_NE(param, global);
    EXPECT_EQ(param->symbol_kind, ZRV_SYMBOL_PARAMETER);
    EXPECT_EQ(param->scope_id, 1u);
    EXPECT_EQ(param->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(param->decl_node, 0u);
    // n has BYVAL but no written type, so its type stays 0.
    EXPECT_EQ(program.symbol("n", 1)->type_id, 0u);  // no type written
    EXPECT_EQ(global->scope_id, 0u);
    EXPECT_EQ(global->type_id, ZRV_TYPE_ID_LONG);
    // Inside s the assignment target is the parameter; y is still the global.
    EXPECT_EQ(program.node(program.statement(0)->as.assign_stmt.target)->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.node(program.statement(1)->as.assign_stmt.target)->type_id, ZRV_TYPE_ID_LONG);

    // Declarations inside t's body become its variables.
    const zrv_symbol* local = program.symbol("y", 2);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->scope_id, 2u);
    EXPECT_EQ(local->symbol_kind, ZRV_SYMBOL_VARIABLE);
    EXPECT_EQ(local->type_id, ZRV_TYPE_ID_DOUBLE);
    EXPECT_EQ(program.symbol("w", 2)->type_id, ZRV_TYPE_ID_DOUBLE);  // DIM a, b AS T: both T
    // names() AS STRING is typed by its element type.
    EXPECT_EQ(program.symbol("names", 2)->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(program.symbol("y")->type_id, ZRV_TYPE_ID_LONG);
}

// Constants declared in a body go to the procedure's scope 1. The inner k shadows the global k
// without changing it, so twice folds as 20 * 2 = 40. none calls LEN, gets no value, and reports
// no error.
TEST(analyzer, ConstantsInsideBodiesBelongToTheProcedure) {
    analysed_program program(
        "CONST k = 4\n"
        "SUB s\n"
        "  CONST k = 10 * 2\n"
        "  CONST twice = k * 2\n"
        "  CONST msg$ = \"hi\" & \"!\"\n"
        "  CONST typed AS QUAD = 1\n"
        "  CONST none = LEN(\"x\")\n"
        "  x = msg$ & twice\n"
        "END SUB\n");
    ASSERT_ANALYSED(program);
    EXPECT_EQ(program.symbol("k")->value.payload.integer, 4);
    struct row {
        const char* name;
        uint32_t kind;
        int64_t value;
        zrv_type_id type;
    };
    const row rows[] = {{"k", ZRV_TOK_INTEGER_LITERAL, 20, 0},
                        {"twice", ZRV_TOK_INTEGER_LITERAL, 40, 0},
                        {"typed", ZRV_TOK_INTEGER_LITERAL, 1, ZRV_TYPE_ID_QUAD},
                        {"none", 0, 0, 0}};
    for (const row& r : rows) {
        const zrv_symbol* symbol = program.symbol(r.name, 1);
        ASSERT_NE(symbol, nullptr) << r.name;
        EXPECT_EQ(symbol->scope_id, 1u) << r.name;
        EXPECT_EQ(symbol->symbol_kind, ZRV_SYMBOL_CONSTANT) << r.name;
        EXPECT_EQ(symbol->value.value_kind, r.kind) << r.name;
        EXPECT_EQ(symbol->value.payload.integer, r.value) << r.name;
        EXPECT_EQ(symbol->type_id, r.type) << r.name;
    }
    const zrv_symbol* msg = program.symbol("msg$", 1);
    EXPECT_EQ(msg->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(text(msg->value.payload.string), "hi!");
    EXPECT_EQ(program.context.diag.error_count, 0u);
    // Statement 5 is the assignment that follows the five CONST statements; msg$ & twice is typed
    // STRING.
    const zrv_ast_node* assign = program.statement(5);
    ASSERT_EQ(assign->kind, (uint32_t)ZRV_AST_ASSIGN_STMT);
    EXPECT_EQ(program.node(assign->as.assign_stmt.value)->type_id, ZRV_TYPE_ID_STRING);
}

// Names inside namespaces are found by the same scope-less lookup as globals. f$'s parameter a
// lands in scope 1, the first procedure scope.
TEST(analyzer, NamespaceDeclarationsAreAnalysed) {
    analysed_program program(
        "NAMESPACE Outer\n"
        "  CONST c = 1\n"
        "  NAMESPACE Inner\n"
        "    FUNCTION f$(a AS LONG)\n      f$ = \"x\" & a\n    END FUNCTION\n"
        "  END NAMESPACE\n"
        "END NAMESPACE\n");
    ASSERT_ANALYSED(program);
    ASSERT_NE(program.symbol("c"), nullptr);
    EXPECT_EQ(program.symbol("c")->value.payload.integer, 1);
    ASSERT_NE(program.symbol("f$"), nullptr);
    EXPECT_EQ(program.symbol("f$")->symbol_kind, ZRV_SYMBOL_PROCEDURE);
    ASSERT_NE(program.symbol("a", 1), nullptr);
    EXPECT_EQ(program.symbol("a", 1)->symbol_kind, ZRV_SYMBOL_PARAMETER);
}

// Assigning to FUNCTION and assigning to the function's own name both target a result typed with
// the return type.
TEST(analyzer, FunctionResultHasTheReturnType) {
    analysed_program program("FUNCTION f() AS STRING\n  FUNCTION = \"x\"\n  f = \"y\"\nEND FUNCTION\n");
    ASSERT_ANALYSED(program);
    for (size_t i = 0; i < 2; ++i) {
        const zrv_ast_node* assign = program.statement(i);
        EXPECT_EQ(program.node(assign->as.assign_stmt.target)->type_id, ZRV_TYPE_ID_STRING) << i;
    }
    // After the body, the result type the analyzer tracks is reset to 0.
    EXPECT_EQ(program.analyzer.current_result_type, 0u);
}

// The duplicate global is reported at its second declaration (column 8, the g) and names the line
// of the first. Each undefined procedure is reported at its call site: nowhere starts at character
// 16 of its line. The undeclared assignment target is not an error.
TEST(analyzer, DuplicatesAndUndefinedProceduresAreReported) {
    analysed_program program(
        "GLOBAL g AS STRING\n"
        "GLOBAL g AS LONG\n"
        "FUNCTION MsgBox() AS STRING\nEND FUNCTION\n"
        "SUB s\n  undeclared = nowhere(1, 2) + 3\n  NoSuchSub 1, 2\nEND SUB\n");
    expect_errors(program, ZRV_STATUS_SEMANTIC_ERROR,
                  {{ZRV_SEM_ERR_DUPLICATE_NAME, 2, 8, "duplicate variable 'g' (first declared on line 1)"},
                   {ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 6, 16, "call of undefined procedure 'nowhere'"},
                   {ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 7, 3, "call of undefined procedure 'NoSuchSub'"}});
    // The first declaration keeps the name, so that the analysis goes on.
    EXPECT_EQ(program.symbol("g")->type_id, ZRV_TYPE_ID_STRING);
    // A procedure of the program takes over a built-in's name: its calls reach the program's own.
    const zrv_symbol* msgbox = program.symbol("MSGBOX");
    // The program's MsgBox takes the built-in's symbol, id 1, in place; it is not reported as a
    // duplicate.
    EXPECT_EQ(msgbox->id, 1u);
    EXPECT_EQ(msgbox->type_id, ZRV_TYPE_ID_STRING);
    EXPECT_EQ(text(msgbox->name), "MsgBox");
    // Item 2 is the FUNCTION MsgBox declaration, the third top-level item.
    EXPECT_EQ(msgbox->decl_node, program.item(2)->id);
}

// Expression types are stored in the nodes for the lowering.
TEST(analyzer, ExpressionTypes) {
    // Each row becomes one line "  v = expr" in SUB test, so statement i holds row i. The numbers
    // are raw type ids compared with the value node's type_id.
    struct row {
        const char* expression;
        zrv_type_id type;
    };
    const row rows[] = {
        {"1", 7},                {"1.5", 12},           {"\"x\"", 16},          {"s", 16},
        {"a$", 16},              {"a%", 6},             {"a&&", 9},             {"a!", 11},
        {"a#", 12},              {"a", 7},              {"q + 1", 9},           {"d * q", 12},
        {"s & 1", 16},           {"1 & 2", 16},         {"s + \"x\"", 16},      {"s = \"x\"", 7},
        {"q < d", 7},            {"-d", 12},            {"NOT 1", 7},           {"LEFT$(s, 1)", 16},
        {"Mid(s, 2)", 16},       {"LEN(s)", 7},         {"F$()", 16},           {"G()", 9},
        {"G", 9},                {"names(1)", 16},      {"r.title", 16},        {"r.n", 7},
        {"greeting", 16},        {"Color.Red", 7},      {"DATE$", 16},          {"COMMAND", 16},
        {"unknown(1)", 7},       {"MsgBox(\"x\")", 7},  {"pi", 12},             {"r", 22},
    };
    std::string source =
        "GLOBAL s AS STRING\nGLOBAL q AS QUAD\nGLOBAL d AS DOUBLE\nGLOBAL names(10) AS STRING\n"
        "TYPE Rec\n  title AS STRING\n  n AS LONG\nEND TYPE\nGLOBAL r AS Rec\n"
        "CONST greeting = \"hi\"\nCONST pi = 3.14\nENUM Color\n  Red\nEND ENUM\n"
        "SUB test\n";
    for (const row& r : rows)
        source += "  v = " + std::string(r.expression) + "\n";
    // Declared after their use: the declarations pass runs before any body is walked.
    source += "END SUB\nFUNCTION F$()\nEND FUNCTION\nFUNCTION G() AS QUAD\nEND FUNCTION\n";
    analysed_program program(source);
    // unknown(1) still gets a type after its error is reported.
    expect_errors(program, ZRV_STATUS_SEMANTIC_ERROR, {{ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 48, 7, "'unknown'"}});
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const zrv_ast_node* assign = program.statement(i);
        ASSERT_NE(assign, nullptr);
        ASSERT_EQ(assign->kind, (uint32_t)ZRV_AST_ASSIGN_STMT);
        EXPECT_EQ(program.node(assign->as.assign_stmt.value)->type_id, rows[i].type) << rows[i].expression;
    }
    // Arguments are typed too.
    const zrv_ast_node* left = program.node(program.statement(19)->as.assign_stmt.value);
    zrv_node_id first_arg = *zrv_buffer_at<zrv_node_id>(&left->as.call_expr.args, 0);
    EXPECT_EQ(program.node(first_arg)->type_id, ZRV_TYPE_ID_STRING);
}

// Every expression anywhere in a body, whatever statement holds it, gets a type.
TEST(analyzer, EveryStatementKindIsWalked) {
    // One procedure with a statement of nearly every kind, plus typed global, constant and enum
    // initialisers and an optional parameter's default.
    analysed_program program(
        "GLOBAL g = 1 + 2\n"
        "CONST k = 4\n"
        "ENUM E\n  A = k\nEND ENUM\n"
        "SUB s(OPTIONAL p = 5)\n"
        "  IF g THEN\n    g = 1\n  ELSEIF g > 2 THEN\n    g = 2\n  ELSE\n    g = 3\n  END IF\n"
        "  SELECT CASE g\n    CASE 1, 2\n      g = 4\n    CASE ELSE\n      g = 5\n  END SELECT\n"
        "  FOR i = 1 TO 10 STEP 2\n    PRINT i; \"x\"\n  NEXT\n"
        "  DO WHILE g < 3\n    g = g + 1\n  LOOP\n"
        "  WHILE g\n    g = g - 1\n  WEND\n"
        "  TRY\n    SLEEP 10\n  CATCH\n    MSGBOX \"err\"\n  END TRY\n"
        "  REDIM arr(1 TO g)\n"
        "  OPEN \"f.txt\" FOR OUTPUT AS #1\n"
        "  INPUT \"name\"; n$\n"
        "  INPUT \"item\"; arr(g)\n"
        "  READ arr(g + 1)\n"
        "  ON g GOTO a, b\n"
        "  WRITE #1, g, \"y\"\n"
        "  THREAD CREATE worker(g) TO h\n"
        "  DIALOG NEW 0, \"t\", 1, 2, 3, 4 TO hd\n"
        "  COLOR 1, 2\n"
        "a:\n"
        "b:\n"
        "  RETURN g * 2\n"
        "END SUB\n"
        "SUB worker(n)\nEND SUB\n");
    ASSERT_ANALYSED(program);
    size_t expressions = 0;
    const zrv_buffer& nodes = program.context.ast.nodes;
    for (size_t i = 0; i < nodes.count; ++i) {
        const zrv_ast_node* node = zrv_buffer_at<zrv_ast_node>(&nodes, i);
        // Expression nodes are taken to be the kinds numbered from IDENTIFIER_EXPR through
        // MEMBER_EXPR; other nodes are skipped.
        if (node->kind < ZRV_AST_IDENTIFIER_EXPR || node->kind > ZRV_AST_MEMBER_EXPR)
            continue;
        ++expressions;
        EXPECT_NE(node->type_id, kNone) << "node " << node->id << " kind " << node->kind;
    }
    // The lower bound makes sure the walk actually met a substantial number of expressions, rather
    // than passing on an empty match.
    EXPECT_GT(expressions, 40u);
}

}  // namespace
