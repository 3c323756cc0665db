/*
 * Tests the type table. The fixture runs init and then register_builtin_types, so every test
 * starts with 21 built-in records and next_type_id at ZRV_TYPE_ID_FIRST_USER. User types added
 * with add take the ids after the built-ins. get finds records by id, find looks up a name with
 * optional case folding, and zrv_type_record_find_member searches a record's members. Release
 * frees the records, zeroes the table and may be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "semantic/typesys.h"

namespace {

struct type_table_fixture : ::testing::Test {
    zrv_type_table table{};
    void SetUp() override {
        ASSERT_EQ(zrv_type_table_init(&table), ZRV_STATUS_OK);
        ASSERT_EQ(zrv_type_table_register_builtin_types(&table), ZRV_STATUS_OK);
    }
    void TearDown() override { zrv_type_table_release(&table); }
};

TEST_F(type_table_fixture, BuiltinTypesHaveFixedIdsSizesAndAlignments) {
    struct row {
        zrv_type_id id;
        const char* name;
        uint32_t kind, size, align;
    };
    // The rows sample 12 of the 21 built-ins and compare their kind numbers raw against type_kind.
    // EXTENDED shows that size need not be a multiple of align: size is 10 while align is 16.
    const row rows[] = {
        {1, "VOID", 1, 0, 1},       {2, "BIT", 5, 1, 1},          {4, "BYTE", 7, 1, 1},
        {6, "INTEGER", 2, 2, 2},    {7, "LONG", 3, 4, 4},         {9, "QUAD", 4, 8, 8},
        {10, "BOOLEAN", 21, 4, 4},  {13, "EXTENDED", 12, 10, 16}, {15, "CURRENCYX", 14, 16, 16},
        {16, "STRING", 15, 4, 4},   {19, "FIELD_STRING", 18, 4, 4}, {21, "GUID", 20, 16, 16},
    };
    // 21 records with next_type_id at ZRV_TYPE_ID_FIRST_USER. The first user type gets 22 below.
    EXPECT_EQ(table.types.count, 21u);
    EXPECT_EQ(table.next_type_id, ZRV_TYPE_ID_FIRST_USER);
    for (const row& r : rows) {
        const zrv_type_record* record = zrv_type_table_get(&table, r.id);
        ASSERT_NE(record, nullptr) << r.name;
        EXPECT_EQ(record->id, r.id);
        EXPECT_TRUE(zrv_string_view_equals(record->name, zrv_sv(r.name))) << r.name;
        EXPECT_EQ(record->type_kind, r.kind) << r.name;
        EXPECT_EQ(record->size, r.size) << r.name;
        EXPECT_EQ(record->align, r.align) << r.name;
    }
}

TEST_F(type_table_fixture, GetRejectsIdsThatNameNoRecord) {
    // Id 0 and ZRV_TYPE_ID_UNKNOWN name no record. 22 is the first id past the built-ins.
    EXPECT_EQ(zrv_type_table_get(&table, 0), nullptr);
    EXPECT_EQ(zrv_type_table_get(&table, ZRV_TYPE_ID_UNKNOWN), nullptr);
    EXPECT_EQ(zrv_type_table_get(&table, 22), nullptr);
    // A zero-initialized table that was never initialized also returns null instead of failing.
    zrv_type_table empty{};
    EXPECT_EQ(zrv_type_table_get(&empty, 1), nullptr);
    // A null table gives ZRV_TYPE_ID_UNKNOWN from allocate_id and ZRV_STATUS_INVALID_ARGUMENT from
    // add_builtin.
    EXPECT_EQ(zrv_type_table_allocate_id(nullptr), ZRV_TYPE_ID_UNKNOWN);
    EXPECT_EQ(zrv_type_table_add_builtin(nullptr, 1, "X", 0, 1), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST_F(type_table_fixture, UserTypesFollowTheBuiltinsAndOwnTheirMembers) {
    zrv_type_record point{};
    point.type_kind = ZRV_TYPE_KIND_TYPE;
    point.name = zrv_sv("Point");
    point.size = 8;
    point.align = 4;
    // The member buffer is made with room for two, which the two pushes fill. The test does not
    // release point.members itself after handing it to the table with the record.
    ASSERT_EQ(zrv_buffer_init_for<zrv_type_member>(&point.members, 2), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_buffer_push(&point.members, zrv_type_member{zrv_sv("x"), 7, 0, 4}), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_buffer_push(&point.members, zrv_type_member{zrv_sv("y"), 7, 4, 4}), ZRV_STATUS_OK);
    zrv_type_id id = 0;
    ASSERT_EQ(zrv_type_table_add(&table, &point, &id), ZRV_STATUS_OK);
    EXPECT_EQ(id, 22u);

    // Names are exact unless case folding is asked for.
    EXPECT_EQ(zrv_type_table_find(&table, zrv_sv("Point"), false), 22u);
    EXPECT_EQ(zrv_type_table_find(&table, zrv_sv("point"), false), ZRV_TYPE_ID_UNKNOWN);
    EXPECT_EQ(zrv_type_table_find(&table, zrv_sv("point"), true), 22u);

    // "Y" finds member "y", so member lookup ignores case. Its offset 4 comes from the second
    // push.
    const zrv_type_member* y = zrv_type_record_find_member(zrv_type_table_get(&table, id), zrv_sv("Y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->offset, 4u);
    // Id 7 is the built-in LONG, which has no members, so member lookup returns null.
    EXPECT_EQ(zrv_type_record_find_member(zrv_type_table_get(&table, 7), zrv_sv("x")), nullptr);
}

TEST(type_table, ReleaseZeroesAndToleratesRepeats) {
    zrv_type_table table{};
    // Releasing a table that was never initialized is allowed.
    zrv_type_table_release(&table);
    ASSERT_EQ(zrv_type_table_init(&table), ZRV_STATUS_OK);
    // Init alone starts ids at 1. After release, next_type_id is 0 and the buffer is gone.
    EXPECT_EQ(table.next_type_id, 1u);
    ASSERT_EQ(zrv_type_table_register_builtin_types(&table), ZRV_STATUS_OK);
    zrv_type_table_release(&table);
    zrv_type_table_release(&table);
    EXPECT_EQ(table.next_type_id, 0u);
    EXPECT_EQ(table.types.data, nullptr);
}

}  // namespace
