// The linked PE image.
#pragma once

struct zrv_image {
    int placeholder;
};
