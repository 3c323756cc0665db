// Import names, the built-in table, the resolvers, .def files and the .idata layout.
#include "linker/imports.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "linker/linker_internal.h"
#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;

// A view with null data gives an empty string instead of a std::string built from a null pointer.
std::string str(zrv_string_view view) { return std::string(view.data ? view.data : "", view.length); }
std::string str(const zrv_owned_string& s) { return std::string(s.data ? s.data : "", s.length); }

// Resolvers hand back an index into the bindings buffer, and this reads the binding at that index.
const zrv_import_binding& binding(const zrv_linker& linker, uint32_t index) {
    return *zrv_buffer_at<zrv_import_binding>(&linker.bindings, index);
}

TEST(ImportNames, Normalisation) {
    // One leading underscore is dropped, and a trailing @ is cut only when nothing but digits
    // follows it: "_foo@bar" keeps @bar, "_Sleep@" loses its bare @, "a@1@2" loses only the last
    // suffix, and "__imp" keeps its second underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"_MessageBoxA@16", "MessageBoxA"}, {"Sleep", "Sleep"}, {"_foo@bar", "foo@bar"}, {"_Sleep@", "Sleep"},
        {"__imp", "_imp"}, {"a@1@2", "a@1"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(str(zrv_normalize_import_symbol(zrv_sv(in))), out) << in;
}

TEST(ImportNames, CanonicalDllNames) {
    // ".dll" is added unless the name already ends in it, in any case, so "tool.exe" and
    // "dir.d/lib" both get it; surrounding blanks and quotes are trimmed, but a lone quote is kept
    // and extended.
    const std::pair<const char*, const char*> cases[] = {
        {"kernel32", "kernel32.dll"}, {"MyLib.DLL", "MyLib.DLL"}, {"tool.exe", "tool.exe.dll"},
        {"  \"mylib\"  ", "mylib.dll"}, {"dir.d/lib", "dir.d/lib.dll"}, {"\"", "\".dll"},
    };
    for (const auto& [in, out] : cases) {
        zrv_owned_string name{};
        ASSERT_EQ(zrv_make_canonical_dll_name(zrv_sv(in), &name), ZRV_STATUS_OK);
        EXPECT_EQ(str(name), out) << in;
        zrv_owned_string_release(&name);
    }
}

TEST(ImportNames, Ordinals) {
    // The # is optional and 65535 is the largest ordinal; a number with too many digits is
    // reported as over the limit rather than wrapping into range.
    const std::pair<const char*, zrv_status> cases[] = {
        {"#23", ZRV_STATUS_OK},           {"23", ZRV_STATUS_OK},          {"#65535", ZRV_STATUS_OK},
        {"#65536", ZRV_STATUS_LIMIT_EXCEEDED}, {"#99999999999999999999", ZRV_STATUS_LIMIT_EXCEEDED},
        {"#", ZRV_STATUS_PARSE_ERROR},    {"", ZRV_STATUS_PARSE_ERROR},   {"#1x", ZRV_STATUS_PARSE_ERROR},
    };
    for (const auto& [in, status] : cases) {
        uint16_t ordinal = 0;
        EXPECT_EQ(zrv_parse_decimal_ordinal(zrv_sv(in), &ordinal), status) << in;
    }
    // The status table above does not check the parsed value, so the largest one is read back
    // here.
    uint16_t ordinal = 0;
    ASSERT_EQ(zrv_parse_decimal_ordinal(zrv_sv("#65535"), &ordinal), ZRV_STATUS_OK);
    EXPECT_EQ(ordinal, 65535);
}

TEST(KnownImports, TableRowsAndLookup) {
    std::set<std::string> keys;
    std::map<std::string, int> per_dll;
    size_t rows = 0;
    // The table ends at a row whose key is null, and rows counts the entries before it.
    for (const zrv_known_import* row = g_known_imports; row->key != nullptr; ++row, ++rows) {
        EXPECT_TRUE(keys.insert(row->key).second) << "duplicate key " << row->key;
        ++per_dll[row->dll];
        std::string upper = row->export_name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each key is its export name in capitals, except MSGBOX, an alias whose export is
        // MessageBoxA.
        if (std::string(row->key) != "MSGBOX") {
            EXPECT_EQ(upper, row->key);
        }
    }
    // 124 rows, FindNextFileA and RtlUnwind that the runtime's DIR$ and TRY need, the six kernel32
    // and two ws2_32 functions of threads, ENVIRON and socket time limits, and seven for dialogs,
    // graphic windows and programs that count their GDI objects.
    EXPECT_EQ(rows, 126u + 8u + 7u);
    // The four per-DLL counts add up to 58 + 38 + 27 + 18 = 141, which equals the row total, so
    // every row belongs to one of these four DLLs.
    EXPECT_EQ(per_dll["kernel32.dll"], 49 + 2 + 6 + 1);
    EXPECT_EQ(per_dll["user32.dll"], 33 + 5);
    EXPECT_EQ(per_dll["gdi32.dll"], 26 + 1);
    EXPECT_EQ(per_dll["ws2_32.dll"], 16 + 2);

    const char* export_name = nullptr;
    // Lookup ignores case but not length: "msgbox" finds the MSGBOX row, while "Sleepy" and "Slee"
    // find nothing.
    EXPECT_STREQ(zrv_known_import_find_dll(zrv_sv("msgbox"), &export_name), "user32.dll");
    EXPECT_STREQ(export_name, "MessageBoxA");
    EXPECT_STREQ(zrv_known_import_find_dll(zrv_sv("WSASTARTUP"), &export_name), "ws2_32.dll");
    EXPECT_STREQ(export_name, "WSAStartup");
    EXPECT_EQ(zrv_known_import_find_dll(zrv_sv("Sleepy"), &export_name), nullptr);
    EXPECT_EQ(zrv_known_import_find_dll(zrv_sv("Slee"), &export_name), nullptr);
}

// Kind 1 is an address-slot reference (the __imp_ forms) and kind 2 is a direct reference; the
// test requires needs_thunk to be set exactly for kind 2.
struct resolve_case {
    const char* name;
    zrv_status status;
    const char* dll;
    const char* import_name;  // "" for ordinal imports
    uint16_t ordinal;
    uint32_t kind;
};

// Runs the three resolvers in the linker's order.
zrv_status resolve(zrv_linker* linker, const char* name, uint32_t* binding, uint32_t* kind) {
    // Resolvers run in order: the explicit forms, then the added .def libraries, then the built-in
    // table. The first status other than NOT_FOUND ends the search, so a malformed explicit name
    // is never retried by the later resolvers.
    for (auto resolver : {zrv_try_resolve_import_from_explicit, zrv_try_resolve_import_from_library,
                          zrv_try_resolve_import_from_known_dlls}) {
        zrv_status status = resolver(linker, zrv_sv(name), binding, kind);
        if (status != ZRV_STATUS_NOT_FOUND)
            return status;
    }
    return ZRV_STATUS_NOT_FOUND;
}

TEST(ImportResolvers, ExplicitAndKnownForms) {
    // __imp__dll:name and dll!name name the DLL, dll!#n imports by ordinal, and a bare decorated
    // name goes to the built-in table; names are normalised, so _Func@8 becomes Func.
    const resolve_case cases[] = {
        {"__imp__kernel32:Sleep", ZRV_STATUS_OK, "kernel32.dll", "Sleep", 0, 1},
        {"user32!MessageBoxA", ZRV_STATUS_OK, "user32.dll", "MessageBoxA", 0, 2},
        {"ws2_32!#23", ZRV_STATUS_OK, "ws2_32.dll", "", 23, 2},
        {"__imp__mylib:_Func@8", ZRV_STATUS_OK, "mylib.dll", "Func", 0, 1},
        {"__imp__Sleep@4", ZRV_STATUS_OK, "kernel32.dll", "Sleep", 0, 1},
        {"__imp_GetTickCount", ZRV_STATUS_OK, "kernel32.dll", "GetTickCount", 0, 1},
        {"_MSGBOX@16", ZRV_STATUS_OK, "user32.dll", "MessageBoxA", 0, 2},
        {"kernel32!#70000", ZRV_STATUS_LIMIT_EXCEEDED, "", "", 0, 0},
        {"kernel32!#", ZRV_STATUS_PARSE_ERROR, "", "", 0, 0},
        {"kernel32!", ZRV_STATUS_PARSE_ERROR, "", "", 0, 0},
        {"_NoSuchFunction@4", ZRV_STATUS_NOT_FOUND, "", "", 0, 0},
        // Any DLL by name; the built-in table gives the real spelling of its own DLL's functions.
        {"__imp__plugin:AddStd", ZRV_STATUS_OK, "plugin.dll", "AddStd", 0, 1},
        {"__imp__user32:MsgBox", ZRV_STATUS_OK, "user32.dll", "MessageBoxA", 0, 1},
        {"__imp__kernel32:getTickCount", ZRV_STATUS_OK, "kernel32.dll", "GetTickCount", 0, 1},
        {"__imp__mylib:Sleep", ZRV_STATUS_OK, "mylib.dll", "Sleep", 0, 1},
        {"__imp__mylib:sleep", ZRV_STATUS_OK, "mylib.dll", "sleep", 0, 1},
    };
    for (const resolve_case& c : cases) {
        // Each case gets a fresh fixture, so a binding left by one case cannot satisfy the next.
        link_fixture f;
        uint32_t index = 0, kind = 0;
        ASSERT_EQ(resolve(&f.linker, c.name, &index, &kind), c.status) << c.name;
        if (c.status != ZRV_STATUS_OK)
            continue;
        const zrv_import_binding& b = binding(f.linker, index);
        EXPECT_EQ(str(b.dll_name), c.dll) << c.name;
        EXPECT_EQ(str(b.import_name), c.import_name) << c.name;
        EXPECT_EQ(b.ordinal, c.ordinal) << c.name;
        // by_ordinal is set exactly when an ordinal is given, and named imports keep ordinal 0.
        EXPECT_EQ(b.by_ordinal != 0, c.ordinal != 0) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(b.needs_thunk != 0, c.kind == 2) << c.name;
    }
}

TEST(ImportResolvers, SlotAndThunkReferencesShareOneBinding) {
    link_fixture f;
    uint32_t a = 0, b = 0, c = 0, kind = 0;
    ASSERT_EQ(resolve(&f.linker, "__imp__Sleep@4", &a, &kind), ZRV_STATUS_OK);
    // A slot reference on its own leaves the binding without a thunk.
    EXPECT_EQ(binding(f.linker, a).needs_thunk, 0);
    // A direct reference to the same function reuses the existing binding, and the check at the
    // end shows it now needs a thunk.
    ASSERT_EQ(resolve(&f.linker, "_Sleep@4", &b, &kind), ZRV_STATUS_OK);
    // KERNEL32.DLL matches kernel32.dll despite the capitals, so this third spelling also resolves
    // to binding a.
    ASSERT_EQ(resolve(&f.linker, "__imp__KERNEL32.DLL:Sleep", &c, &kind), ZRV_STATUS_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(f.linker.bindings.count, 1u);
    EXPECT_EQ(binding(f.linker, a).needs_thunk, 1);
}

struct def_library {
    zrv_import_library library{};
    // Releases the parsed library when the test ends, including after a failed ASSERT.
    ~def_library() { zrv_import_library_release(&library); }
    const zrv_import_library_export& entry(size_t i) const {
        return *zrv_buffer_at<zrv_import_library_export>(&library.exports, i);
    }
};

TEST(DefFiles, ExportsNamesAndOrdinals) {
    def_library d;
    // Covers CRLF line ends, ';' comments, words after EXPORTS on its own line, a tab indent, and
    // PRIVATE and DATA words that leave Plain an ordinary export.
    const char* text =
        "; a comment line\r\n"
        "LIBRARY mylib\r\n\r\n"
        "EXPORTS   ignored on this line\n"
        "  Foo@8=Bar @3   ; renamed, ordinal kept but imported by name\n"
        "\tBaz @4 NONAME\n"
        "Plain PRIVATE DATA\n"
        "LIBRARYX\n";
    ASSERT_EQ(zrv_parse_def_text(zrv_sv(text), zrv_sv("x/y.def"), &d.library), ZRV_STATUS_OK);
    // The LIBRARY name is extended like a canonical DLL name, so mylib becomes mylib.dll.
    EXPECT_EQ(str(d.library.dll_name), "mylib.dll");
    ASSERT_EQ(d.library.exports.count, 4u);
    EXPECT_EQ(str(d.entry(0).export_name), "Foo@8");
    EXPECT_EQ(str(d.entry(0).import_name), "Bar");
    EXPECT_EQ(d.entry(0).ordinal, 3);
    // An ordinal without NONAME is recorded, but the import stays by name; NONAME is what sets
    // by_ordinal, as Baz shows.
    EXPECT_EQ(d.entry(0).by_ordinal, 0);
    EXPECT_EQ(str(d.entry(1).export_name), "Baz");
    EXPECT_EQ(d.entry(1).ordinal, 4);
    EXPECT_EQ(d.entry(1).by_ordinal, 1);
    EXPECT_EQ(str(d.entry(2).import_name), "Plain");
    // Keywords count only as a whole first token: LIBRARYX is an export.
    EXPECT_EQ(str(d.entry(3).export_name), "LIBRARYX");
}

TEST(DefFiles, DefaultNameAndQuotedLibrary) {
    def_library d;
    ASSERT_EQ(zrv_parse_def_text(zrv_sv("EXPORTS\nSend\n"), zrv_sv("lib/net.def"), &d.library), ZRV_STATUS_OK);
    // Without a LIBRARY line, the DLL name comes from the .def file's own name: lib/net.def gives
    // net.dll.
    EXPECT_EQ(str(d.library.dll_name), "net.dll");
    def_library q;
    ASSERT_EQ(zrv_parse_def_text(zrv_sv("library \"my lib\"\nexports\nA\n"), zrv_sv("z.def"), &q.library),
              ZRV_STATUS_OK);
    // Keywords match in lower case too, and the quoted name keeps its space.
    EXPECT_EQ(str(q.library.dll_name), "my lib.dll");
    EXPECT_EQ(q.library.exports.count, 1u);
    // Lines before EXPORTS are not exports.
    def_library n;
    ASSERT_EQ(zrv_parse_def_text(zrv_sv("Foo\nDESCRIPTION x\n"), zrv_sv("n.def"), &n.library), ZRV_STATUS_OK);
    EXPECT_EQ(n.library.exports.count, 0u);
}

TEST(DefFiles, BadExportsAreRejected) {
    // @0 and @65536 lie outside 1 to 65535, NONAME without an ordinal cannot be imported, and
    // either side of = may not be empty; @65535 NONAME is the largest form accepted.
    const std::pair<const char*, zrv_status> cases[] = {
        {"EXPORTS\nA @0\n", ZRV_STATUS_LIMIT_EXCEEDED},   {"EXPORTS\nA @65536\n", ZRV_STATUS_LIMIT_EXCEEDED},
        {"EXPORTS\nA @x\n", ZRV_STATUS_PARSE_ERROR},      {"EXPORTS\nA @\n", ZRV_STATUS_PARSE_ERROR},
        {"EXPORTS\nA NONAME\n", ZRV_STATUS_PARSE_ERROR}, {"EXPORTS\n=B\n", ZRV_STATUS_PARSE_ERROR},
        {"EXPORTS\nA=\n", ZRV_STATUS_PARSE_ERROR},       {"EXPORTS\nA @65535 NONAME\n", ZRV_STATUS_OK},
    };
    for (const auto& [text, status] : cases) {
        def_library d;
        EXPECT_EQ(zrv_parse_def_text(zrv_sv(text), zrv_sv("a.def"), &d.library), status) << text;
    }
}

TEST(DefFiles, LibraryResolverMatchesNormalisedAndRawNames) {
    zrv_test::temp_dir dir;
    const std::string path = dir.file("mylib.def");
    zrv_test::write_file(path, "LIBRARY mylib\nEXPORTS\nFoo@8=Bar @3\nBaz @4 NONAME\n");
    link_fixture f;
    ASSERT_EQ(zrv_linker_add_library(&f.linker, zrv_sv(path.c_str())), ZRV_STATUS_OK);
    // A .def path that does not exist is reported as NOT_FOUND, and the file added before stays in
    // use.
    EXPECT_EQ(zrv_linker_add_library(&f.linker, zrv_sv("missing.def")), ZRV_STATUS_NOT_FOUND);
    uint32_t index = 0, kind = 0;
    // The reference _Foo@8 finds the export Foo@8 once its leading underscore is dropped, and the
    // binding imports Bar, the name given after =.
    ASSERT_EQ(zrv_try_resolve_import_from_library(&f.linker, zrv_sv("_Foo@8"), &index, &kind), ZRV_STATUS_OK);
    EXPECT_EQ(str(binding(f.linker, index).dll_name), "mylib.dll");
    EXPECT_EQ(str(binding(f.linker, index).import_name), "Bar");
    EXPECT_EQ(binding(f.linker, index).by_ordinal, 0);
    // An __imp_ reference gives kind 1; Baz is marked NONAME, so it is bound by its ordinal 4.
    ASSERT_EQ(zrv_try_resolve_import_from_library(&f.linker, zrv_sv("__imp__Baz"), &index, &kind), ZRV_STATUS_OK);
    EXPECT_EQ(binding(f.linker, index).by_ordinal, 1);
    EXPECT_EQ(binding(f.linker, index).ordinal, 4);
    EXPECT_EQ(kind, 1u);
    // Lookup goes by export name only: Bar is an import name, so _Bar is not found.
    EXPECT_EQ(zrv_try_resolve_import_from_library(&f.linker, zrv_sv("_Bar"), &index, &kind), ZRV_STATUS_NOT_FOUND);
}

TEST(ImportSection, LayoutOfOneDllWithTwoNamesAndAnOrdinal) {
    link_fixture f;
    uint32_t index = 0;
    ASSERT_EQ(zrv_find_or_add_import_binding(&f.linker, zrv_sv("A"), zrv_sv("x.dll"), zrv_sv("A"), 0, false, &index),
              ZRV_STATUS_OK);
    // X.DLL differs from x.dll only in case, so both imports share one DLL: one descriptor and one
    // name string, kept in its first spelling.
    ASSERT_EQ(zrv_find_or_add_import_binding(&f.linker, zrv_sv("BC"), zrv_sv("X.DLL"), zrv_sv("BC"), 0, false,
                                             &index),
              ZRV_STATUS_OK);
    uint32_t measured = 0;
    // The size is measured before building, and the builder must fill exactly the space reserved
    // from this number.
    ASSERT_EQ(zrv_measure_idata_size(&f.linker, &measured), ZRV_STATUS_OK);
    zrv_output_section section{};
    // With the section placed at 0x5000, every RVA below is a section offset plus 0x5000.
    section.rva = 0x5000;
    section.size = measured;
    ASSERT_EQ(zrv_build_idata_section(&f.linker, &section), ZRV_STATUS_OK);
    // Descriptors 40 bytes; lookup table at 40, address table at 52, name "x.dll" at 64, then
    // the hint/name entries at the next even offsets: 70 ("A") and 74 ("BC").
    EXPECT_EQ(section.size, 79u);
    // The total is 79 = 40 (one descriptor and a null one, 20 bytes each) + 12 (lookup table: two
    // entries and a null) + 12 (address table) + 6 ("x.dll" and its NUL) + 4 (hint and "A") + 5
    // (hint and "BC").
    EXPECT_EQ(measured, section.size);
    const uint8_t* d = section.data.data;
    // In a PE import descriptor, offset 0 points to the lookup table, 12 to the DLL name and 16 to
    // the address table.
    EXPECT_EQ(get32(d + 0), 0x5000u + 40);
    EXPECT_EQ(get32(d + 12), 0x5000u + 64);
    EXPECT_EQ(get32(d + 16), 0x5000u + 52);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 64)), "x.dll");
    // Before the loader runs, the lookup and address tables hold the same hint/name RVAs; "BC"
    // starts at 76 because the 2-byte hint comes first.
    EXPECT_EQ(get32(d + 40), 0x5000u + 70);
    EXPECT_EQ(get32(d + 52), 0x5000u + 70);
    EXPECT_EQ(get32(d + 56), 0x5000u + 74);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 76)), "BC");
    // The second binding's slot is the second 4-byte entry of the address table: 52 + 4.
    EXPECT_EQ(binding(f.linker, 1).address_slot_rva, 0x5000u + 56);
    // Directory 1 covers the 40 descriptor bytes, and directory 12 covers the 12-byte address
    // table.
    EXPECT_EQ(f.image.data_directories[1].rva, 0x5000u);
    EXPECT_EQ(f.image.data_directories[1].size, 40u);
    EXPECT_EQ(f.image.data_directories[12].rva, 0x5000u + 52);
    EXPECT_EQ(f.image.data_directories[12].size, 12u);
    zrv_blob_release(&section.data);

    // By ordinal: no hint/name entry, the ordinal flag in both tables.
    link_fixture g;
    ASSERT_EQ(zrv_find_or_add_import_binding(&g.linker, zrv_sv("#ordinal"), zrv_sv("y.dll"), zrv_sv(""), 5, true,
                                             &index),
              ZRV_STATUS_OK);
    zrv_output_section ordinal{};
    ASSERT_EQ(zrv_measure_idata_size(&g.linker, &ordinal.size), ZRV_STATUS_OK);
    ASSERT_EQ(zrv_build_idata_section(&g.linker, &ordinal), ZRV_STATUS_OK);
    // The high bit marks an ordinal import, so 0x80000005 means ordinal 5; with one entry and a
    // null, the lookup table is at 40 and the address table at 48.
    EXPECT_EQ(get32(ordinal.data.data + 40), 0x80000005u);
    EXPECT_EQ(get32(ordinal.data.data + 48), 0x80000005u);
    EXPECT_EQ(binding(g.linker, 0).hint_name_rva, 0u);
    // The size is 40 + 8 + 8 = 56, plus 6 for "y.dll" and its NUL, with no hint/name entry.
    EXPECT_EQ(ordinal.size, 56u + 6);
    zrv_blob_release(&ordinal.data);
}

