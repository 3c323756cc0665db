// The analyser and the type mapping on hand-built trees: malformed input is refused, not trusted.
#include <gtest/gtest.h>

#include <string>

#include "frontend/ast.h"
#include "semantic/analyzer.h"

namespace {

// Every hand-built node gets this empty span; none of these tests look at source positions.
constexpr zrv_source_span kNoSpan{};

// Fixture that owns one module, type table, symbol table and analyzer. SetUp initialises them in
// dependency order, registering the built-in types before the analyzer is given the tables.
// TearDown releases them in reverse, analyzer first, because the analyzer was handed pointers to
// the other three.
struct hand_built : ::testing::Test {
    zrv_ast_module module{};
    zrv_type_table types{};
    zrv_symbol_table symbols{};
    zrv_analyzer analyzer{};

    void SetUp() override {
        ASSERT_EQ(zrv_ast_module_init(&module), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_type_table_init(&types), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_type_table_register_builtin_types(&types), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_symbol_table_init(&symbols), ZRV_STATUS_OK);
        // The first two arguments are null here and init accepts that; the last test shows that a
        // null node pool, by contrast, is refused.
        ASSERT_EQ(zrv_analyzer_init(&analyzer, nullptr, nullptr, &module.nodes, &types, &symbols), ZRV_STATUS_OK);
    }
    void TearDown() override {
        zrv_analyzer_release(&analyzer);
        zrv_symbol_table_release(&symbols);
        zrv_type_table_release(&types);
        zrv_ast_module_release(&module);
    }

    // Adds a node of the given kind with no payload and returns whatever id the call wrote. A
    // failed creation is recorded by EXPECT rather than aborting, so the test goes on with
    // ZRV_NODE_NONE.
    zrv_node_id make(uint32_t kind) {
        zrv_node_id id = ZRV_NODE_NONE;
        EXPECT_EQ(zrv_ast_make_node(&module.nodes, kind, kNoSpan, nullptr, &id), ZRV_STATUS_OK);
        return id;
    }
    // The tests change fields through this pointer after creation to build shapes the parser would
    // not produce.
    zrv_ast_node* at(zrv_node_id id) { return zrv_ast_node_at(&module, id); }

    // Interns the type that the node at id describes and writes the type id to out; refusals of
    // bad input show in the returned status.
    zrv_status intern(zrv_node_id id, zrv_type_id* out) {
        return zrv_type_table_intern_ast_type(&types, &module.nodes, id, out);
    }
};

// A written built-in type is the table's type of the same name. The names without a type of their
// own are 32-bit values: ANY and the interface pointers are LONG handles, BOOL is BOOLEAN.
TEST_F(hand_built, BuiltinTypeNamesMeanTheTypesOfTheSameName) {
    // Pairs each builtin code with the name its interned type record must carry.
    const struct {
        uint32_t builtin;
        const char* type_name;
    } cases[] = {
        {ZRV_AST_BUILTIN_VOID, "VOID"},         {ZRV_AST_BUILTIN_INTEGER, "INTEGER"},
        {ZRV_AST_BUILTIN_LONG, "LONG"},         {ZRV_AST_BUILTIN_QUAD, "QUAD"},
        {ZRV_AST_BUILTIN_BIT, "BIT"},           {ZRV_AST_BUILTIN_SBIT, "SBIT"},
        {ZRV_AST_BUILTIN_BYTE, "BYTE"},         {ZRV_AST_BUILTIN_WORD, "WORD"},
        {ZRV_AST_BUILTIN_DWORD, "DWORD"},       {ZRV_AST_BUILTIN_SINGLE, "SINGLE"},
        {ZRV_AST_BUILTIN_DOUBLE, "DOUBLE"},     {ZRV_AST_BUILTIN_EXTENDED, "EXTENDED"},
        {ZRV_AST_BUILTIN_CURRENCY, "CURRENCY"}, {ZRV_AST_BUILTIN_CURRENCYX, "CURRENCYX"},
        {ZRV_AST_BUILTIN_STRING, "STRING"},     {ZRV_AST_BUILTIN_WSTRING, "WSTRING"},
        {ZRV_AST_BUILTIN_ASCIIZ, "ASCIZ"},      {ZRV_AST_BUILTIN_VARIANT, "VARIANT"},
        {ZRV_AST_BUILTIN_GUID, "GUID"},         {ZRV_AST_BUILTIN_BOOL, "BOOLEAN"},
        {ZRV_AST_BUILTIN_ANY, "LONG"},          {ZRV_AST_BUILTIN_IUNKNOWN, "LONG"},
        {ZRV_AST_BUILTIN_IDISPATCH, "LONG"},    {ZRV_AST_BUILTIN_IAUTOMATION, "LONG"},
    };
    // All cases share one set of assertions, so the trace labels any failure with the expected
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type_name);
        zrv_node_id node = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_ast_make_builtin_type_node(&module.nodes, c.builtin, kNoSpan, &node), ZRV_STATUS_OK);
        zrv_type_id type = 0;
        ASSERT_EQ(intern(node, &type), ZRV_STATUS_OK);
        const zrv_type_record* record = zrv_type_table_get(&types, type);
        ASSERT_NE(record, nullptr);
        // The record name is a length-counted view, so it is copied using its length rather than
        // read as a C string.
        EXPECT_EQ(std::string(record->name.data, record->name.length), c.type_name);
    }
    // The two ids without a name still have a type; an id past the last is refused.
    for (uint32_t unnamed : {18u, 24u}) {
        zrv_node_id node = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_ast_make_builtin_type_node(&module.nodes, unnamed, kNoSpan, &node), ZRV_STATUS_OK);
        zrv_type_id type = 0;
        // Only success and an existing record are checked here; which type these ids map to is
        // left open.
        EXPECT_EQ(intern(node, &type), ZRV_STATUS_OK) << unnamed;
        EXPECT_NE(zrv_type_table_get(&types, type), nullptr) << unnamed;
    }
    zrv_node_id bad = ZRV_NODE_NONE;
    // One past the last builtin code. Creating the node still succeeds, so the refusal happens
    // only at interning.
    ASSERT_EQ(zrv_ast_make_builtin_type_node(&module.nodes, ZRV_AST_BUILTIN_BOOL + 1, kNoSpan, &bad), ZRV_STATUS_OK);
    zrv_type_id type = 0;
    EXPECT_EQ(intern(bad, &type), ZRV_STATUS_INVALID_ARGUMENT);
    // On refusal the output is overwritten with ZRV_TYPE_ID_UNKNOWN rather than left at its
    // earlier 0.
    EXPECT_EQ(type, ZRV_TYPE_ID_UNKNOWN);
}

