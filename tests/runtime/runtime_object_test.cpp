// Reads the built runtime object with the LLVM tools: it must be an i386 COFF object that
// defines every entry point generated code calls and needs nothing but known Win32 imports.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "linker/imports.h"
#include "common/test_support.h"

namespace {

// The import name of an undefined symbol as the runtime refers to it ("__imp__Name@8" or
// "_Name@8" give "Name"); empty when the symbol has neither form.
std::string import_name_of(const std::string& symbol) {
    std::string name;
    if (symbol.rfind("__imp__", 0) == 0)
        name = symbol.substr(7);
    else if (symbol.rfind("_", 0) == 0)
        name = symbol.substr(1);
    else
        return "";
    size_t at = name.rfind('@');
    if (at != std::string::npos && name.find_first_not_of("0123456789", at + 1) == std::string::npos)
        name.resize(at);
    return name;
}

// True when the linker's built-in table imports exactly this export name.
bool is_known_import(const std::string& name) {
    const char* export_name = nullptr;
    return !name.empty() && zrv_known_import_find_dll(zrv_sv(name.c_str()), &export_name) != nullptr &&
           name == export_name;
}

// Entry points (C names; the object carries each with one more leading underscore).
const char* const k_entry_points[] = {
    "__ziva32_sdiv_i32", "__ziva32_udiv_i32", "__ziva32_srem_i32", "__ziva32_pow_i32", "__ziva32_lnot_i32",
    "__ziva32_abs_i32", "__ziva32_sgn_i32", "__ziva32_max", "__ziva32_min", "__ziva32_iif",
    "__ziva32_int_i32", "__ziva32_fix_i32", "__ziva32_round_i32", "__ziva32_sqr", "__ziva32_bits_assign",
    "__divdi3", "__udivdi3", "__moddi3", "__umoddi3", "memcpy", "memset",
    "__ziva32_print_i32", "__ziva32_print_crlf", "__ziva32_print", "__ziva32_print_str", "__ziva32_print_zone",
    "__ziva32_memcpy", "__ziva32_memset", "__ziva32_sin", "__ziva32_cos", "__ziva32_tan", "__ziva32_atn",
    "__ziva32_exp", "__ziva32_log", "__ziva32_rnd_i32", "__ziva32_rnd",
    "__ziva32_str_concat", "__ziva32_str_compare", "__ziva32_str_len", "__ziva32_str_left", "__ziva32_str_right",
    "__ziva32_str_mid", "__ziva32_str_mid_assign", "__ziva32_str_mid_assign_len", "__ziva32_str_val",
    "__ziva32_str_str", "__ziva32_str_chr", "__ziva32_str_asc", "__ziva32_str_ucase", "__ziva32_str_lcase",
    "__ziva32_str_trim", "__ziva32_str_ltrim", "__ziva32_str_rtrim", "__ziva32_str_instr",
    "__ziva32_str_instr_start", "__ziva32_str_hex", "__ziva32_str_bin", "__ziva32_str_oct", "__ziva32_str_string",
    "__ziva32_str_space", "__ziva32_str_format", "__ziva32_command", "__ziva32_timer", "__ziva32_date",
    "__ziva32_time", "__ziva32_environ", "__ziva32_data_add", "__ziva32_data_read", "__ziva32_data_restore",
    "__ziva32_error", "__ziva32_errclear", "__ziva32_on_error", "__ziva32_err_code", "__ziva32_is_ex_pending",
    "__ziva32_input", "__ziva32_redim", "__ziva32_erase", "__ziva32_obj_new", "__ziva32_iunknown_queryinterface",
    "__ziva32_iunknown_addref", "__ziva32_iunknown_release", "__ziva32_cleanup", "__ziva32_exit",
};

// Data that generated code reads and writes directly: decorated like functions.
const char* const k_data_symbols[] = {
    "__ziva32_err", "__ziva32_erl", "__ziva32_err_handler", "__ziva32_resume_label", "__ziva32_default_vtable",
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

TEST(RuntimeObject, ExportsTheErrorVariablesAsData) {
    std::map<std::string, char> kinds;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT))
        kinds[symbol.name] = symbol.kind;
    for (const char* data : k_data_symbols) {
        auto found = kinds.find(std::string("_") + data);
        ASSERT_NE(found, kinds.end()) << "missing _" << data;
        EXPECT_TRUE(found->second == 'B' || found->second == 'D') << data << " is " << found->second;
    }
}

TEST(RuntimeObject, LeavesOnlyKnownWin32FunctionsUndefined) {
    int undefined = 0;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT)) {
        if (symbol.kind != 'U')
            continue;
        ++undefined;
        EXPECT_TRUE(is_known_import(import_name_of(symbol.name))) << "unexpected undefined " << symbol.name;
        // Win32 functions are stdcall: the decoration carries the argument bytes.
        EXPECT_NE(symbol.name.find('@'), std::string::npos) << symbol.name;
    }
    EXPECT_GT(undefined, 0);
}

TEST(RuntimeObject, ImportNamesAreTakenFromDecoratedSymbols) {
    EXPECT_EQ(import_name_of("__imp__HeapAlloc@12"), "HeapAlloc");
    EXPECT_EQ(import_name_of("_GetTickCount@0"), "GetTickCount");
    EXPECT_EQ(import_name_of("memcpy"), "");
    EXPECT_TRUE(is_known_import("WriteFile"));
    EXPECT_FALSE(is_known_import("WRITEFILE"));  // the runtime must spell names as exported
    EXPECT_FALSE(is_known_import("strlen"));
}

}  // namespace
