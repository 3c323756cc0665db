// The module pass: the worked example dumps exactly, the corpus lowers to IR the checker accepts,
// and the small helpers decode literals and built-in names as the lexer and the tables do.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ir/lower_internal.h"
#include "lower_test_support.h"

using zrv_lower_test::lowered_program;

// A FOR loop that adds into a GLOBAL. The dump is pinned at its start and from "; Globals" on; the
// type list between them is not compared.
TEST(LowerModule, WorkedExampleDumpsExactly) {
    lowered_program p("GLOBAL total AS LONG\n"
                      "FUNCTION ZRMAIN AS LONG\n"
                      "    FOR i = 1 TO 3\n"
                      "        total = total + i\n"
                      "    NEXT\n"
                      "    FUNCTION = total\n"
                      "END FUNCTION\n");
    ASSERT_EQ(p.status, ZRV_STATUS_OK);
    std::string dump = p.dump();
    // "; Globals" marks where the type list ends and the compared tail begins.
    size_t types_end = dump.find("; Globals");
    ASSERT_NE(types_end, std::string::npos);
    // These 44 characters are the header line, the next_value_id line (15 here), the blank line
    // and "; Typ".
    EXPECT_EQ(dump.substr(0, 44), "; ZRV32 IR Module\n; next_value_id: 15\n\n; Typ");
    // Blocks appear in the order init, cond, body, step, exit, with a running suffix 0 to 4. The
    // counter i gets an alloca and is loaded afresh at each read. total is reached through an
    // instruction carrying sym=total, and its store names the symbol instead of a slot operand.
    EXPECT_EQ(dump.substr(types_end),
              "; Globals\n\n; Functions\n"
              "function @ZRMAIN () -> %5 {\n"
              "  %entry:\n"
              "    br\n"
              "  %for.init.0:\n"
              "    %1 = alloca %10 ; sym=i\n"
              "    %2 = const %5 ; imm=1\n"
              "    store %5, %2, %1\n"
              "    br\n"
              "  %for.cond.1:\n"
              "    %3 = load %5, %1\n"
              "    %4 = const %5 ; imm=3\n"
              "    %5 = icmp_le %2, %3, %4\n"
              "    cond_br %2, %5\n"
              "  %for.body.2:\n"
              "    %6 = unknown %10 ; sym=total\n"
              "    %7 = load %5, %6\n"
              "    %8 = load %5, %1\n"
              "    %9 = add %5, %7, %8\n"
              "    store %5, %9 ; sym=total\n"
              "    br\n"
              "  %for.step.3:\n"
              "    %10 = load %5, %1\n"
              "    %11 = const %5 ; imm=1\n"
              "    %12 = add %5, %10, %11\n"
              "    store %5, %12, %1\n"
              "    br\n"
              "  %for.exit.4:\n"
              "    %13 = unknown %10 ; sym=total\n"
              "    %14 = load %5, %13\n"
              "    ret %5, %14\n"
              "}\n\n");
    // The GLOBAL's record: section 3, not public, and four bytes for its LONG value.
    const zrv_ir_global* total = zrv_buffer_at<zrv_ir_global>(&p.module.globals, 0);
    EXPECT_EQ(total->section, 3u);
    EXPECT_EQ(total->is_public, 0);
    EXPECT_EQ(total->bytes.size, 4u);
    EXPECT_EQ(p.verify(), ZRV_STATUS_OK);
}

namespace {

// What a sink saw: the counts it was given, how many functions existed at the first call, and
// which of them had their address taken by then.
struct recording_sink {
    // Must point at the module being built before the first ready call, because ready reads it.
    // The tests pass its address to lowered_program for that.
    const zrv_ir_module* module = nullptr;
    // The count handed to each call, in order. ready treats each count as cumulative: the
    // functions before it are final.
    std::vector<size_t> counts;
    // How many functions the module held at the first call, which the test compares with the whole
    // module's count.
    size_t declared = 0;
    std::vector<std::string> taken;
    // Binds this object as the sink's data pointer and ready as its callback.
    zrv_lowering_sink sink{this, ready};

