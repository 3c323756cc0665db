// The export directory of DLLs, as llvm-readobj reads it back, and the requests it refuses.
#include <gtest/gtest.h>

#include <map>

#include "linker/linker_internal.h"
#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;
using zrv_test::temp_dir;
using zrv_test::write_file;

// Four functions of four bytes each ("ret" and padding), defined the way a C compiler names them.
void fill_functions(memory_object& a) {
    // Sixteen bytes, so the four symbols below sit at offsets 0, 4, 8 and 12, which later become
    // the RVAs alpha, alpha + 4, alpha + 8 and alpha + 12.
    a.text({0xC3, 0x90, 0x90, 0x90, 0xC3, 0x90, 0x90, 0x90, 0xC3, 0x90, 0x90, 0x90, 0xC3, 0x90, 0x90, 0x90});
    a.symbol("_alpha", 0, 1);
    a.symbol("_Beta", 4, 1);
    // The decorated name keeps its @8, so an export request for Gamma@8 finds it by adding only
    // the leading underscore.
    a.symbol("_Gamma@8", 8, 1);
    a.symbol("_delta", 12, 1);
}

void add_directives(memory_object& a, const std::string& text) {
    // The export requests travel as directive text in a .drectve section, and layout() reports any
    // error in them.
    a.section(".drectve", 4, 0x100A00, 1, std::vector<uint8_t>(text.begin(), text.end()));
}

struct readobj_export {
    std::string name;
    uint32_t ordinal = 0;
    uint32_t rva = 0;
};

// Name -> (ordinal, RVA) of every export llvm-readobj lists.
std::map<std::string, readobj_export> read_exports(const std::string& path) {
    // This runs llvm-readobj as an external command; a failing exit code is reported but parsing
    // continues, so the map then comes back empty.
    zrv_test::command_result result = zrv_test::run("llvm-readobj --coff-exports " + zrv_test::quote(path));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::map<std::string, readobj_export> exports;
    const std::string& text = result.out;
    // Each "Export {" block is one entry, and readobj_field is searched from that block's start,
    // so it reads the fields of the current entry.
    for (size_t at = text.find("Export {"); at != std::string::npos; at = text.find("Export {", at + 1)) {
        readobj_export entry;
        entry.ordinal = static_cast<uint32_t>(std::stoul(readobj_field(text, "Ordinal", at)));
        entry.rva = static_cast<uint32_t>(std::stoul(readobj_field(text, "RVA", at), nullptr, 16));
        // Name is taken only when it appears before this block's closing brace; otherwise an
        // unnamed export would get the next block's name.
        size_t end = text.find('}', at);
        size_t name = text.find("Name: ", at);
        if (name != std::string::npos && name < end)
            entry.name = readobj_field(text, "Name", at);
        if (entry.name.empty() && entry.rva == 0)
            continue;  // an unused ordinal between used ones
        // Unnamed exports are keyed "#" plus their ordinal, so the NONAME export with ordinal 4
        // becomes "#4".
        exports[entry.name.empty() ? "#" + std::to_string(entry.ordinal) : entry.name] = entry;
    }
    return exports;
}

struct dll_fixture : link_fixture {
    temp_dir dir;
    dll_fixture() {
        options.emit_mode = ZRV_EMIT_DLL;
        // An image_base of 0 leaves the choice to the linker, and the first test expects a DLL to
        // get 0x10000000.
        options.image_base = 0;
        path = dir.file("plugin.dll");
        options.output_path = zrv_sv(path.c_str());
    }
    std::string path;
};

