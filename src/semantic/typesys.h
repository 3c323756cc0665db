// Type table of the analyser.
#pragma once

struct zrv_type_table {
    int placeholder;
};
