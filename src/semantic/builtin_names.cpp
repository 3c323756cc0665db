// One table of built-in names: the functions of expressions, the statements that reach the
// analyser as calls of a keyword-like name (RANDOMIZE, SWAP, GET, ON ERROR, ...), and the string
// functions of the runtime toolkit. Entries are written without a type suffix.
#include "semantic/builtin_names.h"

#include "semantic/symbols.h"

namespace {

constexpr const char* kBuiltinNames[] = {
    // Functions of expressions (also written with a '$' where they return strings).
    "ABS", "ARRAYATTR", "ASC", "ATN", "BIN", "BIT", "BITS", "CBC", "CDBL", "CEXT", "CHOOSE", "CHR", "CINT", "CLNG", "CODEPTR", "COMBIN", "COMMAND",
    "COS", "CRC32", "CSNG", "CSRLIN", "CURDIR", "DATE", "DIR", "ENVIRON", "EOF", "ERL", "ERR", "EXP", "EXTRACT", "FIELD",
    "FIX", "FORMAT", "FREEFILE", "GETATTR", "HASH", "HEX", "HI", "HIINT", "HIWRD", "IIF", "INSTR", "INT", "JOIN",
    "LBOUND", "LCASE", "LEFT", "LEN", "LO", "LOC", "LOF", "LOG", "LOINT", "LOWRD", "LTRIM", "MAK", "MAKDWD",
    "MAKLNG", "MAKWRD", "MAX", "MID", "MIN", "MSGBOX", "OCT", "PARSE", "PARSECOUNT", "PEEK", "PERMUT", "POS", "REMAIN", "REMOVE",
    "REPLACE", "REVERSE", "RIGHT", "RND", "ROL", "ROR", "ROUND", "RTRIM", "SGN", "SIN", "SIZEOF", "SPACE", "SPC",
    "SPLITCOUNT", "SQR", "STDIN", "STR", "STRING", "STRPTR", "TAB", "TALLY", "TAN", "TIME", "TIMER", "TRIM", "UBOUND", "UCASE",
    "VAL", "VARPTR", "VERIFY",
    // Statements that the parser leaves as calls of their own word.
    "CHDIR", "CONTROL", "DECR", "DELETE", "ERASE", "ERRCLEAR", "ERROR", "FILECOPY", "GET", "GLOBALMEM", "INCR",
    "INSERT", "KILL", "LOCK", "MKDIR", "NAME", "ON", "POKE", "PRINT", "PUT", "RANDOMIZE", "REDIM", "RESUME",
    "RMDIR", "SCAN", "SEEK", "SETATTR", "SHELL", "SORT", "SWAP", "UNLOCK",
};

constexpr char kRuntimePrefix[] = "__ziva32_";

bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

zrv_string_view zrv_builtin_name_without_suffix(zrv_string_view name) {
    uint64_t length = 0;
    while (length < name.length && is_name_character(name.data[length]))
        ++length;
    return zrv_sv(name.data, length);
}

bool zrv_builtin_name_is_known(zrv_string_view name) {
    if (name.data == nullptr || name.length == 0)
        return false;
    zrv_string_view base = zrv_builtin_name_without_suffix(name);
    for (const char* builtin : kBuiltinNames) {
        if (zrv_symbol_name_matches(base, zrv_sv(builtin), true))
            return true;
    }
    return false;
}

bool zrv_builtin_name_is_runtime_entry(zrv_string_view name) {
    constexpr size_t prefix = sizeof kRuntimePrefix - 1;
    if (name.data == nullptr || name.length <= prefix)
        return false;
    return zrv_symbol_name_matches(zrv_sv(name.data, prefix), zrv_sv(kRuntimePrefix), false);
}
