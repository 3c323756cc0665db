// Reading one line of inline assembly: tokens, operands (registers, immediates, memory
// addresses, names) and the instruction with its operand widths settled.
#include <cctype>
#include <cstring>

#include "codegen/asm_front.h"

namespace {

// Case-insensitive match of a token against fixed text; it is used for punctuation tokens and
// keywords alike.
bool is(zrv_string_view token, const char* text) { return zrv_string_view_iequals(token, zrv_sv(text)); }

// Caps a quoted token at 60 characters in messages. The views are not NUL-terminated, so the %.*s
// precision is all that bounds what is printed.
int print_length(zrv_string_view text) { return static_cast<int>(text.length > 60 ? 60 : text.length); }

bool is_word_char(char c) {
    // Letters, digits and these punctuation characters run together into one token; every other
    // character is either single-character punctuation or refused by the tokenizer.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '&' || c == '$' || c == '@' ||
           c == '.' || c == '?';
}

bool is_digits(zrv_string_view token) {
    // An empty token is not a run of digits.
    if (token.length == 0)
        return false;
    for (uint64_t i = 0; i < token.length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(token.data[i])))
            return false;
    return true;
}

// The BASIC lexer reads 0x10 as 0 and x10, and 0FFh as 0 and FFh; the parser joins them with a
// space. Such a pair is one number again when together they read as one.
bool joins_number(zrv_string_view digits, zrv_string_view word) {
    // The second half must begin with a letter, so "0" followed by "+" never joins. "0" then "FFh"
    // becomes the text "0FFh". When zrv_asm_parse_number refuses the joined text, the two tokens
    // stay apart.
    if (!is_digits(digits) || word.length == 0 || !std::isalpha(static_cast<unsigned char>(word.data[0])))
        return false;
    char text[64];
    // The joined text must fit the 64-byte stack buffer; anything of 64 characters or more is
    // simply not joined.
    if (digits.length + word.length >= sizeof text)
        return false;
    std::memcpy(text, digits.data, digits.length);
    std::memcpy(text + digits.length, word.data, word.length);
    int64_t value = 0;
    // Only whether the joined text parses matters here; the value is read again later by
    // read_number.
    return zrv_asm_parse_number(zrv_sv(text, digits.length + word.length), &value);
}

// A number token, perhaps the two halves above with the space between them.
bool read_number(zrv_string_view token, int64_t* out) {
    // A joined token still spans the source text, space included. Only the first space is cut out,
    // so "0 x10" is parsed as "0x10".
    const char* space = static_cast<const char*>(std::memchr(token.data, ' ', token.length));
    if (space == nullptr)
        return zrv_asm_parse_number(token, out);
    char text[64];
    size_t first = static_cast<size_t>(space - token.data);
    size_t rest = token.length - first - 1;
    // Text that would not fit the buffer is not a number.
    if (first + rest >= sizeof text)
        return false;
    std::memcpy(text, token.data, first);
    std::memcpy(text + first, space + 1, rest);
    return zrv_asm_parse_number(zrv_sv(text, first + rest), out);
}

// What reading one line needs.
struct reader {
    const zrv_asm_tokens* tokens;
    // May be null, and so may either callback; lookups then answer FALSE, and the name is refused
    // like an unknown one.
    const zrv_asm_names* names;
    // Set before any operand is parsed; refusal messages and width settling read it.
    const zrv_asm_mnemonic* mnemonic;
    zrv_asm_problem* problem;
};

zrv_status lookup_variable(const reader& r, zrv_string_view name, int32_t* displacement) {
    // FALSE means "no such variable". Any other status from the callback passes through unchanged.
    if (r.names == nullptr || r.names->variable == nullptr)
        return ZRV_STATUS_FALSE;
    return r.names->variable(r.names->context, name, displacement);
}

zrv_status lookup_target(const reader& r, zrv_string_view name, zrv_machine_operand* out) {
    // Same contract as lookup_variable, for jump and call targets.
    if (r.names == nullptr || r.names->target == nullptr)
        return ZRV_STATUS_FALSE;
    return r.names->target(r.names->context, name, out);
}

