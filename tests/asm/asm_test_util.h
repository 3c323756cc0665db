// Operand builders and an encoding harness shared by the assembler tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "asm/x86_encoder.h"
#include "codegen/machine.h"

namespace asm_test {

// Register operand whose width defaults to 32 bits.
inline zrv_machine_operand R(uint32_t reg, uint32_t width = 32) { return zrv_cg_op_reg(reg, width); }
inline zrv_machine_operand I(int64_t value, uint32_t width = 0) { return zrv_cg_op_imm(value, width); }
inline zrv_machine_operand M(uint32_t base, int32_t displacement, uint32_t width = 32) {
    return zrv_cg_op_mem(base, displacement, width);
}
// Starts from a base-plus-displacement memory operand and adds the index register and the scale.
inline zrv_machine_operand MX(uint32_t base, uint32_t index, uint8_t scale, int32_t displacement,
                              uint32_t width = 32) {
    zrv_machine_operand op = zrv_cg_op_mem(base, displacement, width);
    op.index = index;
    op.scale = scale;
    return op;
}
// Copies the name into the operand. A failed copy is reported through EXPECT_EQ, and the test goes
// on with a zeroed operand; L below works the same way.
inline zrv_machine_operand S(const char* name) {
    zrv_machine_operand op{};
    EXPECT_EQ(zrv_cg_op_symbol_copy(zrv_sv(name), 32, &op), ZRV_STATUS_OK);
    return op;
}
inline zrv_machine_operand L(const char* name) {
    zrv_machine_operand op{};
    EXPECT_EQ(zrv_cg_op_label_copy(zrv_sv(name), &op), ZRV_STATUS_OK);
    return op;
}

// Operands fill the instruction's slots in order, at most three of them.
inline zrv_machine_instr make(uint32_t opcode, std::vector<zrv_machine_operand> operands) {
    zrv_machine_instr instr = zrv_cg_make_instr0(opcode);
    for (size_t i = 0; i < operands.size() && i < 3; ++i)
        instr.operands[i] = operands[i];
    instr.operand_count = static_cast<uint32_t>(operands.size());
    return instr;
}

// Upper-case bytes separated by single spaces, so {0xB8, 0x2A} gives "B8 2A" and an empty range
// gives an empty string; byte has room for a space, two digits and the NUL.
inline std::string hex(const uint8_t* data, size_t size) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
        text += byte;
    }
    return text;
}

// An object with one .text section and a context encoding function 3 into it.
struct encoder {
    zrv_object_file object{};
    zrv_asm_context context{};
    zrv_machine_function function{};
    zrv_object_section* text = nullptr;

    // The context starts with no build options and must point at the function before any emit. The
    // text section is created last and kept for emit and for the readers below.
    encoder() {
        function.id = 3;
        EXPECT_EQ(zrv_object_file_init(&object), ZRV_STATUS_OK);
        EXPECT_EQ(zrv_asm_context_init(&context, nullptr, &object), ZRV_STATUS_OK);
        context.function = &function;
        EXPECT_EQ(zrv_create_section(&object.sections, zrv_sv(".text"), 0, 0x60000020, 16, nullptr,
                                     &text),
                  ZRV_STATUS_OK);
    }
    // The context is released before the object it was initialised with.
    ~encoder() {
        zrv_asm_context_release(&context);
        zrv_object_file_release(&object);
    }
    // Copying is removed because each copy would release the same context and object again.
    encoder(const encoder&) = delete;
    encoder& operator=(const encoder&) = delete;

    // Encodes and releases the instruction.
    zrv_status emit(zrv_machine_instr instr) {
        zrv_status status = zrv_emit_instruction(&context, text, &instr);
        zrv_cg_release_instr(&instr);
        return status;
    }
    std::string bytes(size_t from = 0) const {
        // Starts at byte `from` of the section, so a test can check only what a later emit added.
        return hex(text->data.data + from, text->data.size - from);
    }
    std::string symbol_name(uint32_t index) const {
        const zrv_object_symbol* symbol = zrv_object_symbol_ptr(&object, index);
        // Shows "?" when the index names no symbol.
        return symbol == nullptr ? "?" : std::string(symbol->name.data, symbol->name.length);
    }
    // "offset:type:symbol" for every relocation of .text, comma-separated.
    std::string relocations() const {
        std::string text_out;
        for (size_t i = 0; i < text->relocations.count; ++i) {
            const auto* reloc = zrv_buffer_at<zrv_object_reloc>(&text->relocations, i);
            if (!text_out.empty())
                text_out += ",";
            text_out += std::to_string(reloc->offset) + ":" + std::to_string(reloc->type) + ":" +
                        symbol_name(reloc->symbol_index);
        }
        return text_out;
    }
};

