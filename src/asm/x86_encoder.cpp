#include "asm/x86_encoder.h"

#include <cstring>
#include <initializer_list>

#include "asm/asm_symbols.h"

namespace {

constexpr zrv_status kBad = ZRV_STATUS_INVALID_ARGUMENT;

zrv_status put(zrv_object_section* section, std::initializer_list<uint8_t> bytes) {
    return zrv_blob_append(&section->data, bytes.begin(), bytes.size());
}

zrv_status put_le(zrv_object_section* section, uint64_t value, uint32_t count) {
    uint8_t bytes[8];
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return zrv_blob_append(&section->data, bytes, count);
}

bool is_reg(const zrv_machine_operand& op) { return op.kind == ZRV_OPND_REG; }
bool is_mem(const zrv_machine_operand& op) { return op.kind == ZRV_OPND_MEM; }
bool is_rm(const zrv_machine_operand& op) { return is_reg(op) || is_mem(op); }
bool is_named(const zrv_machine_operand& op) {
    return op.kind == ZRV_OPND_LABEL || op.kind == ZRV_OPND_SYMBOL;
}
bool is_imm_like(const zrv_machine_operand& op) { return op.kind == ZRV_OPND_IMM || is_named(op); }

// General-register code of a register operand at a width; the 8-bit forms only reach AL..BL.
zrv_status reg_code(const zrv_machine_operand& op, uint32_t width, uint8_t* out) {
    int code = is_reg(op) ? zrv_gpr_code(op.reg) : -1;
    if (code < 0 || (width == 8 && code > 3))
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

// Integer immediate, or a symbolic one for label and symbol operands.
zrv_status emit_value(zrv_asm_context* context, zrv_object_section* section,
                      const zrv_machine_operand& op, uint32_t width) {
    if (op.kind == ZRV_OPND_IMM)
        return zrv_emit_integer_immediate(section, op.imm, width);
    return zrv_emit_symbolic_immediate(context, section, &op, width);
}

zrv_status check_count(const zrv_machine_instr* instr, uint32_t least, uint32_t most) {
    if (instr->operand_count < least || instr->operand_count > most)
        return kBad;
    return ZRV_STATUS_OK;
}

struct alu_row {
    uint32_t opcode;
    uint8_t group_field;
    uint8_t load_opcode;   // reg, r/m
    uint8_t store_opcode;  // mem, reg
};

constexpr alu_row kAluRows[] = {
    {ZRV_MOP_ADD, 0, 0x03, 0x01}, {ZRV_MOP_SUB, 5, 0x2B, 0x29}, {ZRV_MOP_XOR, 6, 0x33, 0x31},
    {ZRV_MOP_AND, 4, 0x23, 0x21}, {ZRV_MOP_OR, 1, 0x0B, 0x09},  {ZRV_MOP_CMP, 7, 0x3B, 0x39},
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
    {ZRV_MOP_JE, 0x84}, {ZRV_MOP_JNE, 0x85}, {ZRV_MOP_JL, 0x8C},
    {ZRV_MOP_JLE, 0x8E}, {ZRV_MOP_JG, 0x8F}, {ZRV_MOP_JGE, 0x8D},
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

template <typename Row, size_t N>
const Row* find_row(const Row (&rows)[N], uint32_t opcode) {
    for (const Row& row : rows)
        if (row.opcode == opcode)
            return &row;
    return nullptr;
}

}  // namespace

// ---- registers and small predicates ------------------------------------------------

int zrv_gpr_code(uint32_t reg) {
    // Indexed by zrv_machine_reg: EAX EBX ECX EDX ESI EDI EBP ESP.
    constexpr int kCodes[] = {-1, 0, 3, 1, 2, 6, 7, 5, 4};
    return reg < sizeof kCodes / sizeof kCodes[0] ? kCodes[reg] : -1;
}

int zrv_st_code(uint32_t reg) {
    return reg >= ZRV_REG_ST0 && reg <= ZRV_REG_ST7 ? static_cast<int>(reg - ZRV_REG_ST0) : -1;
}

bool zrv_i32_fits_i8(int64_t value) { return value >= -128 && value <= 127; }

// ---- building blocks ----------------------------------------------------------

zrv_status zrv_emit_operand_size_prefix(zrv_object_section* section, uint32_t width) {
    if (section == nullptr)
        return kBad;
    switch (width) {
    case 16:
        return put(section, {0x66});
    case 8:
    case 32:
    case 64:
    case 80:
        return ZRV_STATUS_OK;
    default:
        return kBad;
    }
}

zrv_status zrv_determine_width_unary(const zrv_machine_operand* operand, uint32_t* out) {
    if (operand == nullptr || out == nullptr)
        return kBad;
    *out = operand->width == 0 ? 32 : operand->width;
    return ZRV_STATUS_OK;
}

zrv_status zrv_determine_width_binary(const zrv_machine_operand* first,
                                      const zrv_machine_operand* second, uint32_t* out) {
    if (first == nullptr || second == nullptr || out == nullptr)
        return kBad;
    if (first->width != 0 && second->width != 0 && first->width != second->width)
        return kBad;
    uint32_t width = first->width != 0 ? first->width : second->width;
    *out = width == 0 ? 32 : width;
    return ZRV_STATUS_OK;
}

zrv_status zrv_mem_scale_bits(uint8_t scale, uint8_t* out) {
    if (out == nullptr)
        return kBad;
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

zrv_status zrv_emit_memory_modrm(zrv_object_section* section, uint8_t reg_field,
                                 const zrv_machine_operand* memory) {
    if (section == nullptr || memory == nullptr || !is_mem(*memory) || reg_field > 7)
        return kBad;
    int base = memory->base == ZRV_REG_NONE ? -1 : zrv_gpr_code(memory->base);
    int index = memory->index == ZRV_REG_NONE ? -1 : zrv_gpr_code(memory->index);
    if ((memory->base != ZRV_REG_NONE && base < 0) || (memory->index != ZRV_REG_NONE && index < 0))
        return kBad;
    if (memory->index == ZRV_REG_ESP)
        return kBad;
    uint8_t scale_bits = 0;
    ZRV_TRY(zrv_mem_scale_bits(memory->scale, &scale_bits));
    uint8_t index_bits = static_cast<uint8_t>(index < 0 ? 4 : index);
    int32_t displacement = memory->displacement;
    uint8_t r = static_cast<uint8_t>(reg_field << 3);

    if (base < 0) {
        // Absolute (or index-only) addresses always go through a SIB byte with base 101.
        ZRV_TRY(put(section, {static_cast<uint8_t>(r | 4),
                              static_cast<uint8_t>(scale_bits << 6 | index_bits << 3 | 5)}));
        return put_le(section, static_cast<uint32_t>(displacement), 4);
    }
    // EBP as base has no mod-0 form: it always carries a displacement, even a zero one.
    uint8_t mod = displacement == 0 && memory->base != ZRV_REG_EBP ? 0
                  : zrv_i32_fits_i8(displacement)                 ? 1
                                                                  : 2;
    if (index >= 0 || memory->base == ZRV_REG_ESP) {
        ZRV_TRY(put(section, {static_cast<uint8_t>(mod << 6 | r | 4),
                              static_cast<uint8_t>(scale_bits << 6 | index_bits << 3 | base)}));
    } else {
        ZRV_TRY(put(section, {static_cast<uint8_t>(mod << 6 | r | base)}));
    }
    if (mod == 1)
        return put_le(section, static_cast<uint32_t>(displacement), 1);
    if (mod == 2)
        return put_le(section, static_cast<uint32_t>(displacement), 4);
    return ZRV_STATUS_OK;
}

zrv_status zrv_emit_modrm_rm(zrv_object_section* section, uint8_t reg_field,
                             const zrv_machine_operand* operand, uint32_t width) {
    if (section == nullptr || operand == nullptr || reg_field > 7)
        return kBad;
    if (is_mem(*operand))
        return zrv_emit_memory_modrm(section, reg_field, operand);
    uint8_t code = 0;
    ZRV_TRY(reg_code(*operand, width, &code));
    return put(section, {static_cast<uint8_t>(0xC0 | reg_field << 3 | code)});
}

zrv_status zrv_emit_integer_immediate(zrv_object_section* section, int64_t value, uint32_t width) {
    if (section == nullptr)
        return kBad;
    switch (width) {
    case 8:
        if (value < -128 || value > 255)
            return kBad;
        return put_le(section, static_cast<uint64_t>(value), 1);
    case 16:
        if (value < -32768 || value > 65535)
            return kBad;
        return put_le(section, static_cast<uint64_t>(value), 2);
    case 32:
        if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX))
            return kBad;
        return put_le(section, static_cast<uint64_t>(value), 4);
    default:
        return kBad;
    }
}

zrv_status zrv_emit_symbolic_immediate(zrv_asm_context* context, zrv_object_section* section,
                                       const zrv_machine_operand* operand, uint32_t width) {
    if (context == nullptr || section == nullptr || operand == nullptr || !is_named(*operand) ||
        width != 32)
        return kBad;
    uint32_t symbol = 0;
    uint32_t offset = 0;
    ZRV_TRY(zrv_get_operand_symbol_index(context, operand, 0, &symbol));
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    ZRV_TRY(put_le(section, 0, 4));
    return zrv_append_relocation(section, offset, symbol, ZRV_COFF_REL_DIR32);
}

zrv_status zrv_emit_group_immediate(zrv_asm_context* context, zrv_object_section* section,
                                    uint8_t opcode8, uint8_t opcode, uint8_t reg_field,
                                    const zrv_machine_operand* destination,
                                    const zrv_machine_operand* source, uint32_t width) {
    if (section == nullptr || destination == nullptr || source == nullptr)
        return kBad;
    if (!is_rm(*destination) || !is_imm_like(*source))
        return kBad;
    if (is_reg(*destination) && width == 8)
        return kBad;
    ZRV_TRY(require_int_width(width, true));
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {width == 8 ? opcode8 : opcode}));
    ZRV_TRY(zrv_emit_modrm_rm(section, reg_field, destination, width));
    return emit_value(context, section, *source, width);
}