// A name that is nothing the line can use: say whether it looks like a register.
zrv_status refuse_name(const reader& r, zrv_string_view name) {
    // A register of another mode is named as such first. Only then does the message depend on
    // whether the instruction is a branch.
    if (zrv_asm_is_foreign_register(name))
        return zrv_asm_refuse(r.problem, ZRV_ASM_UNKNOWN_REGISTER,
                              "register '%.*s' does not exist in 32-bit code here", print_length(name), name.data);
    if (r.mnemonic->branch)
        return zrv_asm_refuse(r.problem, ZRV_ASM_UNDEFINED_NAME, "'%.*s' is not a label or procedure",
                              print_length(name), name.data);
    return zrv_asm_refuse(r.problem, ZRV_ASM_UNDEFINED_NAME, "'%.*s' is not a register or a variable of the procedure",
                          print_length(name), name.data);
}

zrv_status refuse_operand(const reader& r, const char* why, size_t first, size_t last) {
    // Tokens are views into one line, so the quoted text is the source from the start of `from` to
    // the end of `to`. `first` is clamped to the last token when it lies past the end.
    zrv_string_view from = r.tokens->items[first < r.tokens->count ? first : r.tokens->count - 1];
    // `to` is the token just before `last`, or `first` itself when the range is empty.
    // parse_address passes first - 1 and last + 1, so the quote includes both brackets.
    zrv_string_view to = r.tokens->items[last > first ? last - 1 : first];
    zrv_string_view text = zrv_sv(from.data, static_cast<uint64_t>(to.data + to.length - from.data));
    return zrv_asm_refuse(r.problem, ZRV_ASM_BAD_OPERAND, "%s in operand '%.*s'", why, print_length(text), text.data);
}

// Adds a register to an address: a base first, then the index (which alone may be scaled).
zrv_status add_address_register(const reader& r, uint32_t reg, uint8_t scale, zrv_machine_operand* out,
                                size_t first, size_t last) {
    // The first unscaled register becomes the base. A scaled one always goes to the index, so
    // [ebx*4 + eax] ends as base eax, index ebx, scale 4.
    if (scale == 1 && out->base == ZRV_REG_NONE) {
        out->base = reg;
        return ZRV_STATUS_OK;
    }
    // A set index means this is a third register.
    if (out->index != ZRV_REG_NONE)
        return refuse_operand(r, "more than two registers", first, last);
    if (scale == 1 && out->base != ZRV_REG_NONE && reg == ZRV_REG_ESP) {
        // ESP cannot be an index: [eax + esp] is [esp + eax].
        out->index = out->base;
        out->base = reg;
    } else {
        out->index = reg;
    }
    out->scale = scale;
    return ZRV_STATUS_OK;
}

