// The clean-up stage on hand-written machine code: each rewrite where it applies, and the
// shapes where it must leave the code alone (a slot read elsewhere, a label in between, a
// register or the flags still needed).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "codegen/codegen_test_support.h"
#include "codegen/machine_context.h"
#include "codegen/peephole.h"

namespace {

// One register spelling: the register it names and the width in bits it covers. "cl" and "ax" name
// ECX and EAX at 8 and 16 bits, so a write through them counts as a partial write of the full
// register.
struct reg_name {
    const char* text;
    uint32_t reg;
    uint32_t width;
};
// Only these ten spellings parse as registers. Matching is exact and case-sensitive, so any other
// word falls through to the memory, immediate or name forms in parse_operand.
constexpr reg_name kRegs[] = {{"eax", ZRV_REG_EAX, 32}, {"ecx", ZRV_REG_ECX, 32}, {"edx", ZRV_REG_EDX, 32},
                              {"ebx", ZRV_REG_EBX, 32}, {"esi", ZRV_REG_ESI, 32}, {"edi", ZRV_REG_EDI, 32},
                              {"ebp", ZRV_REG_EBP, 32}, {"esp", ZRV_REG_ESP, 32}, {"cl", ZRV_REG_ECX, 8},
                              {"ax", ZRV_REG_EAX, 16}};

// Linear scan of kRegs by exact string equality. Returns nullptr when nothing matches, which
// callers use to try the other operand forms.
const reg_name* find_reg(const std::string& text) {
    for (const reg_name& r : kRegs)
        if (text == r.text)
            return &r;
    return nullptr;
}

// "[ebp-12]", "[eax]", "[ebp+8]", and with a width other than 32 written first: "16:[ebp-4]"
zrv_machine_operand parse_memory(const std::string& text, uint32_t width) {
    // Drops the first and last characters, taken to be the brackets: "[ebp-12]" becomes "ebp-12".
    std::string inner = text.substr(1, text.size() - 2);
    // The first '+' or '-' divides base from displacement. "[eax]" has neither, so sign is npos.
    size_t sign = inner.find_first_of("+-");
    // With sign at npos, substr takes the whole rest, so "eax" is looked up as the base.
    const reg_name* base = find_reg(inner.substr(0, sign));
    // The displacement keeps its sign, because std::stoi accepts a leading '+' or '-': "-12" gives
    // -12 and "+8" gives 8.
    int32_t displacement = sign == std::string::npos ? 0 : std::stoi(inner.substr(sign));
    // A base that is not a known register becomes ZRV_REG_NONE rather than failing.
    return zrv_cg_op_mem(base == nullptr ? ZRV_REG_NONE : base->reg, displacement, width);
}

// The order of the checks matters. A width-prefixed memory operand such as "16:[ebp-4]" starts
// with a digit, so it must be recognised before the integer check. Otherwise std::stoll would read
// "16" and silently drop the rest.
zrv_machine_operand parse_operand(const std::string& text, uint32_t opcode) {
    if (const reg_name* r = find_reg(text))
        return zrv_cg_op_reg(r->reg, r->width);
    // A plain bracketed operand is a 32-bit access.
    if (text[0] == '[')
        return parse_memory(text, 32);
    // The text before ":[" is the access width in bits. For example, "64:[ebp-16]" gives a 64-bit
    // access at EBP-16.
    if (size_t colon = text.find(":["); colon != std::string::npos)
        return parse_memory(text.substr(colon + 1), static_cast<uint32_t>(std::stoul(text.substr(0, colon))));
    // A leading '-' or digit makes a 32-bit immediate. "-3" lands here because negative memory
    // displacements always begin with '['.
    if (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))
        return zrv_cg_op_imm(std::stoll(text), 32);
    if (text == "__ziva32_exit_1")
        return zrv_cg_op_label(ZRV_LABEL_EXIT, 0);  // the exit block frames add later
    constexpr const char kBlockPrefix[] = "__ziva32_b_1_";  // blocks selection numbers
    // rfind at position 0 is a prefix test. The digits after the prefix are the block id, so
    // "__ziva32_b_1_12" becomes a block label with id 12. The "- 1" leaves out the array's
    // terminating NUL.
    if (text.rfind(kBlockPrefix, 0) == 0)
        return zrv_cg_op_label(ZRV_LABEL_BLOCK, static_cast<uint32_t>(std::stoul(text.substr(sizeof kBlockPrefix - 1))));
    // Any other word becomes a name. After a call it is a 32-bit symbol such as "F"; everywhere
    // else it is a named label such as "b1" or "L".
    zrv_machine_operand named{};
    if (opcode == ZRV_MOP_CALL)
        EXPECT_EQ(zrv_cg_op_symbol_copy(zrv_sv(text.c_str()), 32, &named), ZRV_STATUS_OK);
    else
        EXPECT_EQ(zrv_cg_op_label_copy(zrv_sv(text.c_str()), &named), ZRV_STATUS_OK);
    return named;
}