// Type nodes built around a builtin. A PTR interns as LONG and a STRING * n interns as plain
// STRING, so the length does not make a distinct type. Array type nodes are not mapped at all.
TEST_F(hand_built, ComposedTypeReferences) {
    zrv_node_id byte = ZRV_NODE_NONE, pointer = ZRV_NODE_NONE, fixed = ZRV_NODE_NONE, array = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_ast_make_builtin_type_node(&module.nodes, 7, kNoSpan, &byte), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_make_pointer_type_node(&module.nodes, byte, kNoSpan, &pointer), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_make_fixed_string_type_node(&module.nodes, byte, 10, kNoSpan, &fixed), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_ast_make_array_type_node(&module.nodes, byte, ZRV_NODE_NONE, ZRV_NODE_NONE, 1, kNoSpan, &array),
              ZRV_STATUS_OK);
    zrv_type_id type = 0;
    EXPECT_EQ(intern(pointer, &type), ZRV_STATUS_OK);
    EXPECT_EQ(type, ZRV_TYPE_ID_LONG);
    EXPECT_EQ(intern(fixed, &type), ZRV_STATUS_OK);
    EXPECT_EQ(type, ZRV_TYPE_ID_STRING);
    // UNIMPLEMENTED, not INVALID_ARGUMENT: the node is well formed, but the mapping does not cover
    // arrays.
    EXPECT_EQ(intern(array, &type), ZRV_STATUS_UNIMPLEMENTED);
    // An absent type node is not an error; it yields ZRV_TYPE_ID_NONE, the case where no type is
    // written.
    EXPECT_EQ(intern(ZRV_NODE_NONE, &type), ZRV_STATUS_OK);
    EXPECT_EQ(type, ZRV_TYPE_ID_NONE);
    zrv_node_id not_a_type = make(ZRV_AST_IDENTIFIER_EXPR);
    // A node that exists but is an expression is refused, and so is id 9999, which no node created
    // here reaches.
    EXPECT_EQ(intern(not_a_type, &type), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(intern(9999, &type), ZRV_STATUS_INVALID_ARGUMENT);
}