// The measure reserves exactly what the builder writes, also when padding differs per DLL.
TEST(ImportSection, MeasureEqualsBuiltSizeAcrossDlls) {
    link_fixture f;
    uint32_t index = 0;
    // The names have lengths 3, 2, 1 and 4 across three DLLs, with a.dll used twice but not in a
    // row, so odd and even lengths need different padding to reach even offsets.
    const char* names[] = {"abc", "de", "f", "ghij"};
    const char* dlls[] = {"a.dll", "bb.dll", "a.dll", "ccc.dll"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(zrv_find_or_add_import_binding(&f.linker, zrv_sv(names[i]), zrv_sv(dlls[i]), zrv_sv(names[i]), 0,
                                                 false, &index),
                  ZRV_STATUS_OK);
    zrv_output_section section{};
    ASSERT_EQ(zrv_measure_idata_size(&f.linker, &section.size), ZRV_STATUS_OK);
    uint32_t measured = section.size;
    ASSERT_EQ(zrv_build_idata_section(&f.linker, &section), ZRV_STATUS_OK);
    // Both the recorded size and the blob's length must equal the measured size.
    EXPECT_EQ(section.size, measured);
    EXPECT_EQ(section.data.size, measured);
    zrv_blob_release(&section.data);
}

}  // namespace
