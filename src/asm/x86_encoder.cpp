#include "asm/x86_encoder.h"

#include <cstring>
#include <initializer_list>

#include "asm/asm_symbols.h"

namespace {

constexpr zrv_status kBad = ZRV_STATUS_INVALID_ARGUMENT;

using operand = zrv_machine_operand;
using opcode_bytes = std::initializer_list<uint8_t>;

// An instruction is put down a few bytes at a time: with room left in the section they are
// stored directly, and only growing the section goes through the blob.
zrv_status put_bytes(zrv_object_section* section, const uint8_t* bytes, size_t count) {
    zrv_blob& data = section->data;
    if (data.capacity - data.size < count)
        return zrv_blob_append(&data, bytes, count);
    for (size_t i = 0; i < count; ++i)
        data.data[data.size + i] = bytes[i];
    data.size += count;
    return ZRV_STATUS_OK;
}

zrv_status put(zrv_object_section* section, opcode_bytes bytes) {
    return put_bytes(section, bytes.begin(), bytes.size());
}

zrv_status put_le(zrv_object_section* section, uint64_t value, uint32_t count) {
    uint8_t bytes[8];
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return put_bytes(section, bytes, count);
}

bool is_reg(const operand& op) { return op.kind == ZRV_OPND_REG; }
bool is_mem(const operand& op) { return op.kind == ZRV_OPND_MEM; }
bool is_rm(const operand& op) { return is_reg(op) || is_mem(op); }
bool is_named(const operand& op) { return op.kind == ZRV_OPND_LABEL || op.kind == ZRV_OPND_SYMBOL; }
bool is_imm_like(const operand& op) { return op.kind == ZRV_OPND_IMM || is_named(op); }
bool fits_i8(int64_t value) { return value >= -128 && value <= 127; }

// Hardware code of a general register, -1 for any other register or none.
int gpr_code(uint32_t reg) {
    // Indexed by zrv_machine_reg: EAX EBX ECX EDX ESI EDI EBP ESP.
    constexpr int kCodes[] = {-1, 0, 3, 1, 2, 6, 7, 5, 4};
    return reg < sizeof kCodes / sizeof kCodes[0] ? kCodes[reg] : -1;
}

// x87 stack slot of a register operand, -1 when it is not ST0..ST7.
int st_code(const operand& op) {
    if (!is_reg(op) || op.reg < ZRV_REG_ST0 || op.reg > ZRV_REG_ST7)
        return -1;
    return static_cast<int>(op.reg - ZRV_REG_ST0);
}

// Hardware code of AH, CH, DH, BH (4 to 7 in byte forms), -1 for any other register.
int high_byte_code(uint32_t reg) {
    switch (reg) {
    case ZRV_REG_AH:
        return 4;
    case ZRV_REG_CH:
        return 5;
    case ZRV_REG_DH:
        return 6;
    case ZRV_REG_BH:
        return 7;
    default:
        return -1;
    }
}

// General-register code of a register operand at a width. In byte forms codes 4 to 7 name
// AH, CH, DH and BH, so ESP..EDI have no byte form and the high bytes no other.
zrv_status reg_code(const operand& op, uint32_t width, uint8_t* out) {
    int code = is_reg(op) ? gpr_code(op.reg) : -1;
    if (width == 8 && is_reg(op) && high_byte_code(op.reg) >= 0)
        code = high_byte_code(op.reg);
    else if (code < 0 || (width == 8 && code > 3))
        return kBad;
    *out = static_cast<uint8_t>(code);
    return ZRV_STATUS_OK;
}

// Integer forms exist at 16 and 32 bits, and at 8 bits where a byte opcode exists.
zrv_status require_int_width(uint32_t width, bool allow_byte) {
    if (width == 16 || width == 32 || (allow_byte && width == 8))
        return ZRV_STATUS_OK;
    return kBad;
}

zrv_status check_count(const zrv_machine_instr* instr, uint32_t least, uint32_t most) {
    if (instr->operand_count < least || instr->operand_count > most)
        return kBad;
    return ZRV_STATUS_OK;
}

// An operand without a width is a 32-bit one.
uint32_t width_of(const operand& op) { return op.width == 0 ? 32 : op.width; }

// Two operands agree on a width unless both give one and they differ.
zrv_status common_width(const operand& first, const operand& second, uint32_t* out) {
    if (first.width != 0 && second.width != 0 && first.width != second.width)
        return kBad;
    *out = width_of(first.width != 0 ? first : second);
    return ZRV_STATUS_OK;
}

// Width of a 16- or 32-bit form pairing a register with another operand, and the register's code.
zrv_status register_form(const operand& reg, const operand& other, uint32_t* width, uint8_t* code) {
    ZRV_TRY(common_width(reg, other, width));
    ZRV_TRY(require_int_width(*width, false));
    return reg_code(reg, *width, code);
}

// ---- operand bytes ----------------------------------------------------------------

zrv_status scale_bits(uint8_t scale, uint8_t* out) {
    switch (scale) {
    case 0:
    case 1:
        *out = 0;
        return ZRV_STATUS_OK;
    case 2:
        *out = 1;
        return ZRV_STATUS_OK;
    case 4:
        *out = 2;
        return ZRV_STATUS_OK;
    case 8:
        *out = 3;
        return ZRV_STATUS_OK;
    default:
        return kBad;
    }
}

zrv_status emit_memory_modrm(zrv_object_section* section, uint8_t reg_field,
                             const operand& memory) {
    int base = memory.base == ZRV_REG_NONE ? -1 : gpr_code(memory.base);
    int index = memory.index == ZRV_REG_NONE ? -1 : gpr_code(memory.index);
    if ((memory.base != ZRV_REG_NONE && base < 0) || (memory.index != ZRV_REG_NONE && index < 0))
        return kBad;
    if (memory.index == ZRV_REG_ESP)
        return kBad;
    uint8_t scale = 0;
    ZRV_TRY(scale_bits(memory.scale, &scale));
    uint8_t index_bits = static_cast<uint8_t>(index < 0 ? 4 : index);
    int32_t displacement = memory.displacement;
    uint8_t r = static_cast<uint8_t>(reg_field << 3);

    if (base < 0) {
        // Absolute (or index-only) addresses always go through a SIB byte with base 101.
        ZRV_TRY(put(section, {static_cast<uint8_t>(r | 4),
                              static_cast<uint8_t>(scale << 6 | index_bits << 3 | 5)}));
        return put_le(section, static_cast<uint32_t>(displacement), 4);
    }
    // EBP as base has no mod-0 form: it always carries a displacement, even a zero one.
    uint8_t mod = displacement == 0 && memory.base != ZRV_REG_EBP ? 0
                  : fits_i8(displacement)                        ? 1
                                                                 : 2;
    if (index >= 0 || memory.base == ZRV_REG_ESP) {
        ZRV_TRY(put(section, {static_cast<uint8_t>(mod << 6 | r | 4),
                              static_cast<uint8_t>(scale << 6 | index_bits << 3 | base)}));
    } else {
        ZRV_TRY(put(section, {static_cast<uint8_t>(mod << 6 | r | base)}));
    }
    if (mod == 1)
        return put_le(section, static_cast<uint32_t>(displacement), 1);
    if (mod == 2)
        return put_le(section, static_cast<uint32_t>(displacement), 4);
    return ZRV_STATUS_OK;
}

// Register (checked against width: 8-bit forms exist only for codes 0..3) or memory.
zrv_status emit_modrm_rm(zrv_object_section* section, uint8_t reg_field, const operand& op,
                         uint32_t width) {
    if (is_mem(op))
        return emit_memory_modrm(section, reg_field, op);
    uint8_t code = 0;
    ZRV_TRY(reg_code(op, width, &code));
    return put(section, {static_cast<uint8_t>(0xC0 | reg_field << 3 | code)});
}

// A field of width bits takes any value it can hold read as signed or as unsigned.
zrv_status emit_integer_immediate(zrv_object_section* section, int64_t value, uint32_t width) {
    if (width != 8 && width != 16 && width != 32)
        return kBad;
    const int64_t least = -(int64_t{1} << (width - 1));
    const int64_t most = (int64_t{1} << width) - 1;
    if (value < least || value > most)
        return kBad;
    return put_le(section, static_cast<uint64_t>(value), width / 8);
}

// A zero field with a DIR32 relocation against the label or symbol; only 32-bit fields have one.
zrv_status emit_symbolic_immediate(zrv_asm_context* context, zrv_object_section* section,
                                   const operand& op, uint32_t width) {
    if (width != 32)
        return kBad;
    uint32_t symbol = 0;
    uint32_t offset = 0;
    ZRV_TRY(zrv_get_operand_symbol_index(context, &op, 0, &symbol));
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    ZRV_TRY(put_le(section, 0, 4));
    return zrv_append_relocation(section, offset, symbol, ZRV_COFF_REL_DIR32);
}

// Integer immediate, or a symbolic one for label and symbol operands.
zrv_status emit_value(zrv_asm_context* context, zrv_object_section* section, const operand& op,
                      uint32_t width) {
    if (op.kind == ZRV_OPND_IMM)
        return emit_integer_immediate(section, op.imm, width);
    return emit_symbolic_immediate(context, section, op, width);
}

// 16-bit integer forms carry the operand-size prefix; the others have opcodes of their own.
zrv_status emit_size_prefix(zrv_object_section* section, uint32_t width) {
    return width == 16 ? put(section, {0x66}) : ZRV_STATUS_OK;
}

// Prefix, opcode bytes, then the ModRM byte with field and the register or memory operand:
// the shape almost every integer form shares.
zrv_status emit_rm_form(zrv_object_section* section, uint32_t width, opcode_bytes opcode,
                        uint8_t field, const operand& op) {
    ZRV_TRY(emit_size_prefix(section, width));
    ZRV_TRY(put(section, opcode));
    return emit_modrm_rm(section, field, op, width);
}

// ---- instruction families ------------------------------------------------------------

struct alu_row {
    uint32_t opcode;
    uint8_t group_field;
    uint8_t load_opcode;   // reg, r/m
    uint8_t store_opcode;  // mem, reg
};

constexpr alu_row kAluRows[] = {
    {ZRV_MOP_ADD, 0, 0x03, 0x01}, {ZRV_MOP_SUB, 5, 0x2B, 0x29}, {ZRV_MOP_XOR, 6, 0x33, 0x31},
    {ZRV_MOP_AND, 4, 0x23, 0x21}, {ZRV_MOP_OR, 1, 0x0B, 0x09},  {ZRV_MOP_CMP, 7, 0x3B, 0x39},
    {ZRV_MOP_ADC, 2, 0x13, 0x11}, {ZRV_MOP_SBB, 3, 0x1B, 0x19},
};

struct shift_row {
    uint32_t opcode;
    uint8_t field;
};

constexpr shift_row kShiftRows[] = {
    {ZRV_MOP_SHL, 4}, {ZRV_MOP_SHR, 5}, {ZRV_MOP_SAR, 7}, {ZRV_MOP_ROL, 0}, {ZRV_MOP_ROR, 1},
};

struct jcc_row {
    uint32_t opcode;
    uint8_t condition;
};

constexpr jcc_row kJccRows[] = {
    {ZRV_MOP_JE, 0x84},  {ZRV_MOP_JNE, 0x85}, {ZRV_MOP_JL, 0x8C},  {ZRV_MOP_JLE, 0x8E},
    {ZRV_MOP_JG, 0x8F},  {ZRV_MOP_JGE, 0x8D}, {ZRV_MOP_JO, 0x80},  {ZRV_MOP_JNO, 0x81},
    {ZRV_MOP_JB, 0x82},  {ZRV_MOP_JAE, 0x83}, {ZRV_MOP_JBE, 0x86}, {ZRV_MOP_JA, 0x87},
    {ZRV_MOP_JS, 0x88},  {ZRV_MOP_JNS, 0x89}, {ZRV_MOP_JP, 0x8A},  {ZRV_MOP_JNP, 0x8B},
};

struct x87_row {
    uint32_t opcode;
    uint8_t field;       // memory forms: D8 /n (32 bits), DC /n (64 bits)
    uint8_t st_base;     // D8 st_base+i: ST0 op= ST(i)
    uint8_t st_reverse;  // DC st_reverse+i: ST(i) op= ST0
};

constexpr x87_row kX87Rows[] = {
    {ZRV_MOP_FADD, 0, 0xC0, 0xC0},
    {ZRV_MOP_FSUB, 4, 0xE0, 0xE8},
    {ZRV_MOP_FMUL, 1, 0xC8, 0xC8},
    {ZRV_MOP_FDIV, 6, 0xF0, 0xF8},
};

// x87 memory forms: opcode byte and ModRM field for each operand width.
struct x87_memory_row {
    uint32_t opcode;
    uint32_t width;
    uint8_t opcode_byte;
    uint8_t field;
};

constexpr x87_memory_row kX87MemoryRows[] = {
    {ZRV_MOP_FLD, 32, 0xD9, 0},    {ZRV_MOP_FLD, 64, 0xDD, 0},    {ZRV_MOP_FLD, 80, 0xDB, 5},
    {ZRV_MOP_FSTP, 32, 0xD9, 3},   {ZRV_MOP_FSTP, 64, 0xDD, 3},   {ZRV_MOP_FSTP, 80, 0xDB, 7},
    {ZRV_MOP_FST, 32, 0xD9, 2},    {ZRV_MOP_FST, 64, 0xDD, 2},    {ZRV_MOP_FILD, 16, 0xDF, 0},
    {ZRV_MOP_FILD, 32, 0xDB, 0},   {ZRV_MOP_FILD, 64, 0xDF, 5},   {ZRV_MOP_FISTP, 16, 0xDF, 3},
    {ZRV_MOP_FISTP, 32, 0xDB, 3},  {ZRV_MOP_FISTP, 64, 0xDF, 7},  {ZRV_MOP_FLDCW, 16, 0xD9, 5},
    {ZRV_MOP_FNSTCW, 16, 0xD9, 7}, {ZRV_MOP_FNSTSW, 16, 0xDD, 7},
};

// Which two-register shape an x87 register form also takes, besides ST(i) alone.
enum class x87_pair : uint8_t {
    none,
    st0_first,   // ST0, ST(i): the compares
    st0_second,  // ST(i), ST0: the popping arithmetic, whose result goes to ST(i)
};

// x87 register forms: two bytes, the second plus i for ST(i).
struct x87_stack_row {
    uint32_t opcode;
    uint8_t first;
    uint8_t second;
    bool implied_st1;  // written without an operand, it means ST1
    x87_pair pair;
};

constexpr x87_stack_row kX87StackRows[] = {
    {ZRV_MOP_FLD, 0xD9, 0xC0, false, x87_pair::none},
    {ZRV_MOP_FSTP, 0xDD, 0xD8, false, x87_pair::none},
    {ZRV_MOP_FST, 0xDD, 0xD0, false, x87_pair::none},
    {ZRV_MOP_FFREE, 0xDD, 0xC0, false, x87_pair::none},
    {ZRV_MOP_FXCH, 0xD9, 0xC8, true, x87_pair::none},
    {ZRV_MOP_FUCOMIP, 0xDF, 0xE8, true, x87_pair::st0_first},
    {ZRV_MOP_FCOMIP, 0xDF, 0xF0, true, x87_pair::st0_first},
    {ZRV_MOP_FADDP, 0xDE, 0xC0, true, x87_pair::st0_second},
    {ZRV_MOP_FMULP, 0xDE, 0xC8, true, x87_pair::st0_second},
    {ZRV_MOP_FSUBP, 0xDE, 0xE8, true, x87_pair::st0_second},
    {ZRV_MOP_FSUBRP, 0xDE, 0xE0, true, x87_pair::st0_second},
    {ZRV_MOP_FDIVP, 0xDE, 0xF8, true, x87_pair::st0_second},
    {ZRV_MOP_FDIVRP, 0xDE, 0xF0, true, x87_pair::st0_second},
};

// x87 instructions without operands: D9 and a second byte.
struct x87_fixed_row {
    uint32_t opcode;
    uint8_t second;
};

constexpr x87_fixed_row kX87FixedRows[] = {
    {ZRV_MOP_FLDZ, 0xEE}, {ZRV_MOP_FLD1, 0xE8},    {ZRV_MOP_FLDPI, 0xEB}, {ZRV_MOP_FCHS, 0xE0},
    {ZRV_MOP_FABS, 0xE1}, {ZRV_MOP_FSQRT, 0xFA},   {ZRV_MOP_FRNDINT, 0xFC}, {ZRV_MOP_FTST, 0xE4},
    {ZRV_MOP_FINCSTP, 0xF7},
};

template <typename Row, size_t N>
const Row* find_row(const Row (&rows)[N], uint32_t opcode) {
    for (const Row& row : rows)
        if (row.opcode == opcode)
            return &row;
    return nullptr;
}

// r/m, immediate through a group opcode (80/81, C6/C7, F6/F7); the byte opcode only on memory.
zrv_status emit_group_immediate(zrv_asm_context* context, zrv_object_section* section,
                                uint8_t opcode8, uint8_t opcode, uint8_t field,
                                const operand& destination, const operand& source, uint32_t width) {
    if (!is_rm(destination) || !is_imm_like(source))
        return kBad;
    if (is_reg(destination) && width == 8)
        return kBad;
    ZRV_TRY(require_int_width(width, true));
    ZRV_TRY(emit_rm_form(section, width, {width == 8 ? opcode8 : opcode}, field, destination));
    return emit_value(context, section, source, width);
}

// reg, r/m through load_opcode and mem, reg through store_opcode (the ALU family and mov).
zrv_status emit_binary_rm_reg(zrv_object_section* section, uint8_t load_opcode,
                              uint8_t store_opcode, const operand& destination,
                              const operand& source, uint32_t width) {
    ZRV_TRY(require_int_width(width, false));
    const bool load = is_reg(destination) && is_rm(source);
    if (!load && !(is_mem(destination) && is_reg(source)))
        return kBad;
    const operand& reg = load ? destination : source;
    const operand& rm = load ? source : destination;
    uint8_t code = 0;
    ZRV_TRY(reg_code(reg, width, &code));
    return emit_rm_form(section, width, {load ? load_opcode : store_opcode}, code, rm);
}

// F6/F7 /field on a register or memory operand; the byte form only where allow_byte.
zrv_status emit_group3(zrv_object_section* section, uint8_t field, const operand& op,
                       bool allow_byte) {
    if (!is_rm(op))
        return kBad;
    uint32_t width = width_of(op);
    ZRV_TRY(require_int_width(width, allow_byte));
    const uint8_t opcode = width == 8 ? 0xF6 : 0xF7;
    return emit_rm_form(section, width, {opcode}, field, op);
}

// Opcode bytes, then a zero rel32 with a REL32 relocation against the target.
zrv_status emit_branch_symbol(zrv_asm_context* context, zrv_object_section* section,
                              opcode_bytes opcode, const operand& target) {
    if (!is_named(target))
        return kBad;
    uint32_t symbol = 0;
    ZRV_TRY(zrv_get_operand_symbol_index(context, &target, ZRV_COFF_TYPE_FUNCTION, &symbol));
    ZRV_TRY(put(section, opcode));
    uint32_t offset = 0;
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    ZRV_TRY(put_le(section, 0, 4));
    return zrv_append_relocation(section, offset, symbol, ZRV_COFF_REL_REL32);
}

// FF /field on a 32-bit register or memory operand (indirect call and jump).
zrv_status emit_indirect(zrv_object_section* section, uint8_t field, const operand& op) {
    if (!is_rm(op) || width_of(op) != 32)
        return kBad;
    return emit_rm_form(section, 32, {0xFF}, field, op);
}

bool is_import_slot(const operand& op) {
    return op.kind == ZRV_OPND_SYMBOL && op.name.length > 6 &&
           std::memcmp(op.name.data, "__imp__", 7) == 0;
}

zrv_status emit_mov(zrv_asm_context* context, zrv_object_section* section,
                    const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const operand& destination = instr->operands[0];
    const operand& source = instr->operands[1];
    if (is_reg(destination) && is_imm_like(source)) {
        uint32_t width = width_of(destination.width != 0 ? destination : source);
        ZRV_TRY(require_int_width(width, false));
        uint8_t code = 0;
        ZRV_TRY(reg_code(destination, width, &code));
        ZRV_TRY(emit_size_prefix(section, width));
        ZRV_TRY(put(section, {static_cast<uint8_t>(0xB8 + code)}));
        return emit_value(context, section, source, width);
    }
    uint32_t width = 0;
    ZRV_TRY(common_width(destination, source, &width));
    if (is_mem(destination) && is_imm_like(source))
        return emit_group_immediate(context, section, 0xC6, 0xC7, 0, destination, source, width);
    return emit_binary_rm_reg(section, 0x8B, 0x89, destination, source, width);
}

zrv_status emit_lea(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const operand& destination = instr->operands[0];
    const operand& source = instr->operands[1];
    if (!is_reg(destination) || !is_mem(source))
        return kBad;
    uint32_t width = 0;
    uint8_t code = 0;
    ZRV_TRY(register_form(destination, source, &width, &code));
    return emit_rm_form(section, width, {0x8D}, code, source);
}

// push: 50+r, FF /6 or 68 with an immediate; pop: 58+r or 8F /0.
zrv_status emit_push_pop(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const bool push = instr->opcode == ZRV_MOP_PUSH;
    const operand& op = instr->operands[0];
    uint32_t width = width_of(op);
    ZRV_TRY(require_int_width(width, false));
    if (is_reg(op)) {
        uint8_t code = 0;
        ZRV_TRY(reg_code(op, width, &code));
        ZRV_TRY(emit_size_prefix(section, width));
        return put(section, {static_cast<uint8_t>((push ? 0x50 : 0x58) + code)});
    }
    if (is_mem(op))
        return emit_rm_form(section, width, {static_cast<uint8_t>(push ? 0xFF : 0x8F)},
                            push ? 6 : 0, op);
    if (!push || !is_imm_like(op))
        return kBad;
    ZRV_TRY(emit_size_prefix(section, width));
    ZRV_TRY(put(section, {0x68}));
    return emit_value(context, section, op, width);
}

zrv_status emit_alu(zrv_asm_context* context, zrv_object_section* section,
                    const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const alu_row* row = find_row(kAluRows, instr->opcode);
    if (row == nullptr)
        return kBad;
    const operand& destination = instr->operands[0];
    const operand& source = instr->operands[1];
    uint32_t width = 0;
    ZRV_TRY(common_width(destination, source, &width));
    if (is_imm_like(source))
        return emit_group_immediate(context, section, 0x80, 0x81, row->group_field, destination,
                                    source, width);
    return emit_binary_rm_reg(section, row->load_opcode, row->store_opcode, destination, source,
                              width);
}

zrv_status emit_test(zrv_asm_context* context, zrv_object_section* section,
                     const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const operand& first = instr->operands[0];
    const operand& second = instr->operands[1];
    uint32_t width = 0;
    ZRV_TRY(common_width(first, second, &width));
    if (is_imm_like(second))
        return emit_group_immediate(context, section, 0xF6, 0xF7, 0, first, second, width);
    if (!is_rm(first) || !is_reg(second))
        return kBad;
    uint8_t code = 0;
    ZRV_TRY(register_form(second, first, &width, &code));
    return emit_rm_form(section, width, {0x85}, code, first);
}

zrv_status emit_shift(zrv_asm_context*, zrv_object_section* section,
                      const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 3));
    const shift_row* row = find_row(kShiftRows, instr->opcode);
    const operand& target = instr->operands[0];
    const operand& count = instr->operands[1];
    if (row == nullptr || !is_reg(target))
        return kBad;
    uint32_t width = width_of(target);
    ZRV_TRY(require_int_width(width, true));
    if (is_reg(count)) {
        // The hardware shifts by CL only; any other count register would be silently ignored.
        if (count.reg != ZRV_REG_ECX)
            return kBad;
        return emit_rm_form(section, width, {static_cast<uint8_t>(width == 8 ? 0xD2 : 0xD3)},
                            row->field, target);
    }
    if (count.kind != ZRV_OPND_IMM)
        return kBad;
    ZRV_TRY(emit_rm_form(section, width, {static_cast<uint8_t>(width == 8 ? 0xC0 : 0xC1)},
                         row->field, target));
    return put(section, {static_cast<uint8_t>(count.imm & 0xFF)});
}

