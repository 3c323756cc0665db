// Inline assembly: each line of Intel syntax becomes one machine instruction, checked by the
// encoder. Operands may name the procedure's variables (their frame slots), its labels and
// procedures of the module. EBX, ESI and EDI used here are saved by the frame.
#include <cctype>
#include <cstring>

#include "codegen/machine_types.h"
#include "codegen/select_internal.h"
#include "ir/ir_opcodes.h"

namespace {

constexpr size_t kMaxTokens = 48;

struct token_list {
    zrv_string_view items[kMaxTokens];
    size_t count;
};

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '&' || c == '$' || c == '@' || c == '.';
}

// Words and the punctuation , [ ] + - * : as tokens, whatever the spacing.
bool tokenize(zrv_string_view line, token_list* out) {
    out->count = 0;
    for (uint64_t i = 0; i < line.length;) {
        char c = line.data[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';' || c == '\'')
            break;  // a comment runs to the end of the line
        uint64_t start = i++;
        if (is_word_char(c))
            while (i < line.length && is_word_char(line.data[i]))
                ++i;
        else if (std::strchr(",[]+-*:", c) == nullptr)
            return false;
        if (out->count == kMaxTokens)
            return false;
        out->items[out->count++] = zrv_sv(line.data + start, i - start);
    }
    return true;
}

bool is(zrv_string_view token, const char* text) { return zrv_string_view_iequals(token, zrv_sv(text)); }

struct register_name {
    const char* name;
    uint32_t reg;
    uint32_t width;
};

constexpr register_name kRegisters[] = {
    {"eax", ZRV_REG_EAX, 32}, {"ebx", ZRV_REG_EBX, 32}, {"ecx", ZRV_REG_ECX, 32}, {"edx", ZRV_REG_EDX, 32},
    {"esi", ZRV_REG_ESI, 32}, {"edi", ZRV_REG_EDI, 32}, {"ebp", ZRV_REG_EBP, 32}, {"esp", ZRV_REG_ESP, 32},
    {"ax", ZRV_REG_EAX, 16},  {"bx", ZRV_REG_EBX, 16},  {"cx", ZRV_REG_ECX, 16},  {"dx", ZRV_REG_EDX, 16},
    {"si", ZRV_REG_ESI, 16},  {"di", ZRV_REG_EDI, 16},  {"bp", ZRV_REG_EBP, 16},  {"sp", ZRV_REG_ESP, 16},
    {"al", ZRV_REG_EAX, 8},   {"bl", ZRV_REG_EBX, 8},   {"cl", ZRV_REG_ECX, 8},   {"dl", ZRV_REG_EDX, 8},
};

const register_name* find_register(zrv_string_view token) {
    for (const register_name& row : kRegisters)
        if (is(token, row.name))
            return &row;
    return nullptr;
}

struct mnemonic {
    const char* name;
    uint32_t opcode;
    bool branch;  // its operand may be a label or procedure
};