// ---- instruction families ----------------------------------------------------------

zrv_status zrv_emit_binary_rm_reg(zrv_object_section* section, uint8_t load_opcode,
                                  uint8_t store_opcode, const zrv_machine_operand* destination,
                                  const zrv_machine_operand* source, uint32_t width) {
    if (section == nullptr || destination == nullptr || source == nullptr)
        return kBad;
    ZRV_TRY(require_int_width(width, false));
    uint8_t code = 0;
    if (is_reg(*destination) && is_rm(*source)) {
        ZRV_TRY(reg_code(*destination, width, &code));
        ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
        ZRV_TRY(put(section, {load_opcode}));
        return zrv_emit_modrm_rm(section, code, source, width);
    }
    if (is_mem(*destination) && is_reg(*source)) {
        ZRV_TRY(reg_code(*source, width, &code));
        ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
        ZRV_TRY(put(section, {store_opcode}));
        return zrv_emit_modrm_rm(section, code, destination, width);
    }
    return kBad;
}

zrv_status zrv_emit_mov(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const zrv_machine_operand& destination = instr->operands[0];
    const zrv_machine_operand& source = instr->operands[1];
    if (is_reg(destination) && is_imm_like(source)) {
        uint32_t width = destination.width != 0 ? destination.width
                         : source.width != 0    ? source.width
                                                : 32;
        ZRV_TRY(require_int_width(width, false));
        uint8_t code = 0;
        ZRV_TRY(reg_code(destination, width, &code));
        ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
        ZRV_TRY(put(section, {static_cast<uint8_t>(0xB8 + code)}));
        return emit_value(context, section, source, width);
    }
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_binary(&destination, &source, &width));
    if (is_mem(destination) && is_imm_like(source))
        return zrv_emit_group_immediate(context, section, 0xC6, 0xC7, 0, &destination, &source,
                                        width);
    return zrv_emit_binary_rm_reg(section, 0x8B, 0x89, &destination, &source, width);
}

