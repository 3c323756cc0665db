// Block-structured intermediate representation.
#pragma once

struct zrv_ir_module {
    int placeholder;
};