// Operands are separated by bare commas. parse_operand does no trimming, so "mov eax, 0" would
// hand " 0" to it and get a label instead of an immediate.
zrv_machine_instr parse_instr(const std::string& text) {
    std::string mnemonic = text.substr(0, text.find(' '));
    uint32_t opcode = zrv_cg_test::opcode_named(mnemonic);
    // An unknown mnemonic is reported together with the whole instruction text, but parsing
    // carries on.
    EXPECT_NE(opcode, ZRV_MOP_NONE) << text;
    zrv_machine_operand operands[3] = {};
    uint32_t count = 0;
    // Text with no space has exactly the mnemonic's length, so instructions such as "cdq" or
    // "fldz" keep zero operands.
    if (text.size() > mnemonic.size()) {
        std::stringstream rest(text.substr(mnemonic.size() + 1));
        // At most three operands are taken; anything after the third comma is ignored.
        for (std::string part; count < 3 && std::getline(rest, part, ',');)
            operands[count++] = parse_operand(part, opcode);
    }
    zrv_machine_instr instr = zrv_cg_make_instr3(opcode, operands[0], operands[1], operands[2]);
    // The real operand count replaces whatever the three-operand constructor set, so unused zeroed
    // operands are not rendered or analysed.
    instr.operand_count = count;
    return instr;
}

// Splits on every occurrence of separator and keeps empty pieces. The last piece is always pushed,
// so text without the separator yields one piece. For example, split("a | b", " | ") gives {"a",
// "b"}.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Blocks separated by " | " are named b0, b1, ...; instructions by "; ". Function id 1, so its
// exit label is __ziva32_exit_1. Given block ids, the blocks carry numbered labels instead, as
// selection makes them (__ziva32_b_1_<id>).
struct function_fixture {
    zrv_machine_function function{};
    explicit function_fixture(const std::string& code, std::vector<uint32_t> value_slots = {},
                              std::vector<uint32_t> block_ids = {}) {
        // Id 1 is what makes "__ziva32_exit_1" and the "__ziva32_b_1_" prefix recognised by
        // parse_operand refer to this function.
        function.id = 1;
        EXPECT_EQ(zrv_buffer_init_for<zrv_machine_block>(&function.blocks, 4), ZRV_STATUS_OK);
        std::vector<std::string> blocks = split(code, " | ");
        for (size_t b = 0; b < blocks.size(); ++b) {
            zrv_machine_block block{};
            block.id = static_cast<uint32_t>(b);
            // Block ids cover the leading blocks in order. Any blocks beyond them keep their index
            // as id and get a "b<index>" label.
            if (b < block_ids.size()) {
                block.id = block_ids[b];
                block.label = zrv_cg_op_label(ZRV_LABEL_BLOCK, block_ids[b]);
            } else {
                // The label "b<index>" matches the named label parse_operand builds for "jmp b1",
                // so text jumps reach their block by name.
                EXPECT_EQ(zrv_cg_op_label_copy(zrv_sv(("b" + std::to_string(b)).c_str()), &block.label),
                          ZRV_STATUS_OK);
            }
            EXPECT_EQ(zrv_buffer_init_for<zrv_machine_instr>(&block.instructions, 8), ZRV_STATUS_OK);
            for (const std::string& text : split(blocks[b], "; ")) {
                zrv_machine_instr instr = parse_instr(text);
                EXPECT_EQ(zrv_cg_append_instr(&block, &instr), ZRV_STATUS_OK);
            }
            EXPECT_EQ(zrv_buffer_push(&function.blocks, block), ZRV_STATUS_OK);
        }
        // Slots are marked only after every block is built. The number is the distance below EBP
        // with 4 bytes, so 12 marks [ebp-12]. Unmarked slots such as [ebp-8] are what the cases
        // call variables.
        for (uint32_t slot : value_slots)
            EXPECT_EQ(zrv_cg_mark_value_slot(&function, slot, 4), ZRV_STATUS_OK);
    }
    // The fixture releases the function it built, so each function_fixture must stay the only
    // owner of its function.
    ~function_fixture() { zrv_cg_release_function(&function); }
    // Blocks are joined with the input's own " | " separator, so an unchanged function renders
    // exactly as its input text. A block emptied by the pass renders as nothing, as in " | push 1;
    // ...".
    std::string text() const {
        std::string out;
        for (size_t b = 0; b < function.blocks.count; ++b)
            out += (b == 0 ? "" : " | ") + zrv_cg_test::render_block(*zrv_buffer_at<zrv_machine_block>(&function.blocks, b), function.id);
        return out;
    }
};

