// Ownership of strings in compiled programs. A string variable, element, parameter slot or
// function result owns its value: a heap block or null, never a literal. Assigning frees the old
// value; a value that is not a fresh result (a literal, another variable) is copied first; fresh
// results used only as operands are freed right after the operation that uses them.
#include "runtime.h"

ZIVA32_ENTRY char* __ziva32_str_copy(const char* s) { return s ? rt_str_dup(s) : 0; }

ZIVA32_ENTRY void __ziva32_str_free(char* s) { rt_free(s); }

// Frees the strings of the elements from index keep (0-based) to the last and leaves them null.
// Called before a string array is erased or shrunk.
ZIVA32_ENTRY void __ziva32_str_array_release(char** array, int keep) {
    if (!array)
        return;
    const rt_i32* header = (const rt_i32*)array - 4;
    rt_i64 elements = (rt_i64)header[2] - header[1] + 1;
    for (rt_i64 i = keep < 0 ? 0 : keep; i < elements; ++i) {
        rt_free(array[i]);
        array[i] = 0;
    }
}
