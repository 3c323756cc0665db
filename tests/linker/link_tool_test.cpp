// ziva32-link on objects compiled by clang, together with the runtime object; the images run
// under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "linker_test_support.h"

namespace {

using namespace zrv_link_test;
using zrv_test::quote;
using zrv_test::run;
using zrv_test::temp_dir;
using zrv_test::write_file;

// Compiles small C programs with clang for 32-bit Windows, links them with the ziva32-link
// executable and checks the result two ways: through llvm-readobj's listing of headers, imports
// and base relocations, and by running the image under Wine through the script whose path is built
// here. Each test gets the fixture's temporary directory. There, compile writes a source and its
// object, and program_inputs adds a kernel32.def and the runtime object, so a test builds its
// inputs before it calls link. Tests are skipped when clang is missing. The last test checks the
// exit status and standard error of failing links instead of an image.
const std::string kWineRun = std::string(ZIVA32_SOURCE_DIR) + "/scripts/wine-run.sh";

// Declares the Win32 functions it calls itself: no headers in a freestanding build.
constexpr const char* kMainSource = R"(
typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long);
__declspec(dllimport) int __stdcall WriteFile(HANDLE, const void*, unsigned long, unsigned long*, void*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
void __stdcall Sleep(unsigned long);                 /* a direct call: reached through a thunk */
int __stdcall lstrlenA(const char*);                 /* imported through kernel32.def */
extern unsigned (__stdcall *tick)(void) __asm__("__imp__kernel32:GetTickCount");
void __ziva32_print(int);                            /* from the runtime object */
extern const char* greeting;
int sum(int n);
static int zeroed[64];

static void write_text(const char* s) {
    unsigned long written;
    WriteFile(GetStdHandle((unsigned long)-11), s, (unsigned long)lstrlenA(s), &written, 0);
}

void ZRMAIN(void) {
    write_text("hello from clang\r\n");
    write_text(greeting);
    Sleep(0);
    if (tick() == 0)
        write_text("no time\r\n");
    zeroed[10] = sum(4);
    __ziva32_print(zeroed[10] * 4 + 2);
    ExitProcess((unsigned)zeroed[10] + 7);
}
)";

// Supplies the sum and greeting that main only declares, so neither object links alone. sum(4)
// adds the whole table, 1 + 2 + 3 + 4 = 10, which main stores in zeroed[10].
constexpr const char* kOtherSource = R"(
int table[4] = {1, 2, 3, 4};
const char* greeting = "from other.c\r\n";
int sum(int n) {
    int s = 0;
    for (int i = 0; i < n; ++i)
        s += table[i];
    return s;
}
)";

// The fixture gives each test a fresh temporary directory for sources, objects, definition files
// and images.
class LinkTool : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp ends the test before its body, so no test runs clang when it is absent.
        if (!zrv_test::tool_available("clang"))
            GTEST_SKIP() << "clang is not installed";
    }

    // Writes name.c into the test directory and compiles it to name.o, returning the object's
    // path.
    std::string compile(const std::string& name, const std::string& source) {
        const std::string c = dir_.file(name + ".c"), o = dir_.file(name + ".o");
        write_file(c, source);
        // Freestanding with no builtins, so only the declared Win32 calls and the runtime are
        // referenced. -mno-stack-arg-probe keeps clang from emitting calls to a stack-probe
        // helper, and -fno-addrsig keeps the address-significance section out of the object.
        zrv_test::command_result r =
            run("clang --target=i686-w64-windows-gnu -ffreestanding -fno-builtin -mno-stack-arg-probe "
                "-fno-addrsig -O1 -c " + quote(c) + " -o " + quote(o));
        // An ASSERT cannot stop a function that returns a value, so a failed compile is recorded
        // and the path is still returned; the link that follows then fails on it.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return o;
    }

    zrv_test::command_result link(const std::string& arguments) {
        // The arguments are appended unquoted, so callers quote every path they pass.
        return run(quote(ZIVA32_LINK_PATH) + " " + arguments);
    }

    // The two clang objects, a .def for lstrlenA and the runtime object.
    std::string program_inputs() {
        // The definition file exports only lstrlenA. main declares lstrlenA without dllimport, and
        // this file is what makes it an import.
        const std::string def = dir_.file("kernel32.def");
        write_file(def, "LIBRARY kernel32\nEXPORTS\n  lstrlenA\n");
        return quote(compile("main", kMainSource)) + " " + quote(compile("other", kOtherSource)) + " " + quote(def) +
               " " + quote(ZIVA32_RUNTIME_OBJECT);
    }

    temp_dir dir_;
};