struct rewrite_case {
    const char* name;
    const char* input;
    std::vector<uint32_t> value_slots;  // distances below EBP of 4-byte value slots
    // A null output means the pass must return the input unchanged.
    const char* output;                 // nullptr: unchanged
};

// The ASSERT returns only from this check call, so one failing row does not stop the other rows of
// a table.
void check(const rewrite_case& row) {
    SCOPED_TRACE(row.name);
    function_fixture f(row.input, row.value_slots);
    ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
    EXPECT_EQ(f.text(), row.output == nullptr ? row.input : row.output);
}

// The lea is folded into the access only when EAX dies there. In the store case the later "mov
// eax,0" overwrites EAX before the exit. Every nullptr row keeps EAX or the address alive, or puts
// a label in between.
TEST(Peephole, AddressesFoldIntoTheAccess) {
    const rewrite_case cases[] = {
        {"load", "lea eax,[ebp-12]; mov eax,[eax]; push eax; call F; jmp __ziva32_exit_1", {},
         "mov eax,[ebp-12]; push eax; call F; jmp __ziva32_exit_1"},
        {"store with the address computed first",
         "lea eax,[ebp-12]; mov ecx,[ebp-8]; mov [eax],ecx; mov eax,0; jmp __ziva32_exit_1", {},
         "mov ecx,[ebp-8]; mov [ebp-12],ecx; mov eax,0; jmp __ziva32_exit_1"},
        {"the exit reads EAX", "lea eax,[ebp-12]; mov ecx,[ebp-8]; mov [eax],ecx; jmp __ziva32_exit_1", {}, nullptr},
        {"the address itself is passed on", "lea eax,[ebp-12]; push eax; call F; jmp __ziva32_exit_1", {}, nullptr},
        {"the address is still needed after the access",
         "lea eax,[ebp-12]; mov ecx,[eax]; push ecx; push eax; call F; jmp __ziva32_exit_1", {}, nullptr},
        {"a label in between", "lea eax,[ebp-12]; label L; mov eax,[eax]; push eax; call F; jmp __ziva32_exit_1", {},
         nullptr},
    };
    for (const rewrite_case& row : cases)
        check(row);
}