// [ term (+|-) term ... ]: 32-bit registers, optionally scaled (reg * n or n * reg), numbers
// and variable names (their frame address).
zrv_status parse_address(const reader& r, size_t first, size_t last, uint32_t width, zrv_machine_operand* out) {
    const zrv_asm_tokens& t = *r.tokens;
    *out = zrv_cg_op_mem(ZRV_REG_NONE, 0, width);
    int64_t displacement = 0;
    int sign = 1;
    bool expect_term = true;
    for (size_t i = first; i < last; ++i) {
        zrv_string_view token = t.items[i];
        if (is(token, "+") || is(token, "-")) {
            // A leading '-' is allowed, as in [-8 + ebp]. A leading '+' and two signs in a row are
            // refused.
            if (expect_term && !(i == first && is(token, "-")))
                return refuse_operand(r, "a sign without a term", first - 1, last + 1);
            // The sign binds only to the next term and is reset to '+' after it.
            sign = is(token, "-") ? -1 : 1;
            expect_term = true;
            continue;
        }
        // Two terms with no sign between them, as in [eax ebx].
        if (!expect_term)
            return refuse_operand(r, "a missing '+'", first - 1, last + 1);
        expect_term = false;
        const zrv_asm_register* reg = zrv_asm_find_register(token);
        int64_t number = 0;
        if (reg != nullptr) {
            if (reg->width != 32)
                return refuse_operand(r, "an address register other than a 32-bit one", first - 1, last + 1);
            if (sign < 0)
                return refuse_operand(r, "a subtracted register", first - 1, last + 1);
            uint8_t scale = 1;
            // reg * n form; the scale token must lie inside the brackets.
            if (i + 2 < last && is(t.items[i + 1], "*")) {
                if (!read_number(t.items[i + 2], &number) || (number != 1 && number != 2 && number != 4 && number != 8))
                    return refuse_operand(r, "a scale other than 1, 2, 4 or 8", first - 1, last + 1);
                scale = static_cast<uint8_t>(number);
                i += 2;
            }
            ZRV_TRY(add_address_register(r, reg->reg, scale, out, first - 1, last + 1));
        } else if (read_number(token, &number)) {
            // n * reg form; otherwise the number is a plain displacement term.
            const zrv_asm_register* scaled = i + 2 < last && is(t.items[i + 1], "*")
                                                 ? zrv_asm_find_register(t.items[i + 2])
                                                 : nullptr;
            if (scaled != nullptr) {
                // n * reg
                if (scaled->width != 32 || sign < 0 || (number != 1 && number != 2 && number != 4 && number != 8))
                    return refuse_operand(r, "a scaled index that cannot be encoded", first - 1, last + 1);
                ZRV_TRY(add_address_register(r, scaled->reg, static_cast<uint8_t>(number), out, first - 1, last + 1));
                i += 2;
            } else {
                // Numbers add up with their signs: [ebp - 8 + 4] gives displacement -4.
                displacement += sign * number;
            }
        } else {
            int32_t variable = 0;
            zrv_status found = lookup_variable(r, token, &variable);
            if (found == ZRV_STATUS_FALSE)
                return refuse_name(r, token);
            ZRV_TRY(found);
            if (sign < 0)
                return refuse_operand(r, "a subtracted variable", first - 1, last + 1);
            // A variable contributes EBP plus its displacement, taking up one of the two register
            // places.
            ZRV_TRY(add_address_register(r, ZRV_REG_EBP, 1, out, first - 1, last + 1));
            // For [eax + var], eax took the base, so EBP first lands as index. Here the roles are
            // swapped, giving base EBP and index eax with scale 1.
            if (out->base != ZRV_REG_EBP) {
                // The register written first becomes the index: the frame is the base.
                out->index = out->base;
                out->scale = 1;
                out->base = ZRV_REG_EBP;
            }
            displacement += variable;
        }
        sign = 1;
    }
    // The address ended on a sign, or had no terms at all.
    if (expect_term)
        return refuse_operand(r, first == last ? "an empty address" : "a sign without a term", first - 1, last + 1);
    // Both signed and unsigned 32-bit values are accepted. The bits are kept, so 0xFFFFFFFF is
    // stored as -1.
    if (displacement < INT32_MIN || displacement > static_cast<int64_t>(UINT32_MAX))
        return refuse_operand(r, "a displacement out of range", first - 1, last + 1);
    out->displacement = static_cast<int32_t>(static_cast<uint32_t>(displacement));
    return ZRV_STATUS_OK;
}

// A name as a whole operand: a variable (its slot), or for jumps and calls a target.
zrv_status parse_name(const reader& r, zrv_string_view name, uint32_t width, bool sized, zrv_machine_operand* out) {
    // With a size prefix, such as "jmp dword ptr x", the name is never a target; it is read as a
    // memory operand.
    if (r.mnemonic->branch && !sized) {
        zrv_status found = lookup_target(r, name, out);
        // A found target, or an error from the resolver, ends the lookup; only FALSE goes on to
        // the variables.
        if (found != ZRV_STATUS_FALSE)
            return found;
    }
    int32_t displacement = 0;
    zrv_status found = lookup_variable(r, name, &displacement);
    if (found == ZRV_STATUS_FALSE)
        return refuse_name(r, name);
    ZRV_TRY(found);
    *out = zrv_cg_op_mem(ZRV_REG_EBP, displacement, width);
    return ZRV_STATUS_OK;
}

