// ASM blocks through the whole compiler: a line that cannot be assembled stops the run with its
// place and no output, and the object holds exactly the instructions written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace {

struct compiled {
    zrv_test::command_result result;
    bool output_written;
};

// Writes the source to prog.bas in a fresh temporary directory and runs the compiler there with
// "prog.bas -o prog.out" followed by any extra arguments. It checks for prog.out before the
// directory object goes out of scope. Because the extra arguments come after -o, a mode flag such
// as -c is appended to the command line.
compiled compile(const std::string& source, const std::vector<std::string>& extra = {}) {
    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"), source);
    std::vector<std::string> arguments{"prog.bas", "-o", "prog.out"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // output_written starts false and is set only after the run, so the check sees the files the
    // compiler left behind.
    compiled out{zrv_test::run_compiler(arguments, dir.path()), false};
    out.output_written = zrv_test::file_exists(dir.file("prog.out"));
    return out;
}

// The procedure of the example: two parameters added into a local, one line replaced.
std::string adding_program(const std::string& middle_line) {
    return "FUNCTION AddAsm(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG\n"
           "    LOCAL r AS LONG\n"
           "    ASM\n"
           "        mov eax, a\n" +
           middle_line +
           "\n"
           "        mov r, eax\n"
           "    END ASM\n"
           "    AddAsm = r\n"
           "END FUNCTION\n"
           "FUNCTION ZRMAIN() AS LONG\n"
           "    PRINT AddAsm(2, 3)\n"
           "END FUNCTION\n";
}

TEST(InlineAsmDriver, UnknownInstructionIsReportedWithItsLineAndNoOutput) {
    compiled run = compile(adding_program("        addd eax, b"));
    // 13 is the exit code every assembler refusal in this file is expected to give; the status
    // line at the end of err names ZRV_STATUS_CODEGEN_ERROR.
    EXPECT_EQ(run.result.exit_code, 13);
    // The whole of stderr is compared. The excerpt indents the source line by 4, so the caret
    // comes after 4 + 8 = 12 spaces, under column 9.
    EXPECT_EQ(run.result.err,
              "error[assembler] unknown instruction 'addd' (code 3001, file 1:5:9)\n"
              "  --> prog.bas:5:9\n"
              "            addd eax, b\n"
              "            ^\n"
              "zrv_compiler_run: ZRV_STATUS_CODEGEN_ERROR\n");
    // No object appears after a refused line, even though this run asks for a full build rather
    // than -c.
    EXPECT_FALSE(run.output_written);
}

TEST(InlineAsmDriver, EveryKindOfRefusalPointsAtItsLine) {
    // One refused line, the text its diagnostic must start with, and the line:column its excerpt
    // must name.
    struct refused {
        const char* line;
        const char* record;  // the start of the diagnostic's line
        const char* place;   // where the excerpt points
    };
    const refused cases[] = {
        {"        add eax, rax",
         "error[assembler] register 'rax' does not exist in 32-bit code here (code 3002, file 1:5:9)", "5:9"},
        {"        add eax, c",
         "error[assembler] 'c' is not a register or a variable of the procedure (code 3003, file 1:5:9)", "5:9"},
        {"        jmp nowhere", "error[assembler] 'nowhere' is not a label or procedure (code 3003, file 1:5:9)",
         "5:9"},
        {"        add [eax], [ebx]", "error[assembler] 'add' has no form for these operands (code 3004, file 1:5:9)",
         "5:9"},
        {"        add eax, [ebx * 3]",
         "error[assembler] a scale other than 1, 2, 4 or 8 in operand '[ ebx * 3 ]' (code 3005", "5:9"},
        {"        mov eax, fs:[0]", "error[assembler] a colon ends this line early", "5:9"},
        // The second definition is the one at fault.
        {"  twice:\n  twice:", "error[assembler] label 'twice' is defined twice in this block (code 3007, file 1:6:3)",
         "6:3"},
    };
    for (const refused& row : cases) {
        SCOPED_TRACE(row.line);
        // -c asks for an object only; even so, no output file may appear.
        compiled run = compile(adding_program(row.line), {"-c"});
        EXPECT_EQ(run.result.exit_code, 13);
        // rfind with position 0 returns 0 only when err begins with the prefix, so the record must
        // be the first thing on stderr.
        EXPECT_EQ(run.result.err.rfind(row.record, 0), 0u) << run.result.err;
        // The place must appear as a whole line, "  --> prog.bas:L:C" followed by a newline,
        // anywhere in err.
        EXPECT_NE(run.result.err.find(std::string("  --> prog.bas:") + row.place + "\n"), std::string::npos)
            << run.result.err;
        EXPECT_FALSE(run.output_written);
    }
}

// The instructions of llvm-objdump's Intel listing, operands as it prints them.
std::vector<std::string> disassembly(const std::string& object) {
    // With raw bytes hidden and Intel syntax chosen, each instruction line has an address, a
    // colon, a tab and then the instruction text.
    auto listing = zrv_test::run("llvm-objdump -d --no-show-raw-insn --x86-asm-syntax=intel " + object);
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    std::vector<std::string> instructions;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        // Lines without both a colon and a tab are dropped; section and symbol headers have no
        // tab.
        if (line.find(':') == std::string::npos || tab == std::string::npos)
            continue;
        std::string text;
        // Keeps what follows the first tab and turns tabs into spaces. A blank is kept only right
        // after a non-blank, which drops leading blanks and collapses runs; for example "mov\teax,
        // 4660" becomes "mov eax, 4660".
        for (char c : line.substr(tab + 1))
            if (!(c == '\t' || c == ' ') || (!text.empty() && text.back() != ' '))
                text += c == '\t' ? ' ' : c;
        instructions.push_back(text);
    }
    return instructions;
}

