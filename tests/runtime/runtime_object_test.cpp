// Reads the built runtime object with the LLVM tools: it must be an i386 COFF object that
// defines every entry point generated code calls and needs nothing but known Win32 imports.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "runtime/win32_import_table.h"
#include "support/test_support.h"

namespace {

using zrv_runtime_test::find_known_import;
using zrv_runtime_test::import_name_of;

// Entry points (C names; the object carries each with one more leading underscore).
const char* const k_entry_points[] = {
    "__ziva32_sdiv_i32", "__ziva32_udiv_i32", "__ziva32_srem_i32", "__ziva32_pow_i32", "__ziva32_lnot_i32",
    "__ziva32_abs_i32", "__ziva32_sgn_i32", "__ziva32_max", "__ziva32_min", "__ziva32_iif",
    "__ziva32_int_i32", "__ziva32_fix_i32", "__ziva32_round_i32", "__ziva32_sqr", "__ziva32_bits_assign",
    "__divdi3", "__udivdi3", "__moddi3", "__umoddi3", "memcpy", "memset",
    "__ziva32_print_i32", "__ziva32_print_crlf", "__ziva32_print", "__ziva32_print_str", "__ziva32_print_zone",
    "__ziva32_memcpy", "__ziva32_memset", "__ziva32_sin", "__ziva32_cos", "__ziva32_tan", "__ziva32_atn",
    "__ziva32_exp", "__ziva32_log",
};

struct nm_symbol {
    char kind;
    std::string name;
};

std::vector<nm_symbol> read_symbols(const std::string& object) {
    zrv_test::command_result nm = zrv_test::run("llvm-nm " + zrv_test::quote(object));
    EXPECT_EQ(nm.exit_code, 0) << nm.err;
    std::vector<nm_symbol> symbols;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        // "<value> <kind> <name>" or, for undefined symbols, "<blanks> U <name>".
        if (line.size() < 11)
            continue;
        symbols.push_back({line[9], line.substr(11)});
    }
    return symbols;
}

TEST(RuntimeObject, IsI386CoffWithPlainSections) {
    zrv_test::command_result headers =
        zrv_test::run("llvm-readobj --file-headers --sections " + zrv_test::quote(ZIVA32_RUNTIME_OBJECT));
    ASSERT_EQ(headers.exit_code, 0) << headers.err;
    EXPECT_NE(headers.out.find("Format: COFF-i386"), std::string::npos);
    EXPECT_NE(headers.out.find("Machine: IMAGE_FILE_MACHINE_I386"), std::string::npos);
    // Only the four ordinary sections: anything else (debug info, unwind tables, directives,
    // COMDAT copies) would end up in every linked image.
    std::istringstream lines(headers.out);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("Name: ");
        if (at == std::string::npos || line.find("Section {") != std::string::npos)
            continue;
        std::string name = line.substr(at + 6, line.find(' ', at + 6) - (at + 6));
        if (name.empty() || name[0] != '.')
            continue;
        EXPECT_TRUE(name == ".text" || name == ".data" || name == ".bss" || name == ".rdata") << name;
    }
}

TEST(RuntimeObject, DefinesEveryEntryPoint) {
    std::set<std::string> defined;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT))
        if (symbol.kind != 'U')
            defined.insert(symbol.name);
    for (const char* entry : k_entry_points)
        EXPECT_TRUE(defined.count(std::string("_") + entry)) << "missing _" << entry;
}

TEST(RuntimeObject, LeavesOnlyKnownWin32FunctionsUndefined) {
    int undefined = 0;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT)) {
        if (symbol.kind != 'U')
            continue;
        ++undefined;
        EXPECT_TRUE(find_known_import(import_name_of(symbol.name))) << "unexpected undefined " << symbol.name;
        // Win32 functions are stdcall: the decoration carries the argument bytes.
        EXPECT_NE(symbol.name.find('@'), std::string::npos) << symbol.name;
    }
    EXPECT_GT(undefined, 0);
}

TEST(RuntimeObject, ImportNamesAreTakenFromDecoratedSymbols) {
    EXPECT_EQ(import_name_of("__imp__HeapAlloc@12"), "HeapAlloc");
    EXPECT_EQ(import_name_of("_GetTickCount@0"), "GetTickCount");
    EXPECT_EQ(import_name_of("memcpy"), "");
    EXPECT_FALSE(find_known_import("strlen"));
}

}  // namespace