constexpr mnemonic kMnemonics[] = {
    {"mov", ZRV_MOP_MOV, false},   {"lea", ZRV_MOP_LEA, false},   {"push", ZRV_MOP_PUSH, false},
    {"pop", ZRV_MOP_POP, false},   {"add", ZRV_MOP_ADD, false},   {"sub", ZRV_MOP_SUB, false},
    {"imul", ZRV_MOP_IMUL, false}, {"idiv", ZRV_MOP_IDIV, false}, {"xor", ZRV_MOP_XOR, false},
    {"and", ZRV_MOP_AND, false},   {"or", ZRV_MOP_OR, false},     {"cmp", ZRV_MOP_CMP, false},
    {"test", ZRV_MOP_TEST, false}, {"call", ZRV_MOP_CALL, true},  {"ret", ZRV_MOP_RET, false},
    {"jmp", ZRV_MOP_JMP, true},    {"je", ZRV_MOP_JE, true},      {"jz", ZRV_MOP_JE, true},
    {"jne", ZRV_MOP_JNE, true},    {"jnz", ZRV_MOP_JNE, true},    {"jl", ZRV_MOP_JL, true},
    {"jnge", ZRV_MOP_JL, true},    {"jle", ZRV_MOP_JLE, true},    {"jng", ZRV_MOP_JLE, true},
    {"jg", ZRV_MOP_JG, true},      {"jnle", ZRV_MOP_JG, true},    {"jge", ZRV_MOP_JGE, true},
    {"jnl", ZRV_MOP_JGE, true},    {"fld", ZRV_MOP_FLD, false},   {"fstp", ZRV_MOP_FSTP, false},
    {"fadd", ZRV_MOP_FADD, false}, {"fsub", ZRV_MOP_FSUB, false}, {"fmul", ZRV_MOP_FMUL, false},
    {"fdiv", ZRV_MOP_FDIV, false}, {"shl", ZRV_MOP_SHL, false},   {"sal", ZRV_MOP_SHL, false},
    {"shr", ZRV_MOP_SHR, false},   {"sar", ZRV_MOP_SAR, false},   {"rol", ZRV_MOP_ROL, false},
    {"ror", ZRV_MOP_ROR, false},   {"neg", ZRV_MOP_NEG, false},   {"not", ZRV_MOP_NOT, false},
    {"nop", ZRV_MOP_NOP, false},   {"int", ZRV_MOP_INT, false},   {"inc", ZRV_MOP_INC, false},
    {"dec", ZRV_MOP_DEC, false},   {"cdq", ZRV_MOP_CDQ, false},
};

const mnemonic* find_mnemonic(zrv_string_view token) {
    for (const mnemonic& row : kMnemonics)
        if (is(token, row.name))
            return &row;
    return nullptr;
}

uint32_t size_keyword(zrv_string_view token) {
    if (is(token, "byte"))
        return 8;
    if (is(token, "word"))
        return 16;
    if (is(token, "dword"))
        return 32;
    if (is(token, "qword"))
        return 64;
    if (is(token, "tbyte"))
        return 80;
    return 0;
}

// Decimal, 0x... or &H... hexadecimal, or hexadecimal with a trailing h.
bool parse_number(zrv_string_view token, int64_t* out) {
    if (token.length == 0 || (!std::isdigit(static_cast<unsigned char>(token.data[0])) && token.data[0] != '&'))
        return false;
    uint64_t start = 0, end = token.length;
    uint32_t base = 10;
    if (token.length > 2 && token.data[0] == '0' && (token.data[1] == 'x' || token.data[1] == 'X'))
        start = 2, base = 16;
    else if (token.length > 2 && token.data[0] == '&' && (token.data[1] == 'h' || token.data[1] == 'H'))
        start = 2, base = 16;
    else if (token.length > 1 && (token.data[end - 1] == 'h' || token.data[end - 1] == 'H'))
        end -= 1, base = 16;
    if (start == end)
        return false;
    uint64_t value = 0;
    for (uint64_t i = start; i < end; ++i) {
        int c = std::tolower(static_cast<unsigned char>(token.data[i]));
        uint32_t digit = std::isdigit(c) ? static_cast<uint32_t>(c - '0') : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10) : 99;
        if (digit >= base || value > (UINT32_MAX - digit) / base)
            return false;
        value = value * base + digit;
    }
    *out = static_cast<int64_t>(value);
    return true;
}

// What one line needs while it is parsed.
struct line_parser {
    zrv_cg_function_ctx* ctx;
    const token_list* tokens;
    const char* error;  // why the line was refused
};