    static zrv_status ready(void* data, size_t count) {
        auto* self = static_cast<recording_sink*>(data);
        // The snapshot of declared functions and taken addresses is made once, at the first call
        // only.
        if (self->counts.empty()) {
            self->declared = self->module->functions.count;
            for (size_t i = 0; i < self->module->functions.count; ++i) {
                const zrv_ir_function* f = zrv_buffer_at<zrv_ir_function>(&self->module->functions, i);
                if (f->address_taken)
                    self->taken.emplace_back(f->name.data, f->name.length);
            }
        }
        // What is handed out is final: it passes the check on its own.
        for (size_t i = self->counts.empty() ? 0 : self->counts.back(); i < count; ++i)
            EXPECT_EQ(zrv_ir_verify_function(self->module, zrv_buffer_at<zrv_ir_function>(&self->module->functions, i)),
                      ZRV_STATUS_OK);
        self->counts.push_back(count);
        return ZRV_STATUS_OK;
    }
};

// Copies the module's dump into a std::string, treating null data as empty, and releases the owned
// text afterwards.
std::string dump_of(const zrv_ir_module* module) {
    zrv_owned_string text{};
    EXPECT_EQ(zrv_ir_dump_module(module, &text), ZRV_STATUS_OK);
    std::string out(text.data == nullptr ? "" : text.data, text.length);
    zrv_owned_string_release(&text);
    return out;
}

}  // namespace