zrv_status zrv_emit_lea(zrv_asm_context*, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const zrv_machine_operand& destination = instr->operands[0];
    const zrv_machine_operand& source = instr->operands[1];
    if (!is_reg(destination) || !is_mem(source))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_binary(&destination, &source, &width));
    ZRV_TRY(require_int_width(width, false));
    uint8_t code = 0;
    ZRV_TRY(reg_code(destination, width, &code));
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {0x8D}));
    return zrv_emit_memory_modrm(section, code, &source);
}

zrv_status zrv_emit_push(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const zrv_machine_operand& operand = instr->operands[0];
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    ZRV_TRY(require_int_width(width, false));
    if (!is_rm(operand) && !is_imm_like(operand))
        return kBad;
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    if (is_reg(operand)) {
        uint8_t code = 0;
        ZRV_TRY(reg_code(operand, width, &code));
        return put(section, {static_cast<uint8_t>(0x50 + code)});
    }
    if (is_mem(operand)) {
        ZRV_TRY(put(section, {0xFF}));
        return zrv_emit_memory_modrm(section, 6, &operand);
    }
    ZRV_TRY(put(section, {0x68}));
    return emit_value(context, section, operand, width);
}

zrv_status zrv_emit_pop(zrv_asm_context*, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const zrv_machine_operand& operand = instr->operands[0];
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    ZRV_TRY(require_int_width(width, false));
    if (is_reg(operand)) {
        uint8_t code = 0;
        ZRV_TRY(reg_code(operand, width, &code));
        ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
        return put(section, {static_cast<uint8_t>(0x58 + code)});
    }
    if (!is_mem(operand))
        return kBad;
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {0x8F}));
    return zrv_emit_memory_modrm(section, 0, &operand);
}