// Each analysis entry point checks the ids and node kinds it is given before walking them.
TEST_F(hand_built, MalformedRootsAndIdsAreRejected) {
    zrv_node_id not_module = make(ZRV_AST_BLOCK_STMT);
    EXPECT_EQ(zrv_analyze_module(&analyzer, not_module), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_analyze_module(&analyzer, ZRV_NODE_NONE), ZRV_STATUS_INVALID_ARGUMENT);

    zrv_node_id root = make(ZRV_AST_MODULE);
    // Pushes child id 777, which names no node, into a real module, so the declarations pass must
    // check each child rather than trust the list.
    ASSERT_EQ(zrv_buffer_push(&at(root)->as.module->children, zrv_node_id{777}), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_analyze_declarations_pass(&analyzer, root), ZRV_STATUS_INVALID_ARGUMENT);

    uint32_t type = 0;
    EXPECT_EQ(zrv_analyze_expression(&analyzer, ZRV_NODE_NONE, &type), ZRV_STATUS_INVALID_ARGUMENT);
    // Even on refusal the expression's type is written as LONG, so the caller never reads a stale
    // type.
    EXPECT_EQ(type, ZRV_TYPE_ID_LONG);
    EXPECT_EQ(zrv_analyze_statement(&analyzer, 5000), ZRV_STATUS_INVALID_ARGUMENT);
    // A block statement is not a procedure, so the procedure entry refuses it as well.
    EXPECT_EQ(zrv_analyze_procedure(&analyzer, not_module), ZRV_STATUS_INVALID_ARGUMENT);

    // A unary node whose operand is missing is malformed, both for types and for values.
    zrv_node_id unary = make(ZRV_AST_UNARY_EXPR);
    // The operator is valid, but operand 4242 names no node, so the failure comes only from
    // looking up the operand.
    at(unary)->as.unary_expr.op = ZRV_TOK_MINUS;
    at(unary)->as.unary_expr.operand = 4242;
    EXPECT_EQ(zrv_analyze_expression(&analyzer, unary, &type), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_const_value value{};
    // Set to 99 beforehand so the check below shows that a failed evaluation resets the kind to 0,
    // the no-value state.
    value.value_kind = 99;
    EXPECT_EQ(zrv_const_eval_expression(&analyzer, unary, &value), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(value.value_kind, 0u);

    zrv_analyzer other{};
    // A null node pool is refused at init, and the analyzer left by that failed init is refused
    // again when built-ins are registered.
    EXPECT_EQ(zrv_analyzer_init(&other, nullptr, nullptr, nullptr, &types, &symbols), ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_analyzer_register_builtins(&other), ZRV_STATUS_INVALID_ARGUMENT);
}

// Constant folding refuses several inputs. A date literal and an unknown name are not folded. The
// ^ operator is reported UNIMPLEMENTED. A registered built-in procedure name such as Len is found
// but has no value, so it gives INVALID_ARGUMENT rather than NOT_FOUND.
TEST_F(hand_built, ConstantEvaluationEdgeCases) {
    zrv_node_id date = make(ZRV_AST_LITERAL_EXPR);
    at(date)->as.literal_expr.token.kind = ZRV_TOK_DATE_LITERAL;
    zrv_const_value value{};
    EXPECT_EQ(zrv_const_eval_expression(&analyzer, date, &value), ZRV_STATUS_INVALID_ARGUMENT);

    zrv_node_id one = make(ZRV_AST_LITERAL_EXPR);
    at(one)->as.literal_expr.token.kind = ZRV_TOK_INTEGER_LITERAL;
    at(one)->as.literal_expr.token.value.integer = 1;
    zrv_node_id caret = make(ZRV_AST_UNARY_EXPR);
    at(caret)->as.unary_expr.op = ZRV_TOK_CARET;
    at(caret)->as.unary_expr.operand = one;
    EXPECT_EQ(zrv_const_eval_expression(&analyzer, caret, &value), ZRV_STATUS_UNIMPLEMENTED);

    zrv_node_id name = make(ZRV_AST_IDENTIFIER_EXPR);
    at(name)->as.identifier_expr.name = zrv_sv("nothing");
    EXPECT_EQ(zrv_const_eval_expression(&analyzer, name, &value), ZRV_STATUS_NOT_FOUND);
    ASSERT_EQ(zrv_analyzer_register_builtins(&analyzer), ZRV_STATUS_OK);
    at(name)->as.identifier_expr.name = zrv_sv("Len");
    EXPECT_EQ(zrv_const_eval_expression(&analyzer, name, &value), ZRV_STATUS_INVALID_ARGUMENT);

    // Registering the built-in names twice keeps the first three.
    ASSERT_EQ(zrv_analyzer_register_builtins(&analyzer), ZRV_STATUS_OK);
    // SetUp registers no names, so the table started empty; a count of three means the second call
    // added nothing.
    EXPECT_EQ(symbols.symbols.count, 3u);
}

}  // namespace
