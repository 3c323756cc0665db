// The compiler's own path to an image: a machine module encoded in memory, linked by the driver's
// link step with the runtime object found from the working directory, run under Wine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "asm/asm_test_util.h"
#include "asm/coff_writer.h"
#include "driver/compiler.h"
#include "driver/link_step.h"
#include "linker/object_loader.h"
#include "linker/linker_test_support.h"

namespace {

using namespace asm_test;
using zrv_test::quote;

// Short names for the three registers the built function uses.
constexpr uint32_t EAX = ZRV_REG_EAX, EBP = ZRV_REG_EBP, ESP = ZRV_REG_ESP;

// ZRMAIN prints 42 and a string reached through a pointer in .data (runtime entries, cdecl),
// stores 5 in a .bss global, sleeps and exits with global + 2 through explicit import slots.
void build_program(module_builder& m) {
    zrv_machine_function* f = m.function("ZRMAIN", 1);
    // The body builds a frame with push ebp and mov ebp, esp. The two print calls are cdecl, so
    // the caller pops 4 bytes after each. The print_str argument is loaded through message, which
    // holds the string's address. Sleep and ExitProcess get no stack cleanup after them. The value
    // passed to ExitProcess is counter + 2 = 5 + 2 = 7, the exit code the Wine run expects. The
    // epilogue after ExitProcess keeps the function well formed.
    m.block(f, "entry",
            {make(ZRV_MOP_PUSH, {R(EBP)}), make(ZRV_MOP_MOV, {R(EBP), R(ESP)}),
             make(ZRV_MOP_PUSH, {I(42)}), make(ZRV_MOP_CALL, {S("__ziva32_print")}),
             make(ZRV_MOP_ADD, {R(ESP), I(4)}), make(ZRV_MOP_MOV, {R(EAX), S("message")}),
             make(ZRV_MOP_PUSH, {M(EAX, 0)}), make(ZRV_MOP_CALL, {S("__ziva32_print_str")}),
             make(ZRV_MOP_ADD, {R(ESP), I(4)}), make(ZRV_MOP_MOV, {R(EAX), S("counter")}),
             make(ZRV_MOP_MOV, {M(EAX, 0), I(5)}), make(ZRV_MOP_PUSH, {I(0)}),
             make(ZRV_MOP_CALL, {S("__imp__kernel32:Sleep")}), make(ZRV_MOP_MOV, {R(EAX), S("counter")}),
             make(ZRV_MOP_MOV, {R(EAX), M(EAX, 0)}), make(ZRV_MOP_ADD, {R(EAX), I(2)}),
             make(ZRV_MOP_PUSH, {R(EAX)}), make(ZRV_MOP_CALL, {S("__imp__kernel32:ExitProcess")}),
             make(ZRV_MOP_MOV, {R(ESP), R(EBP)}), make(ZRV_MOP_POP, {R(EBP)}), make(ZRV_MOP_RET, {})});
    // These two are declared without blocks. ZRMAIN calls them by name, and the runtime object
    // found by the link step has to answer those calls.
    m.function("__ziva32_print", 2);
    m.function("__ziva32_print_str", 3);
    // The length 24 is given explicitly: 21 characters of text plus CR LF make 23, and the 24th
    // byte is the literal's terminating NUL.
    m.data("@.str.0", ZRV_DATA_RDATA, std::string("text from the encoder\r\n", 24));
    // Four bytes of .bss with no initial contents.
    m.data("counter", ZRV_DATA_BSS, "", 4);
    // Four zero bytes, the slot that the DIR32 relocation below fills.
    zrv_data_object* message = m.data("message", ZRV_DATA_DATA, std::string(4, '\0'));
    // At link time, offset 0 of message receives the absolute 32-bit address of @.str.0. Loading
    // [message] therefore yields the pointer pushed for print_str.
    module_builder::reloc(message, 0, ZRV_DRELOC_DIR32, "@.str.0");
}

// Runs with the repository as working directory, where the runtime object is searched first.
struct in_source_directory {
    // The working directory from before construction, restored by the destructor; it is "." when
    // getcwd fails, including for paths longer than the 4096-byte buffer.
    std::string previous;
    in_source_directory() {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        // A failed chdir is only an EXPECT, so construction always finishes and the destructor
        // still runs.
        EXPECT_EQ(chdir(ZIVA32_SOURCE_DIR), 0);
    }
    ~in_source_directory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

TEST(EncoderLink, EncodedModuleWithTheRuntimeRunsUnderWine) {
    zrv_test::temp_dir dir;
    const std::string exe = dir.file("encoded.exe");
    // The options are zero-initialised, then given defaults, before the output and map settings
    // are changed.
    zrv_build_options options{};
    zrv_build_options_init_defaults(&options);
    options.output_path = zrv_sv(exe.c_str());
    options.emit_map = 1;
    // A map is asked for with an empty path. The test later reads it as encoded.map beside the
    // image.
    options.map_path = zrv_sv("");
    auto context = std::make_unique<zrv_compiler>();
    ASSERT_EQ(zrv_compiler_init(context.get(), &options), ZRV_STATUS_OK);
    // The guard releases the object, then the compiler, then the options on every way out of the
    // test, including a failed ASSERT.
    auto cleanup = zrv_scope_guard([&] {
        zrv_object_file_release(&context->object);
        zrv_compiler_release(context.get());
        zrv_build_options_release(&options);
    });

    module_builder m;
    build_program(m);
    // The machine module is encoded straight into the context's object; no source is parsed.
    ASSERT_EQ(encode_module(&context->options, &m.module, &context->object), ZRV_STATUS_OK);
    {
        // The block limits the directory change to the link itself. All later paths are absolute,
        // so they are unaffected.
        in_source_directory here;
        ASSERT_EQ(zrv_compiler_link_image(context.get()), ZRV_STATUS_OK);
    }
    // After linking, the context's image holds no sections.
    EXPECT_EQ(context->image.sections.count, 0u) << "the image goes with the linker";

    const std::string text = zrv_link_test::readobj(exe);
    EXPECT_NE(text.find("Characteristics [ (0x30E)"), std::string::npos);
    // ZRMAIN does not call WriteFile or GetStdHandle itself, so their imports must come from the
    // linked runtime object, next to the explicit Sleep and ExitProcess slots.
    for (const char* name : {"Sleep", "ExitProcess", "WriteFile", "GetStdHandle"})
        EXPECT_NE(text.find(std::string("Symbol: ") + name + " (0)"), std::string::npos) << name;
    const std::string map = zrv_test::read_file(dir.file("encoded.map"));
    // The map must begin with this exact header. The entry RVA of 0x1000 agrees with the _ZRMAIN
    // line checked next, which puts the function at 0x1000.
    const std::string head = "ZIVA32 Linker Map\n\nImageBase 0x00400000\nEntryRVA  0x00001000\n\nSections\n  00001000  ";
    EXPECT_EQ(map.substr(0, head.size()), head);
    EXPECT_NE(map.find("  00001000  _ZRMAIN\n"), std::string::npos);

    const std::string runner = std::string(ZIVA32_SOURCE_DIR) + "/scripts/wine-run.sh";
    zrv_test::command_result ran = zrv_test::run(quote(runner) + " " + quote(exe));
    // The output is 42 from print and the .rdata string from print_str; the exit code is 7, which
    // is 5 stored in counter plus 2.
    EXPECT_EQ(ran.out, "42\r\ntext from the encoder\r\n") << ran.err;
    EXPECT_EQ(ran.exit_code, 7) << ran.err;
}

// What the object writer puts on disk, the loader reads back as the same object.
TEST(EncoderLink, WrittenObjectLoadsBackUnchanged) {
    // Only the default-constructed context's options are used for encoding, so zrv_compiler_init
    // is not called here.
    auto context = std::make_unique<zrv_compiler>();
    module_builder m;
    build_program(m);
    zrv_object_file encoded{}, loaded{};
    // Both objects are released whichever ASSERT ends the test.
    auto cleanup = zrv_scope_guard([&] {
        zrv_object_file_release(&encoded);
        zrv_object_file_release(&loaded);
    });
    ASSERT_EQ(encode_module(&context->options, &m.module, &encoded), ZRV_STATUS_OK);
    zrv_test::temp_dir dir;
    const std::string path = dir.file("encoded.obj");
    // The object goes through a real file and is then loaded from that file's bytes, so the loader
    // sees exactly what the writer put on disk.
    ASSERT_EQ(zrv_asm_write_coff_object(&encoded, zrv_sv(path.c_str())), ZRV_STATUS_OK);
    const std::string bytes = zrv_test::read_file(path);
    ASSERT_EQ(zrv_object_file_load_from_memory(&loaded, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              ZRV_STATUS_OK);

    // Turns a view into a string, treating null data as empty so that names without storage
    // compare equal.
    auto text = [](zrv_string_view v) { return std::string(v.data ? v.data : "", v.length); };
    ASSERT_EQ(loaded.sections.count, encoded.sections.count);
    for (uint32_t i = 0; i < encoded.sections.count; ++i) {
        const zrv_object_section* a = zrv_object_section_ptr(&encoded, i);
        const zrv_object_section* b = zrv_object_section_ptr(&loaded, i);
        EXPECT_EQ(text(b->name), text(a->name));
        EXPECT_EQ(b->kind, a->kind);
        EXPECT_EQ(b->alignment, a->alignment);
        // The loaded characteristics carry the alignment flags that come from the section's
        // alignment. They are therefore compared with the encoded value OR'ed with those flags.
        EXPECT_EQ(b->characteristics, a->characteristics | zrv_alignment_characteristics(a->alignment));
        ASSERT_EQ(b->data.size, a->data.size);
        // The memcmp runs only for non-empty sections, so no data pointer is read for an empty
        // one.
        EXPECT_EQ(b->data.size == 0 || std::memcmp(b->data.data, a->data.data, a->data.size) == 0, true);
        ASSERT_EQ(b->relocations.count, a->relocations.count);
        for (size_t r = 0; r < a->relocations.count; ++r) {
            const auto* x = zrv_buffer_at<zrv_object_reloc>(&a->relocations, r);
            const auto* y = zrv_buffer_at<zrv_object_reloc>(&b->relocations, r);
            EXPECT_EQ(y->offset, x->offset);
            EXPECT_EQ(y->symbol_index, x->symbol_index);
            EXPECT_EQ(y->type, x->type);
        }
    }
    ASSERT_EQ(loaded.symbols.count, encoded.symbols.count);
    for (uint32_t i = 0; i < encoded.symbols.count; ++i) {
        const zrv_object_symbol* a = zrv_object_symbol_ptr(&encoded, i);
        const zrv_object_symbol* b = zrv_object_symbol_ptr(&loaded, i);
        EXPECT_EQ(text(b->name), text(a->name));
        EXPECT_EQ(b->value, a->value);
        EXPECT_EQ(b->section_number, a->section_number);
        EXPECT_EQ(b->type, a->type);
        EXPECT_EQ(b->storage_class, a->storage_class);
    }
}

// An image or map the link cannot write (its directory does not exist) is named in a message.
TEST(EncoderLink, UnwritableImageOrMapNamesItsPath) {
    zrv_test::temp_dir dir;
    const std::string good_exe = dir.file("prog.exe");
    // The "absent" directory is never created, so every path under it fails to be written.
    const std::string bad_exe = dir.file("absent/prog.exe");
    const std::string bad_map = dir.file("absent/prog.map");
    const struct {
        const char* name;
        std::string exe;
        std::string map;  // "" when no map is asked for
        std::string message;
    } cases[] = {
        {"image", bad_exe, "", "cannot write image file '" + bad_exe + "': input/output error"},
        {"image with a map", bad_exe, bad_map, "cannot write image file '" + bad_exe + "': input/output error"},
        {"map", good_exe, bad_map, "cannot write map file '" + bad_map + "': input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zrv_build_options options{};
        zrv_build_options_init_defaults(&options);
        options.output_path = zrv_sv(c.exe.c_str());
        // A map is requested only in the rows that give a map path.
        options.emit_map = c.map.empty() ? 0 : 1;
        options.map_path = zrv_sv(c.map.c_str());
        auto context = std::make_unique<zrv_compiler>();
        ASSERT_EQ(zrv_compiler_init(context.get(), &options), ZRV_STATUS_OK);
        auto cleanup = zrv_scope_guard([&] {
            zrv_compiler_release(context.get());
            zrv_build_options_release(&options);
        });
        module_builder m;
        build_program(m);
        ASSERT_EQ(encode_module(&context->options, &m.module, &context->object), ZRV_STATUS_OK);
        zrv_status status = ZRV_STATUS_OK;
        {
            in_source_directory here;
            status = zrv_compiler_link_image(context.get());
        }
        // Every row ends with an I/O error and exactly one driver diagnostic. In the
        // image-with-map row only the image is named, so no map error follows once the image has
        // failed.
        EXPECT_EQ(status, ZRV_STATUS_IO_ERROR);
        ASSERT_EQ(context->diag.records.count, 1u);
        const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&context->diag.records, 0);
        EXPECT_EQ(record->category, ZRV_DIAG_DRIVER);
        EXPECT_EQ(zrv_test::text(record->message), c.message);
    }
}

TEST(EncoderLink, MissingRuntimeObjectEndsTheLink) {
    zrv_build_options options{};
    zrv_build_options_init_defaults(&options);
    auto context = std::make_unique<zrv_compiler>();
    ASSERT_EQ(zrv_compiler_init(context.get(), &options), ZRV_STATUS_OK);
    zrv_test::temp_dir dir;
    char buffer[4096];
    // This saves the directory by hand, as in_source_directory does, but with ASSERTs.
    std::string previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // From an empty directory only the copy beside the test program could be found, and there is none.
    zrv_status status = zrv_compiler_link_image(context.get());
    // The old directory is restored before any expectation on the result.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(status, ZRV_STATUS_NOT_FOUND);
    // The message lists every place searched, the fixed ones first, then the two beside the program.
    ASSERT_EQ(context->diag.records.count, 1u);
    const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&context->diag.records, 0);
    EXPECT_EQ(record->category, ZRV_DIAG_DRIVER);
    const std::string message = zrv_test::text(record->message);
    // First come the fixed relative candidates, each one directory further up, then one under
    // ZIVA32. Absolute candidates beginning with "/" come after them.
    const std::string fixed =
        "cannot read the runtime object: not found; searched: src/runtime/ziva32rt.o, ../src/runtime/ziva32rt.o, "
        "../../src/runtime/ziva32rt.o, ZIVA32/src/runtime/ziva32rt.o, /";
    EXPECT_EQ(message.substr(0, fixed.size()), fixed);
    // One absolute candidate sits directly in the test program's tests directory; the other,
    // reached through ../src/runtime, is the last one listed.
    EXPECT_NE(message.find("/tests/ziva32rt.o, /"), std::string::npos) << message;
    const std::string last = "/tests/../src/runtime/ziva32rt.o";
    // min keeps substr from starting before the beginning of a message shorter than the expected
    // ending.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), last.size())), last) << message;
    zrv_compiler_release(context.get());
    zrv_build_options_release(&options);
}

}  // namespace