zrv_status emit_neg_not(zrv_asm_context*, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 3));
    return emit_group3(section, instr->opcode == ZRV_MOP_NEG ? 3 : 2, instr->operands[0], true);
}

zrv_status emit_imul(zrv_asm_context* context, zrv_object_section* section,
                     const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 3));
    if (instr->operand_count == 1)
        return emit_group3(section, 5, instr->operands[0], false);
    const operand& destination = instr->operands[0];
    const operand& source = instr->operands[1];
    if (!is_reg(destination) || !is_rm(source))
        return kBad;
    uint32_t width = 0;
    uint8_t code = 0;
    ZRV_TRY(register_form(destination, source, &width, &code));
    if (instr->operand_count == 2)
        return emit_rm_form(section, width, {0x0F, 0xAF}, code, source);
    if (!is_imm_like(instr->operands[2]))
        return kBad;
    ZRV_TRY(emit_rm_form(section, width, {0x69}, code, source));
    return emit_value(context, section, instr->operands[2], width);
}

zrv_status emit_idiv(zrv_asm_context*, zrv_object_section* section,
                     const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    return emit_group3(section, 7, instr->operands[0], false);
}

zrv_status emit_call(zrv_asm_context* context, zrv_object_section* section,
                     const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const operand& target = instr->operands[0];
    if (is_import_slot(target)) {
        // call dword [slot]: the import address slot holds the function's address.
        ZRV_TRY(put(section, {0xFF, 0x15}));
        return emit_symbolic_immediate(context, section, target, 32);
    }
    if (is_named(target))
        return emit_branch_symbol(context, section, {0xE8}, target);
    return emit_indirect(section, 2, target);
}

