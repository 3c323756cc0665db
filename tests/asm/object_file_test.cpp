// The in-memory object model: section reuse, symbol definition rules, alignment, name storage.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "asm/object_file.h"

namespace {

// Each test starts from an initialised object and releases it afterwards, so tests share no
// sections or symbols.
struct object_fixture : ::testing::Test {
    zrv_object_file file{};
    void SetUp() override { ASSERT_EQ(zrv_object_file_init(&file), ZRV_STATUS_OK); }
    void TearDown() override { zrv_object_file_release(&file); }
};

TEST_F(object_fixture, SectionsAreReusedByExactNameAndMergeFlagsAndAlignment) {
    // The outputs start at 9, so a call that leaves them unwritten is caught.
    uint32_t text = 9, data = 9, again = 9;
    zrv_object_section* section = nullptr;
    ASSERT_EQ(zrv_get_or_create_section(&file, zrv_sv(".text"), ZRV_SECTION_TEXT, 0x60000020, 0,
                                        &text, nullptr),
              ZRV_STATUS_OK);
    ASSERT_EQ(zrv_get_or_create_section(&file, zrv_sv(".data"), ZRV_SECTION_DATA, 0xC0000040, 4,
                                        &data, nullptr),
              ZRV_STATUS_OK);
    // ".dat" is a prefix, not the same name.
    ASSERT_EQ(zrv_get_or_create_section(&file, zrv_sv(".dat"), ZRV_SECTION_DATA, 0, 0, nullptr,
                                        nullptr),
              ZRV_STATUS_OK);
    // Asking for .text again with another kind, an extra flag and alignment 16 returns index 0.
    // The kind stays TEXT, the flags are ORed (0x60000020 | 0x1 = 0x60000021), and the alignment
    // of 0 given at creation becomes 16.
    ASSERT_EQ(zrv_get_or_create_section(&file, zrv_sv(".text"), ZRV_SECTION_DATA, 0x1, 16, &again,
                                        &section),
              ZRV_STATUS_OK);
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(data, 1u);
    EXPECT_EQ(again, 0u);
    // There are three sections, .text, .data and .dat, because a prefix match does not reuse an
    // existing section.
    EXPECT_EQ(file.sections.count, 3u);
    EXPECT_EQ(section->kind, ZRV_SECTION_TEXT);
    EXPECT_EQ(section->characteristics, 0x60000021u);
    EXPECT_EQ(section->alignment, 16u);
    // .dat was created with alignment 0, which is stored as 1. Index 3 is past the count and
    // yields null.
    EXPECT_EQ(zrv_object_section_ptr(&file, 2)->alignment, 1u);
    EXPECT_EQ(zrv_object_section_ptr(&file, 3), nullptr);
}

TEST_F(object_fixture, SymbolsAreDefinedOnceAndReferencesCompleted) {
    uint32_t ref = 9, def = 9;
    // A first reference with type 0 and class 0. The second reference then fills those zero fields
    // with 0x20 and 2.
    ASSERT_EQ(zrv_get_or_add_symbol(&file, zrv_sv("_f"), 0, 0, &ref), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_get_or_add_symbol(&file, zrv_sv("_f"), 0x20, 2, &ref), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_object_symbol_ptr(&file, ref)->type, 0x20);
    // Existing non-zero type and class are kept by a later reference.
    ASSERT_EQ(zrv_get_or_add_symbol(&file, zrv_sv("_f"), 0x10, 3, &ref), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_object_symbol_ptr(&file, ref)->storage_class, 2);

    // Defining the referenced name returns the same index and overwrites value, section, type and
    // class, so the type 0x20 set by the reference is gone.
    ASSERT_EQ(zrv_define_symbol(&file, zrv_sv("_f"), 0x40, 1, 0, 3, &def), ZRV_STATUS_OK);
    EXPECT_EQ(def, ref);
    const zrv_object_symbol* symbol = zrv_object_symbol_ptr(&file, def);
    EXPECT_EQ(symbol->value, 0x40u);
    EXPECT_EQ(symbol->section_number, 1);
    EXPECT_EQ(symbol->type, 0);  // a definition replaces all four fields
    EXPECT_EQ(symbol->storage_class, 3);
    // A second definition fails instead of moving the symbol. Looking up a name never added gives
    // -1, and _f is found at index 0.
    EXPECT_EQ(zrv_define_symbol(&file, zrv_sv("_f"), 0, 1, 0, 2, nullptr),
              ZRV_STATUS_ALREADY_EXISTS);
    EXPECT_EQ(zrv_find_symbol_index(&file, zrv_sv("_g")), -1);
    EXPECT_EQ(zrv_find_symbol_index(&file, zrv_sv("_f")), 0);
}

// For a power of two 2^k up to 8192, the flag is (k + 1) << 20: 16 = 2^4 gives 5 << 20 =
// 0x00500000. Zero, non-powers such as 3, and 16384 give 0.
TEST(object_model, AlignmentFlagsCoverThePowersOfTwo) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 0x00100000}, {2, 0x00200000}, {4, 0x00300000},   {16, 0x00500000},
        {8192, 0x00E00000}, {0, 0},       {3, 0},            {16384, 0},
    };
    for (auto [alignment, flag] : cases)
        EXPECT_EQ(zrv_alignment_characteristics(alignment), flag) << alignment;
}

