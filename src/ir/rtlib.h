// Registry of runtime entry points known to lowering.
#pragma once

struct zrv_runtime {
    int placeholder;
};
