#include "asm/asm_symbols.h"

#include <cstdio>
#include <cstring>

namespace {

bool starts_with(zrv_string_view name, const char* prefix) {
    size_t length = std::strlen(prefix);
    return name.length >= length && std::memcmp(name.data, prefix, length) == 0;
}

// Copies prefix + name into the arena as a NUL-terminated view.
zrv_status arena_join(zrv_asm_context* context, const char* prefix, size_t prefix_length,
                      zrv_string_view name, zrv_string_view* out) {
    if (name.length > SIZE_MAX - prefix_length - 1)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    size_t length = prefix_length + name.length;
    auto* text = static_cast<char*>(zrv_arena_alloc(&context->names, length + 1, 1));
    if (text == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    std::memcpy(text, prefix, prefix_length);
    if (name.length != 0)
        std::memcpy(text + prefix_length, name.data, name.length);
    text[length] = '\0';
    *out = zrv_string_view{text, length};
    return ZRV_STATUS_OK;
}

struct operand_symbol {
    zrv_string_view name;
    uint8_t storage_class;
};

zrv_status operand_symbol_name(zrv_asm_context* context, const zrv_machine_operand* operand,
                               operand_symbol* out) {
    if (context == nullptr || operand == nullptr || operand->name.length == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_view name = zrv_sv(operand->name);
    if (operand->kind == ZRV_OPND_SYMBOL) {
        out->storage_class = ZRV_COFF_CLASS_EXTERNAL;
        return zrv_decorate_symbol_name(context, name, &out->name);
    }
    if (operand->kind == ZRV_OPND_LABEL) {
        out->storage_class = ZRV_COFF_CLASS_LABEL;
        return zrv_make_local_label_name(context, name, &out->name);
    }
    return ZRV_STATUS_INVALID_ARGUMENT;
}

}  // namespace

zrv_status zrv_decorate_symbol_name(zrv_asm_context* context, zrv_string_view name,
                                    zrv_string_view* out) {
    if (context == nullptr || out == nullptr || (name.data == nullptr && name.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    bool keep = starts_with(name, "@") || starts_with(name, "__imp__");
    return arena_join(context, "_", keep ? 0 : 1, name, out);
}

zrv_status zrv_make_local_label_name(zrv_asm_context* context, zrv_string_view label,
                                     zrv_string_view* out) {
    if (context == nullptr || out == nullptr || (label.data == nullptr && label.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint32_t function_id = context->function == nullptr ? 0 : context->function->id;
    char prefix[11] = {'$', 'L'};
    zrv_format_hex8(prefix + 2, function_id);
    prefix[10] = '$';
    return arena_join(context, prefix, sizeof prefix, label, out);
}

zrv_status zrv_get_operand_symbol_index(zrv_asm_context* context,
                                        const zrv_machine_operand* operand, uint16_t symbol_type,
                                        uint32_t* out_index) {
    operand_symbol symbol{};
    ZRV_TRY(operand_symbol_name(context, operand, &symbol));
    return zrv_get_or_add_symbol(context->object, symbol.name, symbol_type, symbol.storage_class,
                                 out_index);
}

zrv_status zrv_define_label_symbol(zrv_asm_context* context, const zrv_machine_operand* operand,
                                   uint32_t value, int16_t section_number, uint16_t symbol_type,
                                   uint32_t* out_index) {
    operand_symbol symbol{};
    ZRV_TRY(operand_symbol_name(context, operand, &symbol));
    return zrv_define_symbol(context->object, symbol.name, value, section_number, symbol_type,
                             symbol.storage_class, out_index);
}