// The frame displacement of a variable named in an operand: an alloca of that name.
bool find_variable(line_parser* p, zrv_string_view name, int32_t* displacement) {
    const zrv_ir_function* function = p->ctx->ir_function;
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        for (size_t i = 0; i < block->instructions.count; ++i) {
            const zrv_ir_instruction* instr = zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i);
            if (instr->opcode != ZRV_IR_OP_ALLOCA || !zrv_string_view_iequals(instr->symbol, name))
                continue;
            const zrv_value_location* location = zrv_cg_loc(p->ctx, instr->result);
            if (location == nullptr || location->kind != ZRV_LOC_STACK_ADDR)
                return false;
            *displacement = location->extra - location->offset;
            return true;
        }
    }
    return false;
}

const zrv_ir_block* find_block(const zrv_ir_function* function, zrv_string_view name) {
    for (size_t b = 0; b < function->blocks.count; ++b) {
        const zrv_ir_block* block = zrv_buffer_at<zrv_ir_block>(&function->blocks, b);
        if (zrv_string_view_iequals(block->name, name))
            return block;
    }
    return nullptr;
}

// Label of a name defined in assembly lines: private to the procedure like block labels.
zrv_status asm_label_name(zrv_cg_function_ctx* ctx, zrv_string_view name, zrv_owned_string* out) {
    zrv_string_builder text{};
    zrv_status status = zrv_string_builder_appendf(&text, "__ziva32_asm_%u_", ctx->machine_function->id);
    for (uint64_t i = 0; status == ZRV_STATUS_OK && i < name.length; ++i) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(name.data[i])));
        status = zrv_string_builder_append(&text, zrv_sv(&lower, 1));
    }
    if (status == ZRV_STATUS_OK)
        status = zrv_owned_string_assign(out, zrv_sv(text));
    zrv_string_builder_release(&text);
    return status;
}

// [ term (+|-) term ... ]: registers (optionally scaled), numbers and variable names.
bool parse_memory(line_parser* p, size_t first, size_t last, uint32_t width, zrv_machine_operand* out) {
    const token_list& t = *p->tokens;
    *out = zrv_cg_op_mem(ZRV_REG_NONE, 0, width);
    int64_t displacement = 0;
    int sign = 1;
    for (size_t i = first; i < last; ++i) {
        zrv_string_view token = t.items[i];
        if (is(token, "+") || is(token, "-")) {
            sign = is(token, "-") ? -1 : 1;
            continue;
        }
        const register_name* reg = find_register(token);
        int64_t number = 0;
        int32_t variable = 0;
        if (reg != nullptr && reg->width == 32 && sign > 0) {
            uint8_t scale = 1;
            if (i + 2 < last && is(t.items[i + 1], "*") && parse_number(t.items[i + 2], &number)) {
                scale = static_cast<uint8_t>(number);
                i += 2;
            }
            if (scale == 1 && out->base == ZRV_REG_NONE)
                out->base = reg->reg;
            else if (out->index == ZRV_REG_NONE)
                out->index = reg->reg, out->scale = scale;
            else
                return p->error = "too many registers in the address", false;
        } else if (parse_number(token, &number)) {
            displacement += sign * number;
        } else if (find_variable(p, token, &variable) && sign > 0) {
            if (out->base != ZRV_REG_NONE && out->index != ZRV_REG_NONE)
                return p->error = "too many registers in the address", false;
            if (out->base != ZRV_REG_NONE)
                out->index = out->base, out->scale = 1;
            out->base = ZRV_REG_EBP;
            displacement += variable;
        } else {
            return p->error = "unknown term in the address", false;
        }
        sign = 1;
    }
    if (displacement < INT32_MIN || displacement > INT32_MAX)
        return p->error = "displacement out of range", false;
    out->displacement = static_cast<int32_t>(displacement);
    return true;
}