// Tokens [first, last) as one operand.
zrv_status parse_operand(const reader& r, size_t first, size_t last, zrv_machine_operand* out) {
    const zrv_asm_tokens& t = *r.tokens;
    if (first >= last)
        return zrv_asm_refuse(r.problem, ZRV_ASM_BAD_OPERAND, "an operand is missing");
    // Messages quote the whole operand, size keyword included.
    const size_t written = first;  // the whole operand, for messages
    uint32_t width = zrv_asm_size_keyword(t.items[first]);
    // A size keyword counts as a prefix only when more tokens follow it; a lone one is parsed as
    // the operand itself.
    const bool sized = width != 0 && first + 1 < last;
    if (sized) {
        ++first;
        // "ptr" after the size is optional: "dword [x]" and "dword ptr [x]" read the same.
        if (first < last && is(t.items[first], "ptr"))
            ++first;
        if (first >= last)
            return refuse_operand(r, "a size without an operand", written, last);
    } else {
        width = 0;
    }
    if (is(t.items[first], "[")) {
        // The closing bracket must be the operand's last token, so nothing may follow the address.
        if (!is(t.items[last - 1], "]"))
            return refuse_operand(r, "an address without its ']'", written, last);
        return parse_address(r, first + 1, last - 1, width, out);
    }
    // st ( i ): an x87 stack register.
    if (last - first == 4 && is(t.items[first], "st") && is(t.items[first + 1], "(") && is(t.items[last - 1], ")")) {
        int64_t slot = 0;
        if (!read_number(t.items[first + 2], &slot) || slot > 7)
            return refuse_operand(r, "an x87 register other than st(0) to st(7)", written, last);
        *out = zrv_cg_op_reg(ZRV_REG_ST0 + static_cast<uint32_t>(slot), 0);
        return ZRV_STATUS_OK;
    }
    const bool negative = is(t.items[first], "-");
    const bool signed_number = negative || is(t.items[first], "+");
    // After an optional sign exactly one token must remain, so "eax ebx" and "+ +5" are both
    // refused.
    if (last - first != 1 + (signed_number ? 1 : 0))
        return refuse_operand(r, "unexpected words", written, last);
    zrv_string_view token = t.items[last - 1];
    int64_t number = 0;
    if (read_number(token, &number)) {
        *out = zrv_cg_op_imm(negative ? -number : number, width);
        return ZRV_STATUS_OK;
    }
    if (signed_number)
        return refuse_operand(r, "a sign before something that is not a number", written, last);
    if (const zrv_asm_register* reg = zrv_asm_find_register(token)) {
        // "byte ptr eax" is refused; a matching size, as in "dword ptr eax", is accepted.
        if (sized && reg->width != width)
            return refuse_operand(r, "a size that is not the register's", written, last);
        *out = zrv_cg_op_reg(reg->reg, reg->width);
        return ZRV_STATUS_OK;
    }
    // A token that starts with a digit yet failed read_number, such as a number too large to fit.
    if (!std::isalpha(static_cast<unsigned char>(token.data[0])) && token.data[0] != '_')
        return refuse_operand(r, "a number that does not fit 32 bits or is not written as one", written, last);
    return parse_name(r, token, width, sized, out);
}

// The opcode enumeration is taken as contiguous from SHL to ROR, and from SETO to SETG.
bool is_shift(uint32_t opcode) { return opcode >= ZRV_MOP_SHL && opcode <= ZRV_MOP_ROR; }
bool is_setcc(uint32_t opcode) { return opcode >= ZRV_MOP_SETO && opcode <= ZRV_MOP_SETG; }
bool is_extend(uint32_t opcode) { return opcode == ZRV_MOP_MOVZX || opcode == ZRV_MOP_MOVSX; }