TEST(Peephole, StoredValuesAreReadFromTheRegister) {
    // The rows trace forwarding. In the second row EAX is loaded from [ebp-8] and stored to
    // [ebp-12], then EAX is overwritten. The read of [ebp-12] then comes from [ebp-8], which
    // nothing has written since. In the third row [ebp-8] is written first, so nothing changes.
    const rewrite_case cases[] = {
        {"value slot read twice right after the store",
         "mov [ebp-12],eax; mov ecx,[ebp-12]; push ecx; push [ebp-12]; call F; jmp __ziva32_exit_1", {12},
         "push eax; push eax; call F; jmp __ziva32_exit_1"},
        {"after the register changes, the slot it was loaded from",
         "mov eax,[ebp-8]; mov [ebp-12],eax; mov eax,[ebp-16]; add eax,[ebp-12]; push eax; call F; jmp __ziva32_exit_1",
         {12}, "mov eax,[ebp-16]; add eax,[ebp-8]; push eax; call F; jmp __ziva32_exit_1"},
        {"the slot it was loaded from changed too",
         "mov eax,[ebp-8]; mov [ebp-12],eax; mov eax,[ebp-16]; mov [ebp-8],eax; add eax,[ebp-12]; push eax; call F; "
         "jmp __ziva32_exit_1",
         {12}, nullptr},
        {"a variable keeps its store", "mov [ebp-8],eax; mov ecx,[ebp-8]; push ecx; call F; jmp __ziva32_exit_1", {},
         "mov [ebp-8],eax; push eax; call F; jmp __ziva32_exit_1"},
        {"read on another path", "mov [ebp-12],eax; jmp b1 | mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1",
         {12}, "mov [ebp-12],eax | mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1"},
        {"the register changed in between",
         "mov [ebp-12],eax; mov eax,5; mov ecx,[ebp-12]; push ecx; push eax; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"the register is changed in place in between",
         "mov [ebp-12],eax; add eax,1; mov ecx,[ebp-12]; push ecx; push eax; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"part of the register is written in between",
         "mov [ebp-12],eax; mov ax,1; mov ecx,[ebp-12]; push ecx; push eax; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"a store through a pointer may change a variable",
         "mov [ebp-8],eax; mov [edx],7; mov ecx,[ebp-8]; push ecx; call F; jmp __ziva32_exit_1", {}, nullptr},
        {"a move of a register to itself goes", "mov eax,eax; push eax; call F; jmp __ziva32_exit_1", {},
         "push eax; call F; jmp __ziva32_exit_1"},
        {"an unread value slot loses its store", "mov [ebp-12],eax; jmp __ziva32_exit_1", {12}, "jmp __ziva32_exit_1"},
        {"an unread variable keeps its store", "mov [ebp-8],eax; jmp __ziva32_exit_1", {}, nullptr},
    };
    for (const rewrite_case& row : cases)
        check(row);
}