zrv_status zrv_emit_add_sub_logic(zrv_asm_context* context, zrv_object_section* section,
                                  const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const alu_row* row = find_row(kAluRows, instr->opcode);
    if (row == nullptr)
        return kBad;
    const zrv_machine_operand& destination = instr->operands[0];
    const zrv_machine_operand& source = instr->operands[1];
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_binary(&destination, &source, &width));
    if (is_imm_like(source))
        return zrv_emit_group_immediate(context, section, 0x80, 0x81, row->group_field,
                                        &destination, &source, width);
    return zrv_emit_binary_rm_reg(section, row->load_opcode, row->store_opcode, &destination,
                                  &source, width);
}

zrv_status zrv_emit_test(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 2));
    const zrv_machine_operand& first = instr->operands[0];
    const zrv_machine_operand& second = instr->operands[1];
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_binary(&first, &second, &width));
    if (is_imm_like(second))
        return zrv_emit_group_immediate(context, section, 0xF6, 0xF7, 0, &first, &second, width);
    if (!is_rm(first) || !is_reg(second))
        return kBad;
    ZRV_TRY(require_int_width(width, false));
    uint8_t code = 0;
    ZRV_TRY(reg_code(second, width, &code));
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {0x85}));
    return zrv_emit_modrm_rm(section, code, &first, width);
}

