// An object encoded from a hand-built machine module links with the system linker against a
// clang-compiled entry object and a dlltool import library, and the program runs under Wine.
// This proves the object is real COFF independently of our own linker.
#include <gtest/gtest.h>

#include <memory>

#include "asm/coff_writer.h"
#include "asm_test_util.h"
#include "support/options.h"
#include "common/test_support.h"

namespace {

using namespace asm_test;
using zrv_test::quote;

constexpr uint32_t EAX = ZRV_REG_EAX, ECX = ZRV_REG_ECX, EBP = ZRV_REG_EBP, ESP = ZRV_REG_ESP;

// Freestanding entry: console output helpers called cdecl by our code, and the process exit.
constexpr const char* kEntrySource = R"(typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
int ZRMAIN(void);
static void write_bytes(const char* text, unsigned long size) {
    unsigned long written = 0;
    WriteFile(GetStdHandle((unsigned long)-11), text, size, &written, 0);
}
void print_text(const char* text) {
    unsigned long size = 0;
    while (text[size] != 0)
        ++size;
    write_bytes(text, size);
}
void print_number(int value) {
    char digits[16];
    int at = 15;
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    digits[at--] = ' ';
    do {
        digits[at--] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[at--] = '-';
    write_bytes(digits + at + 1, (unsigned long)(15 - at));
}
void mainCRTStartup(void) { ExitProcess((unsigned)ZRMAIN()); }
)";

// Import definitions for llvm-dlltool, where each stdcall name carries its argument bytes after
// the @: WriteFile's five 4-byte arguments give @20. Sleep is listed for ZRMAIN's import call,
// since the entry source never calls it.
constexpr const char* kKernel32Def = R"(LIBRARY kernel32.dll
EXPORTS
GetStdHandle@4
WriteFile@20
ExitProcess@4
Sleep@4
)";

// ZRMAIN prints a greeting, counts 0..2 in a .bss global with a loop (forward exit jump,
// backward loop jump), sleeps through an import slot, prints a string reached through a
// pointer in .data and returns (counter << 1) + 1 = 7.
void build_program(module_builder& m) {
    // ZRMAIN is function 1, and its local labels become symbols of the form $L00000001$name, which
    // the objdump checks below look for by that exact name.
    zrv_machine_function* f = m.function("ZRMAIN", 1);
    // print_text is cdecl, so the caller drops its one argument with ADD ESP,4. Sleep is stdcall
    // (@4) and pops its own argument, so no cleanup follows that call. The counter is set to 0
    // through its address in EAX before the loop starts.
    m.block(f, "entry",
            {make(ZRV_MOP_PUSH, {R(EBP)}), make(ZRV_MOP_MOV, {R(EBP), R(ESP)}),
             make(ZRV_MOP_SUB, {R(ESP), I(4)}), make(ZRV_MOP_PUSH, {S("@.str.0")}),
             make(ZRV_MOP_CALL, {S("print_text")}), make(ZRV_MOP_ADD, {R(ESP), I(4)}),
             make(ZRV_MOP_MOV, {R(EAX), S("counter")}), make(ZRV_MOP_MOV, {M(EAX, 0), I(0)}),
             make(ZRV_MOP_PUSH, {I(0)}), make(ZRV_MOP_CALL, {S("__imp__Sleep@4")})});
    // Each pass reloads the counter's address and value after print_number, because under cdecl
    // that call may change EAX and ECX. The compare with 3 leaves through JGE only after 0, 1 and
    // 2 have been printed.
    m.block(f, "loop",
            {make(ZRV_MOP_MOV, {R(EAX), S("counter")}), make(ZRV_MOP_MOV, {R(ECX), M(EAX, 0)}),
             make(ZRV_MOP_CMP, {R(ECX), I(3)}), make(ZRV_MOP_JGE, {L("done")}),
             make(ZRV_MOP_PUSH, {R(ECX)}), make(ZRV_MOP_CALL, {S("print_number")}),
             make(ZRV_MOP_ADD, {R(ESP), I(4)}), make(ZRV_MOP_MOV, {R(EAX), S("counter")}),
             make(ZRV_MOP_ADD, {M(EAX, 0), I(1)}), make(ZRV_MOP_JMP, {L("loop")})});
    // table holds the address of @.str.1, so pushing [EAX] passes the string pointer, not the
    // table's own address. With the counter at 3, SHL by CL=1 gives 6 and the ADD gives 7, which
    // mainCRTStartup passes to ExitProcess.
    m.block(f, "done",
            {make(ZRV_MOP_MOV, {R(EAX), S("table")}), make(ZRV_MOP_PUSH, {M(EAX, 0)}),
             make(ZRV_MOP_CALL, {S("print_text")}), make(ZRV_MOP_ADD, {R(ESP), I(4)}),
             make(ZRV_MOP_MOV, {R(EAX), S("counter")}), make(ZRV_MOP_MOV, {R(EAX), M(EAX, 0)}),
             make(ZRV_MOP_MOV, {R(ECX), I(1)}), make(ZRV_MOP_SHL, {R(EAX), R(ECX)}),
             make(ZRV_MOP_ADD, {R(EAX), I(1)}), make(ZRV_MOP_MOV, {R(ESP), R(EBP)}),
             make(ZRV_MOP_POP, {R(EBP)}), make(ZRV_MOP_RET, {})});
    // print_text and print_number get their bodies from the clang-compiled entry object, so
    // ZRMAIN's calls to them resolve only at link time.
    m.function("print_text", 2);
    m.function("print_number", 3);
    // The length 20 counts the NUL after the 19 visible characters, which print_text scans for to
    // find the end; likewise 9 for the next string's 8.
    m.data("@.str.0", ZRV_DATA_RDATA, std::string("Hello from ZIVA32\r\n", 20));
    m.data("@.str.1", ZRV_DATA_RDATA, std::string("\r\nDone\r\n", 9));
    // Four bytes of zero-initialised storage that take no contents in the object.
    m.data("counter", ZRV_DATA_BSS, "", 4);
    // Four zero bytes whose word is filled by the DIR32 relocation to @.str.1 at offset 0, so
    // after linking it holds that string's address.
    zrv_data_object* table = m.data("table", ZRV_DATA_DATA, std::string(4, '\0'), 0, 0);
    module_builder::reloc(table, 0, ZRV_DRELOC_DIR32, "@.str.1");
}