TEST_F(LinkTool, ClangObjectsWithTheRuntimeRunUnderWine) {
    const std::string exe = dir_.file("prog.exe"), map = dir_.file("prog.map");
    // Links the full program and also asks for a map file, which is checked below.
    zrv_test::command_result linked = link("--map " + quote(map) + " -o " + quote(exe) + " " + program_inputs());
    ASSERT_EQ(linked.exit_code, 0) << linked.err;
    // A successful link prints nothing to standard error.
    EXPECT_EQ(linked.err, "");

    const std::string text = readobj(exe);
    EXPECT_NE(text.find("Characteristics [ (0x30E)"), std::string::npos);
    EXPECT_EQ(readobj_field(text, "Subsystem"), "IMAGE_SUBSYSTEM_WINDOWS_CUI (0x3)");
    // Every import, whether reached through dllimport, the .def file or the asm-named slot, must
    // be listed by name with (0) after it.
    for (const char* name : {"GetStdHandle", "WriteFile", "ExitProcess", "Sleep", "lstrlenA", "GetTickCount"})
        EXPECT_NE(text.find(std::string("Symbol: ") + name + " (0)"), std::string::npos) << name;
    EXPECT_EQ(text.find("Name: KERNEL32"), std::string::npos) << "one descriptor per DLL, whatever its spelling";
    // sum's table reference and main's absolute addresses need HIGHLOW base relocations, so the
    // relocation directory cannot be empty.
    EXPECT_NE(text.find("Type: HIGHLOW"), std::string::npos);
    EXPECT_NE(readobj_field(text, "BaseRelocationTableSize"), "0x0");

    const std::string map_text = zrv_test::read_file(map);
    // The expected map header embeds the entry RVA that readobj reports: it is parsed as hex, then
    // printed as eight upper-case digits. The first section line must start at RVA 00001000.
    char head[128];
    std::snprintf(head, sizeof head, "ZIVA32 Linker Map\n\nImageBase 0x00400000\nEntryRVA  0x%08lX\n\nSections\n  00001000  ",
                  std::stoul(readobj_field(text, "AddressOfEntryPoint"), nullptr, 16));
    EXPECT_EQ(map_text.substr(0, std::strlen(head)), head);
    // The entry symbol appears with the leading underscore that the i686 C decoration adds.
    EXPECT_NE(map_text.find("  _ZRMAIN\n"), std::string::npos);

    // Expected output: the two strings, then the runtime printing 10 * 4 + 2 = 42. The exit code
    // is 10 + 7 = 17.
    zrv_test::command_result ran = run(quote(kWineRun) + " " + quote(exe));
    EXPECT_EQ(ran.out, "hello from clang\r\nfrom other.c\r\n42\r\n") << ran.err;
    EXPECT_EQ(ran.exit_code, 17) << ran.err;
}

TEST_F(LinkTool, DllAndGuiHeaders) {
    const std::string dll = dir_.file("lib.dll");
    // --windows selects the GUI subsystem, --base moves the image base, and --entry names sum
    // instead of the default entry symbol.
    zrv_test::command_result linked =
        link("--dll --windows --base 0x10000000 --entry sum -o " + quote(dll) + " " + program_inputs());
    ASSERT_EQ(linked.exit_code, 0) << linked.err;
    const std::string text = readobj(dll);
    // The DLL value differs from the executable's 0x30E by exactly the 0x2000 flag checked on the
    // next line.
    EXPECT_NE(text.find("Characteristics [ (0x230E)"), std::string::npos);
    EXPECT_NE(text.find("IMAGE_FILE_DLL (0x2000)"), std::string::npos);
    expect_readobj_fields(text, {{"ImageBase", "0x10000000"},
                                 {"Subsystem", "IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)"},
                                 {"ExportTableRVA", "0x0"}});
    // sum was found as the entry point, so the entry RVA is not left at 0.
    EXPECT_NE(readobj_field(text, "AddressOfEntryPoint"), "0x0");
}