TEST(InlineAsmDriver, ObjectDisassemblesToTheInstructionsWritten) {
    // A missing disassembler skips the test instead of failing it.
    if (!zrv_test::tool_available("llvm-objdump"))
        GTEST_SKIP() << "llvm-objdump not installed";
    // Each pair gives the written line and the form objdump prints. Hex literals (&H and 0x) come
    // back in decimal, and the scale moves before the index register. A memory operand without a
    // size gains "dword ptr", and "int 3" comes back as int3.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"mov eax, &H1234", "mov eax, 4660"},
        {"add eax, ecx", "add eax, ecx"},
        {"imul eax, ecx, 3", "imul eax, ecx, 3"},
        {"movzx ecx, byte ptr [eax + 4]", "movzx ecx, byte ptr [eax + 4]"},
        {"movsx edx, word ptr [esi + ecx*2 - 8]", "movsx edx, word ptr [esi + 2*ecx - 8]"},
        {"bswap ecx", "bswap ecx"},
        {"xchg ecx, edx", "xchg ecx, edx"},
        {"sete dl", "sete dl"},
        {"setb ah", "setb ah"},
        {"mul ecx", "mul ecx"},
        {"div ecx", "div ecx"},
        {"shl eax, 3", "shl eax, 3"},
        {"sar edx, cl", "sar edx, cl"},
        {"adc eax, 0x10", "adc eax, 16"},
        {"sbb edx, [ebx + 8]", "sbb edx, dword ptr [ebx + 8]"},
        {"rdtsc", "rdtsc"},
        {"cpuid", "cpuid"},
        {"int 3", "int3"},
        {"int &H2E", "int 46"},
        {"nop", "nop"},
    };
    // All lines go into one ASM block of a SUB, in order, each indented eight spaces.
    std::string source = "SUB Body()\n    ASM\n";
    for (const auto& line : lines)
        source += "        " + line.first + "\n";
    source += "    END ASM\nEND SUB\nFUNCTION ZRMAIN() AS LONG\n    Body\nEND FUNCTION\n";

    zrv_test::temp_dir dir;
    zrv_test::write_file(dir.file("prog.bas"), source);
    auto result = zrv_test::run_compiler({"-c", "prog.bas", "-o", "prog.obj"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> listed = disassembly(dir.file("prog.obj"));
    // The block is found by scanning for its first expected instruction, because the listing also
    // holds ZRMAIN and the code around Body. The first match wins.
    size_t first = 0;
    while (first < listed.size() && listed[first] != lines[0].second)
        ++first;
    // This guards the indexed reads below. When nothing matched, first equals listed.size() and
    // the assertion fails.
    ASSERT_LE(first + lines.size(), listed.size()) << "the block's first instruction is missing";
    // The block's instructions must follow one another with nothing inserted between them.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(listed[first + i], lines[i].second) << lines[i].first;
}

}  // namespace

namespace {

// Procedures are compiled while later ones are still being lowered; an error lowering finds in a
// later procedure still comes alone, as if nothing had been compiled before it.
TEST(InlineAsmDriver, ALoweringErrorOfALaterProcedureComesBeforeARefusedLine) {
    // Early holds an assembler refusal (addd). Late holds a lowering error: THREAD CREATE is given
    // a number instead of a procedure.
    compiled run = compile(
        "SUB Early\n"
        "    ASM\n"
        "        addd eax, 1\n"
        "    END ASM\n"
        "END SUB\n"
        "SUB Late\n"
        "    LOCAL h AS LONG\n"
        "    THREAD CREATE 5 TO h\n"
        "END SUB\n"
        "FUNCTION ZRMAIN() AS LONG\n"
        "    Early\n"
        "    Late\n"
        "END FUNCTION\n");
    // Only a failing exit is required; the exact code is not pinned.
    EXPECT_NE(run.result.exit_code, 0);
    EXPECT_NE(run.result.err.find("THREAD CREATE needs a procedure of the program"), std::string::npos)
        << run.result.err;
    // The absence of "addd" shows that Early's refused line produced no diagnostic of its own.
    EXPECT_EQ(run.result.err.find("addd"), std::string::npos) << run.result.err;
    EXPECT_FALSE(run.output_written);
}

}  // namespace
