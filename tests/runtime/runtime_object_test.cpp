// Reads the built runtime object with the LLVM tools: it must be an i386 COFF object that
// defines every entry point generated code calls and needs nothing but known Win32 imports.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ir/runtime_table.h"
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

// Symbols the runtime needs for itself: the compiler behind the runtime calls them for 64-bit
// division and block copies. The entry points generated code calls come from the entry table.
const char* const k_support_symbols[] = {"__divdi3", "__udivdi3", "__moddi3", "__umoddi3", "memcpy", "memset"};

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

std::set<std::string> defined_symbols() {
    std::set<std::string> defined;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT))
        if (symbol.kind != 'U')
            defined.insert(symbol.name);
    return defined;
}

// Generated code may call only what the runtime defines: a table entry without its definition
// would surface as an undefined symbol in every program that uses it.
TEST(RuntimeObject, DefinesEveryEntryOfTheEntryTable) {
    std::set<std::string> defined = defined_symbols();
    ASSERT_GT(zrv_runtime_entry_count, 0u);
    for (const zrv_rt_entry& entry : zrv_runtime_entries)
        EXPECT_TRUE(defined.count(std::string("_") + entry.name)) << "missing _" << entry.name;
}

// The other way round: every entry point the object defines is described by the table, so that
// lowering can call it with its parameter list.
TEST(RuntimeObject, EveryDefinedEntryIsInTheEntryTable) {
    std::set<std::string> data(std::begin(zrv_runtime_data_symbols), std::end(zrv_runtime_data_symbols));
    for (const std::string& symbol : defined_symbols()) {
        if (symbol.rfind("___ziva32_", 0) != 0 || data.count(symbol.substr(1)))
            continue;
        EXPECT_NE(zrv_runtime_entry_lookup(symbol.substr(1)), nullptr) << symbol << " is not in the entry table";
    }
}

TEST(RuntimeObject, DefinesTheSymbolsItNeedsItself) {
    std::set<std::string> defined = defined_symbols();
    for (const char* symbol : k_support_symbols)
        EXPECT_TRUE(defined.count(std::string("_") + symbol)) << "missing _" << symbol;
}

TEST(RuntimeObject, ExportsTheErrorVariablesAsData) {
    std::map<std::string, char> kinds;
    for (const nm_symbol& symbol : read_symbols(ZIVA32_RUNTIME_OBJECT))
        kinds[symbol.name] = symbol.kind;
    for (const char* data : zrv_runtime_data_symbols) {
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