zrv_status emit_ret(zrv_asm_context*, zrv_object_section* section,
                    const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 0, 1));
    if (instr->operand_count == 0)
        return put(section, {0xC3});
    if (instr->operands[0].kind != ZRV_OPND_IMM)
        return kBad;
    ZRV_TRY(put(section, {0xC2}));
    return emit_integer_immediate(section, instr->operands[0].imm, 16);
}

zrv_status emit_jmp(zrv_asm_context* context, zrv_object_section* section,
                    const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const operand& target = instr->operands[0];
    if (is_named(target))
        return emit_branch_symbol(context, section, {0xE9}, target);
    return emit_indirect(section, 4, target);
}

zrv_status emit_jcc(zrv_asm_context* context, zrv_object_section* section,
                    const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const jcc_row* row = find_row(kJccRows, instr->opcode);
    if (row == nullptr)
        return kBad;
    return emit_branch_symbol(context, section, {0x0F, row->condition}, instr->operands[0]);
}

// The size of an x87 memory operand written without one: the control and status words have
// only 16 bits, everything else defaults to 32 as the integer forms do.
uint32_t x87_memory_width(uint32_t opcode, const operand& op) {
    if (op.width != 0)
        return op.width;
    const bool word = opcode == ZRV_MOP_FLDCW || opcode == ZRV_MOP_FNSTCW || opcode == ZRV_MOP_FNSTSW;
    return word ? 16 : 32;
}