// A slot the x87 writes holds the x87's value afterwards, not the register stored there before,
// and a slot only the x87 reads still needs its store.
TEST(Peephole, X87AccessesAreReadsAndWritesOfTheirSlots) {
    // Any overlap counts. "fistp 64:[ebp-16]" covers EBP-16 up to EBP-9, which contains the 4-byte
    // slot at EBP-12, so it counts as a write of it. "fnstsw ax" writes part of EAX, so the stored
    // register no longer holds the slot's value.
    const rewrite_case cases[] = {
        {"fistp", "mov [ebp-12],eax; fistp [ebp-12]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"fistp of 64 bits", "mov [ebp-12],eax; fistp 64:[ebp-16]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1",
         {12}, nullptr},
        {"fstp", "mov [ebp-12],eax; fstp 64:[ebp-16]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"fst", "mov [ebp-12],eax; fst [ebp-12]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1", {12}, nullptr},
        {"fnstcw", "mov [ebp-12],eax; fnstcw 16:[ebp-12]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1",
         {12}, nullptr},
        {"fnstsw into memory",
         "mov [ebp-12],eax; fnstsw 16:[ebp-12]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1", {12}, nullptr},
        {"fnstsw into AX changes EAX",
         "mov [ebp-12],eax; fnstsw ax; mov ecx,[ebp-12]; push ecx; push eax; call F; jmp __ziva32_exit_1", {12},
         nullptr},
        {"fild reads the slot", "mov [ebp-12],eax; fild [ebp-12]; fstp 64:[ebp-24]; jmp __ziva32_exit_1", {12},
         nullptr},
        {"fldcw reads the slot", "mov [ebp-12],eax; fldcw 16:[ebp-12]; jmp __ziva32_exit_1", {12}, nullptr},
        {"an x87 load of another slot in between",
         "mov [ebp-12],eax; fild [ebp-8]; mov ecx,[ebp-12]; push ecx; call F; jmp __ziva32_exit_1", {12},
         "fild [ebp-8]; push eax; call F; jmp __ziva32_exit_1"},
    };
    for (const rewrite_case& row : cases)
        check(row);
}

// Floating operations read a variable in place of its copy in a value slot while nothing can
// have changed it; the copy goes when nothing reads it any more.
TEST(Peephole, FloatingOperationsReadVariablesInsteadOfTheirCopies) {
    // Reads the 64-bit copy at [ebp-24] and stores the result elsewhere.
    constexpr const char* kUse = "fld 64:[ebp-24]; fstp 64:[ebp-16]; jmp __ziva32_exit_1";
    // [ebp-24] is the marked value slot holding a 64-bit copy of the variable [ebp-8]. In the
    // first row both the fstp into the copy and the fld from it go, and fmul reads [ebp-8]
    // directly. "fld [ebp-8]" loads 32 bits and stores 64, so that copy differs from the variable.
    const rewrite_case cases[] = {
        {"the copy is read once", "fld 64:[ebp-8]; fstp 64:[ebp-24]; fld 64:[ebp-24]; fmul 64:[ebp-8]; fstp 64:[ebp-16]; "
         "jmp __ziva32_exit_1", {24}, "fld 64:[ebp-8]; fmul 64:[ebp-8]; fstp 64:[ebp-16]; jmp __ziva32_exit_1"},
        {"the variable changes first", "fld 64:[ebp-8]; fstp 64:[ebp-24]; fldz; fstp 64:[ebp-8]; fld 64:[ebp-24]; "
         "fstp 64:[ebp-16]; jmp __ziva32_exit_1", {24}, nullptr},
        {"a call may change it", "fld 64:[ebp-8]; fstp 64:[ebp-24]; call F; fld 64:[ebp-24]; fstp 64:[ebp-16]; "
         "jmp __ziva32_exit_1", {24}, nullptr},
        {"a store through a pointer may change it", "fld 64:[ebp-8]; fstp 64:[ebp-24]; mov [edx],7; fld 64:[ebp-24]; "
         "fstp 64:[ebp-16]; jmp __ziva32_exit_1", {24}, nullptr},
        {"a conversion is no copy", "fld [ebp-8]; fstp 64:[ebp-24]; fld 64:[ebp-24]; fstp 64:[ebp-16]; "
         "jmp __ziva32_exit_1", {24}, nullptr},
    };
    for (const rewrite_case& row : cases)
        check(row);
    // Read on another path: the jump to the next block goes; the copy stays for the other block.
    std::string input = std::string("fld 64:[ebp-8]; fstp 64:[ebp-24]; jmp b1 | ") + kUse;
    std::string output = std::string("fld 64:[ebp-8]; fstp 64:[ebp-24] | ") + kUse;
    // The temporaries' c_str pointers stay valid because input and output outlive the call.
    check({"read on another path", input.c_str(), {24}, output.c_str()});
}

TEST(Peephole, TestedTruthValuesBecomeConditionalJumps) {
    // EAX gets 1 when EDX < 3 and 0 when EDX >= 3. It is then tested: zero goes to b2, non-zero to
    // b1. Fusing this into "cmp edx,3; jge b2" keeps both outcomes, because b1 is the next block
    // and is reached by falling through.
    constexpr const char* kCompare = "mov edx,[ebp-8]; cmp edx,3; mov eax,0; jge L; mov eax,1; label L; "
                                     "test eax,eax; je b2; jmp b1";
    const std::string other = std::string(" | push 1; call F; jmp __ziva32_exit_1 | ");
    const std::string fused = "mov edx,[ebp-8]; cmp edx,3; jge b2";
    // Drops the 8 characters "; jmp b1". The jump to the next block goes even when the compare
    // cannot be fused.
    const std::string kept = std::string(kCompare).substr(0, std::string(kCompare).size() - 8);  // without "; jmp b1"
    const std::string inputs[] = {
        kCompare + other + "push 2; call F; jmp __ziva32_exit_1",
        kCompare + other + "push eax; call F; jmp __ziva32_exit_1",  // the truth value is used
        kCompare + other + "jl b1; jmp __ziva32_exit_1",             // the flags are used
        kCompare + std::string(" | mov eax,1; jmp L | ") + "push 2; call F; jmp __ziva32_exit_1",  // L has a second way in
    };
    const std::string outputs[] = {
        fused + other + "push 2; call F; jmp __ziva32_exit_1",
        kept + other + "push eax; call F; jmp __ziva32_exit_1",
        kept + other + "jl b1; jmp __ziva32_exit_1",
        kept + std::string(" | mov eax,1; jmp L | ") + "push 2; call F; jmp __ziva32_exit_1",
    };
    // inputs and outputs are paired by index.
    for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; ++i) {
        SCOPED_TRACE(inputs[i]);
        function_fixture f(inputs[i]);
        ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
        EXPECT_EQ(f.text(), outputs[i]);
    }
}