// Two DLLs with the same preferred base: the loader must move the second one, and only correct
// base relocations make it print its own text (an unrelocated pointer would reach the first's).
TEST_F(LinkTool, LoaderRelocatesADllThatCannotLoadAtItsBase) {
    // NAME is defined before this text for each DLL. message holds the address of text, a DIR32 in
    // data that is correct after the DLL moves only if its base relocation is applied. Reason 1 is
    // the process-attach call, which prints the message.
    constexpr const char* kDllSource = R"(
typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long);
__declspec(dllimport) int __stdcall WriteFile(HANDLE, const void*, unsigned long, unsigned long*, void*);
static const char text[] = NAME " attached\r\n";
const char* message = text;
unsigned long length = sizeof text - 1;
int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
    unsigned long written;
    if (reason == 1)
        WriteFile(GetStdHandle((unsigned long)-11), message, length, &written, 0);
    return 1;
}
)";
    // The exit code tells which step failed: 1 when the first load fails, 2 when the second fails,
    // 3 when both share one handle, 0 when both loaded separately.
    constexpr const char* kLoaderSource = R"(
__declspec(dllimport) void* __stdcall LoadLibraryA(const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
void start(void) {
    void* a = LoadLibraryA("first.dll");
    void* b = LoadLibraryA("second.dll");
    ExitProcess(a == 0 ? 1 : b == 0 ? 2 : a == b ? 3 : 0);
}
)";
    // Both DLLs get the same preferred base, so they cannot both load there.
    for (const char* name : {"first", "second"}) {
        const std::string object = compile(name, std::string("#define NAME \"") + name + "\"\n" + kDllSource);
        // DllMain@12 is the stdcall decorated name: three 4-byte parameters.
        zrv_test::command_result r = link("--dll --base 0x10000000 --entry DllMain@12 -o " +
                                          quote(dir_.file(std::string(name) + ".dll")) + " " + quote(object));
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const std::string exe = dir_.file("loader.exe");
    zrv_test::command_result r =
        link("--entry start -o " + quote(exe) + " " + quote(compile("loader", kLoaderSource)));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string text = readobj(dir_.file("second.dll"));
    EXPECT_NE(text.find("IMAGE_FILE_DLL (0x2000)"), std::string::npos);
    EXPECT_NE(readobj_field(text, "BaseRelocationTableSize"), "0x0");
    EXPECT_NE(readobj(exe).find("Symbol: LoadLibraryA (0)"), std::string::npos);

    // Runs from the test directory, so the relative image name resolves and LoadLibraryA finds the
    // DLLs beside it.
    zrv_test::command_result ran = run("cd " + quote(dir_.path()) + " && " + quote(kWineRun) + " loader.exe");
    // Each DLL prints its own name only if its message pointer was relocated.
    EXPECT_EQ(ran.out, "first attached\r\nsecond attached\r\n") << ran.err;
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
}

TEST_F(LinkTool, FailuresExitWithTheirStatus) {
    const std::string main_object = compile("main", kMainSource);
    const std::string bytes = zrv_test::read_file(main_object);
    const std::string cut = dir_.file("cut.o");
    // 60 bytes keep the 20-byte file header and only one 40-byte section header.
    write_file(cut, bytes.substr(0, 60));  // the section headers run past the end
    const std::string out = " -o " + quote(dir_.file("x.exe"));

    // A malformed object stops the link with exit code 3 and a line naming the file and the
    // status.
    zrv_test::command_result r = link(out + " " + quote(cut));
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "ziva32-link: " + cut + ": ZRV_STATUS_INVALID_ARGUMENT\n");

    // Three names are missing. Only the first 50 bytes, the fixed message prefix, are compared, so
    // the order in which names are reported does not matter.
    r = link(out + " " + quote(main_object));  // sum, greeting and lstrlenA are missing
    EXPECT_EQ(r.exit_code, 14);
    EXPECT_EQ(r.err.substr(0, 50), "[ZIVA32 linker error] unresolved external symbol: ");

    // An input path that does not exist gives its own exit code, 6.
    r = link(out + " " + quote(dir_.file("absent.o")));
    EXPECT_EQ(r.exit_code, 6);

    // Without -o the usage text is printed, and the exit code is 3, the same as an unknown option.
    r = link(quote(main_object));  // no output path
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("Usage: ziva32-link"), std::string::npos);
    r = link("--bogus" + out + " " + quote(main_object));
    EXPECT_EQ(r.exit_code, 3);
    // 0x12345 leaves 0x2345 over a multiple of 0x10000, so the base is refused.
    r = link("--base 0x12345" + out + " " + quote(main_object));  // not on a 64 KiB boundary
    EXPECT_EQ(r.exit_code, 3);
}

}  // namespace
