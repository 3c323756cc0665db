// Spelling rules of imported names: decoration removal, DLL names and ordinals.
#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// True when the last path component already has the extension ".dll" (any case).
bool has_dll_extension(zrv_string_view text) {
    // zrv_path_without_extension cuts at the last '.' of the last path component, so dot is that
    // dot's index, or the full length when there is none. For "user32.DLL", dot is 6 and the tail
    // ".DLL" matches; for "dir.x/user32" the tail is empty and does not match.
    const uint64_t dot = zrv_path_without_extension(text).length;
    return zrv_string_view_iequals(zrv_sv(text.data + dot, text.length - dot), zrv_sv(".dll"));
}

}  // namespace

zrv_string_view zrv_trim_spaces(zrv_string_view text) {
    while (text.length != 0 && is_space(text.data[0])) {
        ++text.data;
        --text.length;
    }
    while (text.length != 0 && is_space(text.data[text.length - 1]))
        --text.length;
    return text;
}

zrv_string_view zrv_normalize_import_symbol(zrv_string_view name) {
    if (name.data == nullptr)
        return zrv_string_view{};
    // Only one underscore is dropped, so "__f" becomes "_f".
    if (name.length != 0 && name.data[0] == '_') {
        ++name.data;
        --name.length;
    }
    // Only the last '@' is examined. If any character after it is not a digit, the name is
    // returned unchanged. For example "_Sleep@4" gives "Sleep", "g@" gives "g", and "f@x" stays
    // "f@x".
    for (uint64_t i = name.length; i-- > 0;) {
        if (name.data[i] != '@')
            continue;
        for (uint64_t j = i + 1; j < name.length; ++j) {
            if (!is_digit(name.data[j]))
                return name;
        }
        name.length = i;
        return name;
    }
    return name;
}

zrv_status zrv_make_canonical_dll_name(zrv_string_view text, zrv_owned_string* out) {
    if (out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    text = zrv_trim_spaces(text);
    // Quotes are removed only when they sit at both ends after trimming. A lone '"' is left as it
    // is, and "\"\"" becomes empty.
    if (text.length >= 2 && text.data[0] == '"' && text.data[text.length - 1] == '"') {
        ++text.data;
        text.length -= 2;
    }
    zrv_string_builder builder{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&builder); });
    ZRV_TRY(zrv_string_builder_append(&builder, text));
    // The test runs on the unquoted text, so "kernel32" gains ".dll" while "KERNEL32.DLL" keeps
    // its own spelling and case.
    if (!has_dll_extension(text))
        ZRV_TRY(zrv_string_builder_append_cstr(&builder, ".dll"));
    return zrv_owned_string_assign(out, zrv_sv(builder));
}

zrv_status zrv_parse_decimal_ordinal(zrv_string_view text, uint16_t* out) {
    if (out == nullptr || (text.data == nullptr && text.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint64_t i = 0;
    if (text.length != 0 && text.data[0] == '#')
        i = 1;
    // An empty text or a bare "#" has no digits and is a parse error.
    if (i == text.length)
        return ZRV_STATUS_PARSE_ERROR;
    uint32_t value = 0;
    bool too_large = false;
    for (; i < text.length; ++i) {
        if (!is_digit(text.data[i]))
            return ZRV_STATUS_PARSE_ERROR;
        // Stop accumulating once out of range so long digit runs cannot wrap around.
        if (!too_large)
            value = value * 10 + static_cast<uint32_t>(text.data[i] - '0');
        // For "65535" the value stays in range; "65536" sets too_large. Digits are still checked
        // after that, so "99999x" is PARSE_ERROR rather than LIMIT_EXCEEDED.
        if (value >= 65536)
            too_large = true;
    }
    if (too_large)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    *out = static_cast<uint16_t>(value);
    return ZRV_STATUS_OK;
}