zrv_status emit_x87_memory(zrv_object_section* section, uint32_t opcode, const operand& op) {
    const uint32_t width = x87_memory_width(opcode, op);
    for (const x87_memory_row& row : kX87MemoryRows) {
        if (row.opcode != opcode || row.width != width)
            continue;
        ZRV_TRY(put(section, {row.opcode_byte}));
        return emit_memory_modrm(section, row.field, op);
    }
    return kBad;
}

// The stack slot an x87 register form names, -1 when the operands fit none of its shapes.
int x87_stack_slot(const x87_stack_row& row, const zrv_machine_instr* instr) {
    switch (instr->operand_count) {
    case 0:
        return row.implied_st1 ? 1 : -1;
    case 1:
        return st_code(instr->operands[0]);
    case 2: {
        const int first = st_code(instr->operands[0]);
        const int second = st_code(instr->operands[1]);
        if (first < 0 || second < 0)
            return -1;
        if (row.pair == x87_pair::st0_first && first == 0)
            return second;
        if (row.pair == x87_pair::st0_second && second == 0)
            return first;
        return -1;
    }
    default:
        return -1;
    }
}

// Every x87 instruction but the four arithmetic ones with memory forms of both sizes: fixed
// bytes, a memory operand by its width, or a stack register in the second byte.
zrv_status emit_x87(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 0, 2));
    const uint32_t opcode = instr->opcode;
    const operand& first = instr->operands[0];
    if (const x87_fixed_row* row = find_row(kX87FixedRows, opcode)) {
        ZRV_TRY(check_count(instr, 0, 0));
        return put(section, {0xD9, row->second});
    }
    if (opcode == ZRV_MOP_FNSTSW && instr->operand_count == 1 && is_reg(first)) {
        // The only register the status word goes to is AX, which is all it fills.
        if (first.reg != ZRV_REG_EAX || first.width != 16)
            return kBad;
        return put(section, {0xDF, 0xE0});
    }
    if (instr->operand_count == 1 && is_mem(first))
        return emit_x87_memory(section, opcode, first);
    const x87_stack_row* row = find_row(kX87StackRows, opcode);
    const int slot = row == nullptr ? -1 : x87_stack_slot(*row, instr);
    if (slot < 0)
        return kBad;
    return put(section, {row->first, static_cast<uint8_t>(row->second + slot)});
}

