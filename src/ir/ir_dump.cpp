/*
 * Renders an IR module as readable text into a string builder and hands the finished text out as
 * an owned string. The public entry creates the builder, and dump_module writes a header, the type
 * table and each function. dump_function walks a function's blocks and dump_block walks a block's
 * instructions. Each helper checks a list's element type before reading it and returns
 * ZRV_STATUS_INVALID_STATE on a mismatch. The first failing append or check stops the walk, and
 * the caller then discards the partial text instead of building it.
 */
#include "ir/ir_dump.h"

#include <cinttypes>

namespace {

// Gives the precision for a %.*s argument, which printf takes as an int. A null view counts as
// empty and a longer view is clamped, so a length of 3,000,000,000 becomes 2,147,483,647.
int view_length(zrv_string_view view) {
    if (view.data == nullptr)
        return 0;
    return view.length > INT32_MAX ? INT32_MAX : static_cast<int>(view.length);
}

// Paired with view_length so that a null view passes an empty literal, not a null pointer, to the
// formatter.
const char* view_data(zrv_string_view view) { return view.data != nullptr ? view.data : ""; }

zrv_status dump_types(zrv_string_builder* out, const zrv_ir_module* module) {
    // An empty table writes nothing, not even the heading, and skips the element check, so a
    // never-initialised buffer is accepted.
    if (module->types.count == 0)
        return ZRV_STATUS_OK;
    if (!zrv_buffer_holds<zrv_ir_type>(&module->types))
        return ZRV_STATUS_INVALID_STATE;
    ZRV_TRY(zrv_string_builder_append_cstr(out, "; Types\n"));
    for (size_t i = 0; i < module->types.count; ++i) {
        const zrv_ir_type* type = zrv_buffer_at<zrv_ir_type>(&module->types, i);
        // %%%u prints a percent sign before the number, so a type with id 5, size 4 and align 4
        // comes out as type %5 = <kind name> ; size=4 align=4.
        ZRV_TRY(zrv_string_builder_appendf(out, "type %%%u = %s ; size=%u align=%u\n", type->id,
                                           zrv_ir_type_kind_name(type->kind), type->size, type->align));
    }
    return zrv_string_builder_append_cstr(out, "\n");
}

zrv_status dump_instruction(zrv_string_builder* out, const zrv_ir_instruction* instruction) {
    const char* name = zrv_ir_opcode_name(instruction->opcode);
    // Result 0 stands for no value, so only non-zero results get the %N = prefix.
    if (instruction->result != 0)
        ZRV_TRY(zrv_string_builder_appendf(out, "    %%%u = %s", instruction->result, name));
    else
        ZRV_TRY(zrv_string_builder_appendf(out, "    %s", name));
    if (instruction->type != 0)
        ZRV_TRY(zrv_string_builder_appendf(out, " %%%u", instruction->type));
    // Every operand, the first included, is preceded by a comma: an add with result 3, type 5 and
    // operands 1 and 2 reads %3 = add %5, %1, %2.
    for (size_t i = 0; i < zrv_ir_instruction_operand_count(instruction); ++i)
        ZRV_TRY(zrv_string_builder_appendf(out, ", %%%u", zrv_ir_instruction_operand(instruction, i)->value));
    // A constant's immediate is printed only when it is non-zero; other opcodes never show it.
    if (instruction->opcode == ZRV_IR_OP_CONST && instruction->immediate != 0)
        ZRV_TRY(zrv_string_builder_appendf(out, " ; imm=%" PRId64, instruction->immediate));
    // Symbols are printed whole, however long: a cut name would point at the wrong thing.
    if (instruction->symbol.length != 0)
        ZRV_TRY(zrv_string_builder_appendf(out, " ; sym=%.*s", view_length(instruction->symbol),
                                           view_data(instruction->symbol)));
    return zrv_string_builder_append_cstr(out, "\n");
}

zrv_status dump_block(zrv_string_builder* out, const zrv_ir_block* block) {
    ZRV_TRY(zrv_string_builder_appendf(out, "  %%%.*s:\n", view_length(block->name), view_data(block->name)));
    // The element check runs only when there are instructions, so an empty block with a
    // zero-filled list still dumps its label.
    if (block->instructions.count != 0 && !zrv_buffer_holds<zrv_ir_instruction>(&block->instructions))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < block->instructions.count; ++i)
        ZRV_TRY(dump_instruction(out, zrv_buffer_at<zrv_ir_instruction>(&block->instructions, i)));
    return ZRV_STATUS_OK;
}

zrv_status dump_function(zrv_string_builder* out, const zrv_ir_function* function) {
    ZRV_TRY(zrv_string_builder_appendf(out, "function @%.*s (", view_length(function->name),
                                       view_data(function->name)));
    if (function->param_types.count != 0 && !zrv_buffer_holds<uint32_t>(&function->param_types))
        return ZRV_STATUS_INVALID_STATE;
    // The first parameter gets no leading comma, so parameter types 5 and 10 give (%5, %10).
    for (size_t i = 0; i < function->param_types.count; ++i)
        ZRV_TRY(zrv_string_builder_appendf(out, i == 0 ? "%%%u" : ", %%%u",
                                           *zrv_buffer_at<uint32_t>(&function->param_types, i)));
    ZRV_TRY(zrv_string_builder_appendf(out, ") -> %%%u", function->return_type));
    if (function->external)
        ZRV_TRY(zrv_string_builder_append_cstr(out, " external"));
    ZRV_TRY(zrv_string_builder_append_cstr(out, " {\n"));
    if (function->blocks.count != 0 && !zrv_buffer_holds<zrv_ir_block>(&function->blocks))
        return ZRV_STATUS_INVALID_STATE;
    for (size_t i = 0; i < function->blocks.count; ++i)
        ZRV_TRY(dump_block(out, zrv_buffer_at<zrv_ir_block>(&function->blocks, i)));
    return zrv_string_builder_append_cstr(out, "}\n\n");
}

zrv_status dump_module(zrv_string_builder* out, const zrv_ir_module* module) {
    ZRV_TRY(zrv_string_builder_append_cstr(out, "; ZRV32 IR Module\n"));
    ZRV_TRY(zrv_string_builder_appendf(out, "; next_value_id: %u\n\n", module->next_value_id));
    ZRV_TRY(dump_types(out, module));
    // Only a heading is written for globals; their contents are not printed.
    if (module->globals.count != 0)
        ZRV_TRY(zrv_string_builder_append_cstr(out, "; Globals\n\n"));
    if (module->functions.count == 0)
        return ZRV_STATUS_OK;
    if (!zrv_buffer_holds<zrv_ir_function>(&module->functions))
        return ZRV_STATUS_INVALID_STATE;
    ZRV_TRY(zrv_string_builder_append_cstr(out, "; Functions\n"));
    for (size_t i = 0; i < module->functions.count; ++i)
        ZRV_TRY(dump_function(out, zrv_buffer_at<zrv_ir_function>(&module->functions, i)));
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_ir_dump_module(const zrv_ir_module* module, zrv_owned_string* out) {
    if (module == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder text{};
    // 4096 is only the starting capacity the builder is given before anything is written.
    ZRV_TRY(zrv_string_builder_init(&text, 4096));
    zrv_status status = dump_module(&text, module);
    // The text is built only after a complete dump, so out is not written when any step failed.
    if (status == ZRV_STATUS_OK)
        status = zrv_string_builder_build(&text, out);
    // Released on both paths; on success this comes after the text has been built.
    zrv_string_builder_release(&text);
    return status;
}