TEST(DllExports, RequestsDirectivesAndOwnDefFileMakeOneSortedDirectory) {
    memory_object a, b;
    fill_functions(a);
    b.text({0xC3});
    // Covers both the -export: and /EXPORT: spellings, a quoted decorated name, the rename
    // Late=delta with ordinal 9, and alpha with ordinal 2.
    add_directives(b, " -export:\"Gamma@8\" /EXPORT:Late=delta,@9 -export:alpha,@2");
    dll_fixture f;
    // A .def naming the DLL being built lists exports; one naming another DLL is an import library.
    write_file(f.dir.file("plugin.def"), "LIBRARY plugin.dll\nEXPORTS\n  FromDef=Beta\n  Hidden=delta @4 NONAME\n");
    write_file(f.dir.file("other.def"), "LIBRARY other.dll\nEXPORTS\n  NotOurs\n");
    for (const char* def : {"plugin.def", "other.def"})
        ASSERT_EQ(zrv_linker_add_library(&f.linker, zrv_sv(f.dir.file(def).c_str())), ZRV_STATUS_OK);
    // Exports can also be added through the API: Beta under its own name, and alpha a second time
    // as Renamed.
    ASSERT_EQ(zrv_linker_add_export(&f.linker, zrv_sv("Beta"), zrv_sv("Beta")), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_linker_add_export(&f.linker, zrv_sv("Renamed"), zrv_sv("alpha")), ZRV_STATUS_OK);
    ASSERT_EQ(f.layout({&a, &b}), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_linker_write_image(&f.linker, zrv_string_view{}), ZRV_STATUS_OK);

    EXPECT_EQ(f.image.image_base, 0x10000000u);
    // Every expected RVA below is an offset from _alpha, which sits at offset 0 of the text bytes.
    const uint32_t alpha = f.global("_alpha")->rva;
    const std::map<std::string, readobj_export> exports = read_exports(f.path);
    struct row {
        const char* name;
        uint32_t ordinal;  // 0: any ordinal the linker chose
        uint32_t rva;
    };
    // There are seven rows: three from directives, two from plugin.def and two from the API; Beta
    // and alpha are each exported twice, and Hidden appears only as #4.
    const row expected[] = {
        {"Beta", 0, alpha + 4},    {"FromDef", 0, alpha + 4}, {"Gamma@8", 0, alpha + 8},
        {"Late", 9, alpha + 12},   {"Renamed", 0, alpha},     {"alpha", 2, alpha},
        {"#4", 4, alpha + 12},
    };
    EXPECT_EQ(exports.size(), sizeof expected / sizeof expected[0]);
    std::map<uint32_t, std::string> ordinals;
    for (const row& r : expected) {
        SCOPED_TRACE(r.name);
        auto found = exports.find(r.name);
        ASSERT_NE(found, exports.end());
        EXPECT_EQ(found->second.rva, r.rva);
        if (r.ordinal != 0) {
            EXPECT_EQ(found->second.ordinal, r.ordinal);
        }
        // emplace fails on an ordinal already taken, so every export, including one whose ordinal
        // the linker chose, must have an ordinal of its own.
        EXPECT_TRUE(ordinals.emplace(found->second.ordinal, r.name).second) << "ordinal shared";
    }
    // other.def names a different DLL, so it is read as an import library and adds nothing to this
    // DLL's exports.
    EXPECT_EQ(exports.count("NotOurs"), 0u);
    // The names the loader searches must be in byte order.
    const zrv_data_directory directory = f.image.data_directories[ZRV_PE_DIRECTORY_EXPORT];
    const zrv_output_section* edata = f.output(".edata");
    ASSERT_NE(edata, nullptr);
    EXPECT_EQ(directory.rva, edata->rva);
    EXPECT_EQ(directory.size, edata->size);
    const uint8_t* bytes = edata->data.data;
    // In the PE export directory, offset 24 holds the count of names and offset 32 the RVA of the
    // name pointer table; subtracting the section RVA turns an RVA into an offset into bytes.
    const uint32_t named = get32(bytes + 24), pointers = get32(bytes + 32) - edata->rva;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < named; ++i)
        names.emplace_back(reinterpret_cast<const char*>(bytes + get32(bytes + pointers + 4 * i) - edata->rva));
    // Byte order puts capitals first, so Renamed comes before alpha; the NONAME export has no
    // entry in this table.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "FromDef", "Gamma@8", "Late", "Renamed", "alpha"}));
    // Offset 12 of the export directory holds the RVA of the DLL's own name.
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + get32(bytes + 12) - edata->rva), "plugin.dll");
}

TEST(DllExports, BadRequestsStopTheLink) {
    // A 600-character name is over the directive length limit, and the expected message shows only
    // its first 64 characters.
    const std::string long_directive = " -export:" + std::string(600, 'x');
    const std::string long_message = "export directive too long: " + std::string(64, 'x');
    struct row {
        const char* name;
        const char* directives;
        const char* message;
    };
    const row rows[] = {
        {"undefined symbol", " -export:missing", "export of an undefined symbol: missing"},
        {"one name, two functions", " -export:f=alpha -export:f=Beta", "duplicate export name: f"},
        {"one ordinal, two names", " -export:f,@3 -export:g=Beta,@3", "duplicate export ordinal: g"},
        {"no name and no ordinal", " -export:f=alpha,NONAME", "an export without a name needs an ordinal: f=alpha"},
        {"ordinal 0", " -export:f=alpha,@0", "bad export ordinal: f=alpha"},
        {"a name longer than any symbol", long_directive.c_str(), long_message.c_str()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        memory_object a;
        fill_functions(a);
        add_directives(a, r.directives);
        dll_fixture f;
        stderr_capture err;
        EXPECT_EQ(f.layout({&a}), ZRV_STATUS_LINK_ERROR);
        // Each bad request must fail the layout with a link error and print exactly one prefixed
        // line on stderr.
        EXPECT_EQ(err.text(), std::string("[ZIVA32 linker error] ") + r.message + "\n");
    }
}

TEST(DllExports, ExecutablesIgnoreExportRequests) {
    memory_object a;
    fill_functions(a);
    a.symbol("_ZRMAIN", 0, 1);
    add_directives(a, " -export:alpha");
    // The plain link_fixture builds an executable, whose default image base is checked below as
    // 0x400000.
    link_fixture f;
    ASSERT_EQ(f.layout({&a}), ZRV_STATUS_OK);
    // With no .edata section and an empty export directory, the -export directive is dropped
    // without an error.
    EXPECT_EQ(f.output(".edata"), nullptr);
    EXPECT_EQ(f.image.data_directories[ZRV_PE_DIRECTORY_EXPORT].size, 0u);
    EXPECT_EQ(f.image.image_base, 0x400000u);
}

}  // namespace