zrv_status emit_x87_arith(zrv_asm_context*, zrv_object_section* section,
                          const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 2));
    const x87_row* row = find_row(kX87Rows, instr->opcode);
    if (row == nullptr)
        return kBad;
    const operand& first = instr->operands[0];
    if (instr->operand_count == 2) {
        int a = st_code(first);
        int b = st_code(instr->operands[1]);
        if (a < 0 || b < 0)
            return kBad;
        if (a == 0)
            return put(section, {0xD8, static_cast<uint8_t>(row->st_base + b)});
        if (b == 0)
            return put(section, {0xDC, static_cast<uint8_t>(row->st_reverse + a)});
        return kBad;
    }
    int st = st_code(first);
    if (st >= 0)
        return put(section, {0xD8, static_cast<uint8_t>(row->st_base + st)});
    if (!is_mem(first))
        return kBad;
    uint32_t width = width_of(first);
    if (width != 32 && width != 64)
        return kBad;
    ZRV_TRY(put(section, {static_cast<uint8_t>(width == 32 ? 0xD8 : 0xDC)}));
    return emit_memory_modrm(section, row->field, first);
}

zrv_status emit_label(zrv_asm_context* context, zrv_object_section* section,
                      const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    int16_t number = 0;
    ZRV_TRY(zrv_coff_section_number(section->index, &number));
    uint32_t offset = 0;
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    return zrv_define_label_symbol(context, &instr->operands[0], offset, number, 0, nullptr);
}