zrv_status zrv_emit_shift(zrv_asm_context*, zrv_object_section* section,
                          const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 2, 3));
    const shift_row* row = find_row(kShiftRows, instr->opcode);
    const zrv_machine_operand& target = instr->operands[0];
    const zrv_machine_operand& count = instr->operands[1];
    if (row == nullptr || !is_reg(target))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&target, &width));
    ZRV_TRY(require_int_width(width, true));
    if (is_reg(count)) {
        // The hardware shifts by CL only; any other count register would be silently ignored.
        if (count.reg != ZRV_REG_ECX)
            return kBad;
        ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
        ZRV_TRY(put(section, {static_cast<uint8_t>(width == 8 ? 0xD2 : 0xD3)}));
        return zrv_emit_modrm_rm(section, row->field, &target, width);
    }
    if (count.kind != ZRV_OPND_IMM)
        return kBad;
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {static_cast<uint8_t>(width == 8 ? 0xC0 : 0xC1)}));
    ZRV_TRY(zrv_emit_modrm_rm(section, row->field, &target, width));
    return put(section, {static_cast<uint8_t>(count.imm & 0xFF)});
}

zrv_status zrv_emit_unary_group3(zrv_asm_context*, zrv_object_section* section,
                                 const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 3));
    const zrv_machine_operand& operand = instr->operands[0];
    uint8_t field = 0;
    if (instr->opcode == ZRV_MOP_NEG)
        field = 3;
    else if (instr->opcode == ZRV_MOP_NOT)
        field = 2;
    else
        return kBad;
    if (!is_rm(operand))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    ZRV_TRY(require_int_width(width, true));
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {static_cast<uint8_t>(width == 8 ? 0xF6 : 0xF7)}));
    return zrv_emit_modrm_rm(section, field, &operand, width);
}

// F7 /field on a 16- or 32-bit register or memory operand.
static zrv_status emit_f7_rm(zrv_object_section* section, uint8_t field,
                             const zrv_machine_operand& operand) {
    if (!is_rm(operand))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    ZRV_TRY(require_int_width(width, false));
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    ZRV_TRY(put(section, {0xF7}));
    return zrv_emit_modrm_rm(section, field, &operand, width);
}

zrv_status zrv_emit_imul(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 3));
    if (instr->operand_count == 1)
        return emit_f7_rm(section, 5, instr->operands[0]);
    const zrv_machine_operand& destination = instr->operands[0];
    const zrv_machine_operand& source = instr->operands[1];
    if (!is_reg(destination) || !is_rm(source))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_binary(&destination, &source, &width));
    ZRV_TRY(require_int_width(width, false));
    uint8_t code = 0;
    ZRV_TRY(reg_code(destination, width, &code));
    if (instr->operand_count == 3 && !is_imm_like(instr->operands[2]))
        return kBad;
    ZRV_TRY(zrv_emit_operand_size_prefix(section, width));
    if (instr->operand_count == 2) {
        ZRV_TRY(put(section, {0x0F, 0xAF}));
        return zrv_emit_modrm_rm(section, code, &source, width);
    }
    ZRV_TRY(put(section, {0x69}));
    ZRV_TRY(zrv_emit_modrm_rm(section, code, &source, width));
    return emit_value(context, section, instr->operands[2], width);
}

zrv_status zrv_emit_idiv(zrv_asm_context*, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    return emit_f7_rm(section, 7, instr->operands[0]);
}

zrv_status zrv_emit_branch_symbol(zrv_asm_context* context, zrv_object_section* section,
                                  const uint8_t* opcode, uint32_t opcode_length,
                                  const zrv_machine_operand* target) {
    if (context == nullptr || section == nullptr || opcode == nullptr || target == nullptr ||
        !is_named(*target))
        return kBad;
    uint32_t symbol = 0;
    ZRV_TRY(zrv_get_operand_symbol_index(context, target, ZRV_COFF_TYPE_FUNCTION, &symbol));
    ZRV_TRY(zrv_blob_append(&section->data, opcode, opcode_length));
    uint32_t offset = 0;
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    ZRV_TRY(put_le(section, 0, 4));
    return zrv_append_relocation(section, offset, symbol, ZRV_COFF_REL_REL32);
}

// FF /field on a 32-bit register or memory operand (indirect call and jump).
static zrv_status emit_indirect(zrv_object_section* section, uint8_t field,
                                const zrv_machine_operand& operand) {
    if (!is_rm(operand))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    if (width != 32)
        return kBad;
    ZRV_TRY(put(section, {0xFF}));
    return zrv_emit_modrm_rm(section, field, &operand, width);
}

