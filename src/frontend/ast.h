// Syntax tree of one module.
#pragma once
#include <cstdint>

struct zrv_ast_module {
    uint32_t root;
};

void zrv_ast_module_release(zrv_ast_module* module);