zrv_status emit_nop(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr*) {
    return put(section, {0x90});
}

zrv_status emit_cdq(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 0, 0));
    return put(section, {0x99});
}

// int 3 has a one-byte form of its own (CC), which debuggers expect; others are CD ib.
zrv_status emit_int(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const operand& vector = instr->operands[0];
    if (vector.kind != ZRV_OPND_IMM || vector.imm < 0 || vector.imm > 255)
        return kBad;
    if (vector.imm == 3)
        return put(section, {0xCC});
    return put(section, {0xCD, static_cast<uint8_t>(vector.imm)});
}

// inc/dec: 40+r and 48+r for 16- and 32-bit registers, FE/FF /0 and /1 otherwise.
zrv_status emit_inc_dec(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const bool inc = instr->opcode == ZRV_MOP_INC;
    const operand& op = instr->operands[0];
    uint32_t width = width_of(op);
    if (is_reg(op) && width != 8) {
        uint8_t code = 0;
        ZRV_TRY(require_int_width(width, false));
        ZRV_TRY(reg_code(op, width, &code));
        ZRV_TRY(emit_size_prefix(section, width));
        return put(section, {static_cast<uint8_t>((inc ? 0x40 : 0x48) + code)});
    }
    if (!is_rm(op))
        return kBad;
    ZRV_TRY(require_int_width(width, true));
    return emit_rm_form(section, width, {static_cast<uint8_t>(width == 8 ? 0xFE : 0xFF)}, inc ? 0 : 1, op);
}