static bool is_import_slot(const zrv_machine_operand& op) {
    return op.kind == ZRV_OPND_SYMBOL && op.name.length > 6 &&
           std::memcmp(op.name.data, "__imp__", 7) == 0;
}

zrv_status zrv_emit_call(zrv_asm_context* context, zrv_object_section* section,
                         const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const zrv_machine_operand& target = instr->operands[0];
    if (is_import_slot(target)) {
        // call dword [slot]: the import address slot holds the function's address.
        ZRV_TRY(put(section, {0xFF, 0x15}));
        return zrv_emit_symbolic_immediate(context, section, &target, 32);
    }
    if (is_named(target)) {
        const uint8_t opcode[] = {0xE8};
        return zrv_emit_branch_symbol(context, section, opcode, 1, &target);
    }
    return emit_indirect(section, 2, target);
}

zrv_status zrv_emit_ret(zrv_asm_context*, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 0, 1));
    if (instr->operand_count == 0)
        return put(section, {0xC3});
    if (instr->operands[0].kind != ZRV_OPND_IMM)
        return kBad;
    ZRV_TRY(put(section, {0xC2}));
    return zrv_emit_integer_immediate(section, instr->operands[0].imm, 16);
}

zrv_status zrv_emit_jmp(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const zrv_machine_operand& target = instr->operands[0];
    if (is_named(target)) {
        const uint8_t opcode[] = {0xE9};
        return zrv_emit_branch_symbol(context, section, opcode, 1, &target);
    }
    return emit_indirect(section, 4, target);
}

zrv_status zrv_emit_jcc(zrv_asm_context* context, zrv_object_section* section,
                        const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    const jcc_row* row = find_row(kJccRows, instr->opcode);
    if (row == nullptr)
        return kBad;
    const uint8_t opcode[] = {0x0F, row->condition};
    return zrv_emit_branch_symbol(context, section, opcode, 2, &instr->operands[0]);
}

zrv_status zrv_emit_x87_load_store(zrv_asm_context*, zrv_object_section* section,
                                   const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    bool load = instr->opcode == ZRV_MOP_FLD;
    if (!load && instr->opcode != ZRV_MOP_FSTP)
        return kBad;
    const zrv_machine_operand& operand = instr->operands[0];
    int st = is_reg(operand) ? zrv_st_code(operand.reg) : -1;
    if (st >= 0)
        return put(section, {static_cast<uint8_t>(load ? 0xD9 : 0xDD),
                             static_cast<uint8_t>((load ? 0xC0 : 0xD8) + st)});
    if (!is_mem(operand))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&operand, &width));
    uint8_t opcode = 0, field = 0;
    switch (width) {
    case 32:
        opcode = 0xD9, field = load ? 0 : 3;
        break;
    case 64:
        opcode = 0xDD, field = load ? 0 : 3;
        break;
    case 80:
        opcode = 0xDB, field = load ? 5 : 7;
        break;
    default:
        return kBad;
    }
    ZRV_TRY(put(section, {opcode}));
    return zrv_emit_memory_modrm(section, field, &operand);
}

