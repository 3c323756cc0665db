// Machine-level module filled by the code generator and read by the encoder.
#pragma once

struct zrv_machine_module {
    int placeholder;
};