// mul and div: F6 (bytes) or F7, reg field 4 and 6; the result goes to AX or EDX:EAX.
zrv_status emit_mul_div(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    return emit_group3(section, instr->opcode == ZRV_MOP_MUL ? 4 : 6, instr->operands[0], true);
}

// xchg: 86 (bytes) or 87 /reg. The reg field takes the first operand when it is a register
// (the system assembler's choice), else the second. The one-byte 90+r forms with EAX are not
// used, like the accumulator forms of the ALU family.
zrv_status emit_xchg(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const operand& first = instr->operands[0];
    const operand& second = instr->operands[1];
    uint32_t width = 0;
    ZRV_TRY(common_width(first, second, &width));
    ZRV_TRY(require_int_width(width, true));
    const bool first_is_reg = is_reg(first);
    const operand& reg = first_is_reg ? first : second;
    const operand& rm = first_is_reg ? second : first;
    if (!is_reg(reg) || !is_rm(rm))
        return kBad;
    uint8_t code = 0;
    ZRV_TRY(reg_code(reg, width, &code));
    return emit_rm_form(section, width, {static_cast<uint8_t>(width == 8 ? 0x86 : 0x87)}, code, rm);
}

// movzx/movsx: a 16- or 32-bit register from a narrower r/m: 0F B6/BE (byte), 0F B7/BF (word).
zrv_status emit_extend(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const operand& destination = instr->operands[0];
    const operand& source = instr->operands[1];
    if (!is_reg(destination) || !is_rm(source))
        return kBad;
    const uint32_t width = width_of(destination);
    const uint32_t from = width_of(source);
    ZRV_TRY(require_int_width(width, false));
    if (from >= width || (from != 8 && from != 16))
        return kBad;
    uint8_t code = 0;
    ZRV_TRY(reg_code(destination, width, &code));
    const bool zero = instr->opcode == ZRV_MOP_MOVZX;
    const uint8_t opcode = static_cast<uint8_t>((zero ? 0xB6 : 0xBE) + (from == 16 ? 1 : 0));
    ZRV_TRY(emit_size_prefix(section, width));
    ZRV_TRY(put(section, {0x0F, opcode}));
    return emit_modrm_rm(section, code, source, from);
}