zrv_status zrv_emit_x87_arith(zrv_asm_context*, zrv_object_section* section,
                              const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 2));
    const x87_row* row = find_row(kX87Rows, instr->opcode);
    if (row == nullptr)
        return kBad;
    const zrv_machine_operand& first = instr->operands[0];
    if (instr->operand_count == 2) {
        const zrv_machine_operand& second = instr->operands[1];
        int a = is_reg(first) ? zrv_st_code(first.reg) : -1;
        int b = is_reg(second) ? zrv_st_code(second.reg) : -1;
        if (a < 0 || b < 0)
            return kBad;
        if (a == 0)
            return put(section, {0xD8, static_cast<uint8_t>(row->st_base + b)});
        if (b == 0)
            return put(section, {0xDC, static_cast<uint8_t>(row->st_reverse + a)});
        return kBad;
    }
    int st = is_reg(first) ? zrv_st_code(first.reg) : -1;
    if (st >= 0)
        return put(section, {0xD8, static_cast<uint8_t>(row->st_base + st)});
    if (!is_mem(first))
        return kBad;
    uint32_t width = 0;
    ZRV_TRY(zrv_determine_width_unary(&first, &width));
    if (width != 32 && width != 64)
        return kBad;
    ZRV_TRY(put(section, {static_cast<uint8_t>(width == 32 ? 0xD8 : 0xDC)}));
    return zrv_emit_memory_modrm(section, row->field, &first);
}

static zrv_status emit_label(zrv_asm_context* context, zrv_object_section* section,
                             const zrv_machine_instr* instr) {
    ZRV_TRY(check_count(instr, 1, 1));
    if (section->index >= INT16_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    uint32_t offset = 0;
    ZRV_TRY(zrv_section_current_offset(section, &offset));
    return zrv_define_label_symbol(context, &instr->operands[0], offset,
                                   static_cast<int16_t>(section->index + 1), 0, nullptr);
}

zrv_status zrv_emit_instruction(zrv_asm_context* context, zrv_object_section* section,
                                const zrv_machine_instr* instr) {
    if (context == nullptr || section == nullptr || instr == nullptr || instr->operand_count > 3)
        return kBad;
    switch (instr->opcode) {
    case ZRV_MOP_LABEL:
        return emit_label(context, section, instr);
    case ZRV_MOP_MOV:
        return zrv_emit_mov(context, section, instr);
    case ZRV_MOP_LEA:
        return zrv_emit_lea(context, section, instr);
    case ZRV_MOP_PUSH:
        return zrv_emit_push(context, section, instr);
    case ZRV_MOP_POP:
        return zrv_emit_pop(context, section, instr);
    case ZRV_MOP_ADD:
    case ZRV_MOP_SUB:
    case ZRV_MOP_XOR:
    case ZRV_MOP_AND:
    case ZRV_MOP_OR:
    case ZRV_MOP_CMP:
        return zrv_emit_add_sub_logic(context, section, instr);
    case ZRV_MOP_TEST:
        return zrv_emit_test(context, section, instr);
    case ZRV_MOP_IMUL:
        return zrv_emit_imul(context, section, instr);
    case ZRV_MOP_IDIV:
        return zrv_emit_idiv(context, section, instr);
    case ZRV_MOP_CALL:
        return zrv_emit_call(context, section, instr);
    case ZRV_MOP_RET:
        return zrv_emit_ret(context, section, instr);
    case ZRV_MOP_JMP:
        return zrv_emit_jmp(context, section, instr);
    case ZRV_MOP_JE:
    case ZRV_MOP_JNE:
    case ZRV_MOP_JL:
    case ZRV_MOP_JLE:
    case ZRV_MOP_JG:
    case ZRV_MOP_JGE:
        return zrv_emit_jcc(context, section, instr);
    case ZRV_MOP_FLD:
    case ZRV_MOP_FSTP:
        return zrv_emit_x87_load_store(context, section, instr);
    case ZRV_MOP_FADD:
    case ZRV_MOP_FSUB:
    case ZRV_MOP_FMUL:
    case ZRV_MOP_FDIV:
        return zrv_emit_x87_arith(context, section, instr);
    case ZRV_MOP_SHL:
    case ZRV_MOP_SHR:
    case ZRV_MOP_SAR:
    case ZRV_MOP_ROL:
    case ZRV_MOP_ROR:
        return zrv_emit_shift(context, section, instr);
    case ZRV_MOP_NEG:
    case ZRV_MOP_NOT:
        return zrv_emit_unary_group3(context, section, instr);
    case ZRV_MOP_NOP:
        return put(section, {0x90});
    default:
        return kBad;
    }
}