bool parse_name_operand(line_parser* p, zrv_string_view name, bool branch, uint32_t width, zrv_machine_operand* out) {
    int32_t variable = 0;
    if (!branch && find_variable(p, name, &variable)) {
        *out = zrv_cg_op_mem(ZRV_REG_EBP, variable, width);
        return true;
    }
    if (!branch)
        return p->error = "unknown name", false;
    zrv_cg_function_ctx* ctx = p->ctx;
    zrv_owned_string label{};
    zrv_status status = ZRV_STATUS_OK;
    const zrv_ir_block* block = find_block(ctx->ir_function, name);
    const zrv_cg_callee* callee = zrv_cg_find_callee(ctx->codegen, name);
    if (block != nullptr)
        status = zrv_cg_make_block_label(ctx->machine_function->id, block->id, &label);
    else if (callee != nullptr)
        status = zrv_owned_string_assign(&label, zrv_sv(callee->machine_name));
    else
        status = asm_label_name(ctx, name, &label);
    if (status == ZRV_STATUS_OK)
        status = block == nullptr && callee != nullptr ? zrv_cg_op_symbol_copy(zrv_sv(label), 32, out)
                                                       : zrv_cg_op_label_copy(zrv_sv(label), out);
    zrv_owned_string_release(&label);
    if (status != ZRV_STATUS_OK)
        return p->error = "out of memory", false;
    return true;
}

bool parse_operand(line_parser* p, size_t first, size_t last, bool branch, zrv_machine_operand* out) {
    const token_list& t = *p->tokens;
    uint32_t width = 0;
    if (first < last && size_keyword(t.items[first]) != 0) {
        width = size_keyword(t.items[first++]);
        if (first < last && is(t.items[first], "ptr"))
            ++first;
    }
    if (first >= last)
        return p->error = "missing operand", false;
    if (is(t.items[first], "[")) {
        if (!is(t.items[last - 1], "]"))
            return p->error = "unclosed address", false;
        return parse_memory(p, first + 1, last - 1, width, out);
    }
    int64_t number = 0;
    bool negative = is(t.items[first], "-");
    if (last - first == 1 + (negative ? 1 : 0)) {
        zrv_string_view token = t.items[last - 1];
        const register_name* reg = find_register(token);
        if (reg != nullptr && !negative) {
            *out = zrv_cg_op_reg(reg->reg, reg->width);
            return true;
        }
        if (parse_number(token, &number)) {
            *out = zrv_cg_op_imm(negative ? -number : number, width);
            return true;
        }
        if (!negative)
            return parse_name_operand(p, token, branch, width == 0 ? 32 : width, out);
    }
    return p->error = "operand not understood", false;
}

// Operands without a size take the size of a register beside them (not a shift count), else
// of a sized memory operand, else 32 bits.
void infer_widths(zrv_machine_instr* instr) {
    uint32_t width = 0;
    bool shift = instr->opcode >= ZRV_MOP_SHL && instr->opcode <= ZRV_MOP_ROR;
    for (uint32_t i = 0; i < instr->operand_count && !(shift && i > 0); ++i)
        if (instr->operands[i].kind == ZRV_OPND_REG && instr->operands[i].reg < ZRV_REG_ST0)
            width = instr->operands[i].width;
    for (uint32_t i = 0; i < instr->operand_count && width == 0; ++i)
        if (instr->operands[i].kind == ZRV_OPND_MEM)
            width = instr->operands[i].width;
    if (width == 0)
        width = 32;
    bool x87 = instr->opcode >= ZRV_MOP_FLD && instr->opcode <= ZRV_MOP_FDIV;
    for (uint32_t i = 0; i < instr->operand_count; ++i) {
        zrv_machine_operand& op = instr->operands[i];
        if (op.kind == ZRV_OPND_MEM && op.width == 0 && !x87)
            op.width = width;
        else if (op.kind == ZRV_OPND_IMM && op.width == 0)
            op.width = shift && i > 0 ? 8 : (instr->opcode == ZRV_MOP_PUSH || instr->opcode == ZRV_MOP_RET ? 32 : width);
    }
    if (instr->opcode == ZRV_MOP_RET && instr->operand_count == 1)
        instr->operands[0].width = 16;
}