// Section index i becomes COFF section number i + 1, which must fit in int16_t. 32766 maps to
// 32767, while 32767 would need 32768 and is refused.
TEST(object_model, SectionNumbersStopAtTheSigned16BitField) {
    const std::pair<uint32_t, int16_t> cases[] = {{0, 1}, {2, 3}, {32766, 32767}};
    for (auto [index, number] : cases) {
        int16_t out = 0;
        ASSERT_EQ(zrv_coff_section_number(index, &out), ZRV_STATUS_OK) << index;
        EXPECT_EQ(out, number) << index;
    }
    int16_t out = 0;
    EXPECT_EQ(zrv_coff_section_number(32767, &out), ZRV_STATUS_LIMIT_EXCEEDED);
    EXPECT_EQ(zrv_coff_section_number(UINT32_MAX, &out), ZRV_STATUS_LIMIT_EXCEEDED);
    // out still reads 0 after both refused calls.
    EXPECT_EQ(out, 0);
}

// One RET byte at offset 0 is padded with fifteen 0x90 bytes up to 16. Aligning again at 16 adds
// nothing, so the offset stays 16.
TEST_F(object_fixture, AlignmentPadsWithTheFillByte) {
    zrv_object_section* section = nullptr;
    ASSERT_EQ(zrv_create_section(&file.sections, zrv_sv(".text"), 0, 0, 16, nullptr, &section),
              ZRV_STATUS_OK);
    uint8_t byte = 0xC3;
    ASSERT_EQ(zrv_blob_append(&section->data, &byte, 1), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_align_section_contents(section, 16, 0x90), ZRV_STATUS_OK);
    ASSERT_EQ(section->data.size, 16u);
    EXPECT_EQ(section->data.data[15], 0x90);
    ASSERT_EQ(zrv_align_section_contents(section, 16, 0x90), ZRV_STATUS_OK);
    uint32_t offset = 0;
    ASSERT_EQ(zrv_section_current_offset(section, &offset), ZRV_STATUS_OK);
    EXPECT_EQ(offset, 16u);
}

