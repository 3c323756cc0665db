// The names of the built-in types as a program writes them. This is the only such list: the
// parser turns a written name into a built-in type_ref with it, and the later stages read the
// built-in id (the type table's own record names are labels, not names a program writes).
#include "frontend/ast.h"

namespace {

struct builtin_name {
    const char* text;
    uint32_t id;
};

// First match wins; BOOL and BOOLEAN share an id.
constexpr builtin_name kBuiltinTypes[] = {
    {"VOID", ZRV_AST_BUILTIN_VOID},         {"ANY", ZRV_AST_BUILTIN_ANY},
    {"INTEGER", ZRV_AST_BUILTIN_INTEGER},   {"LONG", ZRV_AST_BUILTIN_LONG},
    {"QUAD", ZRV_AST_BUILTIN_QUAD},         {"BIT", ZRV_AST_BUILTIN_BIT},
    {"SBIT", ZRV_AST_BUILTIN_SBIT},         {"BYTE", ZRV_AST_BUILTIN_BYTE},
    {"WORD", ZRV_AST_BUILTIN_WORD},         {"DWORD", ZRV_AST_BUILTIN_DWORD},
    {"SINGLE", ZRV_AST_BUILTIN_SINGLE},     {"DOUBLE", ZRV_AST_BUILTIN_DOUBLE},
    {"EXTENDED", ZRV_AST_BUILTIN_EXTENDED}, {"CURRENCY", ZRV_AST_BUILTIN_CURRENCY},
    {"CURRENCYX", ZRV_AST_BUILTIN_CURRENCYX}, {"STRING", ZRV_AST_BUILTIN_STRING},
    {"WSTRING", ZRV_AST_BUILTIN_WSTRING},   {"ASCIIZ", ZRV_AST_BUILTIN_ASCIIZ},
    {"VARIANT", ZRV_AST_BUILTIN_VARIANT},   {"GUID", ZRV_AST_BUILTIN_GUID},
    {"IUNKNOWN", ZRV_AST_BUILTIN_IUNKNOWN}, {"IDISPATCH", ZRV_AST_BUILTIN_IDISPATCH},
    {"IAUTOMATION", ZRV_AST_BUILTIN_IAUTOMATION}, {"BOOL", ZRV_AST_BUILTIN_BOOL},
    {"BOOLEAN", ZRV_AST_BUILTIN_BOOL},
};

}  // namespace

int32_t zrv_ast_builtin_from_name(zrv_string_view name) {
    for (const builtin_name& entry : kBuiltinTypes) {
        if (zrv_string_view_iequals(name, zrv_sv(entry.text)))
            return static_cast<int32_t>(entry.id);
    }
    return -1;
}