void note_saved_registers(zrv_machine_function* function, const zrv_machine_instr* instr) {
    auto note = [function](uint32_t reg) {
        if (reg == ZRV_REG_EBX)
            function->saved_registers |= ZRV_SAVE_EBX;
        else if (reg == ZRV_REG_ESI)
            function->saved_registers |= ZRV_SAVE_ESI;
        else if (reg == ZRV_REG_EDI)
            function->saved_registers |= ZRV_SAVE_EDI;
    };
    for (uint32_t i = 0; i < instr->operand_count; ++i) {
        const zrv_machine_operand& op = instr->operands[i];
        if (op.kind == ZRV_OPND_REG)
            note(op.reg);
        if (op.kind == ZRV_OPND_MEM) {
            note(op.base);
            note(op.index);
        }
    }
}

// One line into instr (LABEL for "name:"); false with p->error set when it is not understood.
bool parse_line(line_parser* p, zrv_machine_instr* instr) {
    const token_list& t = *p->tokens;
    if (t.count == 2 && is(t.items[1], ":")) {
        zrv_owned_string name{};
        zrv_machine_operand label{};
        bool made = asm_label_name(p->ctx, t.items[0], &name) == ZRV_STATUS_OK &&
                    zrv_cg_op_label_copy(zrv_sv(name), &label) == ZRV_STATUS_OK;
        zrv_owned_string_release(&name);
        *instr = zrv_cg_make_instr1(ZRV_MOP_LABEL, label);
        return made || (p->error = "out of memory", false);
    }
    const mnemonic* row = find_mnemonic(t.items[0]);
    if (row == nullptr)
        return p->error = "unknown instruction", false;
    *instr = zrv_cg_make_instr0(row->opcode);
    size_t start = 1;
    for (size_t i = 1; i <= t.count; ++i) {
        if (i < t.count && !is(t.items[i], ","))
            continue;
        if (i == start && i == t.count && instr->operand_count == 0)
            break;  // no operands at all
        if (instr->operand_count == 3)
            return p->error = "too many operands", false;
        if (!parse_operand(p, start, i, row->branch, &instr->operands[instr->operand_count]))
            return false;
        ++instr->operand_count;
        start = i + 1;
    }
    infer_widths(instr);
    return true;
}

zrv_status emit_line(zrv_cg_function_ctx* ctx, zrv_machine_block* block, zrv_string_view line) {
    token_list tokens{};
    if (!tokenize(line, &tokens))
        return zrv_cg_fail(ctx->codegen, "inline assembly '%.*s': unexpected character", static_cast<int>(line.length),
                           line.data);
    if (tokens.count == 0)
        return ZRV_STATUS_OK;
    line_parser parser{ctx, &tokens, nullptr};
    zrv_machine_instr instr{};
    bool parsed = parse_line(&parser, &instr);
    zrv_status checked = ZRV_STATUS_OK;
    if (parsed)
        checked = ctx->codegen->check_instruction != nullptr ? ctx->codegen->check_instruction(&instr)
                                                             : ZRV_STATUS_UNIMPLEMENTED;
    if (!parsed || checked != ZRV_STATUS_OK) {
        zrv_cg_release_instr(&instr);
        const char* why = !parsed ? parser.error : "the instruction cannot be encoded";
        return zrv_cg_fail(ctx->codegen, "inline assembly '%.*s': %s", static_cast<int>(line.length), line.data, why);
    }
    note_saved_registers(ctx->machine_function, &instr);
    return zrv_cg_append_instr(block, &instr);
}

}  // namespace

zrv_status zrv_cg_select_inline_asm(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr) {
    zrv_string_view text = instr->symbol;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= text.length; ++i) {
        if (i < text.length && text.data[i] != '\n')
            continue;
        ZRV_TRY(emit_line(ctx, block, zrv_sv(text.data + start, i - start)));
        start = i + 1;
    }
    return ZRV_STATUS_OK;
}
