// Scoped symbol table of the analyser.
#pragma once

struct zrv_symbol_table {
    int placeholder;
};