// Operands written without a size take it from the instruction: the general register beside them
// (not a shift count, not the source of movzx/movsx), else a sized memory operand, else 32 bits;
// setcc writes a byte, ret pops a 16-bit count. The source of movzx/movsx in memory needs a size.
zrv_status settle_widths(const reader& r, zrv_machine_instr* instr) {
    const uint32_t opcode = instr->opcode;
    if (zrv_mop_is_x87(opcode))
        return ZRV_STATUS_OK;  // x87 memory without a size is 32 bits (16 for the control and status words)
    // For shifts only the destination sets the width, so the CL count cannot size it. For
    // movzx/movsx the source never sizes the destination.
    const uint32_t considered = is_shift(opcode) || is_extend(opcode) ? 1 : instr->operand_count;
    uint32_t width = 0;
    // A general register's width wins over a memory operand's width.
    for (uint32_t i = 0; i < considered && width == 0; ++i)
        if (instr->operands[i].kind == ZRV_OPND_REG)
            width = instr->operands[i].width;
    for (uint32_t i = 0; i < considered && width == 0; ++i)
        if (instr->operands[i].kind == ZRV_OPND_MEM)
            width = instr->operands[i].width;
    if (is_setcc(opcode))
        width = 8;
    // Nothing sized leaves 32 bits: "mov [ebx], 5" gets a 32-bit store of a 32-bit immediate.
    if (width == 0 || opcode == ZRV_MOP_PUSH || opcode == ZRV_MOP_POP)
        width = width == 0 ? 32 : width;
    // Only unsized memory operands and immediates change; registers and sized operands keep their
    // widths.
    for (uint32_t i = 0; i < instr->operand_count; ++i) {
        zrv_machine_operand& op = instr->operands[i];
        if (op.width != 0 || (op.kind != ZRV_OPND_MEM && op.kind != ZRV_OPND_IMM))
            continue;
        // "movzx eax, [ebx]" is refused, since the source width cannot be inferred.
        if (is_extend(opcode) && i == 1)
            return zrv_asm_refuse(r.problem, ZRV_ASM_BAD_OPERAND,
                                  "the size of the source of '%s' must be written (byte ptr or word ptr)",
                                  r.mnemonic->name);
        if (opcode == ZRV_MOP_RET)
            op.width = 16;
        else if (op.kind == ZRV_OPND_IMM && is_shift(opcode))
            op.width = 8;
        else
            op.width = width;
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_asm_tokenize(zrv_string_view line, zrv_asm_tokens* out, zrv_asm_problem* problem) {
    // Reset first, so a refused line leaves a well-defined result.
    out->count = 0;
    out->comment = false;
    for (uint64_t i = 0; i < line.length;) {
        char c = line.data[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Both ';' and an apostrophe start a comment. The flag tells the caller that text was
        // dropped.
        if (c == ';' || c == '\'') {
            out->comment = true;  // a comment runs to the end of the line
            break;
        }
        uint64_t start = i++;
        if (is_word_char(c)) {
            while (i < line.length && is_word_char(line.data[i]))
                ++i;
        } else if (std::strchr(",[]+-*:()", c) == nullptr) {
            return zrv_asm_refuse(problem, ZRV_ASM_BAD_OPERAND, "unexpected character '%c'", c);
        }
        zrv_string_view token = zrv_sv(line.data + start, i - start);
        // Joining extends the previous view across the gap, so "0 x10" stays a single token and
        // takes no new slot.
        if (out->count > 0 && joins_number(out->items[out->count - 1], token)) {
            zrv_string_view& digits = out->items[out->count - 1];
            digits = zrv_sv(digits.data, static_cast<uint64_t>(token.data + token.length - digits.data));
            continue;
        }
        // The limit is checked only when a new token is added.
        if (out->count == ZRV_ASM_MAX_TOKENS)
            return zrv_asm_refuse(problem, ZRV_ASM_BAD_OPERAND, "the line is too long");
        out->items[out->count++] = token;
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_asm_parse_instruction(const zrv_asm_tokens* tokens, size_t first, const zrv_asm_names* names,
                                     zrv_machine_instr* out, zrv_asm_problem* problem) {
    *out = zrv_cg_make_instr0(ZRV_MOP_NONE);
    if (tokens == nullptr || first >= tokens->count)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_view name = tokens->items[first];
    const zrv_asm_mnemonic* mnemonic = zrv_asm_find_mnemonic(name);
    if (mnemonic == nullptr)
        return zrv_asm_refuse(problem, ZRV_ASM_UNKNOWN_INSTRUCTION, "unknown instruction '%.*s'", print_length(name),
                              name.data);
    reader r{tokens, names, mnemonic, problem};
    out->opcode = mnemonic->opcode;
    // Operands are separated by commas outside brackets and parentheses.
    size_t start = first + 1;
    int depth = 0;
    zrv_status status = ZRV_STATUS_OK;
    // The loop runs one step past the last token, so the final operand is closed at i == count.
    for (size_t i = start; i <= tokens->count && status == ZRV_STATUS_OK; ++i) {
        if (i < tokens->count) {
            zrv_string_view token = tokens->items[i];
            // Commas inside "[...]" or "st(...)" do not split operands.
            depth += is(token, "[") || is(token, "(") ? 1 : is(token, "]") || is(token, ")") ? -1 : 0;
            if (depth != 0 || !is(token, ","))
                continue;
        }
        // A bare mnemonic such as "ret" has no operands. A trailing comma still reaches
        // parse_operand, which refuses the empty operand.
        if (i == start && i == tokens->count && out->operand_count == 0)
            break;  // no operands at all
        if (out->operand_count == 3) {
            status = zrv_asm_refuse(problem, ZRV_ASM_NO_SUCH_FORM, "'%s' has no form with more than three operands",
                                    mnemonic->name);
            break;
        }
        // On failure the loop stops at the next check, with operand_count counting only the
        // operands that parsed.
        status = parse_operand(r, start, i, &out->operands[out->operand_count]);
        if (status == ZRV_STATUS_OK)
            ++out->operand_count;
        start = i + 1;
    }
    if (status == ZRV_STATUS_OK)
        status = settle_widths(r, out);
    // A failed line releases what earlier operands allocated.
    if (status != ZRV_STATUS_OK)
        zrv_cg_release_instr(out);
    return status;
}
