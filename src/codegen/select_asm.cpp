// Inline assembly: each line of an ASM block becomes one machine instruction (or a label),
// in place between the statements around it. A line the encoder cannot take stops the
// compilation with the line's place, never leaves the block half assembled. EBX, ESI and EDI
// written by a block are saved by the frame.
#include "codegen/asm_names.h"
#include "codegen/machine_types.h"
#include "codegen/select_internal.h"

namespace {

// One line of the block's text and where the parser found it.
struct asm_line {
    zrv_string_view text;
    const zrv_ir_asm_line* mark;  // null when the instruction carries no places
};

// What a line holds: a label it defines, an instruction from a token on, or both.
struct line_shape {
    bool has_label;
    zrv_string_view label;
    bool has_instruction;
    size_t first;  // the instruction's first token
};

bool starts_like_name(zrv_string_view token) {
    char c = token.length != 0 ? token.data[0] : '\0';
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '.' || c == '?' ||
           c == '$';
}

// A label is "name:" or, as the parser hands it over, a line it marked as beginning with a
// label (the colon is gone). Without places from the parser, a lone word that is no instruction
// is a label too. An instruction cut short by a colon that belonged to it (a segment override)
// cannot be assembled as written.
zrv_status shape_line(const zrv_asm_tokens& tokens, const asm_line& line, line_shape* out, zrv_asm_problem* problem) {
    *out = line_shape{};
    if (tokens.count == 0)
        return ZRV_STATUS_OK;
    const uint32_t flags = line.mark != nullptr ? line.mark->flags : 0;
    if ((flags & ZRV_IR_ASM_LINE_SPLIT) != 0 && !tokens.comment)
        return zrv_asm_refuse(problem, ZRV_ASM_SPLIT_AT_COLON,
                              "a colon ends this line early: segment overrides such as fs:[0] cannot be written");
    const bool colon = tokens.count >= 2 && zrv_string_view_iequals(tokens.items[1], zrv_sv(":"));
    if ((flags & ZRV_IR_ASM_LINE_LABEL) != 0 || colon ||
        (tokens.count == 1 && line.mark == nullptr && zrv_asm_find_mnemonic(tokens.items[0]) == nullptr)) {
        out->has_label = true;
        out->label = tokens.items[0];
        out->first = colon ? 2 : 1;
    }
    if (out->has_label && !starts_like_name(out->label))
        return zrv_asm_refuse(problem, ZRV_ASM_BAD_OPERAND, "'%.*s' cannot name a label",
                              static_cast<int>(out->label.length), out->label.data);
    out->has_instruction = out->first < tokens.count;
    if (out->has_instruction && zrv_string_view_iequals(tokens.items[out->first], zrv_sv(":")))
        return zrv_asm_refuse(problem, ZRV_ASM_SPLIT_AT_COLON, "a label takes one colon");
    return ZRV_STATUS_OK;
}

// Stops the compilation at the line: the problem's message and code, at the line's place.
zrv_status refuse_line(zrv_cg_function_ctx* ctx, const asm_line& line, const zrv_asm_problem& problem) {
    zrv_codegen* codegen = ctx->codegen;
    if (codegen->failure.length != 0)
        return ZRV_STATUS_CODEGEN_ERROR;
    // Without a place the message names the line itself.
    if (line.mark == nullptr)
        zrv_cg_fail(codegen, "inline assembly '%.*s': %s", static_cast<int>(line.text.length), line.text.data,
                    problem.message);
    else
        zrv_cg_fail(codegen, "%s", problem.message);
    codegen->failure_code = problem.code;
    if (line.mark != nullptr)
        codegen->failure_span = line.mark->span;
    return ZRV_STATUS_CODEGEN_ERROR;
}

// EBX, ESI and EDI belong to the caller: a block that writes them has the frame keep them.
void note_saved_registers(zrv_machine_function* function, const zrv_machine_instr* instr) {
    auto note = [function](uint32_t reg) {
        if (reg == ZRV_REG_EBX || reg == ZRV_REG_BH)
            function->saved_registers |= ZRV_SAVE_EBX;
        else if (reg == ZRV_REG_ESI)
            function->saved_registers |= ZRV_SAVE_ESI;
        else if (reg == ZRV_REG_EDI)
            function->saved_registers |= ZRV_SAVE_EDI;
    };
    if (instr->opcode == ZRV_MOP_CPUID)
        note(ZRV_REG_EBX);  // cpuid writes EBX without naming it
    for (uint32_t i = 0; i < instr->operand_count; ++i) {
        const zrv_machine_operand& op = instr->operands[i];
        if (op.kind == ZRV_OPND_REG)
            note(op.reg);
    }
}

// The instruction of a line, checked against the encoder.
zrv_status assemble_instruction(zrv_cg_function_ctx* ctx, zrv_cg_asm_scope* scope, const zrv_asm_tokens& tokens,
                                size_t first, zrv_machine_instr* out, zrv_asm_problem* problem) {
    zrv_asm_names names = zrv_cg_asm_names(scope);
    ZRV_TRY(zrv_asm_parse_instruction(&tokens, first, &names, out, problem));
    zrv_status checked = ctx->codegen->check_instruction != nullptr ? ctx->codegen->check_instruction(out)
                                                                     : ZRV_STATUS_UNIMPLEMENTED;
    if (checked == ZRV_STATUS_OK)
        return ZRV_STATUS_OK;
    zrv_cg_release_instr(out);
    if (checked == ZRV_STATUS_UNIMPLEMENTED)
        return zrv_asm_refuse(problem, ZRV_ASM_NO_SUCH_FORM, "inline assembly cannot be encoded in this build");
    zrv_string_view name = tokens.items[first];
    return zrv_asm_refuse(problem, ZRV_ASM_NO_SUCH_FORM, "'%.*s' has no form for these operands",
                          static_cast<int>(name.length), name.data);
}

zrv_status emit_label(const zrv_cg_asm_scope* scope, zrv_machine_block* block, zrv_string_view name) {
    zrv_machine_operand label{};
    ZRV_TRY(zrv_cg_asm_label_operand(scope, name, &label));
    return zrv_cg_append(block, zrv_cg_make_instr1(ZRV_MOP_LABEL, label));
}

// The lines of the text with their places (when the instruction carries them).
zrv_status split_lines(zrv_cg_function_ctx* ctx, const zrv_ir_instruction* instr, zrv_buffer* out) {
    ZRV_TRY(zrv_buffer_init_for<asm_line>(out, 8));
    const zrv_buffer* marks = &ctx->codegen->ir->asm_lines;
    size_t mark = instr->immediate > 0 && zrv_buffer_holds<zrv_ir_asm_line>(marks)
                      ? static_cast<size_t>(instr->immediate - 1)
                      : SIZE_MAX;
    zrv_string_view text = instr->symbol;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= text.length; ++i) {
        if (i < text.length && text.data[i] != '\n')
            continue;
        asm_line line{zrv_sv(text.data + start, i - start), nullptr};
        if (mark < marks->count)
            line.mark = zrv_buffer_at<zrv_ir_asm_line>(marks, mark++);
        ZRV_TRY(zrv_buffer_push(out, line));
        start = i + 1;
    }
    return ZRV_STATUS_OK;
}