// A register written before a jump back to a block that reads it is still needed; liveness
// must carry the read around the loop (and around an outer loop through an inner one, and back
// from every jump to a loop head).
TEST(Peephole, RegistersReadAroundALoopStayWritten) {
    // In "one loop", b1 reads ECX and its own "mov ecx,7" feeds the next trip through b1, so both
    // writes stay. In "read nowhere", nothing reads ECX, so both moves go and b0 renders empty.
    const rewrite_case cases[] = {
        {"one loop", "mov ecx,1 | push 2; push ecx; call F; mov ecx,7; cmp eax,0; jne b1 | jmp __ziva32_exit_1", {},
         nullptr},
        {"nested loops",
         "mov edx,1 | mov ecx,2 | push ecx; push edx; call F; mov ecx,3; cmp eax,0; jne b2 | mov edx,7; "
         "cmp eax,1; jne b1 | call F; jmp __ziva32_exit_1",
         {}, nullptr},
        // The loop's head is the target of three jumps back; the furthest one sets the register.
        {"several jumps back to one head",
         "mov ecx,1 | push 2; push ecx; call F; cmp eax,0; jne b1 | call F; cmp eax,1; jne b1 | mov ecx,5; "
         "cmp eax,2; jne b1 | jmp __ziva32_exit_1",
         {}, nullptr},
        {"read nowhere", "mov ecx,1 | push 1; call F; mov ecx,7; cmp eax,0; jne b1 | jmp __ziva32_exit_1", {},
         " | push 1; call F; cmp eax,0; jne b1 | jmp __ziva32_exit_1"},
    };
    for (const rewrite_case& row : cases)
        check(row);
}

// Jumps name blocks by number, and the numbers of a function's blocks need not be in order or
// close together: whatever their numbers, a jump leads to its own block. A register the target
// reads stays written before the jump; one the target overwrites first is dropped.
TEST(Peephole, NumberedJumpsLeadToTheirOwnBlocks) {
    // The ids are given to the blocks in function order. ids[2] is always the third block, the one
    // the first block jumps to.
    struct numbering {
        const char* name;
        std::vector<uint32_t> ids;  // of the blocks in their order in the function
    };
    const numbering numberings[] = {
        {"ascending", {10, 11, 12}},
        {"descending", {12, 11, 10}},
        {"the target below the first block", {10, 11, 3}},
        {"the target far above the others", {10, 11, 10 + (1u << 21)}},
        {"the other block far above", {10, 10 + (1u << 21), 11}},
    };
    for (const numbering& row : numberings) {
        SCOPED_TRACE(row.name);
        std::string target = "__ziva32_b_1_" + std::to_string(row.ids[2]);
        // The first block sets ECX and jumps to the third block. Otherwise it falls into the
        // middle block, which sets ECX to 7 before reading it.
        std::string head = "mov ecx,1; cmp eax,0; jne " + target;
        std::string other = " | mov ecx,7; push ecx; call F; jmp __ziva32_exit_1 | ";
        // The target reads ECX, so "mov ecx,1" must stay and the text must not change.
        std::string reads = head + other + "push ecx; call F; jmp __ziva32_exit_1";
        // The target sets ECX to 9 before reading it, so "mov ecx,1" is dead. The expected text is
        // the input without its leading "mov ecx,1; ".
        std::string overwrites = head + other + "mov ecx,9; push ecx; call F; jmp __ziva32_exit_1";
        {
            function_fixture f(reads, {}, row.ids);
            ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
            EXPECT_EQ(f.text(), reads);
        }
        {
            function_fixture f(overwrites, {}, row.ids);
            ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
            EXPECT_EQ(f.text(), overwrites.substr(std::string("mov ecx,1; ").size()));
        }
    }
}