// Each source is lowered twice, whole and through the recording sink. The streamed run must report
// the expected counts and taken addresses, declare every function by the first call, and dump the
// same as the whole run.
TEST(LowerModule, HandsEachProcedureOutOnceFinalWithEveryProcedureDeclaredFirst) {
    struct row {
        const char* name;
        const char* source;
        std::vector<size_t> counts;
        std::vector<std::string> taken;
    };
    // Row 1: A and B precede ZRMAIN and come out one by one, as {1, 2}; ZRMAIN and C never reach
    // the sink. Row 3: Work and Direct are already marked address_taken at the first call, though
    // THREAD CREATE and CODEPTR take their addresses only later, in Later.
    const row rows[] = {
        {"procedures before the entry go one by one; the entry and what follows wait",
         "SUB A\nEND SUB\nFUNCTION B() AS LONG\nB = 1\nEND FUNCTION\nFUNCTION ZRMAIN() AS LONG\nA\n"
         "END FUNCTION\nSUB C\nEND SUB\n",
         {1, 2},
         {}},
        {"an entry that comes first holds everything back",
         "FUNCTION ZRMAIN() AS LONG\nA\nEND FUNCTION\nSUB A\nEND SUB\n", {}, {}},
        {"a procedure called before its address is taken is known as a callback from the start",
         "FUNCTION Work(BYVAL n AS LONG) AS LONG\nWork = n\nEND FUNCTION\nSUB Direct\nPRINT Work(1)\nEND SUB\n"
         "SUB Later\nLOCAL h AS LONG\nTHREAD CREATE Work(2) TO h\nPRINT CODEPTR(Direct)\nEND SUB\n"
         "FUNCTION ZRMAIN() AS LONG\nEND FUNCTION\n",
         {1, 2, 3},
         {"Work", "Direct"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        lowered_program whole(r.source);
        ASSERT_EQ(whole.status, ZRV_STATUS_OK);
        recording_sink recorder;
        lowered_program streamed(r.source, &recorder.sink, &recorder.module);
        ASSERT_EQ(streamed.status, ZRV_STATUS_OK);
        EXPECT_EQ(recorder.counts, r.counts);
        // declared is only set when the sink ran at least once, so rows without calls skip this
        // check.
        if (!r.counts.empty()) {
            EXPECT_EQ(recorder.declared, whole.module.functions.count);
        }
        EXPECT_EQ(recorder.taken, r.taken);
        EXPECT_EQ(dump_of(&streamed.module), dump_of(&whole.module));
    }
}

TEST(LowerModule, EveryCorpusProgramThatLowersPassesTheIrCheck) {
    size_t lowered = 0;
    // ZIVA32_SOURCE_DIR is a string macro joined to the path literal at compile time.
    for (const auto& entry : std::filesystem::directory_iterator(ZIVA32_SOURCE_DIR "/tests/programs")) {
        if (entry.path().extension() != ".bas")
            continue;
        // A program with companion files or compiler arguments (include paths) is the end-to-end
        // runner's to check: only the driver's preprocessing finds its includes.
        std::filesystem::path base = entry.path();
        if (std::filesystem::exists(std::filesystem::path(base).replace_extension(".args")) ||
            std::filesystem::exists(std::filesystem::path(base).replace_extension(".files")))
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        lowered_program p(text.str());
        SCOPED_TRACE(entry.path().filename().string());
        // Semantic refusal is allowed but must carry at least one code. Any other failure status
        // stops the test.
        if (p.status == ZRV_STATUS_SEMANTIC_ERROR) {
            EXPECT_FALSE(p.codes().empty());  // refused, never silently
            continue;
        }
        ASSERT_EQ(p.status, ZRV_STATUS_OK);
        // The report locates the first fault by function, block and instruction index, for the
        // failure message.
        zrv_ir_verify_report report{};
        EXPECT_EQ(zrv_ir_verify_module(&p.module, &report), ZRV_STATUS_OK)
            << zrv_ir_fault_name(report.fault) << " in function " << report.function_id << " block "
            << report.block_id << " at " << report.instruction_index;
        // Lowered for a sink that takes each function as it is final, the module is the same.
        recording_sink recorder;
        lowered_program streamed(text.str(), &recorder.sink, &recorder.module);
        ASSERT_EQ(streamed.status, ZRV_STATUS_OK);
        EXPECT_EQ(dump_of(&streamed.module), dump_of(&p.module));
        ++lowered;
    }
    // At least 8 programs must lower, so an emptied or moved corpus directory cannot pass
    // vacuously.
    EXPECT_GE(lowered, 8u);
}

// The rows fix these rules: leading zeros stay decimal (010 is 10), underscores are skipped, &H
// takes hex in either case, &O and a bare & read octal (&17 is 15), &B reads binary, a trailing &
// is ignored, and overflow gives UINT64_MAX.
TEST(LowerModule, IntegerLexemesDecodeLikeTheLexer) {
    struct row {
        const char* text;
        uint64_t value;
    };
    const row rows[] = {{"007", 7},   {"010", 10},  {"1_000", 1000}, {"&H10", 16},  {"&hff", 255},
                        {"&O17", 15}, {"&B101", 5}, {"&17", 15},     {"42&", 42},   {"99999999999999999999999", UINT64_MAX}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(parse_int_lexeme(zrv_sv(r.text)), r.value);
    }
}

TEST(LowerModule, BuiltinNamesMatchWithoutRegardToCase) {
    struct row {
        const char* name;
        bool matches;
    };
    // Per these rows, LEFT matches in any case with or without $, and "LEFT$X" matches too.
    // "LEFTX" and the shorter "LEF" do not.
    const row rows[] = {{"LEFT$", true}, {"left$", true}, {"Left", true}, {"LEFT$X", true}, {"LEFTX", false}, {"LEF", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(zrv_is_builtin_name(zrv_sv(r.name), zrv_sv("LEFT")), r.matches);
    }
}

// Names are looked up through a hash index that follows a list as it grows; it must answer as a
// walk of the list would, from either end, with or without regard to case.
TEST(LowerModule, NameIndexAnswersAsAWalkOfTheList) {
    // "Alpha" and "ALPHA" are one name when case is ignored, but differ under exact comparison.
    std::vector<zrv_string_view> names = {zrv_sv("Alpha"), zrv_sv("beta"), zrv_sv("ALPHA"), zrv_sv("Gamma")};
    lower_name_index index{};
    // exact selects zrv_string_view_equals; otherwise case is ignored through lower_names_equal.
    // last asks for the highest matching index instead of the lowest. name_at reads the live
    // vector, so the index sees each push.
    auto find = [&](const char* key, bool exact, bool last) {
        auto name_at = [&](size_t i) { return names[i]; };
        return exact ? lower_index_find(&index, names.size(), zrv_sv(key), name_at, zrv_string_view_equals, last)
                     : lower_index_find(&index, names.size(), zrv_sv(key), name_at, lower_names_equal, last);
    };
    struct row {
        const char* key;
        bool exact;
        bool last;
        size_t expected;
    };
    // Ignoring case, "alpha" finds 0 first and 2 last. Exact "ALPHA" finds 2, exact "alpha" finds
    // nothing (SIZE_MAX), and "delta" is absent.
    const row rows[] = {{"alpha", false, false, 0}, {"alpha", false, true, 2},     {"ALPHA", true, false, 2},
                        {"alpha", true, false, SIZE_MAX}, {"BETA", false, true, 1}, {"delta", false, false, SIZE_MAX}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + (r.exact ? " exact" : "") + (r.last ? " last" : ""));
        EXPECT_EQ(find(r.key, r.exact, r.last), r.expected);
    }
    // Entries added after a lookup are found by the next one.
    names.push_back(zrv_sv("delta"));
    names.push_back(zrv_sv("alpha"));
    // After the pushes, delta sits at 4 and alpha at 5. The last case-insensitive "alpha" moves
    // from 2 to 5, and exact "alpha" now exists, at 5.
    EXPECT_EQ(find("Delta", false, false), 4u);
    EXPECT_EQ(find("alpha", false, true), 5u);
    EXPECT_EQ(find("alpha", true, false), 5u);
    // A list started afresh is indexed afresh.
    names = {zrv_sv("x")};
    EXPECT_EQ(find("alpha", false, false), SIZE_MAX);
    EXPECT_EQ(find("X", false, false), 0u);
}

TEST(LowerModule, NameIndexAgreesWithAWalkWhileTheListGrowsLarge) {
    // Hundreds of entries, many sharing a name in different cases, added between lookups: the
    // table grows several times and every answer still is the walk's.
    std::vector<std::string> texts;
    // 600 names cycle through 97 stems, name0 to name96, and every third (i % 3 == 1) is
    // upper-cased. So stems 0 to 17 occur seven times and the rest six, in mixed case.
    for (int i = 0; i < 600; ++i) {
        std::string name = "name" + std::to_string(i % 97);
        if (i % 3 == 1)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        texts.push_back(name);
    }
    std::vector<zrv_string_view> names;
    lower_name_index index{};
    // The reference answer: a linear case-insensitive scan keeping the first match, or with last
    // the final one, and SIZE_MAX when none matches.
    auto walk = [&](zrv_string_view key, bool last) {
        size_t found = SIZE_MAX;
        for (size_t i = 0; i < names.size(); ++i)
            if (lower_names_equal(names[i], key) && (found == SIZE_MAX || last))
                found = i;
        return found;
    };
    // Names are added 37 at a time: 37, 74 and so on up to 592, then 600. After each batch every
    // key is checked both ways.
    for (size_t added = 0; added < texts.size(); added += 37) {
        for (size_t i = added; i < added + 37 && i < texts.size(); ++i)
            names.push_back(zrv_sv(texts[i].c_str()));
        for (int k = 0; k < 100; ++k) {
            // Keys NaMe0 to NaMe99 mix case. NaMe97 to NaMe99 match no stem and must give
            // SIZE_MAX; NaMe1 must not match name10.
            std::string key = "NaMe" + std::to_string(k);
            for (bool last : {false, true}) {
                SCOPED_TRACE(key + (last ? " last" : " first") + " after " + std::to_string(names.size()));
                auto name_at = [&](size_t i) { return names[i]; };
                EXPECT_EQ(lower_index_find(&index, names.size(), zrv_sv(key.c_str()), name_at, lower_names_equal, last),
                          walk(zrv_sv(key.c_str()), last));
            }
        }
    }
}
