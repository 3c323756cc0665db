/*
 * Turns generated machine code into short text so tests can compare it, and builds and runs whole
 * programs. render_function goes through blocks to render_instr, which then hands each operand to
 * render_operand, and that in turn uses the register and address printers below. build_and_run
 * creates a temporary directory and calls build_image, which generates the code, encodes it into a
 * COFF object and links it with the runtime object. The resulting executable is then run through
 * the wine-run script with the given standard input. The name tables are indexed directly by
 * register number or opcode value.
 */
#include "codegen/codegen_test_support.h"

#include <sstream>

namespace zrv_cg_test {

namespace {

// Index 0 is printed for no register or an unknown one; ah to dh have their own numbers, so they
// are found here at any width.
const char* const kRegisterNames[] = {"?",   "eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp",
                                      "st0", "st1", "st2", "st3", "st4", "st5", "st6", "st7",
                                      "ah",  "bh",  "ch",  "dh"};
// Only al to dl exist, so register_name limits byte names to registers up to EDX.
const char* const kByteNames[] = {"?", "al", "bl", "cl", "dl"};
const char* const kWordNames[] = {"?", "ax", "bx", "cx", "dx", "si", "di", "bp", "sp"};
const char* const kOpcodeNames[] = {"none", "label", "mov",  "lea",  "push", "pop", "add", "sub",
                                    "imul", "idiv",  "xor",  "and",  "or",   "cmp", "test", "call",
                                    "ret",  "jmp",   "je",   "jne",  "jl",   "jle", "jg",  "jge",
                                    "fld",  "fstp",  "fadd", "fsub", "fmul", "fdiv", "shl", "shr",
                                    "sar",  "rol",   "ror",  "neg",  "not",  "nop",
                                    "int",  "inc",   "dec",  "cdq",  "mul",  "div", "xchg", "movzx",
                                    "movsx", "bswap", "rdtsc", "cpuid", "adc", "sbb", "jo", "jno",
                                    "jb",   "jae",   "jbe",  "ja",   "js",   "jns", "jp",  "jnp",
                                    "seto", "setno", "setb", "setae", "sete", "setne", "setbe", "seta",
                                    "sets", "setns", "setp", "setnp", "setl", "setge", "setle", "setg",
                                    "fild", "fistp", "fldz", "fld1", "fchs", "fabs", "fxch", "fucomip",
                                    "fcomip", "fldcw", "fnstcw", "fsqrt", "faddp", "fsubp", "fmulp", "fdivp",
                                    "fsubrp", "fdivrp", "fst", "frndint", "fnstsw", "ftst", "fldpi", "fincstp",
                                    "ffree"};
// Checks only that the count matches; a name placed in the wrong slot would still compile.
static_assert(sizeof kOpcodeNames / sizeof kOpcodeNames[0] == ZRV_MOP_FFREE + 1, "a name for every opcode");

// The same number names different registers at each width: index 3 is "cl" at 8 bits, "cx" at 16
// and "ecx" otherwise. An 8-bit register above EDX falls through to its full-width name, and a
// number past the table prints "?".
std::string register_name(const zrv_machine_operand& operand) {
    if (operand.width == 8 && operand.reg <= ZRV_REG_EDX)
        return kByteNames[operand.reg];
    if (operand.width == 16 && operand.reg <= ZRV_REG_ESP)
        return kWordNames[operand.reg];
    return operand.reg < sizeof kRegisterNames / sizeof kRegisterNames[0] ? kRegisterNames[operand.reg] : "?";
}

// A width is only printed when it is neither 32 nor 0, so a word at ebx-2 reads "16:[ebx-2]". A
// scale of 0 is printed as 1, and a negative displacement supplies its own minus sign. With no
// base the index starts with "+", as in "[+ecx*4]".
std::string memory_text(const zrv_machine_operand& operand) {
    std::ostringstream text;
    if (operand.width != 32 && operand.width != 0)
        text << static_cast<unsigned>(operand.width) << ":";
    text << "[" << (operand.base != ZRV_REG_NONE ? kRegisterNames[operand.base] : "");
    if (operand.index != ZRV_REG_NONE)
        text << "+" << kRegisterNames[operand.index] << "*" << (operand.scale == 0 ? 1 : operand.scale);
    if (operand.displacement > 0)
        text << "+" << operand.displacement;
    else if (operand.displacement < 0)
        text << operand.displacement;
    text << "]";
    return text.str();
}

}  // namespace

std::string render_operand(const zrv_machine_operand& operand, uint32_t function_id) {
    switch (operand.kind) {
    case ZRV_OPND_REG:
        return register_name(operand);
    case ZRV_OPND_IMM:
        return std::to_string(operand.imm);
    case ZRV_OPND_MEM:
        return memory_text(operand);
    case ZRV_OPND_LABEL: {
        zrv_owned_string label{};
        // Label text is built from the function id, so the same label renders differently per
        // function; a failure prints "?" and the owned string is released either way.
        std::string text = zrv_cg_label_text(function_id, &operand, &label) == ZRV_STATUS_OK ? zrv_test::text(label) : "?";
        zrv_owned_string_release(&label);
        return text;
    }
    case ZRV_OPND_SYMBOL:
        return zrv_test::text(operand.name);
    default:
        // Any other kind renders as nothing, leaving just the separator in render_instr.
        return "";
    }
}

// Linear, case-sensitive search over the opcode table; a name it does not know returns
// ZRV_MOP_NONE.
uint32_t opcode_named(const std::string& name) {
    for (uint32_t i = 0; i < sizeof kOpcodeNames / sizeof kOpcodeNames[0]; ++i)
        if (name == kOpcodeNames[i])
            return i;
    return ZRV_MOP_NONE;
}

// The first operand follows a space and the rest follow commas with no spaces, for example "mov
// eax,[ebp-4]"; an opcode past the table prints "?".
std::string render_instr(const zrv_machine_instr& instr, uint32_t function_id) {
    std::string text = instr.opcode < sizeof kOpcodeNames / sizeof kOpcodeNames[0] ? kOpcodeNames[instr.opcode] : "?";
    for (uint32_t i = 0; i < instr.operand_count; ++i)
        text += (i == 0 ? " " : ",") + render_operand(instr.operands[i], function_id);
    return text;
}

// Puts a block on a single line with instructions joined by "; ", which makes short expectations
// easy to write.
std::string render_block(const zrv_machine_block& block, uint32_t function_id) {
    std::string text;
    for (size_t i = 0; i < block.instructions.count; ++i) {
        if (i != 0)
            text += "; ";
        text += render_instr(*zrv_buffer_at<zrv_machine_instr>(&block.instructions, i), function_id);
    }
    return text;
}

// Each block starts with its label and a colon, or a bare colon when the block's label is not a
// label operand, followed by one instruction per indented line.
std::string render_function(const zrv_machine_function& function) {
    std::string text;
    for (size_t b = 0; b < function.blocks.count; ++b) {
        const auto* block = zrv_buffer_at<zrv_machine_block>(&function.blocks, b);
        text += (block->label.kind == ZRV_OPND_LABEL ? render_operand(block->label, function.id) : "") + ":\n";
        for (size_t i = 0; i < block->instructions.count; ++i)
            text += "  " + render_instr(*zrv_buffer_at<zrv_machine_instr>(&block->instructions, i), function.id) + "\n";
    }
    return text;
}

// Returns the first function with an exactly matching name, or nullptr when none matches.
const zrv_machine_function* find_function(const zrv_machine_module& machine, const std::string& name) {
    for (size_t i = 0; i < machine.functions.count; ++i) {
        const auto* function = zrv_buffer_at<zrv_machine_function>(&machine.functions, i);
        if (zrv_test::text(function->name) == name)
            return function;
    }
    return nullptr;
}

// failure is written only when false is returned, and it names the stage that failed: code
// generation, encoding or link.
bool build_image(program& p, const zrv_test::temp_dir& dir, std::string* failure) {
    zrv_status status = p.generate();
    if (status != ZRV_STATUS_OK) {
        *failure = std::string("code generation: ") + zrv_status_name(status) + " " + p.failure();
        return false;
    }
    zrv_object_file object{};
    zrv_asm assembler{};
    status = zrv_asm_init(&assembler, &p.options, &p.machine, &object);
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_encode_module(&assembler);
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_write_coff_object(&object, zrv_sv(dir.file("prog.obj").c_str()));
    // The assembler and object are released on success and failure alike, before the combined
    // status is checked.
    zrv_asm_release(&assembler);
    zrv_object_file_release(&object);
    if (status != ZRV_STATUS_OK) {
        *failure = std::string("encoding: ") + zrv_status_name(status);
        return false;
    }
    // Links the object with the runtime object, with ZRMAIN as the entry point.
    zrv_test::command_result linked =
        zrv_test::run(zrv_test::quote(ZIVA32_LINK_PATH) + " --entry ZRMAIN -o " + zrv_test::quote(dir.file("prog.exe")) +
                      " " + zrv_test::quote(dir.file("prog.obj")) + " " + zrv_test::quote(ZIVA32_RUNTIME_OBJECT));
    if (linked.exit_code != 0) {
        *failure = "link: " + linked.out + linked.err;
        return false;
    }
    return true;
}

// If the build fails, only failure is filled and the result keeps its default exit code and
// output.
run_result build_and_run(program& p, const std::string& input) {
    run_result result;
    zrv_test::temp_dir dir;
    if (!build_image(p, dir, &result.failure))
        return result;
    const std::string runner = std::string(ZIVA32_SOURCE_DIR) + "/scripts/wine-run.sh";
    zrv_test::command_result ran =
        zrv_test::run("cd " + zrv_test::quote(dir.path()) + " && " + zrv_test::quote(runner) + " prog.exe", input);
    result.exit_code = ran.exit_code;
    result.out = ran.out;
    return result;
}

}  // namespace zrv_cg_test