// The names are given as views into the caller's strings. Finalizing copies them into file.names,
// so overwriting the originals afterwards must not change what the object reports.
TEST_F(object_fixture, FinalizedNamesLiveInTheObject) {
    std::string section_name = ".rdata";
    std::string symbol_name = "_a_long_symbol_name";
    ASSERT_EQ(zrv_create_section(&file.sections, zrv_sv(section_name.c_str()), 1, 0, 4, nullptr,
                                 nullptr),
              ZRV_STATUS_OK);
    ASSERT_EQ(zrv_add_symbol(&file, zrv_sv(symbol_name.c_str()), 0, 1, 0, 2, 0, nullptr),
              ZRV_STATUS_OK);
    ASSERT_EQ(zrv_add_symbol(&file, zrv_sv(""), 0, 1, 0, 3, 0, nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_finalize_name_storage(&file), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_finalize_name_storage(&file), ZRV_STATUS_OK);  // twice is harmless
    section_name.assign(section_name.size(), 'x');
    symbol_name.assign(symbol_name.size(), 'x');
    EXPECT_STREQ(zrv_object_section_ptr(&file, 0)->name.data, ".rdata");
    EXPECT_STREQ(zrv_object_symbol_ptr(&file, 0)->name.data, "_a_long_symbol_name");
    EXPECT_EQ(zrv_object_symbol_ptr(&file, 1)->name.length, 0u);
    // Each stored name takes its length plus a NUL: .rdata gives 6 + 1 = 7, and the 19-character
    // symbol gives 19 + 1 = 20. The empty name adds nothing, and the second finalize copies
    // nothing again.
    EXPECT_EQ(file.names.size, 7u + 20u);
}

// An object that was only zero-filled, never passed to init, still accepts a symbol and a stored
// name, and release empties it.
TEST(object_model, ZeroFilledObjectAcceptsAdditionsAndRelease) {
    zrv_object_file file{};
    zrv_string_view stored{};
    ASSERT_EQ(zrv_add_symbol(&file, zrv_sv("_x"), 0, 0, 0, 2, 0, nullptr), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_object_file_store_name(&file, "abc", 3, &stored), ZRV_STATUS_OK);
    EXPECT_STREQ(stored.data, "abc");
    zrv_object_file_release(&file);
    EXPECT_EQ(file.symbols.count, 0u);
    EXPECT_EQ(zrv_object_file_init(nullptr), ZRV_STATUS_INVALID_ARGUMENT);
}

}  // namespace

// The name index must answer as a scan of the symbol list from the start: first position of
// the name, whichever names were looked up before and whenever symbols were added.
TEST_F(object_fixture, LookupsAnswerAsAScanOfTheList) {
    // The reference answer is a linear scan that returns the first index whose name matches, or
    // -1.
    auto scan = [&](zrv_string_view name) -> int64_t {
        for (size_t i = 0; i < file.symbols.count; ++i)
            if (zrv_string_view_equals(zrv_object_symbol_ptr(&file, static_cast<uint32_t>(i))->name, name))
                return static_cast<int64_t>(i);
        return -1;
    };
    std::deque<std::string> kept;  // the symbols' names; elements never move
    // $L00000001$B1 appears twice in one round, so the index must report the earlier position, not
    // the later one.
    static const char* const kNames[] = {"$L00000001$B1", "_f", "$L00000001$B2", "$L00000002$B1", "_g", "$L00000001$B1"};
    // Labels added and external names looked up, then a label looked up, then more of both.
    static const char* const kLookups[] = {"_f", "_g", "_h", "$L00000001$B1", "$L00000002$B1", "$L00000003$X", "_g"};
    for (int round = 0; round < 200; ++round) {
        for (const char* name : kNames) {
            // Rounds divisible by 3 add the bare names again, so those names recur and their
            // answer stays in round 0. Other rounds add fresh names with the round number
            // appended, such as _f1.
            const std::string& text = kept.emplace_back(std::string(name) + (round % 3 == 0 ? "" : std::to_string(round)));
            ASSERT_EQ(zrv_add_symbol(&file, zrv_sv(text.data(), text.size()), 0, 0, 0, 3, 0, nullptr), ZRV_STATUS_OK);
        }
        // Rounds below 100 ask all seven lookups. Later rounds start at index 3 and skip _f, _g
        // and _h, though _g is asked again at the end. _h and $L00000003$X are never added and
        // must give -1.
        size_t first = round < 100 ? 0 : 3;  // labels are asked for only in the second half
        for (size_t l = first; l < std::size(kLookups); ++l) {
            zrv_string_view name = zrv_sv(kLookups[l]);
            SCOPED_TRACE(std::string(kLookups[l]) + " after round " + std::to_string(round));
            // Each lookup follows a round of additions, so an index built during earlier lookups
            // must take in the symbols added since.
            EXPECT_EQ(zrv_find_symbol_index(&file, name), scan(name));
        }
    }
}