// Encodes a module into object under the given options, as the encoding step does.
inline zrv_status encode_module(const zrv_build_options* options, const zrv_machine_module* module,
                                zrv_object_file* object) {
    // The assembler starts zeroed and is released even when init fails.
    zrv_asm assembler{};
    zrv_status status = zrv_asm_init(&assembler, options, module, object);
    if (status == ZRV_STATUS_OK)
        status = zrv_asm_encode_module(&assembler);
    zrv_asm_release(&assembler);
    return status;
}

// ---- building machine modules ---------------------------------------------------------

inline zrv_owned_string owned(const char* text) {
    // The caller owns the returned string and its heap text.
    zrv_owned_string string{};
    EXPECT_EQ(zrv_owned_string_assign(&string, zrv_sv(text)), ZRV_STATUS_OK);
    return string;
}

// A module that releases itself.
struct module_builder {
    zrv_machine_module module{};
    module_builder() { EXPECT_EQ(zrv_cg_init_machine_module(&module), ZRV_STATUS_OK); }
    ~module_builder() { zrv_cg_clear_machine_module(&module); }
    module_builder(const module_builder&) = delete;
    module_builder& operator=(const module_builder&) = delete;

    // Pointers stay valid until the next function is added.
    zrv_machine_function* function(const char* name, uint32_t id) {
        auto* f = static_cast<zrv_machine_function*>(zrv_buffer_push_zero(&module.functions));
        f->id = id;
        f->name = owned(name);
        EXPECT_EQ(zrv_buffer_init_for<zrv_machine_block>(&f->blocks, 4), ZRV_STATUS_OK);
        return f;
    }
    zrv_machine_block* block(zrv_machine_function* f, const char* name,
                             std::vector<zrv_machine_instr> instrs) {
        auto* b = static_cast<zrv_machine_block*>(zrv_buffer_push_zero(&f->blocks));
        // The id is the count after the push, so a function's blocks are numbered from 1.
        b->id = static_cast<uint32_t>(f->blocks.count);
        // A null or empty name leaves the block's label zeroed.
        if (name != nullptr && *name != '\0') {
            EXPECT_EQ(zrv_cg_op_label_copy(zrv_sv(name), &b->label), ZRV_STATUS_OK);
        }
        EXPECT_EQ(zrv_buffer_init_for<zrv_machine_instr>(&b->instructions, 4), ZRV_STATUS_OK);
        for (zrv_machine_instr& instr : instrs)
            EXPECT_EQ(zrv_cg_append_instr(b, &instr), ZRV_STATUS_OK);
        return b;
    }
    zrv_data_object* data(const char* name, uint32_t section, std::string bytes,
                          uint32_t zero_fill = 0, uint8_t is_public = 1, uint32_t alignment = 0) {
        // The object is pushed zeroed, so any field not set below starts at zero.
        auto* d = static_cast<zrv_data_object*>(zrv_buffer_push_zero(&module.data_objects));
        d->name = owned(name);
        d->section = section;
        d->alignment = alignment;
        d->zero_fill = zero_fill;
        d->is_public = is_public;
        // bytes holds the initial content, while the zero fill is kept as a separate count.
        EXPECT_EQ(zrv_blob_append(&d->bytes, bytes.data(), bytes.size()), ZRV_STATUS_OK);
        // The relocation list is set up even when no relocation follows, so that reloc can push
        // into it.
        EXPECT_EQ(zrv_buffer_init_for<zrv_data_reloc>(&d->relocations, 0), ZRV_STATUS_OK);
        return d;
    }
    static void reloc(zrv_data_object* d, uint32_t offset, uint32_t kind, const char* target) {
        // The entry gets its own heap copy of the target name.
        zrv_data_reloc r{offset, kind, owned(target)};
        EXPECT_EQ(zrv_buffer_push(&d->relocations, r), ZRV_STATUS_OK);
    }
};

}  // namespace asm_test