TEST(Peephole, JumpsToTheNextBlock) {
    const rewrite_case cases[] = {
        {"dropped", "push 1; call F; jmp b1 | jmp __ziva32_exit_1", {}, "push 1; call F | jmp __ziva32_exit_1"},
        {"a conditional jump over it is inverted", "cmp eax,1; je b1; jmp b2 | push 1; call F | jmp __ziva32_exit_1", {},
         "cmp eax,1; jne b2 | push 1; call F | jmp __ziva32_exit_1"},
        {"a jump elsewhere stays", "jmp b2 | push 1; call F | jmp __ziva32_exit_1", {}, nullptr},
    };
    for (const rewrite_case& row : cases)
        check(row);
}

TEST(Peephole, DivisionByAConstantIsInline) {
    // The result goes to [ebp-12], which is unmarked here, so that store stays in every row.
    constexpr const char* kTail = "; mov [ebp-12],eax; jmp __ziva32_exit_1";
    // The divisor is pushed first and the dividend last, as the inline code shows: [ebp-8] goes to
    // EAX and the constant to ECX. Only signed division or remainder by a constant other than 0
    // and -1 is inlined. The remainder form then moves EDX into EAX.
    struct division_case {
        const char* call;
        const char* inline_code;  // nullptr: the call stays
    } cases[] = {
        {"push 7; push [ebp-8]; call __ziva32_sdiv_i32; add esp,8", "mov eax,[ebp-8]; mov ecx,7; cdq; idiv ecx"},
        {"push -3; push [ebp-8]; call __ziva32_srem_i32; add esp,8",
         "mov eax,[ebp-8]; mov ecx,-3; cdq; idiv ecx; mov eax,edx"},
        // A zero divisor gives 0 and INT_MIN / -1 wraps: the runtime decides those.
        {"push 0; push [ebp-8]; call __ziva32_sdiv_i32; add esp,8", nullptr},
        {"push -1; push [ebp-8]; call __ziva32_srem_i32; add esp,8", nullptr},
        {"push [ebp-4]; push [ebp-8]; call __ziva32_sdiv_i32; add esp,8", nullptr},
        {"push 7; push [ebp-8]; call __ziva32_udiv_i32; add esp,8", nullptr},
    };
    for (const division_case& row : cases) {
        SCOPED_TRACE(row.call);
        function_fixture f(std::string(row.call) + kTail);
        ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
        // The expected text is the inline code or the unchanged call sequence, followed by the
        // same tail.
        EXPECT_EQ(f.text(), std::string(row.inline_code == nullptr ? row.call : row.inline_code) + kTail);
    }
}

TEST(Peephole, InlineAssemblyIsLeftAlone) {
    // This code holds a foldable lea as in the first test, plus a jump to the next block. Either
    // would normally be rewritten.
    const char* code = "lea eax,[ebp-12]; mov eax,[eax]; mov [ebp-16],eax; jmp b1 | jmp __ziva32_exit_1";
    function_fixture f(code, {16});
    // The flag is set after the blocks are built and before the pass runs. The test expects the
    // text to come back unchanged.
    f.function.has_inline_asm = 1;
    ASSERT_EQ(zrv_cg_improve_function(&f.function), ZRV_STATUS_OK);
    EXPECT_EQ(f.text(), code);
}

}  // namespace