// The parser ends lines at colons also inside comments: what follows a comment on its source
// line is comment too.
bool inside_comment(const asm_line& line, uint32_t comment_line) {
    return line.mark != nullptr && comment_line != 0 && line.mark->span.start_line == comment_line;
}

uint32_t comment_line_after(const asm_line& line, const zrv_asm_tokens& tokens, uint32_t comment_line) {
    if (line.mark == nullptr)
        return 0;
    return tokens.comment ? line.mark->span.start_line : comment_line;
}

// First the labels the block defines (a jump may lead forward to one), then every line.
zrv_status assemble_block(zrv_cg_function_ctx* ctx, zrv_machine_block* block, const zrv_buffer& lines,
                          zrv_cg_asm_scope* scope) {
    zrv_asm_tokens tokens{};
    zrv_asm_problem problem{};
    line_shape shape{};
    uint32_t comment_line = 0;
    for (size_t i = 0; i < lines.count; ++i) {
        const asm_line& line = *zrv_buffer_at<asm_line>(&lines, i);
        if (inside_comment(line, comment_line))
            continue;
        if (zrv_asm_tokenize(line.text, &tokens, &problem) != ZRV_STATUS_OK ||
            shape_line(tokens, line, &shape, &problem) != ZRV_STATUS_OK)
            return refuse_line(ctx, line, problem);
        comment_line = comment_line_after(line, tokens, comment_line);
        if (!shape.has_label)
            continue;
        zrv_status added = zrv_cg_asm_scope_add_label(scope, shape.label);
        if (added == ZRV_STATUS_FALSE) {
            zrv_asm_refuse(&problem, ZRV_ASM_DUPLICATE_LABEL, "label '%.*s' is defined twice in this block",
                           static_cast<int>(shape.label.length), shape.label.data);
            return refuse_line(ctx, line, problem);
        }
        ZRV_TRY(added);
    }
    comment_line = 0;
    for (size_t i = 0; i < lines.count; ++i) {
        const asm_line& line = *zrv_buffer_at<asm_line>(&lines, i);
        if (inside_comment(line, comment_line))
            continue;
        ZRV_TRY(zrv_asm_tokenize(line.text, &tokens, &problem));
        comment_line = comment_line_after(line, tokens, comment_line);
        ZRV_TRY(shape_line(tokens, line, &shape, &problem));
        if (shape.has_label)
            ZRV_TRY(emit_label(scope, block, shape.label));
        if (!shape.has_instruction)
            continue;
        zrv_machine_instr instr{};
        zrv_status status = assemble_instruction(ctx, scope, tokens, shape.first, &instr, &problem);
        if (status == ZRV_STATUS_CODEGEN_ERROR)
            return refuse_line(ctx, line, problem);
        ZRV_TRY(status);
        note_saved_registers(ctx->machine_function, &instr);
        ZRV_TRY(zrv_cg_append(block, instr));
    }
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_cg_select_inline_asm(zrv_cg_function_ctx* ctx, zrv_machine_block* block,
                                    const zrv_ir_instruction* instr) {
    zrv_buffer lines{};
    zrv_cg_asm_scope scope{};
    zrv_status status = split_lines(ctx, instr, &lines);
    if (status == ZRV_STATUS_OK)
        status = zrv_cg_asm_scope_init(&scope, ctx);
    if (status == ZRV_STATUS_OK)
        status = assemble_block(ctx, block, lines, &scope);
    zrv_cg_asm_scope_release(&scope);
    zrv_buffer_release(&lines);
    return status;
}
