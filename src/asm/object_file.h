// In-memory COFF object written by the encoder and read by the linker.
#pragma once

struct zrv_object_file {
    int placeholder;
};
