// Minimal object support: zeroed object blocks and IUnknown methods that do no reference
// counting, gathered in the default method table.
#include "runtime.h"

ZIVA32_ENTRY void* __ziva32_obj_new(int size) { return rt_zalloc(size > 0 ? (rt_size)size : 4); }

ZIVA32_ENTRY int __ziva32_iunknown_queryinterface(void*) { return 0; }
ZIVA32_ENTRY int __ziva32_iunknown_addref(void*) { return 1; }
ZIVA32_ENTRY int __ziva32_iunknown_release(void*) { return 0; }

extern "C" {
void* __ziva32_default_vtable[3] = {
    (void*)&__ziva32_iunknown_queryinterface,
    (void*)&__ziva32_iunknown_addref,
    (void*)&__ziva32_iunknown_release,
};
}
