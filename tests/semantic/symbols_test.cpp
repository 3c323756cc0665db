/*
 * Tests the symbol table through its C API. The fixture initializes a table before each test,
 * which creates global scope 0, and releases it afterwards. Its insert helper fills a request,
 * checks the returned status and gives back the new id. Tests open nested scopes with open_scope
 * and insert into them. They check that lookup finds the innermost symbol of a name from the asked
 * scope, that lookup_local stays inside one scope, and that names compare without regard to ASCII
 * case only when asked. Symbol and scope ids are handed out in order, and symbol ids start at 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic/symbols.h"

namespace {

struct symbol_table_fixture : ::testing::Test {
    zrv_symbol_table table{};
    void SetUp() override { ASSERT_EQ(zrv_symbol_table_init(&table), ZRV_STATUS_OK); }
    void TearDown() override { zrv_symbol_table_release(&table); }

    // id starts at 0, so a failing insert that leaves it untouched returns 0. The name is streamed
    // into the failure message so a failed expectation shows which insert it was.
    uint32_t insert(uint32_t scope, const char* name, uint32_t kind, zrv_status expected = ZRV_STATUS_OK) {
        zrv_symbol request{};
        request.symbol_kind = kind;
        request.name = zrv_sv(name);
        request.type_id = 7;
        request.decl_node = 0xFFFFFFFFu;
        uint32_t id = 0;
        EXPECT_EQ(zrv_symbol_table_insert(&table, scope, &request, &id), expected) << name;
        return id;
    }
};

TEST_F(symbol_table_fixture, InitCreatesTheGlobalScope) {
    const zrv_scope* global = zrv_symbol_table_get_scope(&table, 0);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->parent, ZRV_SCOPE_NONE);
    EXPECT_EQ(global->owner, ZRV_SCOPE_NONE);
    // The counters after init show that scope 0 is taken by the global scope and that symbol id 0
    // is never handed out, which is why get(0) returns null further down.
    EXPECT_EQ(table.global_scope, 0u);
    EXPECT_EQ(table.next_scope_id, 1u);
    EXPECT_EQ(table.next_symbol_id, 1u);
}

TEST_F(symbol_table_fixture, InsertAssignsIdsAndRejectsDuplicatesInTheSameScopeOnly) {
    // Ids follow next_symbol_id: the first insert gets 1, the second gets 2.
    EXPECT_EQ(insert(0, "MSGBOX", ZRV_SYMBOL_PROCEDURE), 1u);
    EXPECT_EQ(insert(0, "g", ZRV_SYMBOL_VARIABLE), 2u);
    // Inserting "G" clashes with "g" in the same scope, so the duplicate check ignores case. The
    // unchanged count of 2 shows that a rejected insert adds no record.
    insert(0, "G", ZRV_SYMBOL_VARIABLE, ZRV_STATUS_ALREADY_EXISTS);
    EXPECT_EQ(table.symbols.count, 2u);

    uint32_t proc = 0;
    // The first scope opened after the global one gets id 1. Its parent is 0 and it has no owner.
    ASSERT_EQ(zrv_symbol_table_open_scope(&table, 0, ZRV_SCOPE_NONE, &proc), ZRV_STATUS_OK);
    EXPECT_EQ(proc, 1u);
    // A parameter may shadow a global of the same name; lookups from inside find it first.
    uint32_t param = insert(proc, "g", ZRV_SYMBOL_PARAMETER);
    EXPECT_EQ(param, 3u);
    EXPECT_EQ(zrv_symbol_table_lookup(&table, proc, zrv_sv("G"), true), param);
    // From the global scope the parameter in scope 1 is invisible, so the global "g" (id 2) is
    // found.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, 0, zrv_sv("g"), true), 2u);
    EXPECT_EQ(zrv_symbol_table_get(&table, param)->scope_id, proc);

    // Built-in names are found from any scope, without regard to case unless asked.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, proc, zrv_sv("MsgBox"), true), 1u);
    // With case folding off, "MsgBox" does not match the stored "MSGBOX".
    EXPECT_EQ(zrv_symbol_table_lookup(&table, proc, zrv_sv("MsgBox"), false), ZRV_SYMBOL_NONE);
    // An empty name and a null table both give ZRV_SYMBOL_NONE rather than an error status.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, proc, zrv_sv(""), true), ZRV_SYMBOL_NONE);
    EXPECT_EQ(zrv_symbol_table_lookup(nullptr, 0, zrv_sv("g"), true), ZRV_SYMBOL_NONE);
}

// Scopes of thousands of names, inserted while inner scopes shadow some of them: every lookup
// finds the innermost symbol of the name from the scope asked, with or without regard to case,
// as the table grows.
TEST_F(symbol_table_fixture, LookupsAmongThousandsOfNamesFindTheInnermost) {
    constexpr int kGlobals = 5000;
    std::vector<std::string> names;
    for (int i = 0; i < kGlobals; ++i)
        names.push_back("Global_" + std::to_string(i * 7919 % 100003));
    uint32_t proc = 0;
    uint32_t inner = 0;
    ASSERT_EQ(zrv_symbol_table_open_scope(&table, 0, ZRV_SCOPE_NONE, &proc), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_symbol_table_open_scope(&table, proc, ZRV_SCOPE_NONE, &inner), ZRV_STATUS_OK);
    std::vector<uint32_t> global_ids(kGlobals), proc_ids(kGlobals, ZRV_SYMBOL_NONE), inner_ids(kGlobals, ZRV_SYMBOL_NONE);
    // Shadows are inserted while the global scope is still growing. Every third name is also put
    // in proc, every fifth in inner, and every eleventh is inserted again into the global scope,
    // where it must fail as a duplicate.
    for (int i = 0; i < kGlobals; ++i) {
        global_ids[i] = insert(0, names[i].c_str(), ZRV_SYMBOL_VARIABLE);
        if (i % 3 == 0)
            proc_ids[i] = insert(proc, names[i].c_str(), ZRV_SYMBOL_VARIABLE);
        if (i % 5 == 0)
            inner_ids[i] = insert(inner, names[i].c_str(), ZRV_SYMBOL_PARAMETER);
        if (i % 11 == 0)
            insert(0, names[i].c_str(), ZRV_SYMBOL_VARIABLE, ZRV_STATUS_ALREADY_EXISTS);
    }
    for (int i = 0; i < kGlobals; ++i) {
        SCOPED_TRACE(names[i]);
        std::string upper = names[i];
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // The expected id is the innermost symbol that exists. For i=15 (divisible by 3 and 5)
        // inner and proc lookups give their own symbols. For i=5 inner gives its own but proc
        // falls back to the global. For i=1 every scope finds the global.
        uint32_t from_proc = proc_ids[i] != ZRV_SYMBOL_NONE ? proc_ids[i] : global_ids[i];
        uint32_t from_inner = inner_ids[i] != ZRV_SYMBOL_NONE ? inner_ids[i] : from_proc;
        const struct {
            uint32_t scope;
            // The reference members bind to names[i] and upper, which outlive the lookups array in
            // each iteration.
            const std::string& name;
            bool case_insensitive;
            uint32_t expected;
        } lookups[] = {
            {0, names[i], true, global_ids[i]},
            {0, upper, true, global_ids[i]},
            {0, upper, false, ZRV_SYMBOL_NONE},
            {proc, upper, true, from_proc},
            {inner, names[i], false, from_inner},
            {inner, upper, true, from_inner},
        };
        for (const auto& l : lookups)
            ASSERT_EQ(zrv_symbol_table_lookup(&table, l.scope, zrv_sv(l.name.c_str()), l.case_insensitive), l.expected)
                << l.scope << " " << l.name;
        // lookup_local from proc finds only proc's own symbol. For names not shadowed there it
        // must return ZRV_SYMBOL_NONE, the default in proc_ids, and not the global.
        EXPECT_EQ(zrv_symbol_table_lookup_local(&table, proc, zrv_sv(upper.c_str()), true), proc_ids[i]);
    }
    // A prefix of stored names, or a name that differs after the prefix, matches nothing.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, inner, zrv_sv("Global_"), true), ZRV_SYMBOL_NONE);
    EXPECT_EQ(zrv_symbol_table_lookup(&table, inner, zrv_sv("Global_x"), true), ZRV_SYMBOL_NONE);
    // A symbol renamed to another spelling of its name (a program's procedure taking over a
    // built-in's symbol) is still found under both.
    zrv_symbol* renamed = zrv_symbol_table_get_symbol_mutable(&table, global_ids[1]);
    // The string is static so the view stored in the symbol stays valid until TearDown releases
    // the table.
    static const std::string kRespelled = "GLOBAL_7919";
    ASSERT_EQ(names[1], "Global_7919");
    renamed->name = zrv_sv(kRespelled.c_str());
    EXPECT_EQ(zrv_symbol_table_lookup(&table, 0, zrv_sv("global_7919"), true), global_ids[1]);
    // With folding off this exact match works only because the stored name now reads GLOBAL_7919.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, 0, zrv_sv("GLOBAL_7919"), false), global_ids[1]);
}

TEST_F(symbol_table_fixture, BadScopesAndIdsAreRejected) {
    uint32_t scope = 0;
    // Only scope 0 exists, so parent 5 is rejected, as is inserting into scope 3.
    EXPECT_EQ(zrv_symbol_table_open_scope(&table, 5, ZRV_SCOPE_NONE, &scope), ZRV_STATUS_INVALID_ARGUMENT);
    insert(3, "x", ZRV_SYMBOL_VARIABLE, ZRV_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zrv_symbol_table_get(&table, 0), nullptr);
    // Id 1 has not been inserted in this test, and scope 1 has not been opened yet.
    EXPECT_EQ(zrv_symbol_table_get(&table, 1), nullptr);
    EXPECT_EQ(zrv_symbol_table_get(&table, ZRV_SYMBOL_NONE), nullptr);
    EXPECT_EQ(zrv_symbol_table_get_scope(&table, 1), nullptr);
    // A root scope opened with no parent is valid and sees nothing of the global scope.
    ASSERT_EQ(zrv_symbol_table_open_scope(&table, ZRV_SCOPE_NONE, 0, &scope), ZRV_STATUS_OK);
    insert(0, "x", ZRV_SYMBOL_VARIABLE);
    // The "x" inserted into the global scope after the root was opened is still not reached from
    // the root.
    EXPECT_EQ(zrv_symbol_table_lookup(&table, scope, zrv_sv("x"), true), ZRV_SYMBOL_NONE);
}

// Only ASCII letters fold. '[' and '{', like the two high bytes, differ by 0x20 as case pairs do,
// yet they stay different. A prefix never matches the longer name.
TEST(symbol_names, MatchFoldsAsciiOnly) {
    EXPECT_TRUE(zrv_symbol_name_matches(zrv_sv("Len"), zrv_sv("LEN"), true));
    EXPECT_FALSE(zrv_symbol_name_matches(zrv_sv("Len"), zrv_sv("LEN"), false));
    EXPECT_FALSE(zrv_symbol_name_matches(zrv_sv("LEN"), zrv_sv("LENGTH"), true));
    EXPECT_FALSE(zrv_symbol_name_matches(zrv_sv("a["), zrv_sv("A{"), true));
    EXPECT_FALSE(zrv_symbol_name_matches(zrv_sv("\xe9"), zrv_sv("\xc9"), true));
}

// own_name copies the text into storage held by the table, so overwriting the source leaves the
// owned view reading the old text.
TEST_F(symbol_table_fixture, OwnedNamesOutliveTheirSource) {
    std::string text = "Color.Red";
    zrv_string_view owned{};
    ASSERT_EQ(zrv_symbol_table_own_name(&table, zrv_sv(text.c_str()), &owned), ZRV_STATUS_OK);
    text.assign("xxxxxxxxx");
    EXPECT_TRUE(zrv_string_view_equals(owned, zrv_sv("Color.Red")));
}

// A second release is tolerated. Counters drop to 0, not to the 1 that init sets, so no global
// scope remains.
TEST(symbol_table, ReleaseLeavesAnEmptyTableWithNoGlobalScope) {
    zrv_symbol_table table{};
    ASSERT_EQ(zrv_symbol_table_init(&table), ZRV_STATUS_OK);
    zrv_symbol_table_release(&table);
    zrv_symbol_table_release(&table);
    EXPECT_EQ(table.global_scope, ZRV_SCOPE_NONE);
    EXPECT_EQ(table.next_scope_id, 0u);
    EXPECT_EQ(table.next_symbol_id, 0u);
    EXPECT_EQ(table.symbols.data, nullptr);
}

}  // namespace