// Returns false at the first tool that cannot be found.
bool tools_present() {
    for (const char* tool : {"clang", "lld-link", "llvm-dlltool", "llvm-objdump"})
        if (!zrv_test::tool_available(tool))
            return false;
    return true;
}

TEST(cross_link, EncodedObjectLinksWithSystemToolsAndRuns) {
    if (!tools_present())
        GTEST_SKIP() << "clang, lld-link or llvm-dlltool missing";
    zrv_test::temp_dir dir;
    zrv_build_options options{};
    module_builder m;
    build_program(m);
    zrv_object_file object{};
    // The object is encoded with default options, written to disk and released right away, so
    // every later check reads the file, not the in-memory object.
    ASSERT_EQ(encode_module(&options, &m.module, &object), ZRV_STATUS_OK);
    std::string ours = dir.file("zrmain.obj");
    ASSERT_EQ(zrv_asm_write_coff_object(&object, zrv_sv(ours.c_str())), ZRV_STATUS_OK);
    zrv_object_file_release(&object);

    // The disassembly shows both loop jumps as rel32 against the local labels.
    auto dump = zrv_test::run("llvm-objdump -d -r " + quote(ours));
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // Local-label jumps stay REL32 relocations against the label symbols rather than being
    // resolved in place. The import call goes through FF 15 with a DIR32 relocation for the slot's
    // address.
    EXPECT_NE(dump.out.find("IMAGE_REL_I386_REL32\t$L00000001$done"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("IMAGE_REL_I386_REL32\t$L00000001$loop"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("IMAGE_REL_I386_DIR32\t__imp__Sleep@4"), std::string::npos) << dump.out;

    auto listing = zrv_test::run("llvm-readobj --sections --relocations --symbols " + quote(ours));
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    // Each of the four kinds of data used by build_program must appear as its own section.
    for (const char* section : {"Name: .text", "Name: .rdata", "Name: .bss", "Name: .data"})
        EXPECT_NE(listing.out.find(section), std::string::npos) << section << "\n" << listing.out;
    EXPECT_NE(listing.out.find("0x0 IMAGE_REL_I386_DIR32 @.str.1"), std::string::npos) << listing.out;

    zrv_test::write_file(dir.file("entry.c"), kEntrySource);
    zrv_test::write_file(dir.file("kernel32.def"), kKernel32Def);
    // -ffreestanding and -fno-builtin keep clang from turning the length loop into a library call
    // that the /nodefaultlib link below could not satisfy. -fno-stack-protector avoids references
    // to a guard symbol.
    auto entry = zrv_test::run("clang --target=i686-w64-windows-gnu -ffreestanding -fno-builtin "
                               "-fno-stack-protector -O1 -c " + quote(dir.file("entry.c")) +
                               " -o " + quote(dir.file("entry.o")));
    ASSERT_EQ(entry.exit_code, 0) << entry.err;
    // -k drops the @N suffix from the names the DLL is asked for, while the import symbols keep
    // the decorated __imp__Sleep@4 that ZRMAIN calls.
    auto implib = zrv_test::run("llvm-dlltool -m i386 -k -d " + quote(dir.file("kernel32.def")) +
                                " -l " + quote(dir.file("libkernel32.a")));
    ASSERT_EQ(implib.exit_code, 0) << implib.err;
    std::string exe = dir.file("prog.exe");
    // /nodefaultlib limits the link to the three inputs named here. /entry picks the startup stub
    // from entry.c, which calls ZRMAIN and exits with its result.
    auto link = zrv_test::run("lld-link /nologo /nodefaultlib /safeseh:no /subsystem:console "
                              "/entry:mainCRTStartup /out:" + quote(exe) + " " + quote(ours) + " " +
                              quote(dir.file("entry.o")) + " " + quote(dir.file("libkernel32.a")));
    ASSERT_EQ(link.exit_code, 0) << link.out << link.err;

    // The Wine check comes after linking, so a machine without Wine still proves that the object
    // links.
    std::string runner = std::string(ZIVA32_SOURCE_DIR) + "/scripts/wine-run.sh";
    if (!zrv_test::file_exists(runner))
        GTEST_SKIP() << "no Wine runner at " << runner;
    auto run = zrv_test::run(quote(runner) + " " + quote(exe));
    // The output is the greeting, the three counts each followed by a space, then the string
    // reached through table.
    EXPECT_EQ(run.exit_code, 7) << run.err;
    EXPECT_EQ(run.out, "Hello from ZIVA32\r\n0 1 2 \r\nDone\r\n");
}

}  // namespace