// setcc: 0F 90+cc /0 on a byte register or byte in memory.
zrv_status emit_setcc(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const operand& target = instr->operands[0];
    if (!is_rm(target) || width_of(target) != 8)
        return kBad;
    const uint8_t condition = static_cast<uint8_t>(instr->opcode - ZRV_MOP_SETO);
    ZRV_TRY(put(section, {0x0F, static_cast<uint8_t>(0x90 + condition)}));
    return emit_modrm_rm(section, 0, target, 8);
}

// bswap: 0F C8+r on a 32-bit register.
zrv_status emit_bswap(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const operand& target = instr->operands[0];
    uint8_t code = 0;
    if (width_of(target) != 32)
        return kBad;
    ZRV_TRY(reg_code(target, 32, &code));
    return put(section, {0x0F, static_cast<uint8_t>(0xC8 + code)});
}

// rdtsc (0F 31) and cpuid (0F A2): no operands, fixed registers.
zrv_status emit_fixed_two_byte(zrv_asm_context*, zrv_object_section* section, const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 0, 0));
    return put(section, {0x0F, static_cast<uint8_t>(instr->opcode == ZRV_MOP_RDTSC ? 0x31 : 0xA2)});
}

using family_emitter = zrv_status (*)(zrv_asm_context*, zrv_object_section*,
                                      const zrv_machine_instr*);

family_emitter family_of(uint32_t opcode) {
    switch (opcode) {
    case ZRV_MOP_LABEL:
        return emit_label;
    case ZRV_MOP_MOV:
        return emit_mov;
    case ZRV_MOP_LEA:
        return emit_lea;
    case ZRV_MOP_PUSH:
    case ZRV_MOP_POP:
        return emit_push_pop;
    case ZRV_MOP_ADD:
    case ZRV_MOP_SUB:
    case ZRV_MOP_XOR:
    case ZRV_MOP_AND:
    case ZRV_MOP_OR:
    case ZRV_MOP_CMP:
    case ZRV_MOP_ADC:
    case ZRV_MOP_SBB:
        return emit_alu;
    case ZRV_MOP_TEST:
        return emit_test;
    case ZRV_MOP_IMUL:
        return emit_imul;
    case ZRV_MOP_IDIV:
        return emit_idiv;
    case ZRV_MOP_CALL:
        return emit_call;
    case ZRV_MOP_RET:
        return emit_ret;
    case ZRV_MOP_JMP:
        return emit_jmp;
    case ZRV_MOP_JE:
    case ZRV_MOP_JNE:
    case ZRV_MOP_JL:
    case ZRV_MOP_JLE:
    case ZRV_MOP_JG:
    case ZRV_MOP_JGE:
    case ZRV_MOP_JO:
    case ZRV_MOP_JNO:
    case ZRV_MOP_JB:
    case ZRV_MOP_JAE:
    case ZRV_MOP_JBE:
    case ZRV_MOP_JA:
    case ZRV_MOP_JS:
    case ZRV_MOP_JNS:
    case ZRV_MOP_JP:
    case ZRV_MOP_JNP:
        return emit_jcc;
    case ZRV_MOP_FADD:
    case ZRV_MOP_FSUB:
    case ZRV_MOP_FMUL:
    case ZRV_MOP_FDIV:
        return emit_x87_arith;
    case ZRV_MOP_SHL:
    case ZRV_MOP_SHR:
    case ZRV_MOP_SAR:
    case ZRV_MOP_ROL:
    case ZRV_MOP_ROR:
        return emit_shift;
    case ZRV_MOP_NEG:
    case ZRV_MOP_NOT:
        return emit_neg_not;
    case ZRV_MOP_NOP:
        return emit_nop;
    case ZRV_MOP_INT:
        return emit_int;
    case ZRV_MOP_INC:
    case ZRV_MOP_DEC:
        return emit_inc_dec;
    case ZRV_MOP_CDQ:
        return emit_cdq;
    case ZRV_MOP_MUL:
    case ZRV_MOP_DIV:
        return emit_mul_div;
    case ZRV_MOP_XCHG:
        return emit_xchg;
    case ZRV_MOP_MOVZX:
    case ZRV_MOP_MOVSX:
        return emit_extend;
    case ZRV_MOP_BSWAP:
        return emit_bswap;
    case ZRV_MOP_RDTSC:
    case ZRV_MOP_CPUID:
        return emit_fixed_two_byte;
    default:
        if (opcode >= ZRV_MOP_SETO && opcode <= ZRV_MOP_SETG)
            return emit_setcc;
        if (zrv_mop_is_x87(opcode))
            return emit_x87;
        return nullptr;
    }
}

}  // namespace

zrv_status zrv_emit_instruction(zrv_asm_context* context, zrv_object_section* section,
                                const zrv_machine_instr* instr) {
    if (context == nullptr || section == nullptr || instr == nullptr || instr->operand_count > 3)
        return kBad;
    family_emitter emit = family_of(instr->opcode);
    return emit == nullptr ? kBad : emit(context, section, instr);
}
